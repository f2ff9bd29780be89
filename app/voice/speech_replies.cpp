/*
 * Turns raw reply bodies into a recognised text or an access token. The readers share one strict
 * JSON step and differ in the fields they look up. A default Reply is Failed, so each early return
 * of {} reports an unusable body, while a well-formed reply without text becomes NoText.
 */
#include "app/voice/speech_replies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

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
    // The array must hold exactly one value: an empty body becomes "[]" with size 0, and "1,2"
    // becomes two values; both are refused.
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
    // Dropping the empty objects leaves a single object to parse. Two remaining objects would
    // stand in the array without a comma and fail. If nothing remains, the service heard no text,
    // which is not a failure.
    rest.replace(QByteArrayLiteral("{\"result\":[]}"), QByteArray());
    if (rest.trimmed().isEmpty()) return {Reply::NoText, {}};
    QJsonValue value;
    if (!readJson(rest, &value) || !value.isObject() || value.toObject().contains(QStringLiteral("error"))) return {};
    const QJsonValue result = value.toObject().value(QStringLiteral("result"));
    if (!result.isArray()) return {};
    // Missing steps do not need checks: at(0) on an empty array gives an undefined value, which
    // converts to an empty object and finally to an empty string, hence NoText.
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
    // A missing or non-numeric err_no reads as 0 and counts as success, so the result array
    // decides.
    if (reply.value(QStringLiteral("err_no")).toInt(0) != 0) return {};
    const QJsonValue result = reply.value(QStringLiteral("result"));
    if (!result.isArray()) return {};
    return textOrNothing(result.toArray().at(0).toString());
}

// Bad JSON, a value that is not an object and a missing token all give the same empty string.
QString baiduAccessToken(const QByteArray& body) {
    QJsonValue value;
    if (!readJson(body, &value)) return {};
    return value.toObject().value(QStringLiteral("access_token")).toString();
}

}  // namespace SpeechService

}  // namespace skl::app
