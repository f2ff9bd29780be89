#pragma once

#include "app/settings/utility_controller.h"
#include "app/voice/speech_replies.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace skl::app {

// What the speech services are sent (their replies are read in
// speech_replies.h).
namespace SpeechService {

inline constexpr qint64 kEngineGoogle = 0;  // any other engine value is Baidu
inline const char kBaiduCuid[] = "com.tarnwell.skylatch";

QUrl googleRecognizeUrl(const QString& origin, const QString& languageCode, const QString& apiKey);
QUrl baiduTokenUrl(const QString& origin, const QString& clientId, const QString& clientSecret);
QUrl baiduServerUrl(const QString& origin);
// The Baidu language code of a voice language, "en" when it has none.
QString baiduLanguage(SKLProtocolLanguage language);
// The JSON body of a Baidu recognition request for one WAV piece.
QByteArray baiduRequestBody(const QString& token, SKLProtocolLanguage language, const QByteArray& wav);

}  // namespace SpeechService

}  // namespace skl::app
