/*
 * Turns a phone's request, file information and segments into finished notes in the voice folder,
 * replying to the phone along the way. receiveRequestToSend records how many files to expect,
 * receiveFileInfo starts or resumes one, and receiveFileTransfer stores segments, joins the file
 * and delivers the set. State has two layers: the file in progress, cleared by
 * initializeCurrentFileTransferState, and the request with its joined files, which forgetTransfer
 * clears as well. While the wait timer exists the connection has dropped and the phone may still
 * resume, so the byte and close handlers return early.
 */
#include "phonelink/voice_file_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "foundation/paths/path_controller.h"
#include "phonelink/phonelink_log.h"
#include "phonelink/phonelink_text.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"

using namespace skl::foundation;

namespace skl::phonelink {

using namespace protocol;

namespace {

QString GuidOf(const SKLProtocolDataModel& model) {
    return FromUtf8(model.header().guid().value_or(std::string()));
}

ByteData Notification(StatusNotificationSubject subject) {
    return SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(static_cast<uint64_t>(subject), 0);
}

}  // namespace

VoiceFileTransfer::VoiceFileTransfer(SendReply send, PhoneLinkPreferences preferences, Listener listener,
                                     QObject* parent)
    : QObject(parent),
      m_send(std::move(send)),
      m_preferences(std::move(preferences)),
      m_listener(std::move(listener)) {}

// Writing, joining and removal each compute the path anew from GUID and index, so the mapping must
// not change during a transfer. GUID "AB-12/x" with index 3 gives the name
// "Skylatch_VoiceFileTempSegment AB-12x 3".
QString VoiceFileTransfer::temporarySegmentPath(const QString& fileGuid, int64_t index) {
    // Only the GUID's letters, digits and dashes reach the file name.
    QString guid;
    for (QChar c : fileGuid)
        if (c.isLetterOrNumber() || c == QLatin1Char('-')) guid.append(c);
    return QDir(QXPathController::cachesDirectory())
        .filePath(QStringLiteral("Skylatch_VoiceFileTempSegment %1 %2").arg(guid).arg(index));
}

QString VoiceFileTransfer::sanitizedVoiceFileName(const QString& phonePath) {
    QString name = phonePath;
    // Both separator styles become one, so a single section() call finds the last component:
    // "C:\Notes\a.m4a" ends as "a.m4a". A path ending in a separator leaves an empty name, which
    // becomes "VoiceNote" below.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (QChar c : name)
        if (c.category() != QChar::Other_Control) clean.append(c);
    // Trimming comes before the dot test, so " .. " is caught as well.
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("VoiceNote");
    return clean;
}

// Tries the plain name, then numbers from 2 until one is free. The number goes before the last
// suffix only: "note.tar.gz" becomes "note.tar 2.gz". A name such as ".hidden" has no base, so it
// is kept whole and becomes ".hidden 2".
QString VoiceFileTransfer::unusedPathInFolder(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    QString path = dir.filePath(fileName);
    if (!QFileInfo::exists(path)) return path;
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName().isEmpty() ? fileName : info.completeBaseName();
    const QString suffix =
        info.completeBaseName().isEmpty() || info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        path = dir.filePath(QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(path)) return path;
    }
}

// Keeps the request and the files already joined, since receiveFileInfo calls this between the
// files of one request. The temporary files go first because their paths need the GUID of the
// model that is reset below.
void VoiceFileTransfer::initializeCurrentFileTransferState() {
    LogLine(kLogInfo, "initializeCurrentFileTransferState ");
    // Only the segments that arrived were written: the count the phone
    // announced may be any number.
    if (m_currentFileInfoModel) removeTemporarySegments(GuidOf(*m_currentFileInfoModel), m_receivedSegments);
    m_fileTransferModelToBeContinue.reset();
    m_currentFileInfoModel.reset();
    m_currentFileTransferModel.reset();
    m_receivedSegments.clear();
    m_receivedSegmentBytes = 0;
    m_totalServerReadBytes = 0;
    m_previousServerReadBytes = kNotFound;
}

// Notes already joined stay in the voice folder; only their entries are dropped, so they are not
// delivered. The wait timer is not touched here: callers see to it themselves.
void VoiceFileTransfer::forgetTransfer() {
    initializeCurrentFileTransferState();
    m_fileDataDictionary.clear();
    m_currentSendRequestModel.reset();
    m_transferFileProgress = 0;
}

void VoiceFileTransfer::failTransfer(const QString& reason) {
    // The reason is stored and the state cleared before the listener is called, so its callback
    // can read lastFailureReason() and finds no transfer in progress.
    m_lastFailureReason = reason;
    deleteWaitForRetryTimer();
    forgetTransfer();
    if (m_listener.failed)
        m_listener.failed();
    else
        stopAtListener();
}

void VoiceFileTransfer::removeTemporarySegments(const QString& fileGuid, const QSet<int64_t>& indexes) {
    for (const int64_t i : indexes) QFile::remove(temporarySegmentPath(fileGuid, i));
}

// ---- messages ----------------------------------------------------------

void VoiceFileTransfer::receiveRequestToSend(const SKLProtocolRequestToSendDataModel& model) {
    // A new request allows waiting again, which stopWaitingForRetry() or cancel() may have
    // switched off during an earlier one.
    m_isWaitingForRetry = true;
    LogLine(kLogInfo, "receiveRequestToSend RequestToSend");
    LogLine(kLogInfo, "receiveRequestToSend fileGUID:%s, numberOfFile:%llu, totalSize:%llu, fileUse:%llu",
            qPrintable(GuidOf(model)), static_cast<unsigned long long>(model.numberOfFile()),
            static_cast<unsigned long long>(model.totalSize()), static_cast<unsigned long long>(model.fileUse()));
    m_currentSendRequestModel = std::make_unique<SKLProtocolRequestToSendDataModel>(model);
    sendStatusNotificationAfterRequestToSend();
}

// The GUID decides between resuming and starting afresh. On a resume the received indexes, their
// byte count and the temporary files are kept, so progress goes on from where it stood. The
// listener gets the file name in both cases.
void VoiceFileTransfer::receiveFileInfo(const SKLProtocolFileInfoDataModel& model) {
    sendStatusNotificationAfterFileInfo();
    const QString guid = GuidOf(model);
    if (m_currentFileInfoModel && GuidOf(*m_currentFileInfoModel) == guid) {
        // The phone resumes this file after a dropped connection: the wait is over.
        deleteWaitForRetryTimer();
        // Only the first resume of a file records the earlier total; later ones find it set and
        // leave it alone.
        if (m_previousServerReadBytes == kNotFound) m_previousServerReadBytes = m_totalServerReadBytes;
        // Restarts the count at the end of the last segment before the drop, taking every segment
        // as full size: index 2 gives (2 + 1) * 4194304 = 12582912 bytes.
        m_totalServerReadBytes = m_fileTransferModelToBeContinue
                                     ? (m_fileTransferModelToBeContinue->currentSegment() + 1) * kSegmentSize
                                     : 0;
    } else {
        // Another file: a transfer waited for is given up.
        if (m_timerForWaitRetry) deleteWaitForRetryTimer();
        initializeCurrentFileTransferState();
    }
    LogLine(kLogInfo, "receiveFileInfo fileGUID:%s filePath:%s, fileSize:%llu, totalSegment:%llu", qPrintable(guid),
            qPrintable(FromUtf8(model.filePath())), static_cast<unsigned long long>(model.fileSize()),
            static_cast<unsigned long long>(model.totalSegment()));
    m_currentFileInfoModel = std::make_unique<SKLProtocolFileInfoDataModel>(model);
    if (m_listener.startTransferFileWithName)
        m_listener.startTransferFileWithName(sanitizedVoiceFileName(FromUtf8(model.filePath())));
}

// The order of steps matters: a segment is written, then counted, then the file is joined if
// complete, and only then is the segment acknowledged. The acknowledgement of a file's last
// segment therefore also means that the note is in the voice folder.
void VoiceFileTransfer::receiveFileTransfer(const SKLProtocolFileTransferDataModel& model) {
    // Indexes run from 0, so a file of 3 segments takes 0, 1 and 2. A negative index is refused
    // before the cast to unsigned, which would turn it into a huge number.
    const int64_t index = model.currentSegment();
    LogLine(kLogInfo, "receiveFileTransfer fileLanguage:%lld, fileUse:%lld, currentSegment:%lld",
            static_cast<long long>(model.fileLanguage()), static_cast<long long>(model.fileUse()),
            static_cast<long long>(index));

    // A segment belongs to the file in progress; one with no file in progress
    // (the transfer was forgotten, or never began) or outside the file has
    // nowhere to go: the phone is told it failed rather than that it arrived.
    if (!m_currentFileInfoModel || index < 0 ||
        static_cast<uint64_t>(index) >= m_currentFileInfoModel->totalSegment()) {
        LogError("receiveFileTransfer", "segment %lld belongs to no transfer in progress",
                 static_cast<long long>(index));
        // Only this segment is refused: a file in progress keeps what it has and can go on.
        sendStatusNotificationOfFailedSegment();
        return;
    }
    // The phone hears of a segment only once it is on disk: one that cannot
    // be written ends the transfer instead of being acknowledged.
    QString reason;
    if (!writeSegment(GuidOf(*m_currentFileInfoModel), index, model.content(), &reason)) {
        LogError("receiveFileTransfer", "segment %lld could not be written: %s", static_cast<long long>(index),
                 qPrintable(reason));
        failTransfer(reason);
        return;
    }
    // A segment of the file waited for: the phone is back.
    if (m_timerForWaitRetry) deleteWaitForRetryTimer();
    // Progress counts each segment's bytes once, however often it comes.
    if (!m_receivedSegments.contains(index)) m_receivedSegmentBytes += static_cast<int64_t>(model.content().size());
    // Inserted after the test above; the other way round, the index would count as already seen
    // and its bytes would be left out.
    m_receivedSegments.insert(index);
    reportProgress();

    // After a drop, segments up to the last one received before it are repeats. If the drop came
    // after index 4 and the phone resumes at 3, segments 3 and 4 leave both models alone, while 5
    // becomes the current one and clears the marker. Repeats are still written and acknowledged.
    const bool resent = m_fileTransferModelToBeContinue && m_currentFileTransferModel &&
                        GuidOf(*m_fileTransferModelToBeContinue) == GuidOf(*m_currentFileTransferModel) &&
                        index <= m_fileTransferModelToBeContinue->currentSegment();
    if (!resent) {
        m_currentFileTransferModel = std::make_unique<SKLProtocolFileTransferDataModel>(model);
        m_fileTransferModelToBeContinue.reset();
    }
    // The set holds distinct indexes, so repeats and order do not matter: with 3 segments,
    // arrivals 0, 2, 2, 1 give sizes 1, 2, 2, 3 and the join runs at the last.
    if (static_cast<uint64_t>(m_receivedSegments.size()) == m_currentFileInfoModel->totalSegment() &&
        !joinCurrentFile(&reason)) {
        failTransfer(reason);
        return;
    }
    sendStatusNotificationAfterFileTransfer();
    deliverFilesWhenRequestComplete();
}

bool VoiceFileTransfer::writeSegment(const QString& fileGuid, int64_t index, const ByteData& bytes, QString* reason) {
    // The caches folder need not exist yet (a fresh home).
    const QString caches = QXPathController::cachesDirectory();
    if (caches.isEmpty() || !QDir().mkpath(caches)) {
        *reason = caches.isEmpty() ? QStringLiteral("There is no folder for temporary files.")
                                   : QStringLiteral("The folder %1 could not be created.").arg(caches);
        return false;
    }
    // QSaveFile replaces its target only on commit(), so a repeat that fails to be written leaves
    // the earlier copy of the segment whole. A short write counts as a failure.
    QSaveFile segment(temporarySegmentPath(fileGuid, index));
    if (segment.open(QIODevice::WriteOnly) &&
        segment.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
            static_cast<qint64>(bytes.size()) &&
        segment.commit())
        return true;
    *reason = QStringLiteral("%1: %2").arg(segment.fileName(), segment.errorString());
    return false;
}

// Appends the temporary files in index order to one new file and records its path for delivery.
// Whether that works or not, the segments and the file's models are gone afterwards, so a failed
// join cannot be tried again from disk.
bool VoiceFileTransfer::joinCurrentFile(QString* reason) {
    static const char* const kName = "receiveFileTransfer";
    const SKLProtocolFileInfoDataModel& info = *m_currentFileInfoModel;
    const QString guid = GuidOf(info);
    const int64_t count = static_cast<int64_t>(info.totalSegment());
    // `info` goes with the transfer's models below: what is logged after is
    // copied here.
    const uint64_t declaredSize = info.fileSize();
    LogLine(kLogInfo, "%s totalSegment:%lld", kName, static_cast<long long>(count));

    // Without a voice folder there is nowhere to put the note (never the
    // working directory).
    const QString folder = m_preferences.voiceFileLocation ? m_preferences.voiceFileLocation() : QString();
    const bool haveFolder = !folder.isEmpty() && QDir().mkpath(folder);
    const QString path =
        haveFolder ? unusedPathInFolder(folder, sanitizedVoiceFileName(FromUtf8(info.filePath()))) : QString();
    // Without a folder the path is empty, but then haveFolder is false and the file is never
    // opened.
    QSaveFile out(path);
    bool ok = haveFolder && out.open(QIODevice::WriteOnly);
    qint64 length = 0;
    QString segmentFailure;
    for (int64_t i = 0; ok && i < count; ++i) {
        QFile segment(temporarySegmentPath(guid, i));
        LogLine(kLogInfo, "%s currentSegmentFilePath:%s", kName, qPrintable(segment.fileName()));
        ok = segment.open(QIODevice::ReadOnly);
        if (!ok) segmentFailure = QStringLiteral("%1: %2").arg(segment.fileName(), segment.errorString());
        const QByteArray bytes = ok ? segment.readAll() : QByteArray();
        ok = ok && out.write(bytes) == bytes.size();
        length += bytes.size();
        LogLine(kLogInfo, "%s currentSegment: %lld", kName, static_cast<long long>(i));
    }
    // Without commit() QSaveFile discards what was written, so a failed join leaves no note under
    // the final name.
    ok = ok && out.commit();
    removeTemporarySegments(guid, m_receivedSegments);
    // Read here because the model it comes from is reset below.
    const int64_t language = m_currentFileTransferModel ? m_currentFileTransferModel->fileLanguage() : 0;
    m_currentFileInfoModel.reset();
    m_currentFileTransferModel.reset();
    m_fileTransferModelToBeContinue.reset();
    m_receivedSegments.clear();

    if (!ok) {
        // Nothing half-written is handed on: the caller ends the transfer as failed.
        if (folder.isEmpty())
            *reason = QStringLiteral("No voice note folder is set.");
        else if (!haveFolder)
            *reason = QStringLiteral("The folder %1 could not be created.").arg(folder);
        else if (!segmentFailure.isEmpty())
            *reason = segmentFailure;
        else
            *reason = QStringLiteral("%1: %2").arg(path, out.errorString());
        LogError(kName, "Open of outAudioFile for writing failed: %s", qPrintable(*reason));
        return false;
    }
    LogLine(kLogInfo, "%s File Legnth:%lld", kName, static_cast<long long>(length));
    LogLine(kLogInfo, "%s total Receive Bytes:%llu", kName, static_cast<unsigned long long>(declaredSize));
    LogLine(kLogInfo, "%s Combine Segment To Path.", kName);
    m_fileDataDictionary.insert(guid, QVariantMap{{QStringLiteral("filePath"), path},
                                                  {QStringLiteral("fileLanguage"), static_cast<qint64>(language)}});
    return true;
}

// Compares the joined files with the number the request announced. With 2 announced, the first
// join leaves the size at 1 and nothing happens; the second makes it 2 and both are handed over in
// one call.
void VoiceFileTransfer::deliverFilesWhenRequestComplete() {
    const qsizetype expected =
        m_currentSendRequestModel ? static_cast<qsizetype>(m_currentSendRequestModel->numberOfFile()) : 0;
    if (m_fileDataDictionary.size() != expected) return;
    // Copied and cleared before the call, so a listener that queries or starts a transfer from its
    // callback finds no leftover state.
    const ReceivedVoiceFiles files = m_fileDataDictionary;
    m_fileDataDictionary.clear();
    m_currentSendRequestModel.reset();
    if (m_listener.files) m_listener.files(files);
}

// ---- the server connection ---------------------------------------------

void VoiceFileTransfer::serverConnectionReadBytes(int64_t count) {
    if (!m_currentFileInfoModel) return;
    // While a dropped phone is waited for, bytes on the server connection
    // belong to some other connection, never to the file waited for.
    if (m_timerForWaitRetry) return;
    m_totalServerReadBytes += count;
    const int64_t fileSize = static_cast<int64_t>(m_currentFileInfoModel->fileSize());
    LogLine(kLogInfo, "socketConnectionController:didServerReadBytes: totalServerReadBytes:%lld",
            static_cast<long long>(m_totalServerReadBytes));
    // A surplus is only logged: the transfer goes on, and reportProgress() holds the figure at 1.
    if (m_receivedSegmentBytes > fileSize) {
        LogError("socketConnectionController:didServerReadBytes:", "received segments larger than the file.");
        LogLine(kLogInfo, "didServerReadBytes TotalSegments:%llu Current File GUID:%s currentFileBytes:%lld",
                static_cast<unsigned long long>(m_currentFileInfoModel->totalSegment()),
                qPrintable(GuidOf(*m_currentFileInfoModel)), static_cast<long long>(fileSize));
    }
    reportProgress();
}

void VoiceFileTransfer::reportProgress() {
    if (!m_currentFileInfoModel) return;
    // The fraction of the file's distinct bytes that arrived: the segments
    // kept, each once. Package headers, repeated segments, a segment still
    // on its way (it may be a repeat) and other traffic never count, so the
    // figure never passes the whole.
    const int64_t fileSize = static_cast<int64_t>(m_currentFileInfoModel->fileSize());
    // Two full segments of a 10485760-byte file give 8388608 / 10485760 = 0.8. A size of 0 would
    // divide by zero, and one too large for int64_t turns negative in the cast; both report 0.
    m_transferFileProgress =
        fileSize <= 0
            ? 0.0
            : std::clamp(static_cast<double>(m_receivedSegmentBytes) / static_cast<double>(fileSize), 0.0, 1.0);
    if (m_listener.progress) m_listener.progress(m_transferFileProgress);
}

void VoiceFileTransfer::serverConnectionClosed() {
    static const char* const kName = "socketConnectionControllerDidCloseConnectedFromClient:";
    // A connection that ends while a dropped phone is waited for did not
    // resume the file (a resume ends the wait): the wait runs on as it was.
    if (m_timerForWaitRetry) {
        LogLine(kLogInfo, "%s another connection closed while waiting for the phone", kName);
        return;
    }
    // The last new segment becomes the marker by which receiveFileInfo and receiveFileTransfer
    // recognise repeats if the phone resumes.
    if (m_currentFileTransferModel)
        m_fileTransferModelToBeContinue =
            std::make_unique<SKLProtocolFileTransferDataModel>(*m_currentFileTransferModel);
    // The phone may come back only for a request or a file under way.
    const bool resumable = m_currentSendRequestModel || m_currentFileInfoModel;
    bool waiting = false;
    // Waiting needs work state 2, m_isWaitingForRetry, and a request or file under way. In another
    // state, or with no workState callback, the transfer is forgotten below without telling the
    // listener to stop.
    if (m_listener.workState && m_listener.workState() == 2) {
        if (m_isWaitingForRetry && resumable) {
            LogLine(kLogInfo, "%s isWaitingForRetry == YES", kName);
            LogLine(kLogInfo, "%s Thread Main: %s", kName, MainThreadText());
            deleteWaitForRetryTimer();
            m_timerForWaitRetry = new QTimer(this);
            m_timerForWaitRetry->setSingleShot(true);
            connect(m_timerForWaitRetry, &QTimer::timeout, this, [this] { waitForRetryTimeOut(); });
            m_timerForWaitRetry->start(m_waitForRetryMs);
            waiting = true;
        } else {
            LogLine(kLogInfo, "%s isWaitingForRetry == NO", kName);
            LogLine(kLogInfo, "%s Thread Main: %s", kName, MainThreadText());
            stopAtListener();
            deleteWaitForRetryTimer();
        }
        // A refusal to wait holds for one drop only: the next may be waited for again.
        m_isWaitingForRetry = true;
    }
    // Nothing will resume this transfer: its state goes with the connection,
    // so later bytes are not taken for its progress.
    if (!waiting) forgetTransfer();
    LogLine(kLogInfo, "%s Close Connect", kName);
}

// The pointer is cleared before the listener is told, so it no longer sees a wait running.
// deleteLater() is used because this runs inside the timer's own signal.
void VoiceFileTransfer::waitForRetryTimeOut() {
    LogLine(kLogInfo, "waitForRetryTimeOut Thread Main: %s", MainThreadText());
    if (m_timerForWaitRetry) m_timerForWaitRetry->deleteLater();
    m_timerForWaitRetry = nullptr;
    forgetTransfer();
    stopAtListener();
}

// A null m_timerForWaitRetry tells the other methods that no phone is waited for, so stopping the
// timer and clearing the pointer belong together.
void VoiceFileTransfer::deleteWaitForRetryTimer() {
    LogLine(kLogInfo, "deleteWaitForRetryTimer Thread Main: %s", MainThreadText());
    if (!m_timerForWaitRetry) return;
    m_timerForWaitRetry->stop();
    m_timerForWaitRetry->deleteLater();
    m_timerForWaitRetry = nullptr;
}

void VoiceFileTransfer::cancel() {
    // Cleared first, so that a connection closing afterwards is not taken for a drop to wait out.
    m_isWaitingForRetry = false;
    deleteWaitForRetryTimer();
    forgetTransfer();
    stopAtListener();
}

void VoiceFileTransfer::stopAtListener() {
    if (m_listener.stopTransferFile) m_listener.stopTransferFile();
}

// ---- replies -----------------------------------------------------------

void VoiceFileTransfer::reply(StatusNotificationSubject subject) {
    // The listener hears of the reply even when no send function was given.
    if (m_send) m_send(Notification(subject));
    if (m_listener.replied) m_listener.replied(subject);
}

void VoiceFileTransfer::sendStatusNotificationAfterRequestToSend() {
    reply(StatusNotificationSubject::RequestToSendReceived);
}

void VoiceFileTransfer::sendStatusNotificationAfterFileInfo() {
    reply(StatusNotificationSubject::FileInfoReceived);
}

void VoiceFileTransfer::sendStatusNotificationAfterFileTransfer() {
    reply(StatusNotificationSubject::FileTransferReceived);
}

void VoiceFileTransfer::sendStatusNotificationOfFailedSegment() {
    reply(StatusNotificationSubject::Cancel);
}

}  // namespace skl::phonelink
