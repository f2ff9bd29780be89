/*
 * Supplies the engines' links to the rest of the application and the web origins they call.
 * EngineServices::shared() holds one table of functions, first filled by defaults() from the
 * settings store, the reachability check, the localisation and the speech classes. origin() asks
 * that table for a setting and falls back on a built-in value, and url() adds path, query and
 * fragment, so replacing stringSetting also redirects the requests built here.
 */
#include "language/dictionary/engine_services.h"

#include "platform/speech/espeak_synthesizer.h"
#include "platform/speech/pcm_output.h"
#include "platform/speech/process_audio_player.h"

#include "foundation/helpers/localized.h"
#include "foundation/reachability/reachability_controller.h"
#include "foundation/settings/settings_controller.h"
#include "foundation/system/system_info_controller.h"

#include <QHash>

namespace skl::dictionary {

using namespace skl::foundation;

namespace engine_endpoint {

// These strings are settings keys as well as keys of the default table below, so a changed one no
// longer finds a value stored under the old name. The header's extern declarations give them
// external linkage, which a namespace-level const lacks by itself.
const char* const kGoogleReachabilityHost = "DictionaryEngine_GoogleReachabilityHost";
const char* const kGoogleDictionaryOrigin = "DictionaryEngine_GoogleDictionaryOrigin";
const char* const kGoogleTranslationOrigin = "DictionaryEngine_GoogleTranslationOrigin";
const char* const kGoogleTranslationOriginCN = "DictionaryEngine_GoogleTranslationOriginCN";
const char* const kGoogleSpeechOrigin = "DictionaryEngine_GoogleSpeechOrigin";
const char* const kBaiduPageOrigin = "DictionaryEngine_BaiduPageOrigin";
const char* const kYahooJapaneseOrigin = "DictionaryEngine_YahooJapaneseOrigin";
const char* const kYahooTaiwanDictionaryOrigin = "DictionaryEngine_YahooTaiwanDictionaryOrigin";
const char* const kYahooTaiwanSearchOrigin = "DictionaryEngine_YahooTaiwanSearchOrigin";

namespace {

// Every request that carries the user's text goes to an HTTPS origin.
const QHash<QString, QString>& defaultOrigins() {
    static const QHash<QString, QString> origins = {
        {kGoogleReachabilityHost, "https://www.google.com"},
        {kGoogleDictionaryOrigin, "https://translate.google.com"},
        {kGoogleTranslationOrigin, "https://translate.google.com"},
        {kGoogleTranslationOriginCN, "https://translate.google.cn"},
        {kGoogleSpeechOrigin, "https://translate.google.com.tw"},
        {kBaiduPageOrigin, "https://fanyi.baidu.com"},
        {kYahooJapaneseOrigin, "https://dictionary.search.yahoo.co.jp"},
        {kYahooTaiwanDictionaryOrigin, "https://tw.dictionary.yahoo.com"},
        {kYahooTaiwanSearchOrigin, "https://tw.dictionary.search.yahoo.com"},
    };
    return origins;
}

}  // namespace

QUrl origin(const char* key) {
    const auto& services = EngineServices::shared();
    // A missing service, a null string and an empty one all lead to the default; a key found in
    // neither place gives an empty QUrl.
    QString value = services.stringSetting ? services.stringSetting(QString::fromLatin1(key)) : QString();
    if (value.isEmpty()) value = defaultOrigins().value(QString::fromLatin1(key));
    return QUrl(value);
}

QUrl url(const char* key, const QString& path, const QString& query, const QString& fragment) {
    QUrl result = origin(key);
    // setPath() takes plain text by default and escapes a "%" itself, so the path must come
    // unescaped, unlike the query and fragment.
    result.setPath(path);
    if (!query.isNull()) result.setQuery(query, QUrl::TolerantMode);
    if (!fragment.isNull()) result.setFragment(fragment, QUrl::TolerantMode);
    return result;
}

}  // namespace engine_endpoint

EngineServices& EngineServices::shared() {
    // Built on first use and handed out by reference, so an assignment to it changes the services
    // for later calls. No lock guards it and the speech download thread reads it too, so replace
    // it before the engines start working.
    static EngineServices services = defaults();
    return services;
}

EngineServices EngineServices::defaults() {
    // dictionaryForms is not set below and stays null until someone supplies it.
    EngineServices services;
    services.checkWithHostName = [](const QString& host) {
        return QXNetworkReachabilityController::checkWithHostName(host);
    };
    services.stringSetting = [](const QString& key) {
        return QXSettingsController::sharedInstance().stringValueWithKey(key);
    };
    services.integerSetting = [](const QString& key) {
        return QXSettingsController::sharedInstance().integerValueWithKey(key);
    };
    services.dataSetting = [](const QString& key) {
        return QXSettingsController::sharedInstance().dataValueWithKey(key);
    };
    services.setDataSetting = [](const QString& key, const QByteArray& data) {
        QXSettingsController::sharedInstance().setDataValue_withKey(data, key);
    };
    services.setDefaultDataSetting = [](const QString& key, const QByteArray& data) {
        QXSettingsController::sharedInstance().setDefaultDataValue_withKey(data, key);
    };
    services.isLocaleCountryCodeCN = [] { return QXSystemInfoController::isLocaleCountryCodeCN(); };
    // A component's own table first, then the application's.
    services.localized = [](const QString& key, const QString& table) {
        if (!table.isEmpty()) {
            const QString text = QXLocalization::localizedFromTable(key, table);
            // A result equal to the key counts as not found, so a table entry whose text is its
            // own key falls through to the application's texts.
            if (text != key) return text;
        }
        return QXLocalization::localized(key);
    };
    services.synthesizerFactory = [] {
        return std::make_unique<skl::speech::EspeakSynthesizer>(std::make_shared<skl::speech::CommandPcmOutput>());
    };
    services.audioPlayerFactory = [] { return std::make_unique<skl::speech::ProcessAudioPlayer>(); };
    return services;
}

}  // namespace skl::dictionary
