#pragma once

#include "app/settings/utility_controller.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace skl::app {

// What the speech services are sent and what is read from their replies.
namespace SpeechService {

inline constexpr qint64 kEngineGoogle = 0;  // any other engine value is Baidu
inline const char kBaiduCuid[] = "com.tarnwell.skylatch";

// A reply read: text, a reply that holds no text, or no usable reply (an
// error object or a body that is not the expected JSON).
struct Reply {
    enum Outcome { Text, NoText, Failed } outcome = Failed;
    QString text;
};

// Google's reply: lines of JSON, empty result objects among them.
Reply readGoogleReply(const QByteArray& body);
// Baidu's reply: {"err_no":0, "result":["text"]}; a non-zero err_no fails.
Reply readBaiduReply(const QByteArray& body);

QUrl googleRecognizeUrl(const QString& origin, const QString& languageCode, const QString& apiKey);
QUrl baiduTokenUrl(const QString& origin, const QString& clientId, const QString& clientSecret);
QUrl baiduServerUrl(const QString& origin);
// The token of Baidu's OAuth reply; empty when it holds none.
QString baiduAccessToken(const QByteArray& body);
// The Baidu language code of a voice language, "en" when it has none.
QString baiduLanguage(SKLProtocolLanguage language);
// The JSON body of a Baidu recognition request for one WAV piece.
QByteArray baiduRequestBody(const QString& token, SKLProtocolLanguage language, const QByteArray& wav);

}  // namespace SpeechService

}  // namespace skl::app
