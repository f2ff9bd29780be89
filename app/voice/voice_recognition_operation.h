#pragma once

#include "app/settings/utility_controller.h"
#include "app/voice/speech_service_config.h"
#include "foundation/operation/operation.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <optional>

namespace skl::app {

class VoiceRecognitionOperation;

class VoiceRecognitionOperationDelegate {
public:
    virtual ~VoiceRecognitionOperationDelegate() = default;
    // The cut step is over (on the queue's thread).
    virtual void recognitionOperationGenerateSplitFileFinished(VoiceRecognitionOperation* operation) = 0;
};

// One attempt at one 30-second piece of a voice file: ffmpeg cuts the piece
// as 16 kHz mono WAV, one of the two speech services transcribes it. Runs on
// the controller's queue; finishes when the reply has been read or failed,
// or at once when cancelled (a running ffmpeg is terminated, a reply that
// still arrives is dropped).
class VoiceRecognitionOperation : public skl::foundation::QXOperation {
public:
    VoiceRecognitionOperation(const QString& originalFilePath, const QString& splitFilePath, const QString& apiKey,
                              qint64 startTime, qint64 fileIndex, SKLProtocolLanguage languageID,
                              VoiceRecognitionOperationDelegate* delegate);
    ~VoiceRecognitionOperation() override;

    void setAppSecret(const QString& secret) { m_appSecret = secret; }
    void setRecognitionEngine(qint64 engine) { m_recognitionEngine = engine; }
    void setServiceConfig(const SpeechServiceConfig& config) { m_config = config; }

    const QString& originalFilePath() const { return m_originalFilePath; }
    const QString& splitFilePath() const { return m_splitFilePath; }
    qint64 startTime() const { return m_startTime; }
    qint64 fileIndex() const { return m_fileIndex; }
    bool isSplitSucceed() const { return m_isSplitSucceed; }
    bool isRecognizeSucceed() const { return m_isRecognizeSucceed; }
    // The piece's text; none when the reply held none.
    const std::optional<QString>& recognizeResult() const { return m_recognizeResult; }

    // Whether the controller counted this attempt's cut in its progress.
    bool splitCounted() const { return m_splitCounted; }
    void setSplitCounted(bool counted) { m_splitCounted = counted; }

    void start() override;
    void cancel() override;
    // Blocks until the operation has finished or the time is up.
    bool waitUntilFinished(int timeoutMs);

    // Requests of a piece wait at most this long (the controller's own
    // time-out normally comes first).
    static constexpr int kTokenTimeoutMs = 180000;

protected:
    void main() override;

private:
    void generateSplitVoiceFile();
    void sendRecognitionRequest();
    void sendRecognitionRequestToBaidu();
    bool readPiece(QByteArray* wav);
    void readReply(const QByteArray& body);
    void finishOnce();

    QString m_originalFilePath, m_splitFilePath, m_apiKey, m_appSecret;
    qint64 m_startTime = 0, m_fileIndex = 0, m_recognitionEngine = 0;
    SKLProtocolLanguage m_languageID = 0;
    VoiceRecognitionOperationDelegate* m_delegate = nullptr;
    SpeechServiceConfig m_config;
    bool m_isSplitSucceed = false;
    bool m_isRecognizeSucceed = false;
    bool m_splitCounted = false;
    std::optional<QString> m_recognizeResult;

    QMutex m_stateLock;
    QWaitCondition m_finishedCondition;
    bool m_done = false;
    qint64 m_splitFileTaskPid = 0;  // the running ffmpeg, 0 when none
};

}  // namespace skl::app
