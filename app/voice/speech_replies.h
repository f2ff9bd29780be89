#pragma once

#include <QByteArray>
#include <QString>

namespace skl::app {

// What is read from the speech services' replies. Qt Core only, so the
// sanitizer build fuzzes it too.
namespace SpeechService {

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
// The token of Baidu's OAuth reply; empty when it holds none.
QString baiduAccessToken(const QByteArray& body);

}  // namespace SpeechService

}  // namespace skl::app
