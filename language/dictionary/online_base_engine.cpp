#include "language/dictionary/online_base_engine.h"

#include "foundation/log/log_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <libxml/HTMLparser.h>

#include <optional>

namespace skl::dictionary {

using namespace skl::foundation;

namespace {

const QString kDomain = QStringLiteral("OnlineBaseDictionaryTranslationEngine");

bool isCjkLanguage(const QString& language) {
    static const QStringList kBases = {"MLS_ChineseHongKong", "MLS_ChineseSimplified", "MLS_ChineseTraditional",
                                       "MLS_Japanese"};
    for (const QString& base : kBases) {
        if (language == base || language == base + "(Landscape)" || language == base + "(Portrait)") return true;
    }
    return false;
}

}  // namespace

QStringList OnlineBaseDictionaryTranslationEngine::divideString_withLanguage_maxPartLength(const QString& text,
                                                                                           const QString& language,
                                                                                           qint64 maxPartLength) {
    if (text.isEmpty() || maxPartLength <= 0) return {};
    const qsizetype length = text.size();
    const qsizetype maximum = static_cast<qsizetype>(maxPartLength);
    if (length <= maximum) return {text};

    const bool cjk = isCjkLanguage(language);
    const QString separators = cjk ? QStringLiteral("。.；;！!？?，,") : QStringLiteral(".");
    QStringList pieces;
    qsizetype start = 0;
    while (start < length) {
        if (length - start <= maximum) {
            pieces << text.mid(start);
            break;
        }
        qsizetype breakAt = -1;
        qsizetype spaceAt = -1;
        for (qsizetype i = start + maximum - 1; i >= start; --i) {
            const QChar c = text.at(i);
            if (separators.contains(c)) {
                breakAt = i;
                if (cjk) break;  // the rightmost separator of the window
            }
            if (spaceAt < 0 && c == QChar(' ')) spaceAt = i;  // the rightmost space
        }
        const qsizetype end = breakAt >= 0 ? breakAt : (spaceAt >= 0 ? spaceAt : start + maximum);
        pieces << text.mid(start, end - start + 1);
        start = end + 1;
    }
    return pieces;
}

namespace {

// Where a tagged block lies: the start tag found inside the range, then the
// additional tag (when there is one) and the end tag after it.
struct TagBlock {
    qsizetype startAt;
    qsizetype contentFrom;
    qsizetype endAt;
};

std::optional<TagBlock> findBlock(const QString& text, const QString& startTag, const QString& additionalTag,
                                  const QString& endTag, const OnlineBaseDictionaryTranslationEngine::Range& range) {
    const qsizetype startInWindow =
        QStringView(text).mid(range.location, range.length).indexOf(startTag, 0, Qt::CaseInsensitive);
    if (startInWindow < 0) return std::nullopt;
    const qsizetype startAt = range.location + startInWindow;
    qsizetype contentFrom = startAt + startTag.size();
    if (!additionalTag.isNull()) {
        const qsizetype additionalAt = text.indexOf(additionalTag, contentFrom, Qt::CaseInsensitive);
        if (additionalAt < 0) return std::nullopt;
        contentFrom = additionalAt + additionalTag.size();
    }
    const qsizetype endAt = text.indexOf(endTag, contentFrom, Qt::CaseInsensitive);
    if (endAt < 0) return std::nullopt;
    return TagBlock{startAt, contentFrom, endAt};
}

// Moves the range past the block and returns its text: between the tags
// (ignoreTag) or with them.
QString takeBlock(const QString& text, const TagBlock& block, const QString& endTag,
                  OnlineBaseDictionaryTranslationEngine::Range& range, bool ignoreTag) {
    if (ignoreTag) {
        range = {block.endAt, text.size() - block.endAt};
        return text.mid(block.contentFrom, block.endAt - block.contentFrom);
    }
    const qsizetype after = block.endAt + endTag.size();
    range = {after, text.size() - after};
    return text.mid(block.startAt, after - block.startAt);
}

}  // namespace

QString OnlineBaseDictionaryTranslationEngine::parsingString_withStartTag_endTag_remainRange_ignoreTag(
    const QString& text, const QString& startTag, const QString& endTag, Range& range, bool ignoreTag) {
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return QString();
    const auto block = findBlock(text, startTag, QString(), endTag, range);
    if (!block) return QString();
    const QString result = takeBlock(text, *block, endTag, range, ignoreTag);
    return result.isEmpty() ? QString() : result;
}

QString OnlineBaseDictionaryTranslationEngine::parsingString_withStartTag_additionalTag_endTag_remainRange_ignoreTag(
    const QString& text, const QString& startTag, const QString& additionalTag, const QString& endTag, Range& range,
    bool ignoreTag) {
    if (additionalTag.isNull())
        return parsingString_withStartTag_endTag_remainRange_ignoreTag(text, startTag, endTag, range, ignoreTag);
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return QString();
    const auto block = findBlock(text, startTag, additionalTag, endTag, range);
    if (!block) return QString();
    // This form returns an empty block as it stands.
    const QString result = takeBlock(text, *block, endTag, range, ignoreTag);
    return result.isNull() ? QStringLiteral("") : result;
}

QString OnlineBaseDictionaryTranslationEngine::removeString_withStartTag_endTag_ignoreTag(const QString& text,
                                                                                          const QString& startTag,
                                                                                          const QString& endTag,
                                                                                          bool ignoreTag) {
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return text;
    const qsizetype startAt = text.indexOf(startTag, 0, Qt::CaseInsensitive);
    if (startAt < 0) return text;
    const qsizetype endAt = text.indexOf(endTag, startAt + startTag.size(), Qt::CaseInsensitive);
    if (endAt < 0) return text;
    if (ignoreTag) return text.left(startAt + startTag.size()) + text.mid(endAt);
    return text.left(startAt) + text.mid(endAt + endTag.size());
}

QByteArray OnlineBaseDictionaryTranslationEngine::fetchBytes(const QUrl& url, double timeoutSeconds, ErrorSlot error,
                                                             const std::atomic<bool>* cancelled) {
    if (url.isEmpty()) {
        dictionary_error::report(error, kDomain, dictionary_error::kParameterInvalidity, __LINE__);
        return QByteArray();
    }
    if (!url.isValid()) {
        dictionary_error::report(error, kDomain, dictionary_error::kOperationFailed, __LINE__);
        return QByteArray();
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("User-Agent", kUserAgent);
    const int timeoutMs = static_cast<int>(timeoutSeconds * 1000);
    request.setTransferTimeout(timeoutMs);

    // A manager and a loop of this call's own, so any thread may call. The
    // loop wakes every 10 ms to see whether the caller gave up.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((cancelled && *cancelled) || elapsed.elapsed() > timeoutMs + 500) reply->abort();
    });
    poll.start();
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkMessage = reply->errorString();
    delete reply;

    if (cancelled && *cancelled) return QByteArray();
    // An HTTP error status still gives its body.
    const bool isHttpError =
        networkError >= QNetworkReply::ContentAccessDenied && networkError <= QNetworkReply::UnknownServerError;
    if (body.isEmpty() && networkError != QNetworkReply::NoError && !isHttpError) {
        QXLogController::sharedLogWithMask_format(
            QXLogController::kErrorMask,
            QXLogController::errorLine(__func__, url.host() + QStringLiteral(": ") + networkMessage));
        dictionary_error::report(error, QStringLiteral("QNetworkReply"), networkError, __LINE__, networkMessage);
        return QByteArray();
    }
    if (body.isNull()) body = QByteArray("");
    return body;
}

QString OnlineBaseDictionaryTranslationEngine::responseStringWithURL_timeoutInterval_error(const QUrl& url,
                                                                                           double timeoutSeconds,
                                                                                           ErrorSlot error) {
    const QByteArray body = fetchBytes(url, timeoutSeconds, error);
    if (body.isNull()) return QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        dictionary_error::report(error, kDomain, dictionary_error::kOperationFailed, __LINE__);
        return QString();
    }
    return text.isNull() ? QStringLiteral("") : text;
}

QString OnlineBaseDictionaryTranslationEngine::rtlHtmlTagWithHtml(const QString& html) {
    if (html.isNull()) return QString();
    return QStringLiteral("<div dir='rtl'>") + html + QStringLiteral("</div>");
}

QString OnlineBaseDictionaryTranslationEngine::stringReplacingHtmlSpecialCharacters(const QString& text) {
    if (text.isNull()) return QString();
    static const QRegularExpression kEntity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QString result;
    qsizetype last = 0;
    auto it = kEntity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        QString replacement = match.captured(0);
        if (name.startsWith('#')) {
            bool ok = false;
            const uint code = (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            const QByteArray latin = name.toLatin1();
            const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(latin.constData()));
            if (entity) {
                const char32_t value = entity->value;
                replacement = QString::fromUcs4(&value, 1);
            }
        }
        result += replacement;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString OnlineBaseDictionaryTranslationEngine::stringByRemovingPercentEncoding(const QString& text) {
    if (text.isNull()) return QString();
    static const QRegularExpression kBadEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (kBadEscape.match(text).hasMatch()) return text;
    const QByteArray decoded = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = decoder.decode(decoded);
    return decoder.hasError() ? text : result;
}

QString OnlineBaseDictionaryTranslationEngine::percentEscaped(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

}  // namespace skl::dictionary
