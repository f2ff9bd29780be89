/*
 * Cuts long texts into pieces for requests, fetches pages with a blocking GET and hands the work
 * on HTML text to page_slicing. responseStringWithURL_timeoutInterval_error() builds on
 * fetchBytes() and decodes the body as UTF-8. In both, null means failure and an empty value means
 * an empty answer, so a caller must test isNull() rather than isEmpty(). A network manager and an
 * event loop are created per fetch, so nothing carries over from one fetch to the next.
 */
#include "language/dictionary/online_base_engine.h"

#include "foundation/log/log_controller.h"
#include "language/dictionary/page_slicing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace skl::dictionary {

using namespace skl::foundation;

namespace {

const QString kDomain = QStringLiteral("OnlineBaseDictionaryTranslationEngine");

// Matches the four base names exactly or with a layout suffix: "MLS_Japanese(Portrait)" passes,
// while "MLS_Korean" does not and is cut by the rule for other languages.
bool isCjkLanguage(const QString& language) {
    static const QStringList kBases = {"MLS_ChineseHongKong", "MLS_ChineseSimplified", "MLS_ChineseTraditional",
                                       "MLS_Japanese"};
    for (const QString& base : kBases) {
        if (language == base || language == base + "(Landscape)" || language == base + "(Portrait)") return true;
    }
    return false;
}

}  // namespace

// Looks at a window of maxPartLength units from start and cuts after the separator or space found
// there, which stays at the end of its piece. The pieces joined in order give back the text, since
// start moves to the unit right after the cut.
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
        // Outside the four languages the scan goes on to the window's left edge and a further full
        // stop overwrites the one before, so the cut falls at the first: "a. b. cdef" with a limit
        // of 6 gives "a." as its first piece.
        for (qsizetype i = start + maximum - 1; i >= start; --i) {
            const QChar c = text.at(i);
            if (separators.contains(c)) {
                breakAt = i;
                if (cjk) break;  // the rightmost separator of the window
            }
            if (spaceAt < 0 && c == QChar(' ')) spaceAt = i;  // the rightmost space
        }
        // end is the last index of the piece, hence the + 1 in its length. A separator wins over a
        // space. With neither, end lies one past the window: 11 letters with a limit of 5 give
        // pieces of 6 and 5. That index exists because more than maximum units remain here.
        const qsizetype end = breakAt >= 0 ? breakAt : (spaceAt >= 0 ? spaceAt : start + maximum);
        pieces << text.mid(start, end - start + 1);
        start = end + 1;
    }
    return pieces;
}

QString OnlineBaseDictionaryTranslationEngine::parsingString_withStartTag_endTag_remainRange_ignoreTag(
    const QString& text, const QString& startTag, const QString& endTag, Range& range, bool ignoreTag) {
    return page_slicing::blockBetween(text, startTag, endTag, range, ignoreTag);
}

QString OnlineBaseDictionaryTranslationEngine::parsingString_withStartTag_additionalTag_endTag_remainRange_ignoreTag(
    const QString& text, const QString& startTag, const QString& additionalTag, const QString& endTag, Range& range,
    bool ignoreTag) {
    return page_slicing::blockBetween(text, startTag, additionalTag, endTag, range, ignoreTag);
}

QString OnlineBaseDictionaryTranslationEngine::removeString_withStartTag_endTag_ignoreTag(const QString& text,
                                                                                          const QString& startTag,
                                                                                          const QString& endTag,
                                                                                          bool ignoreTag) {
    return page_slicing::withoutBlock(text, startTag, endTag, ignoreTag);
}

QByteArray OnlineBaseDictionaryTranslationEngine::fetchBytes(const QUrl& url, double timeoutSeconds, ErrorSlot error,
                                                             const std::atomic<bool>* cancelled) {
    // Qt counts an empty URL as invalid too, so this test must come first for it to be reported as
    // a wrong parameter.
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
    // Qt restarts this limit whenever bytes arrive, so it catches a stalled transfer; the poll
    // below bounds the whole request.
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
        // With 2.5 seconds, timeoutMs is 2500 and the request is aborted once more than 3000 ms
        // have passed, even if bytes still trickle in. abort() makes the reply emit finished,
        // which ends the loop.
        if ((cancelled && *cancelled) || elapsed.elapsed() > timeoutMs + 500) reply->abort();
    });
    poll.start();
    // A reply that has already finished does not emit the signal again, so the loop would wait for
    // nothing. User input stays queued meanwhile, which keeps clicks and keys from re-entering the
    // caller.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    // abort() closes the reply, so a cancelled or timed-out request has an empty body here.
    QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkMessage = reply->errorString();
    delete reply;

    // Giving up is not an error: null comes back and nothing is logged or reported.
    if (cancelled && *cancelled) return QByteArray();
    // An HTTP error status still gives its body.
    const bool isHttpError =
        networkError >= QNetworkReply::ContentAccessDenied && networkError <= QNetworkReply::UnknownServerError;
    // This is for a network error that left no bytes at all. Bytes received before a break are
    // returned, and a status such as 404 without a body falls through to an empty result.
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
    // decode() does its work when its result is turned into a QString, so hasError() is meaningful
    // only after this line.
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        dictionary_error::report(error, kDomain, dictionary_error::kOperationFailed, __LINE__);
        return QString();
    }
    return text.isNull() ? QStringLiteral("") : text;
}

QString OnlineBaseDictionaryTranslationEngine::rtlHtmlTagWithHtml(const QString& html) {
    return page_slicing::rightToLeftHtml(html);
}

QString OnlineBaseDictionaryTranslationEngine::stringReplacingHtmlSpecialCharacters(const QString& text) {
    return page_slicing::replacingHtmlEntities(text);
}

QString OnlineBaseDictionaryTranslationEngine::stringByRemovingPercentEncoding(const QString& text) {
    return page_slicing::removingPercentEncoding(text);
}

// Letters, digits and - . _ ~ stay, the rest becomes %XX per UTF-8 byte: "a b&é" gives
// "a%20b%26%C3%A9". The result is plain ASCII, so fromLatin1() loses nothing.
QString OnlineBaseDictionaryTranslationEngine::percentEscaped(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

}  // namespace skl::dictionary
