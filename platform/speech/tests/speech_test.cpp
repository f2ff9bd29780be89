/*
 * Runs the real espeak-ng engine into a memory buffer and checks the end signal, stopping, pausing
 * and the voice locales. Synthesis has its own thread while the end signal arrives on the test's
 * thread, so each test first calls app(), and those that expect an end pump events through
 * waitFor(). The tests need espeak-ng with its data installed.
 */
#include "platform/speech/espeak_synthesizer.h"
#include "platform/speech/pcm_output.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Created on first use and shared by the tests, since Qt allows one application object per
// process. The arguments are static because QCoreApplication keeps referring to them.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "speech_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Processes events between the checks, so that queued signals can arrive while it waits. The
// condition is checked once more after the timeout, so a signal in the last round still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Records every didFinishSpeaking.
struct FinishRecorder {
    explicit FinishRecorder(skl::speech::SpeechSynthesizer* synthesizer) {
        QObject::connect(synthesizer, &skl::speech::SpeechSynthesizer::didFinishSpeaking,
                         [this](bool normally) { flags.push_back(normally); });
    }
    int count() const { return int(flags.size()); }
    std::vector<bool> flags;
};

// Root mean square as a measure of loudness: the samples 3 and -3 give 3, silence and an empty
// buffer give 0. The sum is a double because the squares of one second of loud samples would
// overflow an int.
double rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

TEST(EspeakSynthesizer, SpeaksAWordIntoABufferAndReportsTheEnd) {
    app();
    ASSERT_TRUE(skl::speech::EspeakSynthesizer::isAvailable());
    auto output = std::make_shared<skl::speech::BufferPcmOutput>();
    skl::speech::EspeakSynthesizer synthesizer(output);
    FinishRecorder finished(&synthesizer);
    ASSERT_TRUE(synthesizer.startSpeaking("hello", QString()));
    EXPECT_TRUE(synthesizer.isSpeaking());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.flags[0]);
    EXPECT_FALSE(synthesizer.isSpeaking());
    EXPECT_EQ(output->sampleRate(), 22050);
    const auto samples = output->samples();
    // A spoken word lasts a good part of a second and is not silence.
    EXPECT_GT(samples.size(), 22050u / 5);
    // At 22050 samples a second the two limits are 4410 samples, or 0.2 seconds, and 66150
    // samples, or 3 seconds.
    EXPECT_LT(samples.size(), 22050u * 3);
    EXPECT_GT(rms(samples), 100.0);
}

TEST(EspeakSynthesizer, StopEndsAtOnceAndReportsNothing) {
    app();
    auto output = std::make_shared<skl::speech::BufferPcmOutput>();
    skl::speech::EspeakSynthesizer synthesizer(output);
    FinishRecorder finished(&synthesizer);
    QString longText;
    // Makes the text long enough for the stop to land well before its end.
    for (int i = 0; i < 200; ++i) longText += "this sentence takes a while to say. ";
    synthesizer.startSpeaking(longText, QString());
    synthesizer.stopSpeaking();
    EXPECT_FALSE(synthesizer.isSpeaking());
    // Delivers whatever is still queued for this thread, so that a late end signal would be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(output->finishedTexts(), 0);
    // Far less than the whole text (minutes of audio) was made.
    EXPECT_LT(output->samples().size(), 22050u * 20);
}

TEST(EspeakSynthesizer, PauseHoldsAtAWordAndContinueFinishes) {
    app();
    auto output = std::make_shared<skl::speech::BufferPcmOutput>();
    skl::speech::EspeakSynthesizer synthesizer(output);
    FinishRecorder finished(&synthesizer);
    synthesizer.pauseSpeaking();
    synthesizer.startSpeaking("one two three four five six seven eight nine ten", QString());
    // startSpeaking clears an earlier pause; pause the running text.
    synthesizer.pauseSpeaking();
    // The condition never holds, so this processes events for the full 200 ms and gives a text
    // that ignored the pause time to end and fail the next check.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(synthesizer.isSpeaking());
    synthesizer.continueSpeaking();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.flags[0]);
}

TEST(EspeakSynthesizer, VoicesCarryLocales) {
    app();
    skl::speech::EspeakSynthesizer synthesizer(std::make_shared<skl::speech::BufferPcmOutput>());
    const auto voices = synthesizer.availableVoices();
    ASSERT_FALSE(voices.isEmpty());
    bool english = false;
    for (const auto& voice : voices) english = english || voice.locale == "en-US";
    EXPECT_TRUE(english);

    // Covers a language with a region, a bare language that gets a default region, and an
    // underscore as separator.
    const struct {
        const char* espeak;
        const char* locale;
    } cases[] = {{"en-us", "en-US"}, {"de", "de-DE"},    {"cmn", "zh-CN"}, {"yue", "zh-HK"},
                 {"ja", "ja-JP"},    {"pt_BR", "pt-BR"}, {"nb", "nb-NO"}};
    for (const auto& c : cases)
        EXPECT_EQ(skl::speech::EspeakSynthesizer::localeOfEspeakLanguage(c.espeak), c.locale) << c.espeak;
}

}  // namespace
