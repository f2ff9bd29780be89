/*
 * Runs a page that translates the source pane into the target pane as the user types. An edit
 * passes through textDidChange to translateSouceString, which cancels earlier work and puts one
 * operation on a queue. That operation calls the engine on the queue's thread and posts its result
 * back to the page, where deliverResult drops cancelled ones and refreshDestTextViewWithString
 * shows the text or a failure. A null string means failure and an empty one means nothing to show.
 * The language menus and the operations share the controller's translation preference, so a menu
 * change takes effect at the next attempt.
 */
#include "app/translation/translation_view_controller.h"

#include "foundation/log/log_controller.h"
#include "foundation/operation/operation.h"
#include "foundation/operation/operation_queue.h"
#include "foundation/reachability/reachability_controller.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/engine_services.h"
#include "language/dictionary/language_id_controllers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace skl::app {

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

// Compares language identifiers, not the localized names that the menus show; an identifier
// outside the list, null included, counts as left-to-right.
bool isRightToLeftLanguage(const QString& language) {
    static const QStringList kLanguages = {"MLS_Persian", "MLS_Arabic", "MLS_Hebrew", "MLS_Yiddish", "MLS_Urdu"};
    return kLanguages.contains(language);
}

// Right-to-left writing, right-aligned on screen (absolute: a right-to-left
// paragraph would otherwise mirror the alignment).
void setTextDirection(QTextEdit* view, bool rightToLeft) {
    const Qt::Alignment alignment = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    // The document's default option covers text that is set later; the block format merged below
    // covers the paragraphs already there. Both are needed, because refreshDestTextViewWithString
    // sets its text first and the direction afterwards.
    QTextOption option = view->document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setAlignment(alignment);
    view->document()->setDefaultTextOption(option);
    // Text already there takes the new direction too.
    QTextCursor cursor(view->document());
    // With the whole document selected, the merge reaches every paragraph and changes just
    // direction and alignment, leaving other block properties alone.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLayoutDirection(direction);
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

QToolButton* toolButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    return button;
}

}  // namespace

// One translation of the source text on the page's queue. An engine that
// gives nothing is asked again a few times, with a pause that a newer
// request cuts short.
class TranslationViewController::TranslationOperation : public QXOperation {
public:
    // The controller is kept by reference and used on the queue's thread, so it must outlive the
    // operation. At least one attempt is made even if the caller passes 0 or a negative number.
    TranslationOperation(QXDictionaryTranslationController& controller, QString text, int maximumAttempts, int pauseMs)
        : m_controller(controller),
          m_text(std::move(text)),
          m_maximumAttempts(std::max(1, maximumAttempts)),
          m_pauseMs(pauseMs) {}
    // Called with the result on the queue's thread unless cancelled.
    void setDeliver(std::function<void(const QString&)> deliver) { m_deliver = std::move(deliver); }

protected:
    void main() override {
        auto preference = m_controller.translationLanguagePreference();
        // Read once, unlike the languages, so all attempts of one request go to the same engine.
        const int engineType = preference->engineType();
        QXLogController::sharedLogWithMask_format(
            1, QStringLiteral("main Start Translation Of Source String:%1").arg(m_text));
        QString result;
        for (int attempt = 0; attempt < m_maximumAttempts; ++attempt) {
            // The pause is slept in 10 ms steps so that a cancelled operation stops waiting after
            // about one step. With the default 3 attempts and 1000 ms, the pauses come before
            // attempts 2 and 3 and add about two seconds when the engine stays silent.
            if (attempt > 0)
                for (int waited = 0; waited < m_pauseMs && !isCancelled(); waited += 10) QThread::msleep(10);
            if (isCancelled()) break;
            // The languages are read at every attempt: a change meanwhile counts.
            const QString from = preference->fromLanguage();
            const QString to = preference->toLanguage();
            result = m_controller.translationWithString_fromLanguage_toLanguage_error_engineType(m_text, from, to,
                                                                                                 nullptr, engineType);
            // Cancellation is tested again after the engine call, since it may have come during
            // the call; the dictionary lookup and a second engine call would then be wasted.
            if (!result.isEmpty() || isCancelled()) break;
            // Nothing for the text as typed: its dictionary forms ("run" for
            // "running") may have an entry.
            const QString forms =
                PrototypeWordController::prototypeStringFromString_withLanguage_error(m_text, from, nullptr);
            // Forms equal to the typed text would only repeat the call that has just given
            // nothing. An attempt therefore makes one or two engine calls, at most six with the
            // default three attempts.
            if (!forms.isEmpty() && forms != m_text) {
                result = m_controller.translationWithString_fromLanguage_toLanguage_error_engineType(
                    forms, from, to, nullptr, engineType);
                if (!result.isEmpty() || isCancelled()) break;
            }
        }
        QXLogController::sharedLogWithMask_format(
            1, QStringLiteral("main End Translation Of Source String:%1").arg(m_text));
        // A result obtained before the cancellation was noticed is dropped here, so an outdated
        // translation does not reach the callback.
        if (isCancelled()) {
            QXLogController::sharedLogWithMask_format(1, "%s IS Canceled", __func__);
            return;
        }
        QXLogController::sharedLogWithMask_format(1, QStringLiteral("main Translation Result:%1").arg(result));
        // An empty result is delivered as well: the page needs it to report that all attempts
        // failed.
        if (m_deliver) m_deliver(result);
    }

private:
    QXDictionaryTranslationController& m_controller;
    QString m_text;
    int m_maximumAttempts;
    int m_pauseMs;
    std::function<void(const QString&)> m_deliver;
};

// The controller is held by reference and must outlive the page. The page's widgets are children
// of the page and go with it, while the operation queue belongs to the page through its unique
// pointer.
TranslationViewController::TranslationViewController(QXDictionaryTranslationController& controller,
                                                     Environment environment, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_environment(std::move(environment)),
      m_translationOperationQueue(std::make_unique<QXOperationQueue>()) {
    // Only an empty hook gets the reachability check, so a caller's own test stays in force.
    if (!m_environment.checkForInternetConnection)
        m_environment.checkForInternetConnection = [] {
            return QXNetworkReachabilityController::checkForInternetConnection();
        };

    m_originalTextField = new QLabel(this);
    m_translateTextField = new QLabel(this);
    m_sourceLangButton = new QComboBox(this);
    m_destLangButton = new QComboBox(this);
    m_sourceTextView = new QTextEdit(this);
    m_destTextView = new QTextEdit(this);
    // Pasted formatting is dropped; the page reads the source as plain text anyway.
    m_sourceTextView->setAcceptRichText(false);
    m_destTextView->setReadOnly(true);
    m_statusTextField = new QLabel(this);
    m_statusTextField->setObjectName(QStringLiteral("translationStatus"));
    m_statusTextField->setWordWrap(true);
    m_statusTextField->setStyleSheet(QStringLiteral("color: #a3141c;"));
    m_statusTextField->hide();
    m_textOutSourceButton = toolButton(QStringLiteral("⏎"), this);
    m_clearButton = toolButton(QStringLiteral("✕"), this);
    m_sourceCopyButton = toolButton(QStringLiteral("Copy"), this);
    m_textOutDestButton = toolButton(QStringLiteral("⏎"), this);
    m_ttsButton = toolButton(QStringLiteral("Speak"), this);
    m_destCopyButton = toolButton(QStringLiteral("Copy"), this);

    auto* grid = new QGridLayout(this);
    // Each pane's title above its language, which takes the pane's width so
    // that long names ("Chinese (Traditional)") are not cut.
    auto* sourceHeader = new QVBoxLayout;
    sourceHeader->addWidget(m_originalTextField);
    sourceHeader->addWidget(m_sourceLangButton);
    auto* destHeader = new QVBoxLayout;
    destHeader->addWidget(m_translateTextField);
    destHeader->addWidget(m_destLangButton);
    // The menus ask for room for 8 characters instead of their longest entry and then expand with
    // the pane, so a long language name does not widen the page.
    for (QComboBox* menu : {m_sourceLangButton, m_destLangButton}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setMinimumContentsLength(8);
        menu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto* sourceButtons = new QHBoxLayout;
    sourceButtons->addWidget(m_textOutSourceButton);
    sourceButtons->addWidget(m_sourceCopyButton);
    sourceButtons->addStretch();
    sourceButtons->addWidget(m_clearButton);
    auto* destButtons = new QHBoxLayout;
    destButtons->addWidget(m_textOutDestButton);
    destButtons->addWidget(m_destCopyButton);
    destButtons->addStretch();
    destButtons->addWidget(m_ttsButton);
    grid->addLayout(sourceHeader, 0, 0);
    grid->addLayout(destHeader, 0, 1);
    grid->addWidget(m_sourceTextView, 1, 0);
    grid->addWidget(m_destTextView, 1, 1);
    grid->addLayout(sourceButtons, 2, 0);
    grid->addLayout(destButtons, 2, 1);
    // The status line spans both columns under the panes and stays hidden until
    // showAlertOfNotConnect fills it.
    grid->addWidget(m_statusTextField, 3, 0, 1, 2);

    connect(m_textOutSourceButton, &QToolButton::clicked, this, &TranslationViewController::textOutSourceString);
    connect(m_textOutDestButton, &QToolButton::clicked, this, &TranslationViewController::textOutDestString);
    connect(m_sourceCopyButton, &QToolButton::clicked, this, &TranslationViewController::copySourceString);
    connect(m_destCopyButton, &QToolButton::clicked, this, &TranslationViewController::copyDestString);
    connect(m_ttsButton, &QToolButton::clicked, this, &TranslationViewController::ttsDestString);
    connect(m_clearButton, &QToolButton::clicked, this, &TranslationViewController::clearSourceString);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // refilling the menus in code does not run the switch methods.
    connect(m_sourceLangButton, &QComboBox::activated, this, &TranslationViewController::switchSourceLang);
    connect(m_destLangButton, &QComboBox::activated, this, &TranslationViewController::switchDestLang);

    initializeUI();
    refreshLanguageButtonState();
    // Connected after the setup above, so that nothing done to the source pane during construction
    // counts as typing and starts a translation.
    connect(m_sourceTextView, &QTextEdit::textChanged, this, &TranslationViewController::textDidChange);
}

// Takes the defaults: the reachability check, texts from the engine services, three attempts one
// second apart and no parent, which leaves deletion to the owner.
TranslationViewController::TranslationViewController(QXDictionaryTranslationController& controller)
    : TranslationViewController(controller, Environment{}) {}

TranslationViewController::~TranslationViewController() {
    // Cancelled before the queue is destroyed, so that an operation in its pause gives up within
    // about 10 ms instead of going on to further attempts.
    m_translationOperationQueue->cancelAllOperations();
    m_translationOperationQueue.reset();
}

// The page's own hook comes first, then the engine services' "TranslationView" texts; with
// neither, the key itself is shown. The switch methods compare these same texts, so menu entries
// and lookups must both go through here.
QString TranslationViewController::localized(const QString& key) const {
    if (m_environment.localized) return m_environment.localized(key);
    const auto& services = EngineServices::shared();
    return services.localized ? services.localized(key, QStringLiteral("TranslationView")) : key;
}

void TranslationViewController::initializeUI() {
    m_originalTextField->setText(localized("MLS_INPUTMODE_TEXT"));
    m_translateTextField->setText(localized("MLS_TRANMODE_TEXT"));
    const std::pair<QToolButton*, const char*> buttons[] = {
        {m_textOutSourceButton, "MLS_TEXTOUT_TEXT"}, {m_textOutDestButton, "MLS_TEXTOUT_TEXT"},
        {m_clearButton, "MLS_CLEAR_TEXT"},           {m_sourceCopyButton, "MLS_COPY_TEXT"},
        {m_destCopyButton, "MLS_COPY_TEXT"},         {m_ttsButton, "MLS_SPEAK_TEXT"}};
    // Symbols on the keys; their names for tool tips and screen readers.
    for (const auto& [button, key] : buttons) {
        button->setToolTip(localized(QLatin1String(key)));
        button->setAccessibleName(localized(QLatin1String(key)));
    }
    // The copy and speak keys carry words, so these replace the labels given in the constructor;
    // the other keys keep their symbols.
    m_sourceCopyButton->setText(localized("MLS_COPY_TEXT"));
    m_destCopyButton->setText(localized("MLS_COPY_TEXT"));
    m_ttsButton->setText(localized("MLS_SPEAK_TEXT"));
}

// The preference may have changed while the page was hidden, so each showing reloads the menus and
// translates the present source again. With an empty source this only clears the target pane.
void TranslationViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshLanguageButtonState();
    translateSouceString(m_sourceTextView->toPlainText());
}

// Brings both menus in line with the preference in three steps: fill them with what the engine
// offers, replace languages it lacks, then select the current ones. It writes to the preference
// but does not save it, so the stored choice survives a temporary engine change.
void TranslationViewController::refreshLanguageButtonState() {
    auto preference = m_controller.translationLanguagePreference();
    const QStringList sources = m_controller.supportTranslationFromLanguagesWithCurrentPreference();
    const QStringList targets = m_controller.supportTranslationToLanguagesWithCurrentPreference();
    auto fill = [this](QComboBox* menu, const QStringList& languages) {
        const QSignalBlocker blocker(menu);
        menu->clear();
        // The localized name is what the user sees; the language identifier travels along as the
        // item's data.
        for (const QString& language : languages) menu->addItem(localized(language), language);
        // The open list is as wide as its longest name.
        if (menu->view()) menu->view()->setMinimumWidth(menu->view()->sizeHintForColumn(0) + 24);
    };
    fill(m_sourceLangButton, sources);
    fill(m_destLangButton, targets);

    // Languages the engine does not offer are replaced in memory only.
    const QString from = preference->fromLanguage();
    // A null language and an empty offer are both left alone. Otherwise the first offered language
    // steps in: with MLS_Urdu set and only MLS_Arabic and MLS_Hebrew on offer, MLS_Arabic is
    // taken.
    if (!from.isNull() && !sources.contains(from) && !sources.isEmpty()) preference->setFromLanguage(sources.first());
    const QString to = preference->toLanguage();
    if (!to.isNull() && !targets.contains(to) && !targets.isEmpty()) preference->setToLanguage(targets.first());

    auto select = [this](QComboBox* menu, const QString& language) {
        const QSignalBlocker blocker(menu);
        // A null language disables the menu. A name that is not in the list gives index -1, which
        // leaves the menu with no selection.
        menu->setEnabled(!language.isNull());
        if (!language.isNull()) menu->setCurrentIndex(menu->findText(localized(language)));
        menu->setToolTip(menu->currentText());
    };
    select(m_sourceLangButton, preference->fromLanguage());
    select(m_destLangButton, preference->toLanguage());
    refreshSourceAndDestTextViewTextDirection();
}

void TranslationViewController::refreshSourceAndDestTextViewTextDirection() {
    auto preference = m_controller.translationLanguagePreference();
    // Applying a block format makes QTextEdit emit textChanged although no character changed.
    // Without the blocker each shown result would call textDidChange and request the same
    // translation again, in a loop.
    const QSignalBlocker blocker(m_sourceTextView);
    setTextDirection(m_sourceTextView, isRightToLeftLanguage(preference->fromLanguage()));
    setTextDirection(m_destTextView, isRightToLeftLanguage(preference->toLanguage()));
}

// Turns the chosen entry back into a language identifier by comparing its title with the localized
// name of each source language of the engine; the first match wins. The choice is then stored in
// the preference, saved, and shown by refreshLanguageButtonState.
void TranslationViewController::switchSourceLang(int index) {
    auto preference = m_controller.translationLanguagePreference();
    const int engineType = preference->engineType();
    const QString title = m_sourceLangButton->itemText(index);
    QString language = QStringLiteral("");
    for (const QString& candidate : m_controller.supportTranslationFromLanguagesWithEngineType(engineType)) {
        if (localized(candidate) == title) {
            language = candidate;
            break;
        }
    }
    // Choosing the current language again neither saves nor rebuilds the menus.
    if (language == preference->fromLanguage()) return;
    preference->setFromLanguage(language);
    // The targets on offer depend on the source language. The present target is kept if the new
    // source still allows it; otherwise the first one offered replaces it before both are saved
    // together.
    const QStringList targets =
        m_controller.supportTranslationToLanguagesWithEngineType_fromLanguage(engineType, language);
    if (!targets.contains(preference->toLanguage()) && !targets.isEmpty()) preference->setToLanguage(targets.first());
    m_controller.saveTranslationLanguagePreference();
    refreshLanguageButtonState();
}

// Works like switchSourceLang, but searches the targets that the engine offers for the current
// source language.
void TranslationViewController::switchDestLang(int index) {
    auto preference = m_controller.translationLanguagePreference();
    const int engineType = preference->engineType();
    const QString title = m_destLangButton->itemText(index);
    QString language = QStringLiteral("");
    for (const QString& candidate : m_controller.supportTranslationToLanguagesWithEngineType_fromLanguage(
             engineType, preference->fromLanguage())) {
        if (localized(candidate) == title) {
            language = candidate;
            break;
        }
    }
    if (language == preference->toLanguage()) return;
    preference->setToLanguage(language);
    m_controller.saveTranslationLanguagePreference();
    refreshLanguageButtonState();
    // The shown translation is in the former language, so the unchanged source is translated
    // again.
    translateSouceString(m_sourceTextView->toPlainText());
}

void TranslationViewController::textDidChange() {
    QString text = m_sourceTextView->toPlainText();
    const QTextCursor cursor = m_sourceTextView->textCursor();
    // The selection is noted as start and length before any trimming, because setPlainText resets
    // the cursor.
    const int location = cursor.selectionStart();
    const int length = cursor.selectionEnd() - cursor.selectionStart();
    // An operation still running is not stopped here; when its result arrives, deliverResult finds
    // the source empty and shows an empty string.
    if (text.isEmpty()) {
        m_destTextView->clear();
        clearFailure();
        return;
    }
    // The text is cut only if its composed form is too long as well. For instance 6,000 letters
    // each followed by a combining accent take 12,000 units but compose to 6,000, so they stay
    // whole.
    if (text.normalized(QString::NormalizationForm_C).size() > kMaximumSourceLength &&
        text.size() > kMaximumSourceLength) {
        text = text.left(kMaximumSourceLength);
        QXLogController::sharedLogWithMask_format(
            QXLogController::kErrorMask,
            QXLogController::errorLine(__func__, QStringLiteral("Text Length Accedeed To 10000 Limit.")));
        {
            // Without the blocker, setting the trimmed text would re-enter this method and request
            // the translation twice.
            const QSignalBlocker blocker(m_sourceTextView);
            m_sourceTextView->setPlainText(text);
        }
        QTextCursor restored(m_sourceTextView->document());
        // Both ends are held within the trimmed text. A selection from 9,990 to 10,010 becomes
        // 9,990 to 10,000; a cursor at 10,050 moves to the end, at 10,000.
        if (location <= kMaximumSourceLength) {
            restored.setPosition(std::min<int>(location, text.size()));
            restored.setPosition(std::min<int>(location + length, text.size()), QTextCursor::KeepAnchor);
        } else {
            restored.setPosition(text.size());
        }
        m_sourceTextView->setTextCursor(restored);
    }
    translateSouceString(text);
}

// Starts the translation of a text that the caller has already limited in length. Without a
// connection nothing is queued and the failure is shown at once.
void TranslationViewController::translateSouceString(const QString& text) {
    if (text.isEmpty()) {
        m_destTextView->clear();
        return;
    }
    if (m_environment.checkForInternetConnection && !m_environment.checkForInternetConnection()) {
        showAlertOfNotConnect();
        return;
    }
    auto operation = std::make_shared<TranslationOperation>(m_controller, text, m_environment.maximumAttempts,
                                                            m_environment.pauseBetweenAttemptsMs);
    // The result goes to the main thread; a page gone meanwhile gets nothing.
    operation->setDeliver([this, weak = std::weak_ptr<TranslationOperation>(operation)](const QString& result) {
        // The callback belongs to the operation, so it holds the operation weakly; a shared
        // pointer would make the operation keep itself alive. The lock succeeds while m_operations
        // or another owner still holds it.
        QMetaObject::invokeMethod(
            this,
            [this, weak, result] {
                if (const auto finished = weak.lock()) deliverResult(finished, result);
            },
            Qt::QueuedConnection);
    });
    QXLogController::sharedLogWithMask_format(1, "%s Translation OpeerationQueu Count:%ld", __func__,
                                              static_cast<long>(m_translationOperationQueue->operationCount()));
    // Only the latest request survives: a running one finishes its current
    // engine call and then drops its result.
    m_translationOperationQueue->cancelAllOperations();
    // The list keeps the operation alive until its queued result has been handled, even if the
    // queue has already let go of it. Emptying it first means that it holds one request at most.
    m_operations.clear();
    m_operations.append(operation);
    m_translationOperationQueue->addOperation(operation);
}

void TranslationViewController::deliverResult(const std::shared_ptr<TranslationOperation>& operation,
                                              const QString& result) {
    m_operations.removeAll(operation);
    // A request cancelled after its engine call hands over nothing.
    if (operation->isCancelled()) return;
    // The user may have emptied the source while the engine worked; the result is then replaced by
    // an empty, non-null string, which counts as success. An empty result for a present source
    // becomes a null string, the sign of failure.
    if (m_sourceTextView->toPlainText().isEmpty())
        refreshDestTextViewWithString(QStringLiteral(""));
    else
        refreshDestTextViewWithString(result.isEmpty() ? QString() : result);
}

void TranslationViewController::refreshDestTextViewWithString(const QString& text) {
    if (text.isNull()) {
        m_destTextView->clear();
        showAlertOfNotConnect();
        return;
    }
    // Any non-null text ends an earlier failure, then the direction is applied to the new
    // paragraphs, and the delegate is told last, when the pane is ready.
    clearFailure();
    m_destTextView->setPlainText(text);
    refreshSourceAndDestTextViewTextDirection();
    scrollToVisibleInTextView(m_destTextView);
    if (m_delegate)
        m_delegate->translationViewController_didTranslateResultWithEngine(
            this, m_controller.translationLanguagePreference()->engineType());
}

void TranslationViewController::scrollToVisibleInTextView(QTextEdit* view) {
    // Moving the cursor to the end scrolls a long text to its last line.
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void TranslationViewController::showAlertOfNotConnect() {
    // In the page, not a modal alert: one that opened on the first typed
    // letter would take the letters after it.
    const QString message = localized("MLS_TRANSLATEFAILED_TEXT");
    m_statusTextField->setText(message);
    m_statusTextField->show();
    m_isShowNotConnectAlert = true;
    // The hook runs after the line is visible and the flag is set, so it finds the page already in
    // its failed state.
    if (m_environment.failureShown) m_environment.failureShown(this, message);
}

void TranslationViewController::clearFailure() {
    m_statusTextField->clear();
    m_statusTextField->hide();
    m_isShowNotConnectAlert = false;
}

void TranslationViewController::textOutSourceString() {
    if (m_delegate) m_delegate->translationViewController_requestTextOutString(this, m_sourceTextView->toPlainText());
}

void TranslationViewController::textOutDestString() {
    if (m_delegate) m_delegate->translationViewController_requestTextOutString(this, m_destTextView->toPlainText());
}

void TranslationViewController::copySourceString() {
    if (m_delegate) m_delegate->translationViewController_requestCopyString(this, m_sourceTextView->toPlainText());
}

void TranslationViewController::copyDestString() {
    if (m_delegate) m_delegate->translationViewController_requestCopyString(this, m_destTextView->toPlainText());
}

void TranslationViewController::ttsDestString() {
    // Speaks the target pane's text in the preference's current target language. The page passes
    // itself as the delegate, but its callback does nothing.
    m_controller.textToSpeechWithString_language_delegate_error(
        m_destTextView->toPlainText(), m_controller.translationLanguagePreference()->toLanguage(), this, nullptr);
}

void TranslationViewController::clearSourceString() {
    // Clearing the source also runs textDidChange. A translation still under way finds the source
    // empty and shows nothing.
    m_sourceTextView->clear();
    m_destTextView->clear();
    clearFailure();
}

int TranslationViewController::pendingOperationCount() const {
    // Counts requests whose result has not been handled yet, so a finished operation still counts
    // until deliverResult has run; the value is 0 or 1.
    return static_cast<int>(m_operations.size());
}

void TranslationViewController::waitForOperations() {
    // Waits for the operations only. Their results are posted as events, so the page shows them
    // once its thread handles events again.
    m_translationOperationQueue->waitUntilAllOperationsAreFinished();
}

}  // namespace skl::app
