/*
 * Carries one attempt at a piece from audio file to text, blocking on the thread that calls
 * start(). main() has ffmpeg cut the piece, tells the delegate, then sends the piece to one of two
 * speech services; readReply() stores the text and marks success. cancel() may come from another
 * thread meanwhile, so the steps check isCancelled() between them, and m_stateLock guards m_done
 * and the ffmpeg process id that both sides use. Secret, engine and service origins are read
 * during the run and must be set before start().
 */
#include "app/voice/voice_recognition_operation.h"

#include "app/voice/ffmpeg_tool.h"
#include "app/voice/speech_service.h"
#include "foundation/log/log_controller.h"
#include "language/chineseconv/traditional_convert_controller.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

#include <csignal>

namespace skl::app {

using namespace skl::foundation;

namespace {

// Roughly the longest delay before a waiting request notices a cancel or its deadline.
constexpr int kCancelPollMs = 20;

void logError(const char* operation, const QString& message) {
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QXLogController::errorLine(operation, message));
}

struct HttpResult {
    bool transferred = false;  // a reply with a 2xx status arrived
    // Also filled when the server answered with an error, so a body alone does not mean success.
    QByteArray body;
    QString error;
};

// One request, waited for on this thread; gives up when the operation is
// cancelled or the time is up.
HttpResult runRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& method,
                      const QByteArray& body, int timeoutMs, const QXOperation& operation) {
    HttpResult result;
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    const QDeadlineTimer deadline(timeoutMs);
    // A cancel() on another thread sends this loop no signal, so the timer looks at the flag and
    // the deadline itself.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (operation.isCancelled() || deadline.hasExpired()) loop.quit();
    });
    poll.start(kCancelPollMs);
    // A reply that has already finished will not emit finished() again; entering the loop would
    // then wait for the deadline.
    if (!reply->isFinished()) loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        result.error = operation.isCancelled() ? QStringLiteral("Cancelled") : QStringLiteral("Timed out");
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            // The error's text names the address, and with it the credential:
            // only its code is kept.
            result.error = QStringLiteral("network error %1").arg(static_cast<int>(reply->error()));
        } else if (status < 200 || status > 299) {
            // Qt already reports 4xx and 5xx as errors above. This catches what it lets through,
            // such as 304, and a missing status, which toInt() turns into 0.
            result.error = QStringLiteral("HTTP status %1").arg(status);
        } else {
            result.transferred = true;
        }
    }
    delete reply;
    return result;
}

// Whether a reply arrived; a failed transfer is logged.
bool transferred(const HttpResult& reply) {
    if (!reply.transferred)
        QXLogController::sharedLogWithMask_format(
            QXLogController::kTransferErrorMask,
            QXLogController::transferErrorLine(QStringLiteral("URL Session Failed:%1").arg(reply.error)));
    return reply.transferred;
}

}  // namespace

VoiceRecognitionOperation::VoiceRecognitionOperation(const QString& originalFilePath, const QString& splitFilePath,
                                                     const QString& apiKey, qint64 startTime, qint64 fileIndex,
                                                     SKLProtocolLanguage languageID,
                                                     VoiceRecognitionOperationDelegate* delegate)
    : m_originalFilePath(originalFilePath),
      m_splitFilePath(splitFilePath),
      m_apiKey(apiKey),
      m_startTime(startTime),
      m_fileIndex(fileIndex),
      m_languageID(languageID),
      m_delegate(delegate) {
    m_privateConcurrent = true;
}

VoiceRecognitionOperation::~VoiceRecognitionOperation() = default;

// Both start() and cancel() end up here: the first to set m_done goes on, a later one returns.
// QMutex is not recursive, so completion() runs with the lock released; anything it triggers that
// takes m_stateLock would otherwise deadlock.
void VoiceRecognitionOperation::finishOnce() {
    {
        QMutexLocker locker(&m_stateLock);
        if (m_done) return;
        m_done = true;
    }
    completion();
    QMutexLocker locker(&m_stateLock);
    m_finishedCondition.wakeAll();
}

bool VoiceRecognitionOperation::waitUntilFinished(int timeoutMs) {
    QMutexLocker locker(&m_stateLock);
    // Fixed once, so a spurious wake-up goes round the loop again without lengthening the wait.
    // When the time runs out, m_done is read once more under the lock, as it may have just been
    // set.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_done)
        if (!m_finishedCondition.wait(&m_stateLock, deadline)) return m_done;
    return true;
}

// An operation cancelled before its turn finishes without running main(). The last finishOnce()
// does nothing when cancel() has already finished the operation during main().
void VoiceRecognitionOperation::start() {
    if (isCancelled()) {
        finishOnce();
        return;
    }
    setExecuting(true);
    main();
    finishOnce();
}

// Finishes at once instead of waiting for main(), which may still be unwinding on its own thread
// when waiters wake. The base call must come first: generateSplitVoiceFile() checks the flag after
// storing the process id, so ffmpeg gets its SIGTERM whichever side takes the lock first.
void VoiceRecognitionOperation::cancel() {
    QXOperation::cancel();
    {
        QMutexLocker locker(&m_stateLock);
        if (m_splitFileTaskPid > 0) ::kill(static_cast<pid_t>(m_splitFileTaskPid), SIGTERM);
    }
    finishOnce();
}

void VoiceRecognitionOperation::main() {
    generateSplitVoiceFile();
    m_isSplitSucceed = true;
    // Called after a cancel too, on the thread that runs main(); the recognition result is not
    // known yet.
    if (m_delegate) m_delegate->recognitionOperationGenerateSplitFileFinished(this);
    if (isCancelled()) return;
    // An engine number other than Google's selects Baidu.
    if (m_recognitionEngine != SpeechService::kEngineGoogle)
        sendRecognitionRequestToBaidu();
    else
        sendRecognitionRequest();
}

void VoiceRecognitionOperation::generateSplitVoiceFile() {
    if (isCancelled()) return;
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    ffmpeg.start(FFMpegTool::programPath(), FFMpegTool::cutArguments(m_startTime, m_originalFilePath, m_splitFilePath));
    if (!ffmpeg.waitForStarted()) return;
    // Gives ffmpeg end-of-file on its standard input, so it cannot sit waiting for an answer.
    ffmpeg.closeWriteChannel();
    {
        QMutexLocker locker(&m_stateLock);
        m_splitFileTaskPid = ffmpeg.processId();
        // A cancel() that came before the id was stored saw 0 and signalled nothing; this makes up
        // for it.
        if (isCancelled()) ::kill(static_cast<pid_t>(m_splitFileTaskPid), SIGTERM);
    }
    // Without a time limit: a cut that hangs is ended through cancel().
    ffmpeg.waitForFinished(-1);
    QMutexLocker locker(&m_stateLock);
    // Cleared so that a later cancel() does not signal an id the system may have given to another
    // process.
    m_splitFileTaskPid = 0;
}

// Loads the whole piece into memory. On false the callers return early, which leaves
// m_isRecognizeSucceed unset.
bool VoiceRecognitionOperation::readPiece(QByteArray* wav) {
    if (!QFile::exists(m_splitFilePath)) {
        logError("sendRecognitionRequest", QStringLiteral("Split File Not Existed."));
        return false;
    }
    QFile piece(m_splitFilePath);
    if (!piece.open(QIODevice::ReadOnly)) {
        logError("sendRecognitionRequest", QStringLiteral("audioData Failed."));
        return false;
    }
    *wav = piece.readAll();
    return true;
}

// Google path: the audio is the request body itself, while language and key go into the URL. Every
// early return leaves the attempt unsuccessful and the cut file untouched.
void VoiceRecognitionOperation::sendRecognitionRequest() {
    if (isCancelled() || m_splitFilePath.isEmpty()) return;
    QByteArray wav;
    if (!readPiece(&wav)) return;
    const QString language = UtilityController::googleLanguageCodeFromSKLProtocolLanguage(m_languageID);
    if (language.isEmpty()) {
        logError("sendRecognitionRequest", QStringLiteral("No Google Language Code."));
        return;
    }
    QNetworkRequest request(SpeechService::googleRecognizeUrl(m_config.googleOrigin, language, m_apiKey));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/l16; rate=16000"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, wav.size());
    // Local because a QNetworkAccessManager must be used on the thread it lives in, and the
    // operation may have been constructed on another.
    QNetworkAccessManager network;
    const HttpResult reply = runRequest(network, request, "POST", wav, kTokenTimeoutMs, *this);
    // The cancel test comes first, so a cancelled request is not logged as a failed transfer.
    if (isCancelled() || !transferred(reply)) return;
    readReply(reply.body);
}

// Baidu path, two requests in turn: key and secret are exchanged for an access token, then token,
// language and audio go up in one body. Each request has its own limit of 180000 ms, so together
// they can take six minutes.
void VoiceRecognitionOperation::sendRecognitionRequestToBaidu() {
    if (isCancelled() || m_splitFilePath.isEmpty()) return;
    QByteArray wav;
    if (!readPiece(&wav)) return;
    QNetworkAccessManager network;
    const HttpResult token = runRequest(
        network, QNetworkRequest(SpeechService::baiduTokenUrl(m_config.baiduOAuthOrigin, m_apiKey, m_appSecret)), "GET",
        QByteArray(), kTokenTimeoutMs, *this);
    if (isCancelled()) return;
    const QString accessToken = SpeechService::baiduAccessToken(token.body);
    // A failed transfer, an empty body and a body without a token all end the attempt here, before
    // any audio is sent.
    if (!token.transferred || token.body.isEmpty() || accessToken.isEmpty()) {
        logError("sendRecognitionRequestToBaidu", QStringLiteral("No Response."));
        return;
    }
    QNetworkRequest request(SpeechService::baiduServerUrl(m_config.baiduServerOrigin));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    const HttpResult reply =
        runRequest(network, request, "POST", SpeechService::baiduRequestBody(accessToken, m_languageID, wav),
                   kTokenTimeoutMs, *this);
    if (isCancelled() || !transferred(reply)) return;
    readReply(reply.body);
}

// The one place that marks the attempt as recognised. A readable reply without text succeeds as
// well and leaves m_recognizeResult unset, so a missing text must not be taken for a failure.
void VoiceRecognitionOperation::readReply(const QByteArray& body) {
    if (body.isEmpty()) {
        logError("URLSession:task:didCompleteWithError:", QStringLiteral("Response Data Nil"));
        return;
    }
    const bool baidu = m_recognitionEngine != SpeechService::kEngineGoogle;
    const SpeechService::Reply reply =
        baidu ? SpeechService::readBaiduReply(body) : SpeechService::readGoogleReply(body);
    if (reply.outcome == SpeechService::Reply::Failed) {
        logError("URLSession:task:didCompleteWithError:", QStringLiteral("Unreadable Reply."));
        return;
    }
    if (reply.outcome == SpeechService::Reply::Text) {
        m_recognizeResult = reply.text;
        // Baidu's text is taken as Simplified Chinese and converted for Taiwan; if the conversion
        // yields nothing, the text stays as received.
        if (baidu && m_languageID == UtilityController::kTraditionalChineseTaiwan) {
            const auto converted =
                TraditionalConvertController::traditionalStringFromSimplifiedString(reply.text.toStdU16String());
            if (converted) m_recognizeResult = QString::fromStdU16String(*converted);
        }
    }
    // Reached on success alone; after a failed reply the cut file stays on disk.
    QFile::remove(m_splitFilePath);
    m_isRecognizeSucceed = true;
}

}  // namespace skl::app
