#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace skl::app {

class VoiceInputProgressBarView;
class VoiceInputResultTextView;
class VoiceInputDialogs;

class VoiceInputProgressBarViewDelegate {
public:
    virtual ~VoiceInputProgressBarViewDelegate() = default;
    virtual void progressBarViewRequestCancel(VoiceInputProgressBarView*) {}
};

class VoiceInputResultTextViewDelegate {
public:
    virtual ~VoiceInputResultTextViewDelegate() = default;
    virtual void inputResultTextViewRequestExit(VoiceInputResultTextView*) {}
};

// The state line, file name, progress bar, percentage and cancel button shown
// while a file is received or recognised.
class VoiceInputProgressBarView : public QWidget {
public:
    explicit VoiceInputProgressBarView(QWidget* parent = nullptr);

    void setDelegate(VoiceInputProgressBarViewDelegate* delegate) { m_delegate = delegate; }
    void updateUIToInitialState();
    void updateUIWhenStartFileTransferWithFileName(const QString& name);
    void updateUIWhenStartVoiceRecognitionWithFileName(const QString& name);
    // Percent; only a step of more than one point is shown (any thread).
    void updateUIWithProgressValue(double value);
    void showProgressBarAndFileName();
    void hideProgressBarAndFileName();
    void cancelButtonClicked();
    // The page's one message line (what went wrong, where a note is kept):
    // each message replaces the one before; a new transfer or run clears it.
    void showMessage(const QString& message);
    QLabel* messageTextField() const { return m_messageTextField; }

    double previousProgress() const { return m_previousProgress; }
    QLabel* currentStateTextField() const { return m_currentStateTextField; }
    QLabel* currentProgressTextField() const { return m_currentProgressTextField; }
    QLabel* fileNameTextField() const { return m_fileNameTextField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    void startWithState(const char* stateKey, const QString& name);

    QLabel* m_currentStateTextField;
    QLabel* m_fileNameTextField;
    QLabel* m_currentProgressTextField;
    QLabel* m_messageTextField;
    QProgressBar* m_progressIndicator;
    QPushButton* m_cancelButton;
    double m_previousProgress = 0;
    VoiceInputProgressBarViewDelegate* m_delegate = nullptr;
};

// The recognised text for editing, with save, information and exit buttons.
class VoiceInputResultTextView : public QWidget {
public:
    VoiceInputResultTextView(VoiceInputDialogs& dialogs, QWidget* parent = nullptr);

    void setDelegate(VoiceInputResultTextViewDelegate* delegate) { m_delegate = delegate; }
    void updateUIWithFileName_fileLength_recognizeResult(const QString& name, const QString& length,
                                                         const QString& text);
    // Saves the whole text as UTF-8 to a path the user picks; a failed save is
    // reported. Returns whether the text was saved.
    bool saveButtonClicked();
    void messageButtonClicked();
    void exitButtonClicked();
    // Writes the text to the path atomically; on failure the system's
    // reason goes to reason when given.
    static bool saveText(const QString& text, const QString& path, QString* reason = nullptr);

    QPlainTextEdit* resultTextView() const { return m_resultTextView; }
    QLabel* fileNameTextField() const { return m_fileNameTextField; }
    const QString& currentFileLength() const { return m_currentFileLength; }

private:
    VoiceInputDialogs& m_dialogs;
    QPlainTextEdit* m_resultTextView;
    QLabel* m_fileNameTextField;
    QString m_currentFileLength;
    VoiceInputResultTextViewDelegate* m_delegate = nullptr;
};

}  // namespace skl::app
