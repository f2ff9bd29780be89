#pragma once

#include "platform/speech/audio_player.h"
#include "platform/speech/speech_synthesizer.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace skl::dictionary {

// The OCR engine's word services as the dictionary components use them: the
// mode mask of a language and the dictionary (base) form of a word.
class DictionaryFormService {
public:
    virtual ~DictionaryFormService() = default;
    virtual qint64 modeMaskFromString(const QString& language) = 0;
    // A null string when the engine has no base form for the word.
    virtual QString prototypeWordFromString_modeMask(const QString& word, qint64 modeMask) = 0;
};

// What the engines need from the rest of the application, replaceable as a
// whole by the application at start-up and by tests.
struct EngineServices {
    // Whether the host (a name such as "www.google.com") can be reached.
    std::function<bool(const QString& host)> checkWithHostName;
    // The settings store: a null string / -99 / null data when nothing is
    // stored or registered under the key.
    std::function<QString(const QString& key)> stringSetting;
    std::function<qint64(const QString& key)> integerSetting;
    std::function<QByteArray(const QString& key)> dataSetting;
    std::function<void(const QString& key, const QByteArray& data)> setDataSetting;
    std::function<void(const QString& key, const QByteArray& data)> setDefaultDataSetting;
    // Whether the user's locale is mainland China.
    std::function<bool()> isLocaleCountryCodeCN;
    // The user-visible text of a localisation key.
    std::function<QString(const QString& key, const QString& table)> localized;
    std::shared_ptr<DictionaryFormService> dictionaryForms;
    skl::speech::SpeechSynthesizerFactory synthesizerFactory;
    skl::speech::AudioPlayerFactory audioPlayerFactory;

    // The services in use; the defaults read the settings store and use the
    // system's speech engine and player.
    static EngineServices& shared();
    static EngineServices defaults();
};

// Moves a shared engine to the application's main thread, whoever creates
// it: playback and the listener calls belong there.
template <typename Engine>
Engine* onMainThread(Engine* engine) {
    if (QCoreApplication::instance()) engine->moveToThread(QCoreApplication::instance()->thread());
    return engine;
}

// The web origins of the engines (scheme, host and port), each a setting so
// that a deployment or a test can move them.
namespace engine_endpoint {

extern const char* const kGoogleReachabilityHost;
extern const char* const kGoogleDictionaryOrigin;
extern const char* const kGoogleTranslationOrigin;
extern const char* const kGoogleTranslationOriginCN;
extern const char* const kGoogleSpeechOrigin;
extern const char* const kBaiduPageOrigin;
extern const char* const kYahooJapaneseOrigin;
extern const char* const kYahooTaiwanDictionaryOrigin;
extern const char* const kYahooTaiwanSearchOrigin;

// The setting under the key, or its default origin.
QUrl origin(const char* key);
// origin(key) with the path, query and fragment set; the query and fragment
// are taken as already escaped.
QUrl url(const char* key, const QString& path, const QString& query = QString(), const QString& fragment = QString());

}  // namespace engine_endpoint

}  // namespace skl::dictionary
