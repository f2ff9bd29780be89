/*
 * Builds the addresses and the request body for the Google and Baidu speech services; nothing here
 * opens a connection or keeps state. The origin comes in from the caller, so a test can point a
 * request at its own server. For Baidu the order matters: baiduRequestBody takes a finished token,
 * so one has to be fetched through baiduTokenUrl first.
 */
#include "app/voice/speech_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace skl::app {

namespace SpeechService {

// The origin is joined by plain concatenation, so it must carry no trailing slash, or the path
// would begin with two.
QUrl googleRecognizeUrl(const QString& origin, const QString& languageCode, const QString& apiKey) {
    QUrl url(origin + QStringLiteral("/speech-api/v2/recognize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("output"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("lang"), languageCode);
    query.addQueryItem(QStringLiteral("key"), apiKey);
    url.setQuery(query);
    return url;
}

QUrl baiduTokenUrl(const QString& origin, const QString& clientId, const QString& clientSecret) {
    QUrl url(origin + QStringLiteral("/oauth/2.0/token"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    query.addQueryItem(QStringLiteral("client_id"), clientId);
    query.addQueryItem(QStringLiteral("client_secret"), clientSecret);
    url.setQuery(query);
    return url;
}

QUrl baiduServerUrl(const QString& origin) {
    return QUrl(origin + QStringLiteral("/server_api"));
}

QString baiduLanguage(SKLProtocolLanguage language) {
    const QString code = UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(language);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QByteArray baiduRequestBody(const QString& token, SKLProtocolLanguage language, const QByteArray& wav) {
    // Rate and channel are fixed rather than read from the data, so the caller must pass 16 kHz
    // mono. "len" counts the raw bytes, not the Base64 text: for 3 bytes it is 3, while "speech"
    // holds 4 characters.
    const QJsonObject body{{QStringLiteral("format"), QStringLiteral("wav")},
                           {QStringLiteral("rate"), 16000},
                           {QStringLiteral("channel"), 1},
                           {QStringLiteral("cuid"), QLatin1String(kBaiduCuid)},
                           {QStringLiteral("token"), token},
                           {QStringLiteral("lan"), baiduLanguage(language)},
                           {QStringLiteral("len"), static_cast<qint64>(wav.size())},
                           {QStringLiteral("speech"), QString::fromLatin1(wav.toBase64())}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

}  // namespace SpeechService

}  // namespace skl::app
