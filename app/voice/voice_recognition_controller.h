#pragma once

#include "app/voice/speech_service_config.h"
#include "app/voice/voice_recognition_operation.h"
#include "foundation/operation/operation_queue.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>

namespace skl::app {

class VoiceRecognitionController;

// The listener of a recognition run; messages come from the recognising
// thread (one progress message per piece from the queue's thread).
class VocieRecognitionControllerDelegate {
public:
    virtual ~VocieRecognitionControllerDelegate() = default;
    virtual void recognnitionController_recognizeWithProgressValue(VoiceRecognitionController*, double) {}
    virtual void recognnitionController_recognizedFinishedWithFileName_fileLength_recognizeResult(
        VoiceRecognitionController*, const QString& /*fileName*/, const QString& /*fileLength*/,
        const QString& /*result*/) {}
    virtual void recognnitionController_recognizeCanceledWithResult(VoiceRecognitionController*, quint64) {}
};

// Turns one audio file into text: ffmpeg reads its duration, the file is cut
// into 30-second pieces, each piece is recognised by one operation at a time
// (up to five attempts, each guarded by a time-out), and the pieces' texts
// are joined for the listener.
class VoiceRecognitionController : public VoiceRecognitionOperationDelegate {
public:
    enum VoiceRecognitionResult : quint64 { Recognized = 0, FileError = 1, NetworkFailed = 2, Canceled = 3 };
    static constexpr qint64 kPieceSeconds = 30;
    static constexpr int kAttemptsPerPiece = 5;
    static constexpr int kAttemptTimeoutMs = 30000;

    // Reads the speech keys from the user's keys file, afresh whenever the
    // file has changed since the last note, so a key added while the
    // application runs is used by the next note.
    VoiceRecognitionController();
    // Uses these keys and no file.
    explicit VoiceRecognitionController(const SpeechServiceConfig& config);
    ~VoiceRecognitionController() override;

    // The process's controller, made on first use.
    static VoiceRecognitionController& sharedInstance();
    static void sharedVoiceRecognitionWithFilePath_languageCode(const QString& path, SKLProtocolLanguage language);
    static void cancelRecognize();
    static void setSharedDelegate(VocieRecognitionControllerDelegate* delegate);
    static QString currentRecognizedFilePath();
    // Seconds of the file (0 when ffmpeg finds none); keeps the duration text
    // in the shared controller.
    static double getVoiceFileLengthFromFile(const QString& path);
    static QStringList googleEngineSupportLanguages();
    static QStringList baiduEngineSupportLanguages();
    // Up to five HEAD requests to the Baidu origin (10 s each), stopping at the
    // first that is answered; whether one was.
    static bool checkBaiduEngineReachability(const QString& origin = SpeechServiceConfig().baiduOAuthOrigin);
    // The number of 30-second pieces of a duration: none empty.
    static qint64 pieceCountForDuration(double seconds);

    void setDelegate(VocieRecognitionControllerDelegate* delegate) { m_delegate = delegate; }
    // Fixed keys: no file is read from then on.
    void setServiceConfig(const SpeechServiceConfig& config);
    // The keys file to read (again whenever it changes).
    void setServiceConfigFile(const QString& path);
    // The keys as they stand now: the file is read again when its time,
    // size or presence changed since it was last read.
    SpeechServiceConfig serviceConfig() const;
    void setAttemptTimeoutMs(int ms) { m_attemptTimeoutMs = ms; }

    // Recognises the file; blocks the calling thread until the run has ended.
    void voiceRecognitionWithFilePath_languageCode(const QString& path, SKLProtocolLanguage language);
    void cancelAllRecognizeSession();
    void initializeCurrentRecognizeProgress();
    double generateCurrentProgressValue();
    QString generateAllRecognizeResult() const;
    QString currentRecognizingFilePath() const;
    QString currentRecognizingFileLengthString() const;
    qint64 totalSplitFileCount() const { return m_totalSplitFileCount; }

    void recognitionOperationGenerateSplitFileFinished(VoiceRecognitionOperation* operation) override;

private:
    void cancelSingleFileRecognizeFlow();
    bool runPiece(qint64 index, SKLProtocolLanguage language, const QString& path, quint64* endResult);

    VocieRecognitionControllerDelegate* m_delegate = nullptr;
    skl::foundation::QXOperationQueue m_voiceRecognitionRequestQueue;
    mutable QMutex m_lock;
    mutable SpeechServiceConfig m_config;
    QString m_configPath;  // empty: the keys are fixed
    mutable QString m_configStamp;  // what the file was when last read
    QString m_currentRecognizingFilePath;
    QString m_currentRecognizingFileLengthString;
    QStringList m_currentRecognizeResultArray;
    std::atomic<qint64> m_totalSplitFileCount{0};
    std::atomic<qint64> m_currentSplitFinishedFileCount{0};
    std::atomic<qint64> m_currentRecognizedFinishedFileCount{0};
    std::atomic<bool> m_isInSingleFileRecognizeTimeoutFlow{false};
    std::atomic<bool> m_userCanceled{false};
    int m_attemptTimeoutMs = kAttemptTimeoutMs;
};

}  // namespace skl::app
