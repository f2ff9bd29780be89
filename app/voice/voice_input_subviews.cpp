/*
 * Builds the two widgets a voice note passes through: one shows a run's state, file name,
 * percentage and messages, the other holds the text for editing and saving. Neither decides what
 * comes next: cancel and exit go to a delegate, if one is set, and the owner resets or hides the
 * view. A run opens with startWithState, which zeroes the progress; later values move the bar
 * until updateUIToInitialState hides it. Progress values may come from another thread, while the
 * other calls touch the widgets directly and belong on the widgets' thread. Saving asks the
 * injected dialogs for a path and reports a failure through them.
 */
#include "app/voice/voice_input_subviews.h"

#include "app/settings/preference_controller.h"
#include "app/voice/localized_text.h"
#include "app/voice/voice_input_dialogs.h"
#include "foundation/helpers/localized.h"
#include "foundation/log/log_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace skl::app {

using namespace skl::foundation;

// ---- progress view -------------------------------------------------------

VoiceInputProgressBarView::VoiceInputProgressBarView(QWidget* parent) : QWidget(parent) {
    // The child widgets are made without a parent; adding them to layouts installed on this widget
    // makes it their owner, so no destructor has to delete them.
    auto* layout = new QVBoxLayout(this);
    m_currentStateTextField = new QLabel;
    m_currentStateTextField->setAlignment(Qt::AlignCenter);
    m_fileNameTextField = new QLabel;
    m_progressIndicator = new QProgressBar;
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setTextVisible(false);
    m_currentProgressTextField = new QLabel;
    m_cancelButton = new QPushButton;
    m_messageTextField = new QLabel;
    m_messageTextField->setObjectName(QStringLiteral("voiceMessage"));
    m_messageTextField->setWordWrap(true);
    m_messageTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_progressIndicator, 1);
    row->addWidget(m_currentProgressTextField);
    row->addWidget(m_cancelButton);
    layout->addStretch();
    layout->addWidget(m_currentStateTextField);
    layout->addWidget(m_fileNameTextField);
    layout->addLayout(row);
    layout->addWidget(m_messageTextField);
    layout->addStretch();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
    // Has to stay last: it works through the child pointers, which hold nothing usable until the
    // lines above have set them.
    updateUIToInitialState();
}

// Leaves the message line and m_previousProgress alone. A message about the run that just ended
// therefore stays readable at rest, and startWithState clears both when the next run begins.
void VoiceInputProgressBarView::updateUIToInitialState() {
    hideProgressBarAndFileName();
    m_currentStateTextField->setText(localizedText("MLS_VOICENOTE_WAIT_TEXT"));
    m_cancelButton->setText(localizedText("MLS_CANCEL_Button_TEXT"));
}

// Shared start of receiving and recognising. Setting m_previousProgress back to 0 matters: after a
// run that ended at 100, no value of the next run could exceed it by more than a point, and the
// bar would stand still.
void VoiceInputProgressBarView::startWithState(const char* stateKey, const QString& name) {
    showMessage(QString());
    m_previousProgress = 0;
    m_progressIndicator->setValue(0);
    m_currentProgressTextField->setText(QStringLiteral("%1 %").arg(0.0, 0, 'f', 2));
    showProgressBarAndFileName();
    m_fileNameTextField->setText(name);
    m_currentStateTextField->setText(localizedText(stateKey));
}

void VoiceInputProgressBarView::updateUIWhenStartFileTransferWithFileName(const QString& name) {
    startWithState("MLS_VOICENOTE_RECEIVING_PB", name);
}

void VoiceInputProgressBarView::updateUIWhenStartVoiceRecognitionWithFileName(const QString& name) {
    startWithState("MLS_VOICENOTE_CONVERTING_PB", name);
}

void VoiceInputProgressBarView::updateUIWithProgressValue(double value) {
    // Values from other threads are shown in the order they came.
    if (thread() != QThread::currentThread()) {
        // The value is copied into the call and this widget is its context, so Qt runs it on the
        // widget's thread and drops it if the widget is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, value] { updateUIWithProgressValue(value); }, Qt::QueuedConnection);
        return;
    }
    // Never more than the whole, nor less than nothing.
    value = std::clamp(value, 0.0, 100.0);
    // Measured from the last value shown, not the last received. From 0, a value of 1.0 is skipped
    // and 1.5 is shown; 2.4 is then skipped (0.9 more) and 2.6 shown. Smaller values never move
    // the bar back, and 100 is skipped too when 99.5 was the last one shown.
    if (!(value - m_previousProgress > 1.0)) return;
    QXLogController::sharedLogWithMask_format(1, QStringLiteral("updateUIWithProgressValue: %1").arg(value));
    m_previousProgress = value;
    m_currentProgressTextField->setText(QStringLiteral("%1 %").arg(value, 0, 'f', 2));
    // The cast cuts off the fraction, so 42.75 reads "42.75 %" in the label while the bar stands
    // at 42.
    m_progressIndicator->setValue(static_cast<int>(value));
}

void VoiceInputProgressBarView::showProgressBarAndFileName() {
    // The casts give the braced list one element type, which the loop needs because the members
    // are pointers to different classes. The state line is left out since it also carries the
    // waiting text at rest.
    for (QWidget* w : {static_cast<QWidget*>(m_cancelButton), static_cast<QWidget*>(m_progressIndicator),
                       static_cast<QWidget*>(m_currentProgressTextField), static_cast<QWidget*>(m_fileNameTextField)})
        w->setVisible(true);
}

void VoiceInputProgressBarView::hideProgressBarAndFileName() {
    for (QWidget* w : {static_cast<QWidget*>(m_cancelButton), static_cast<QWidget*>(m_progressIndicator),
                       static_cast<QWidget*>(m_currentProgressTextField), static_cast<QWidget*>(m_fileNameTextField)})
        w->setVisible(false);
}

void VoiceInputProgressBarView::showMessage(const QString& message) {
    m_messageTextField->setText(message);
    // An empty message hides the label, so that it takes no room in the layout.
    m_messageTextField->setVisible(!message.isEmpty());
}

void VoiceInputProgressBarView::cancelButtonClicked() {
    // Changes nothing in the view itself; the bar stays until the owner has cancelled the work and
    // calls updateUIToInitialState.
    if (m_delegate) m_delegate->progressBarViewRequestCancel(this);
}

// ---- result view ---------------------------------------------------------

VoiceInputResultTextView::VoiceInputResultTextView(VoiceInputDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    // The dialogs are held by reference and have to outlive this view.
    auto* layout = new QVBoxLayout(this);
    m_fileNameTextField = new QLabel;
    m_resultTextView = new QPlainTextEdit;
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setToolTip(localizedText("MLS_VOICENOTE_SAVETEXT"));
    auto* information = new QPushButton(QStringLiteral("i"));
    information->setObjectName(QStringLiteral("informationButton"));
    information->setToolTip(localizedText("MLS_VoiceFileName") + QStringLiteral(", ") +
                            localizedText("MLS_VoiceFileDuration"));
    // The button's visible text is just "i", so the tooltip also serves as the name for assistive
    // tools.
    information->setAccessibleName(information->toolTip());
    auto* exit = new QPushButton(localizedText("MLS_VOICENOTE_LEAVE"));
    exit->setObjectName(QStringLiteral("exitButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_fileNameTextField, 1);
    row->addWidget(information);
    row->addWidget(save);
    row->addWidget(exit);
    layout->addLayout(row);
    layout->addWidget(m_resultTextView, 1);
    connect(save, &QPushButton::clicked, this, [this] { saveButtonClicked(); });
    connect(information, &QPushButton::clicked, this, [this] { messageButtonClicked(); });
    connect(exit, &QPushButton::clicked, this, [this] { exitButtonClicked(); });
}

void VoiceInputResultTextView::updateUIWithFileName_fileLength_recognizeResult(const QString& name,
                                                                               const QString& length,
                                                                               const QString& text) {
    m_fileNameTextField->setText(name);
    // Replaces the previous text together with its edits and undo history.
    m_resultTextView->setPlainText(text);
    // No label shows the length; it is kept for messageButtonClicked.
    m_currentFileLength = length;
}

bool VoiceInputResultTextView::saveText(const QString& text, const QString& path, QString* reason) {
    // QSaveFile writes to a temporary file and commit() puts it in place of the target. If a step
    // fails, the chain stops before a successful commit and a file already at the path keeps its
    // old content.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Compared with the size of the UTF-8 bytes, not of the text: "é" is one character but two
    // bytes. An empty text writes 0 of 0 bytes and still creates an empty file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    if (reason) *reason = file.errorString();
    return false;
}

bool VoiceInputResultTextView::saveButtonClicked() {
    const QString path = m_dialogs.saveFile(this, PreferenceController::defaultVoiceFileLocation());
    // Cancelling returns false like a failed save, but without a log line or an alert.
    if (path.isEmpty()) return false;
    const QString text = m_resultTextView->toPlainText();
    QString reason;
    if (saveText(text, path, &reason)) return true;
    // The log gets the length and the reason, not the note's text.
    QXLogController::sharedLogWithMask_format(
        QXLogController::kErrorMask,
        QXLogController::errorLine("saveButtonClicked:",
                                   QStringLiteral("Save Failed, %1 characters: %2").arg(text.size()).arg(reason)));
    // The user chose the place and waits for the answer: where and why.
    m_dialogs.alert(this, QStringLiteral("The text could not be saved."),
                    reason.isEmpty() ? path : QStringLiteral("%1\n%2").arg(path, reason));
    return false;
}

void VoiceInputResultTextView::messageButtonClicked() {
    // Both values go into one arg() call, so a file name that itself contains "%2" is not taken
    // for a placeholder, as it would be with chained calls.
    m_dialogs.alert(this,
                    QStringLiteral("%1\n%2").arg(
                        localizedText("MLS_VoiceFileName") + QStringLiteral(":") + m_fileNameTextField->text(),
                        localizedText("MLS_VoiceFileDuration") + QStringLiteral(":") + m_currentFileLength),
                    QString());
}

void VoiceInputResultTextView::exitButtonClicked() {
    // The view does not hide itself; the owner does that and brings the progress view back.
    if (m_delegate) m_delegate->inputResultTextViewRequestExit(this);
}

}  // namespace skl::app
