#pragma once

#include "language/dictionary/base_engine.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTextEdit;
class QToolButton;
namespace skl::dictionary {
class QXDictionaryTranslationController;
}
namespace skl::foundation {
class QXOperationQueue;
}

namespace skl::app {

class TranslationViewController;

// The main window's side of the translation page.
class TranslationViewControllerDelegate {
public:
    virtual ~TranslationViewControllerDelegate() = default;
    // Type the string into the application that was in front before.
    virtual void translationViewController_requestTextOutString(TranslationViewController* page,
                                                                const QString& string) = 0;
    virtual void translationViewController_requestCopyString(TranslationViewController* page,
                                                             const QString& string) = 0;
    // A result is shown; the window shows the engine's attribution.
    virtual void translationViewController_didTranslateResultWithEngine(TranslationViewController* page,
                                                                        int engineType) = 0;
};

// The translation page: the user types or pastes text (up to 10,000
// characters) into the source pane and the page translates it as it changes,
// with the engine and languages of the dictionary component's translation
// preference, into the destination pane.
class TranslationViewController : public QWidget, public skl::dictionary::TextToSpeechControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kMaximumSourceLength = 10000;

    // How the page reaches the rest of the application; each may be replaced.
    struct Environment {
        // Whether there is an Internet connection at all.
        std::function<bool()> checkForInternetConnection;
        // Told each time the page shows a failure in its status line (the
        // page itself never opens a dialog while the user types).
        std::function<void(QWidget* page, const QString& message)> failureShown;
        // The user-visible text of a localisation key.
        std::function<QString(const QString& key)> localized;
        // An engine that keeps returning nothing is asked again this many
        // times at most, with this pause between attempts.
        int maximumAttempts = 3;
        int pauseBetweenAttemptsMs = 1000;
    };

    TranslationViewController(skl::dictionary::QXDictionaryTranslationController& controller, Environment environment,
                              QWidget* parent = nullptr);
    explicit TranslationViewController(skl::dictionary::QXDictionaryTranslationController& controller);
    ~TranslationViewController() override;

    TranslationViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TranslationViewControllerDelegate* delegate) { m_delegate = delegate; }

    void refreshLanguageButtonState();
    void refreshSourceAndDestTextViewTextDirection();
    void switchSourceLang(int index);
    void switchDestLang(int index);
    void translateSouceString(const QString& text);
    void textDidChange();
    void refreshDestTextViewWithString(const QString& text);
    // The failure ("MLS_TRANSLATEFAILED_TEXT") in the page's status line,
    // cleared by the next result or an empty source.
    void showAlertOfNotConnect();
    void clearFailure();

    void textOutSourceString();
    void textOutDestString();
    void copySourceString();
    void copyDestString();
    void ttsDestString();
    void clearSourceString();

    void textToSpeechController_action(void*, int) override {}

    QTextEdit* sourceTextView() const { return m_sourceTextView; }
    QTextEdit* destTextView() const { return m_destTextView; }
    QComboBox* sourceLangButton() const { return m_sourceLangButton; }
    QComboBox* destLangButton() const { return m_destLangButton; }
    bool isShowNotConnectAlert() const { return m_isShowNotConnectAlert; }
    QLabel* statusTextField() const { return m_statusTextField; }
    // Operations waiting or running on the page's queue.
    int pendingOperationCount() const;
    // Waits for the queue to run dry (tests, shutdown).
    void waitForOperations();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class TranslationOperation;
    void initializeUI();
    void scrollToVisibleInTextView(QTextEdit* view);
    void deliverResult(const std::shared_ptr<TranslationOperation>& operation, const QString& result);
    QString localized(const QString& key) const;

    skl::dictionary::QXDictionaryTranslationController& m_controller;
    Environment m_environment;
    TranslationViewControllerDelegate* m_delegate = nullptr;
    std::unique_ptr<skl::foundation::QXOperationQueue> m_translationOperationQueue;
    // Operations whose result has not reached the page yet.
    QList<std::shared_ptr<TranslationOperation>> m_operations;
    bool m_isShowNotConnectAlert = false;

    QLabel* m_originalTextField = nullptr;
    QLabel* m_translateTextField = nullptr;
    QLabel* m_statusTextField = nullptr;
    QComboBox* m_sourceLangButton = nullptr;
    QComboBox* m_destLangButton = nullptr;
    QTextEdit* m_sourceTextView = nullptr;
    QTextEdit* m_destTextView = nullptr;
    QToolButton* m_textOutSourceButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QToolButton* m_sourceCopyButton = nullptr;
    QToolButton* m_textOutDestButton = nullptr;
    QToolButton* m_ttsButton = nullptr;
    QToolButton* m_destCopyButton = nullptr;
};

}  // namespace skl::app
