/*
 * Speaks text through a synthesizer made by the factory in EngineServices and tells a delegate
 * when speech stops or finishes. textToSpeechWithString_language_delegate() stores the delegate,
 * and ttsWithString_ttsLanguage() then replaces the synthesizer, picks a voice by locale and
 * starts it. The synthesizer is kept after speech has finished, until the next start or stop, and
 * m_currentSynthesizer is null when there is none. Its finish signal comes back through
 * speechSynthesizer_didFinishSpeaking().
 */
#include "language/dictionary/system_tts_engine.h"

#include "language/dictionary/engine_services.h"

namespace skl::dictionary {

// The instance is created by the first call and kept through a plain pointer, so it is not
// destroyed when the program exits.
AppleTextToSpeechEngine& AppleTextToSpeechEngine::sharedInstance() {
    static AppleTextToSpeechEngine* instance = onMainThread(new AppleTextToSpeechEngine());
    return *instance;
}

AppleTextToSpeechEngine::AppleTextToSpeechEngine() = default;
AppleTextToSpeechEngine::~AppleTextToSpeechEngine() = default;

QStringList AppleTextToSpeechEngine::supportTextToSpeechLanguages() {
    return BaseDictionaryTranslationEngine::supportTextToSpeechLanguages();
}

// Looks for an exact name first, then for the four languages that may carry a layout suffix:
// "MLS_Japanese(Portrait)" gives "ja-JP". An unknown language gives null, which callers read as
// having no locale.
QString AppleTextToSpeechEngine::voiceLangugageCodeFromMLSLanguage(const QString& language) {
    static const QList<QPair<QString, QString>> kTable = {
        {"MLS_Arabic", "ar-SA"},     {"MLS_Czech", "cs-CZ"},   {"MLS_Danish", "da-DK"},     {"MLS_German", "de-DE"},
        {"MLS_Greek", "el-GR"},      {"MLS_English", "en-US"}, {"MLS_Spanish", "es-ES"},    {"MLS_Finnish", "fi-FI"},
        {"MLS_French", "fr-FR"},     {"MLS_Hebrew", "he-IL"},  {"MLS_Hindi", "hi-IN"},      {"MLS_Hungarian", "hu-HU"},
        {"MLS_Indonesian", "id-ID"}, {"MLS_Italian", "it-IT"}, {"MLS_Korean", "ko-KR"},     {"MLS_Dutch", "nl-NL"},
        {"MLS_Norwegian", "nb-NO"},  {"MLS_Polish", "pl-PL"},  {"MLS_Portuguese", "pt-PT"}, {"MLS_Romanian", "ro-RO"},
        {"MLS_Russian", "ru-RU"},    {"MLS_Slovak", "sk-SK"},  {"MLS_Swedish", "sv-SE"},    {"MLS_Thai", "th-TH"},
        {"MLS_Turkish", "tr-TR"},
    };
    for (const auto& [name, locale] : kTable)
        if (name == language) return locale;
    static const QList<QPair<QString, QString>> kLayouts = {{"MLS_ChineseSimplified", "zh-CN"},
                                                            {"MLS_ChineseTraditional", "zh-TW"},
                                                            {"MLS_ChineseHongKong", "zh-HK"},
                                                            {"MLS_Japanese", "ja-JP"}};
    for (const auto& [base, locale] : kLayouts)
        if (language == base || language == base + "(Landscape)" || language == base + "(Portrait)") return locale;
    return QString();
}

namespace {

QString voiceOfLocale(const QList<skl::speech::VoiceInfo>& voices, const QString& locale) {
    // Qt treats null and empty strings as equal, so without this test an unknown language would
    // match a voice whose locale is empty.
    if (locale.isNull()) return QString();
    // Voices may write their locale with an underscore, so "en_US" is compared as "en-US". The
    // first match in the list wins.
    for (const auto& voice : voices)
        if (QString(voice.locale).replace('_', '-') == locale) return voice.identifier;
    return QString();
}

// Returns null when no factory is set, which callers have to check.
std::unique_ptr<skl::speech::SpeechSynthesizer> newSynthesizer() {
    const auto& factory = EngineServices::shared().synthesizerFactory;
    return factory ? factory() : nullptr;
}

}  // namespace

bool AppleTextToSpeechEngine::supportTTSWithMLSLanguage(const QString& language) {
    const QString locale = voiceLangugageCodeFromMLSLanguage(language);
    if (locale.isNull()) return false;
    // Asks the synthesizer in use when there is one. Otherwise a temporary one is made for the
    // question; this variable owns it until the method returns, while asked merely points to it.
    const auto synthesizer = m_currentSynthesizer ? nullptr : newSynthesizer();
    const skl::speech::SpeechSynthesizer* asked = m_currentSynthesizer ? m_currentSynthesizer.get() : synthesizer.get();
    return asked && !voiceOfLocale(asked->availableVoices(), locale).isNull();
}

void AppleTextToSpeechEngine::textToSpeechWithString_language_delegate(const QString& text, const QString& language,
                                                                       TextToSpeechControllerDelegate* delegate) {
    // Set before speech starts, so that the finish signal finds the new delegate. The pointer is
    // not owned: the delegate must stay alive until textToSpeechStop() or a later call replaces
    // it.
    m_delegate = delegate;
    ttsWithString_ttsLanguage(text, language);
}

void AppleTextToSpeechEngine::textToSpeechStop() {
    ttsStop();
    // Sent even when nothing was being spoken. The delegate is forgotten afterwards, so a second
    // stop does not notify it again.
    if (m_delegate) m_delegate->textToSpeechController_action(this, text_to_speech_action::kStopped);
    m_delegate = nullptr;
}

void AppleTextToSpeechEngine::ttsWithString_ttsLanguage(const QString& text, const QString& language) {
    if (m_currentSynthesizer) {
        // Disconnected before it is stopped: the new delegate is already in place and would
        // otherwise be told that the old text had finished.
        m_currentSynthesizer->disconnect(this);
        m_currentSynthesizer->stopSpeaking();
        m_currentSynthesizer.reset();
    }
    m_currentSynthesizer = newSynthesizer();
    // Without a synthesizer nothing is spoken and the delegate gets no action.
    if (!m_currentSynthesizer) return;
    // Connected before startSpeaking(), so that a finish signal sent early is not lost.
    connect(m_currentSynthesizer.get(), &skl::speech::SpeechSynthesizer::didFinishSpeaking, this,
            &AppleTextToSpeechEngine::speechSynthesizer_didFinishSpeaking);
    // No matching voice leaves the default voice speaking.
    const QString voice =
        voiceOfLocale(m_currentSynthesizer->availableVoices(), voiceLangugageCodeFromMLSLanguage(language));
    m_currentSynthesizer->startSpeaking(text, voice);
}

void AppleTextToSpeechEngine::ttsStop() {
    if (m_currentSynthesizer && m_currentSynthesizer->isSpeaking()) {
        m_currentSynthesizer->stopSpeaking();
        m_stopped = true;
    }
    if (m_currentSynthesizer) m_currentSynthesizer->disconnect(this);
    m_currentSynthesizer.reset();
}

// Pausing keeps the synthesizer and its position, so didBecomeActive() can go on with the same
// text.
void AppleTextToSpeechEngine::willResignActive() {
    if (m_currentSynthesizer) m_currentSynthesizer->pauseSpeaking();
}

void AppleTextToSpeechEngine::didBecomeActive() {
    if (m_currentSynthesizer) m_currentSynthesizer->continueSpeaking();
}

// The flag is ignored: kFinished is sent whatever its value. The synthesizer is not reset here,
// since this runs inside its own signal and would destroy the sender.
void AppleTextToSpeechEngine::speechSynthesizer_didFinishSpeaking(bool) {
    if (m_delegate) m_delegate->textToSpeechController_action(this, text_to_speech_action::kFinished);
    m_stopped = false;
}

}  // namespace skl::dictionary
