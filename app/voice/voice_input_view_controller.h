#pragma once

#include "app/voice/ffmpeg_request_window_controller.h"
#include "app/voice/voice_input_subviews.h"
#include "app/voice/voice_recognition_controller.h"

#include "platform/speech/process_audio_player.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace skl::app {

class VoiceInputDialogs;
class VoiceInputViewController;

// The main window's side of the page: each message follows a change of the
// page (work state 2 receiving, 3 recognising, 4 result, 1 at rest).
class VoiceInputViewControllerDelegate {
public:
    virtual ~VoiceInputViewControllerDelegate() = default;
    virtual void voiceInputViewControllerStartFileTransfer(VoiceInputViewController*) {}
    virtual void voiceInputViewControllerStartVoiceRecognition(VoiceInputViewController*) {}
    virtual void voiceInputViewControllerStartResultEditing(VoiceInputViewController*) {}
    virtual void voiceInputViewControllerReset(VoiceInputViewController*) {}
};

// The voice-note page: shows a transfer from the phone, recognises a received
// or opened audio file with progress and cancel, shows the text for editing
// and saving, and opens the ffmpeg guide whenever ffmpeg is missing.
class VoiceInputViewController : public QWidget,
                                 public VocieRecognitionControllerDelegate,
                                 public VoiceInputProgressBarViewDelegate,
                                 public VoiceInputResultTextViewDelegate,
                                 public FFMpegRequestWindowControllerDelegate {
public:
    static constexpr qint64 kMaximumFileSize = 1073741824;  // 1 GiB

    // The page recognises through the given controller (the shared one in the
    // application) and asks through the given dialogs.
    VoiceInputViewController(VoiceRecognitionController& recognizer, VoiceInputDialogs& dialogs,
                             QWidget* parent = nullptr);
    ~VoiceInputViewController() override;

    void setDelegate(VoiceInputViewControllerDelegate* delegate) { m_delegate = delegate; }
    // Cancels a transfer of the phone link too (the shared hub in the application).
    void setCancelTransfer(std::function<void()> cancel) { m_cancelTransfer = std::move(cancel); }

    // Called by the main window (the last two from any thread).
    void startFileTransferingFlowWithFileName(const QString& name);
    void updateVoiceFileProgress(double fraction);
    void stopFileTransferingFlow();
    // The phone's note could not be saved: back at rest, with the voice
    // folder and the reason in the page's message line (any thread).
    void failFileTransferingFlow(const QString& reason = QString());
    // The page's message line: failures and hints about the notes, shown in
    // the page (never a dialog that blocks Cancel); each replaces the last.
    void showMessage(const QString& message);
    QString message() const;
    void processVoiceFileWithPath_language(const QString& path, SKLProtocolLanguage language);
    void requestInstallFFMpeg();
    static bool isFFMpegInstalled();

    // User actions.
    void showOpenFileDialog();
    void previewButtonClicked();
    void playButtonClicked();
    void switchSelectLang(const QString& title);
    void initializeLanguageSelectButton();

    VoiceInputProgressBarView* progressBarView() const { return m_progressBarView; }
    VoiceInputResultTextView* resultTextView() const { return m_resultTextView; }
    QComboBox* languageSelectButton() const { return m_languageSelectButton; }
    QPushButton* openFileButton() const { return m_openFileButton; }
    FFMpegRequestWindowController* ffmpegRequestWindowController() const { return m_ffmpegRequestWindowController; }
    bool isPlaying() const { return m_currentPlayingSound->isPlaying(); }
    bool showsPauseImages() const;
    // The player of voice files (ffplay unless replaced).
    void setSoundPlayer(std::unique_ptr<skl::speech::AudioPlayer> player);

    // Listener interfaces.
    void recognnitionController_recognizeWithProgressValue(VoiceRecognitionController*, double value) override;
    void recognnitionController_recognizedFinishedWithFileName_fileLength_recognizeResult(VoiceRecognitionController*,
                                                                                          const QString& name,
                                                                                          const QString& length,
                                                                                          const QString& text) override;
    void recognnitionController_recognizeCanceledWithResult(VoiceRecognitionController*, quint64 result) override;
    void progressBarViewRequestCancel(VoiceInputProgressBarView*) override;
    void inputResultTextViewRequestExit(VoiceInputResultTextView*) override;
    void requestWindowController_didClosedWithInstallSucceed(FFMpegRequestWindowController*, bool installed) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void playSoundAtPath(const QString& path);
    void sound_didFinishPlaying();
    void showErrorMessageWithRecognizeResult(quint64 result);
    void setPlayImages(bool playing);

    VoiceRecognitionController& m_recognizer;
    VoiceInputDialogs& m_dialogs;
    VoiceInputViewControllerDelegate* m_delegate = nullptr;
    std::function<void()> m_cancelTransfer;
    VoiceInputProgressBarView* m_progressBarView;
    VoiceInputResultTextView* m_resultTextView;
    QLineEdit* m_openFileTextField;
    QPushButton* m_openFileButton;
    QPushButton* m_playButton;
    QPushButton* m_previewButton;
    QWidget* m_openPanelAccessoryView;
    QWidget* m_languageSelectView;
    QComboBox* m_languageSelectButton;
    FFMpegRequestWindowController* m_ffmpegRequestWindowController;
    void stopSound();
    std::unique_ptr<skl::speech::AudioPlayer> m_currentPlayingSound;
    QString m_currentPlayingSoundPath;
    QString m_chosenFilePath;
};

}  // namespace skl::app
