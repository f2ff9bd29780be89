/*
 * Drives two speech engines through fake players and synthesizers that the tests finish, fail or
 * pause by hand, and checks the action codes that reach a recording delegate. Google speech goes
 * from text to pieces, to requests on a local stub site, to one audio player per piece; system
 * speech goes from text to a synthesizer whose voice is chosen by locale. Both engines are shared
 * instances that outlive a test, so each test has to leave them without its delegate or running
 * speech. The last test replaces the fakes with a real eSpeak synthesizer that writes into a
 * buffer.
 */
#include "language/dictionary/google_engine.h"
#include "language/dictionary/system_tts_engine.h"
#include "language/dictionary/tests/test_support.h"

#include "platform/speech/espeak_synthesizer.h"
#include "platform/speech/fake_speech.h"
#include "platform/speech/pcm_output.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace skl::dictionary;

namespace {

using testkit::HttpStub;

// Keeps the codes in order of arrival, so a test can check that the expected ones came and that
// nothing else did.
struct RecordingDelegate : TextToSpeechControllerDelegate {
    void textToSpeechController_action(void*, int action) override { actions << action; }
    QList<int> actions;
};

class GoogleSpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.route("/translate_tts", [this](const HttpStub::Request& request) {
            // The decoded q parameter goes into the body, so the bytes of a clip show which piece
            // of text was asked for.
            const QString q = QUrlQuery(request.url).queryItemValue("q", QUrl::FullyDecoded);
            // delayMs is read at each request, not when the route is set up, so a test sets it
            // before it starts to speak.
            return HttpStub::Response{200, "MP3:" + q.toUtf8(), "audio/mpeg", delayMs};
        });
        stubbed.services().audioPlayerFactory = [this] {
            auto player = std::make_unique<skl::speech::FakeAudioPlayer>();
            // Ownership goes to the caller with the returned pointer; the list keeps a bare
            // pointer so that the test can drive the player.
            players << player.get();
            return player;
        };
        // Clips cached by an earlier test would spare the requests that this one counts.
        engine.qxDataCacheController().removeAllObjects();
    }
    // Runs while the delegate and the stub site still exist; as members they are destroyed after
    // this call.
    void TearDown() override { engine.textToSpeechStop(); }

    // Declared before stubbed, whose constructor asks the site for its origin.
    HttpStub site{HttpStub::Mode::OwnThread};
    StubbedServices stubbed{site};
    GoogleDictionaryTranslationEngine& engine = GoogleDictionaryTranslationEngine::sharedInstance();
    QList<skl::speech::FakeAudioPlayer*> players;
    int delayMs = 0;
    RecordingDelegate delegate;
};

TEST_F(GoogleSpeechTest, FetchesPiecesPlaysThemInTurnAndCachesThem) {
    // 150 letters without a space are cut into 99 and 51, hence two requests and two players.
    const QString text = QString(150, 'a');
    engine.textToSpeechWithString_language_delegate(text, "MLS_English", &delegate);
    ASSERT_TRUE(waitUntil([&] { return players.size() == 1; }));
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kStarted}));
    EXPECT_EQ(players[0]->clips, (QList<QByteArray>{"MP3:" + QByteArray(99, 'a')}));
    const QUrl request = site.requests().first().url;
    EXPECT_EQ(QUrlQuery(request).queryItemValue("tl"), "en");

    // Finishing a player starts the next one within the same call, so the count is checked without
    // waiting.
    players[0]->finish();
    ASSERT_EQ(players.size(), 2);
    EXPECT_EQ(players[1]->clips, (QList<QByteArray>{"MP3:" + QByteArray(51, 'a')}));
    players[1]->finish();
    EXPECT_EQ(delegate.actions.last(), text_to_speech_action::kFinished);
    EXPECT_EQ(site.requestCount("/translate_tts"), 2);

    // The same text again comes from the cache: no request.
    delegate.actions.clear();
    engine.textToSpeechWithString_language_delegate(text, "MLS_English", &delegate);
    ASSERT_TRUE(waitUntil([&] { return players.size() == 3; }));
    EXPECT_EQ(site.requestCount("/translate_tts"), 2);
    // The player count reached 3 with no new request, so this failure hits a clip from the cache
    // and must still reach the delegate.
    players[2]->failDecoding();
    EXPECT_EQ(delegate.actions.last(), text_to_speech_action::kDecodeError);
}

TEST_F(GoogleSpeechTest, StoppingWhileFetchingPlaysNothing) {
    delayMs = 300;
    engine.textToSpeechWithString_language_delegate("hello", "MLS_English", &delegate);
    ASSERT_TRUE(waitUntil([&] { return site.requests().size() == 1; }));
    delegate.actions.clear();
    engine.textToSpeechStop();
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kStopped}));
    // The condition never holds, so this simply runs the event loop for 500 ms. That is longer
    // than the 300 ms delay and gives the late answer its chance to start a player.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(players.isEmpty());
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kStopped}));
}

class SystemSpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        stubbed.services().synthesizerFactory = [this] {
            // The locales use both an underscore and a hyphen, and the tests expect a match either
            // way: zh_HK for Hong Kong Chinese, de-DE for German.
            auto synthesizer = std::make_unique<skl::speech::FakeSpeechSynthesizer>(QList<skl::speech::VoiceInfo>{
                {"english", "en_US", "English"}, {"cantonese", "zh_HK", "Cantonese"}, {"german", "de-DE", "German"}});
            synthesizers << synthesizer.get();
            return synthesizer;
        };
    }
    // The engine must let go of the delegate before the fixture destroys it.
    void TearDown() override { engine.setDelegate(nullptr); }

    HttpStub site{HttpStub::Mode::OwnThread};
    StubbedServices stubbed{site};
    AppleTextToSpeechEngine& engine = AppleTextToSpeechEngine::sharedInstance();
    QList<skl::speech::FakeSpeechSynthesizer*> synthesizers;
    RecordingDelegate delegate;
};

TEST_F(SystemSpeechTest, ChoosesTheVoiceByLocale) {
    // The layout suffix must not hinder the search: the name with (Portrait) still finds the zh_HK
    // voice.
    engine.textToSpeechWithString_language_delegate("nei hou", "MLS_ChineseHongKong(Portrait)", &delegate);
    ASSERT_EQ(synthesizers.size(), 1);
    EXPECT_EQ(synthesizers[0]->usedVoices, QStringList{"cantonese"});
    EXPECT_TRUE(engine.supportTTSWithMLSLanguage("MLS_German"));
    EXPECT_FALSE(engine.supportTTSWithMLSLanguage("MLS_Vietnamese"));

    // No voice fits Vietnamese, yet the engine speaks all the same, with an empty voice name.
    engine.textToSpeechWithString_language_delegate("xin chao", "MLS_Vietnamese", &delegate);
    // The second text replaced the first synthesizer, which was stopped.
    ASSERT_EQ(synthesizers.size(), 2);
    EXPECT_EQ(synthesizers[1]->usedVoices, QStringList{QString()});
    EXPECT_EQ(engine.currentSynthesizer(), synthesizers[1]);
    synthesizers[1]->finish();
    // A single action in all: replacing the first synthesizer did not send kStopped to the
    // delegate.
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kFinished}));
    EXPECT_FALSE(engine.isTextToSpeechStopSpeakingAtBoundary());
}

TEST_F(SystemSpeechTest, StopTellsTheListenerEvenWhenIdle) {
    // With nothing being spoken, the stop still sends kStopped and drops the delegate, but the
    // boundary flag stays false. Further down, with a synthesizer at work, the same call turns the
    // flag true.
    engine.setDelegate(&delegate);
    engine.textToSpeechStop();
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kStopped}));
    EXPECT_FALSE(engine.isTextToSpeechStopSpeakingAtBoundary());
    EXPECT_EQ(engine.delegate(), nullptr);

    delegate.actions.clear();
    engine.textToSpeechWithString_language_delegate("hello", "MLS_English", &delegate);
    engine.willResignActive();
    EXPECT_TRUE(synthesizers.last()->paused);
    engine.didBecomeActive();
    EXPECT_FALSE(synthesizers.last()->paused);
    engine.textToSpeechStop();
    EXPECT_TRUE(engine.isTextToSpeechStopSpeakingAtBoundary());
    EXPECT_EQ(engine.currentSynthesizer(), nullptr);
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kStopped}));
}

TEST(SystemSpeechReal, EspeakSpeaksThroughTheEngine) {
    HttpStub site{HttpStub::Mode::OwnThread};
    StubbedServices stubbed(site);
    // Shared between the test and the synthesizer, so the samples can still be read whatever
    // happens to the synthesizer.
    auto output = std::make_shared<skl::speech::BufferPcmOutput>();
    stubbed.services().synthesizerFactory = [output] {
        return std::make_unique<skl::speech::EspeakSynthesizer>(output);
    };
    RecordingDelegate delegate;
    auto& engine = AppleTextToSpeechEngine::sharedInstance();
    engine.textToSpeechWithString_language_delegate("word", "MLS_German", &delegate);
    ASSERT_TRUE(waitUntil([&] { return !delegate.actions.isEmpty(); }));
    EXPECT_EQ(delegate.actions, (QList<int>{text_to_speech_action::kFinished}));
    EXPECT_GT(output->samples().size(), 2000u);
    // The delegate is a local variable, so the shared engine has to drop it before the test
    // returns.
    engine.setDelegate(nullptr);
}

}  // namespace
