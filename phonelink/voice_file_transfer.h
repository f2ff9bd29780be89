#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

#include "phonelink/phone_link_preferences.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/received_voice_files.h"

namespace skl::phonelink {

// The voice-file transfer over the Wi-Fi link: a request to send, then per
// file its information and its segments, each answered by a status
// notification on the server connection. Segments are kept per transfer in
// temporary files and joined into the voice folder once every one of them
// has arrived; when every file of the request is in, the listener gets them
// together. A dropped phone is waited for, and may resume its file. Lives on
// the hub's thread. Qt Core only (the hub hands in how a reply goes out on
// its server connection), so the sanitizer build fuzzes it too.
class VoiceFileTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t kSegmentSize = 4194304;
    static constexpr int64_t kNotFound = 0x7FFFFFFFFFFFFFFF;
    static constexpr int kWaitForRetryMs = 210000;

    // What the transfer asks of and tells the hub's main listener.
    struct Listener {
        std::function<uint64_t()> workState;
        std::function<void(const QString& fileName)> startTransferFileWithName;
        std::function<void()> stopTransferFile;
        std::function<void(double)> progress;
        std::function<void(const ReceivedVoiceFiles&)> files;
        // A segment or the joined note could not be written: the transfer is
        // over and was not acknowledged; the phone is to be told.
        std::function<void()> failed;
        // Each status notification sent to the phone, after it was sent.
        std::function<void(protocol::StatusNotificationSubject)> replied;
    };

    // Sends a status notification's bytes on the server connection.
    using SendReply = std::function<void(const protocol::ByteData&)>;

    VoiceFileTransfer(SendReply send, PhoneLinkPreferences preferences, Listener listener, QObject* parent = nullptr);

    void receiveRequestToSend(const protocol::SKLProtocolRequestToSendDataModel& model);
    void receiveFileInfo(const protocol::SKLProtocolFileInfoDataModel& model);
    void receiveFileTransfer(const protocol::SKLProtocolFileTransferDataModel& model);

    // The server connection: bytes read (progress), the phone back, the phone gone.
    void serverConnectionReadBytes(int64_t count);
    // A connection alone does not end the wait for a dropped phone: the
    // phone ends it by resuming its file (its information or a segment).
    void serverConnectionOpened() {}
    void serverConnectionClosed();
    // The phone cancelled: a dropped connection is no longer waited for.
    void stopWaitingForRetry() { m_isWaitingForRetry = false; }
    // The user cancelled: the state is forgotten and the listener told to stop.
    void cancel();

    void initializeCurrentFileTransferState();
    void waitForRetryTimeOut();
    void deleteWaitForRetryTimer();
    void sendStatusNotificationAfterRequestToSend();
    void sendStatusNotificationAfterFileInfo();
    void sendStatusNotificationAfterFileTransfer();
    // The answer to a segment that was not kept: subject 10, as a cancel.
    void sendStatusNotificationOfFailedSegment();

    // The temporary file of one segment of a transfer.
    static QString temporarySegmentPath(const QString& fileGuid, int64_t index);
    // The phone's file name made safe for the voice folder: the last path
    // component, without separators or control characters, never "." or
    // ".."; "VoiceNote" when nothing is left.
    static QString sanitizedVoiceFileName(const QString& phonePath);
    // A path in the folder that no file has yet: "name.ext", "name 2.ext", ...
    static QString unusedPathInFolder(const QString& folder, const QString& fileName);

    void setWaitForRetryMs(int ms) { m_waitForRetryMs = ms; }
    double transferFileProgress() const { return m_transferFileProgress; }
    int64_t totalServerReadBytes() const { return m_totalServerReadBytes; }
    int64_t previousServerReadBytes() const { return m_previousServerReadBytes; }
    bool isWaitingForRetry() const { return m_isWaitingForRetry; }
    // Whether a request or a file is in progress (or waits for its phone).
    bool hasTransferState() const {
        return m_currentSendRequestModel || m_currentFileInfoModel || !m_fileDataDictionary.isEmpty();
    }
    bool isWaitTimerRunning() const { return m_timerForWaitRetry != nullptr; }
    // Why the last failed transfer failed (the path and the system's reason).
    QString lastFailureReason() const { return m_lastFailureReason; }

private:
    // false: not written, with the path and the system's reason in reason.
    bool writeSegment(const QString& fileGuid, int64_t index, const protocol::ByteData& bytes, QString* reason);
    bool joinCurrentFile(QString* reason);
    // Forgets the request, its files and the file in progress.
    void forgetTransfer();
    // A segment or the note could not be written: nothing is acknowledged,
    // the transfer is forgotten and the listener told.
    void failTransfer(const QString& reason);
    void deliverFilesWhenRequestComplete();
    void removeTemporarySegments(const QString& fileGuid, const QSet<int64_t>& indexes);
    void reply(protocol::StatusNotificationSubject subject);
    void stopAtListener();
    void reportProgress();

    SendReply m_send;
    PhoneLinkPreferences m_preferences;
    Listener m_listener;
    std::unique_ptr<protocol::SKLProtocolRequestToSendDataModel> m_currentSendRequestModel;
    std::unique_ptr<protocol::SKLProtocolFileInfoDataModel> m_currentFileInfoModel;
    std::unique_ptr<protocol::SKLProtocolFileTransferDataModel> m_currentFileTransferModel;
    std::unique_ptr<protocol::SKLProtocolFileTransferDataModel> m_fileTransferModelToBeContinue;
    QSet<int64_t> m_receivedSegments;    // of the current file
    int64_t m_receivedSegmentBytes = 0;  // their content, each segment once
    ReceivedVoiceFiles m_fileDataDictionary;
    int64_t m_totalServerReadBytes = 0;
    int64_t m_previousServerReadBytes = kNotFound;
    double m_transferFileProgress = 0;
    bool m_isWaitingForRetry = true;
    int m_waitForRetryMs = kWaitForRetryMs;
    QTimer* m_timerForWaitRetry = nullptr;
    QString m_lastFailureReason;
};

}  // namespace skl::phonelink
