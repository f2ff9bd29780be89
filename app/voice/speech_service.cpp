#include "app/voice/speech_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrlQuery>

namespace skl::app {

namespace SpeechService {

namespace {

// JSON of any kind at the top level, white space around it allowed.
bool readJson(const QByteArray& body, QJsonValue* value) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) return false;
    const QByteArray trimmed = text.trimmed().toUtf8();
    // Wrapped in an array so that a bare string or number reads too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) return false;
    *value = document.array().first();
    return true;
}

Reply textOrNothing(const QString& text) {
    return text.isEmpty() ? Reply{Reply::NoText, {}} : Reply{Reply::Text, text};
}

}  // namespace

Reply readGoogleReply(const QByteArray& body) {
    QByteArray rest = body;
    rest.replace(QByteArrayLiteral("{\"result\":[]}"), QByteArray());
    if (rest.trimmed().isEmpty()) return {Reply::NoText, {}};
    QJsonValue value;
    if (!readJson(rest, &value) || !value.isObject() || value.toObject().contains(QStringLiteral("error"))) return {};
    const QJsonValue result = value.toObject().value(QStringLiteral("result"));
    if (!result.isArray()) return {};
    const QJsonValue transcript = result.toArray()
                                      .at(0)
                                      .toObject()
                                      .value(QStringLiteral("alternative"))
                                      .toArray()
                                      .at(0)
                                      .toObject()
                                      .value(QStringLiteral("transcript"));
    return textOrNothing(transcript.toString());
}

Reply readBaiduReply(const QByteArray& body) {
    QJsonValue value;
    if (!readJson(body, &value) || !value.isObject()) return {};
    const QJsonObject reply = value.toObject();
    if (reply.value(QStringLiteral("err_no")).toInt(0) != 0) return {};
    const QJsonValue result = reply.value(QStringLiteral("result"));
    if (!result.isArray()) return {};
    return textOrNothing(result.toArray().at(0).toString());
}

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

QString baiduAccessToken(const QByteArray& body) {
    QJsonValue value;
    if (!readJson(body, &value)) return {};
    return value.toObject().value(QStringLiteral("access_token")).toString();
}

QString baiduLanguage(SKLProtocolLanguage language) {
    const QString code = UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(language);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QByteArray baiduRequestBody(const QString& token, SKLProtocolLanguage language, const QByteArray& wav) {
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
