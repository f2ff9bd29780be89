/*
 * Runs the voice-note page: takes an audio file from the open dialog or from a caller, has it
 * recognised on a pool thread, and shows the progress and then the text or a message. The
 * recogniser reports back through the listener methods, which post their widget changes to the
 * page's thread, while the page's own delegate is called directly on whichever thread reported.
 * The open button is disabled while a file is in work and enabled again on each way back to rest.
 * One sound player serves both the preview and the play button. Transfers and recognition begin
 * only when ffmpeg is found; otherwise the guide window opens.
 */
#include "app/voice/voice_input_view_controller.h"

#include "app/settings/preference_controller.h"
#include "app/voice/ffmpeg_tool.h"
#include "app/voice/localized_text.h"
#include "app/voice/voice_input_dialogs.h"
#include "foundation/helpers/localized.h"
#include "foundation/log/log_controller.h"
#include "foundation/paths/path_controller.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>

namespace skl::app {

using namespace skl::foundation;

namespace {

void logInfo(const QString& message) {
    QXLogController::sharedLogWithMask_format(1, message);
}

// Keeps order and count; an entry that cannot be converted becomes an empty string.
QStringList stringsOf(const QVariantList& list) {
    QStringList strings;
    for (const QVariant& v : list) strings << v.toString();
    return strings;
}

}  // namespace

VoiceInputViewController::VoiceInputViewController(VoiceRecognitionController& recognizer, VoiceInputDialogs& dialogs,
                                                   QWidget* parent)
    : QWidget(parent),
      m_recognizer(recognizer),
      m_dialogs(dialogs),
      m_currentPlayingSound(std::make_unique<skl::speech::ProcessAudioPlayer>()) {
    // The recogniser and the dialogs are held by reference and have to outlive the page.
    setObjectName(QStringLiteral("VoiceInputView"));
    auto* layout = new QVBoxLayout(this);
    m_progressBarView = new VoiceInputProgressBarView;
    m_progressBarView->setDelegate(this);
    layout->addWidget(m_progressBarView, 1);

    auto* bottomBox = new QHBoxLayout;
    m_openFileTextField = new QLineEdit(localizedText("MLS_VOICENOTE_BROWSE"));
    m_openFileTextField->setReadOnly(true);
    m_openFileButton = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString());
    m_openFileButton->setToolTip(localizedText("MLS_VOICENOTE_BROWSE"));
    m_openFileButton->setAccessibleName(localizedText("MLS_VOICENOTE_BROWSE"));
    m_playButton = new QPushButton;
    m_playButton->setToolTip(localizedText("MLS_VOICENOTE_PLAYVOICE"));
    m_playButton->setAccessibleName(localizedText("MLS_VOICENOTE_PLAYVOICE"));
    bottomBox->addWidget(m_openFileTextField, 1);
    bottomBox->addWidget(m_openFileButton);
    bottomBox->addWidget(m_playButton);
    layout->addLayout(bottomBox);

    // A child of the page but in no layout: it lies over the whole page when shown, so its
    // geometry is set by hand in resizeEvent and again before it is shown.
    m_resultTextView = new VoiceInputResultTextView(m_dialogs, this);
    m_resultTextView->setDelegate(this);
    m_resultTextView->hide();

    // This widget and m_languageSelectView have no parent, because they are lent to the dialogs as
    // accessories. The page's own child cleanup does not reach them, hence the deletes in the
    // destructor.
    m_openPanelAccessoryView = new QWidget;
    auto* accessory = new QHBoxLayout(m_openPanelAccessoryView);
    m_previewButton = new QPushButton;
    m_previewButton->setToolTip(localizedText("MLS_VOICENOTE_PLAYVOICE"));
    m_previewButton->setAccessibleName(localizedText("MLS_VOICENOTE_PLAYVOICE"));
    accessory->addWidget(m_previewButton);
    accessory->addStretch();

    m_languageSelectView = new QWidget;
    auto* languageLayout = new QHBoxLayout(m_languageSelectView);
    m_languageSelectButton = new QComboBox;
    languageLayout->addWidget(m_languageSelectButton);
    // Sets the icon of both the play and the preview button, so it can run only after both exist.
    setPlayImages(false);

    connect(m_openFileButton, &QPushButton::clicked, this, [this] { showOpenFileDialog(); });
    connect(m_playButton, &QPushButton::clicked, this, [this] { playButtonClicked(); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { previewButtonClicked(); });
    // activated is sent for a choice by the user, not for changes made in code. Refilling the box
    // in initializeLanguageSelectButton therefore does not write a language preference through
    // this connection.
    connect(m_languageSelectButton, &QComboBox::activated, this,
            [this](int index) { switchSelectLang(m_languageSelectButton->itemText(index)); });
    // Passes the initial player through the setter so that its finish signal is connected just as
    // for a replacement. The member is empty for a moment and is filled again inside the call.
    setSoundPlayer(std::move(m_currentPlayingSound));

    m_ffmpegRequestWindowController =
        new FFMpegRequestWindowController(SpeechServiceConfig::load().ffmpegDownloadAddress, m_dialogs, this);
    m_ffmpegRequestWindowController->setDelegate(this);
    initializeLanguageSelectButton();
}

VoiceInputViewController::~VoiceInputViewController() {
    delete m_openPanelAccessoryView;
    delete m_languageSelectView;
}

bool VoiceInputViewController::isFFMpegInstalled() {
    return FFMpegTool::isInstalled();
}

void VoiceInputViewController::requestInstallFFMpeg() {
    m_ffmpegRequestWindowController->showWindow();
}

void VoiceInputViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Checked at each show event, so the guide comes back whenever the page is shown while ffmpeg
    // is still missing.
    if (!isFFMpegInstalled()) requestInstallFFMpeg();
}

void VoiceInputViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The result view is in no layout and would otherwise keep its old size; it is resized even
    // while hidden.
    m_resultTextView->setGeometry(rect());
}

void VoiceInputViewController::setPlayImages(bool playing) {
    const QIcon icon = style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay);
    m_playButton->setIcon(icon);
    m_previewButton->setIcon(icon);
    // The property is the record that showsPauseImages() reads, since an icon cannot easily be
    // compared.
    m_playButton->setProperty("playing", playing);
}

// ---- phone transfer --------------------------------------------------------

void VoiceInputViewController::startFileTransferingFlowWithFileName(const QString& name) {
    // Without ffmpeg the page stays as it is and the delegate hears nothing. The code below
    // touches the widgets directly, so this call belongs on the page's thread.
    if (!isFFMpegInstalled()) {
        requestInstallFFMpeg();
        return;
    }
    m_openFileButton->setEnabled(false);
    m_progressBarView->updateUIWhenStartFileTransferWithFileName(name);
    if (m_delegate) m_delegate->voiceInputViewControllerStartFileTransfer(this);
}

void VoiceInputViewController::updateVoiceFileProgress(double fraction) {
    // Takes a fraction where the bar wants percent: 0.256 becomes 25.6, shown as "25.60 %" with
    // the bar at 25. The move to the page's thread happens in the progress view.
    m_progressBarView->updateUIWithProgressValue(fraction * 100.0);
}

void VoiceInputViewController::stopFileTransferingFlow() {
    // Runs at once on the page's thread and is queued from any other. In the queued case the
    // delegate below may hear of the reset before the widgets have changed.
    QMetaObject::invokeMethod(this, [this] {
        m_openFileButton->setEnabled(true);
        m_progressBarView->updateUIToInitialState();
    });
    if (m_delegate) m_delegate->voiceInputViewControllerReset(this);
}

void VoiceInputViewController::failFileTransferingFlow(const QString& reason) {
    // Ends the transfer first, which also tells the delegate. From another thread both page
    // changes are queued to the same object and run in the order posted: back to rest, then the
    // message.
    stopFileTransferingFlow();
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QStringLiteral("Receive Voice File Failed: not saved (%1).").arg(reason));
    const QString folder = PreferenceController::defaultVoiceFileLocation();
    // Built line by line: the error text, then the folder with its label, then the reason. An
    // empty folder or reason adds no line.
    QString message = localizedText("MLS_ERROR_VOICEFILEWRITE");
    if (!folder.isEmpty())
        message += QLatin1Char('\n') + localizedText("MLS_VoiceFolder") + QStringLiteral(": ") + folder;
    if (!reason.isEmpty()) message += QLatin1Char('\n') + reason;
    QPointer<VoiceInputViewController> self(this);
    QMetaObject::invokeMethod(this, [self, message] {
        if (self) self->showMessage(message);
    });
}

void VoiceInputViewController::showMessage(const QString& message) {
    m_progressBarView->showMessage(message);
}

QString VoiceInputViewController::message() const {
    // The label is the only store of the message, so this turns empty when a new transfer or run
    // begins.
    return m_progressBarView->messageTextField()->text();
}

// ---- recognition -----------------------------------------------------------

void VoiceInputViewController::processVoiceFileWithPath_language(const QString& path, SKLProtocolLanguage language) {
    // The checks come before any state change: a run refused here or for a missing key never
    // reaches the delegate as a started recognition. Widget work is posted, so that a caller on
    // another thread can use this method.
    if (!isFFMpegInstalled()) {
        QMetaObject::invokeMethod(this, [this] { requestInstallFFMpeg(); });
        return;
    }
    // Without the service's key every request would fail; the user is told
    // which key is missing and where it goes rather than that the network is
    // down.
    const QStringList missingKeys =
        m_recognizer.serviceConfig().missingKeysForEngine(PreferenceController::voiceRecognitionEngine());
    if (!missingKeys.isEmpty()) {
        QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                                  QStringLiteral("Recognize Not Started: No Speech Service Key (%1).")
                                                      .arg(missingKeys.join(QLatin1Char(' '))));
        // A note from the phone is kept in the voice folder: the message says
        // where, so that it can be opened once the key is in place.
        QMetaObject::invokeMethod(this, [this, missingKeys, path] {
            // Undoes the start that showOpenFileDialog has already shown by the time it calls
            // here. The reset does not clear the message line, and the message set below stays
            // visible.
            m_progressBarView->updateUIToInitialState();
            m_openFileButton->setEnabled(true);
            showMessage(SpeechServiceConfig::missingKeysMessage(missingKeys, SpeechServiceConfig::defaultFilePath(),
                                                                QFileInfo(path).absoluteFilePath()));
        });
        if (m_delegate) m_delegate->voiceInputViewControllerReset(this);
        return;
    }
    // Called on the caller's thread, and ahead of the widget changes when those are queued.
    if (m_delegate) m_delegate->voiceInputViewControllerStartVoiceRecognition(this);
    const QString name = QFileInfo(path).fileName();
    QMetaObject::invokeMethod(this, [this, name] {
        m_openFileButton->setEnabled(false);
        m_progressBarView->updateUIWhenStartVoiceRecognitionWithFileName(name);
    });
    // Set before the task starts, so that even its first report finds the page as listener.
    m_recognizer.setDelegate(this);
    // The task captures the recogniser and copies of the path and language, not the page. The
    // recogniser has to exist until the task has ended.
    VoiceRecognitionController* recognizer = &m_recognizer;
    QThreadPool::globalInstance()->start(
        [recognizer, path, language] { recognizer->voiceRecognitionWithFilePath_languageCode(path, language); });
}

void VoiceInputViewController::recognnitionController_recognizeWithProgressValue(VoiceRecognitionController*,
                                                                                 double value) {
    // Already in percent, unlike the fraction given to updateVoiceFileProgress: 42 here is 0.42
    // there.
    m_progressBarView->updateUIWithProgressValue(value);
}

void VoiceInputViewController::recognnitionController_recognizedFinishedWithFileName_fileLength_recognizeResult(
    VoiceRecognitionController*, const QString& name, const QString& length, const QString& text) {
    if (m_delegate) m_delegate->voiceInputViewControllerStartResultEditing(this);
    // The strings are captured by value because the call may run after this method has returned.
    // The open button stays disabled while the text is edited; inputResultTextViewRequestExit
    // enables it.
    QMetaObject::invokeMethod(this, [this, name, length, text] {
        m_resultTextView->updateUIWithFileName_fileLength_recognizeResult(name, length, text);
        m_progressBarView->hide();
        m_resultTextView->setGeometry(rect());
        m_resultTextView->show();
        // Puts the view above its siblings, so that it also covers the row with the open and play
        // buttons.
        m_resultTextView->raise();
    });
}

void VoiceInputViewController::recognnitionController_recognizeCanceledWithResult(VoiceRecognitionController*,
                                                                                  quint64 result) {
    // Reached for failures as well as for a cancel; the code tells them apart. All three steps
    // share one posted call, so the page is back at rest when the message appears.
    QMetaObject::invokeMethod(this, [this, result] {
        m_progressBarView->updateUIToInitialState();
        m_openFileButton->setEnabled(true);
        showErrorMessageWithRecognizeResult(result);
    });
    if (m_delegate) m_delegate->voiceInputViewControllerReset(this);
}

// Only a file error and a network failure put text in the message line. A cancel was the user's
// own wish and is just logged, and any other code also leaves the line as it is.
void VoiceInputViewController::showErrorMessageWithRecognizeResult(quint64 result) {
    switch (result) {
        case VoiceRecognitionController::FileError:
            QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                                      QStringLiteral("Recognize Failed With File Error."));
            showMessage(localizedText("MLS_ERROR_FILETYPEERROR"));
            break;
        case VoiceRecognitionController::NetworkFailed:
            QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                                      QStringLiteral("Recognize Failed With Network Disconnect."));
            showMessage(localizedText("MLS_NetworkNotReachable"));
            break;
        case VoiceRecognitionController::Canceled:
            logInfo(QStringLiteral("showErrorMessageWithRecognizeResult: Recognize Canceled."));
            break;
        default: logInfo(QStringLiteral("showErrorMessageWithRecognizeResult: Recognize Succeed.")); break;
    }
}

void VoiceInputViewController::progressBarViewRequestCancel(VoiceInputProgressBarView*) {
    // One button serves both receiving and recognising, so both are cancelled whichever is
    // running. The hook is optional, and calling an empty std::function would throw. The page is
    // not reset here; that follows from stopFileTransferingFlow or the recogniser's cancel report.
    if (m_cancelTransfer) m_cancelTransfer();
    m_recognizer.cancelAllRecognizeSession();
}

void VoiceInputViewController::inputResultTextViewRequestExit(VoiceInputResultTextView*) {
    // Ends playback first, since the page returns to rest and the play icons have to follow. The
    // widgets are changed directly because the request comes from the exit button's click.
    stopSound();
    m_progressBarView->updateUIToInitialState();
    m_progressBarView->show();
    m_resultTextView->hide();
    m_openFileButton->setEnabled(true);
    if (m_delegate) m_delegate->voiceInputViewControllerReset(this);
}

// ---- opening a file --------------------------------------------------------

void VoiceInputViewController::showOpenFileDialog() {
    if (!isFFMpegInstalled()) {
        requestInstallFFMpeg();
        return;
    }
    // Refilled at each opening, so that a change of engine or language list since the last time
    // shows up in the question below.
    initializeLanguageSelectButton();
    const QString documents = QXPathController::documentsDirectory();
    // Creates the start folder with its parents when missing; an existing one is left alone.
    QDir().mkpath(documents);
    m_chosenFilePath = m_dialogs.openFile(this, documents,
                                          {QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("mp4"),
                                           QStringLiteral("wav"), QStringLiteral("wma"), QStringLiteral("aac")},
                                          m_openPanelAccessoryView);
    // Stands before the empty check so that a preview still playing ends when the user cancels
    // too.
    stopSound();
    const QString path = m_chosenFilePath;
    if (path.isEmpty()) return;
    if (!m_dialogs.askWithAccessory(this, localizedText("MLS_VOICENOTE_LANGUAGELIST_TIP"), m_languageSelectView))
        return;
    // Exactly 1073741824 bytes still pass; one byte more is refused with a message, and nothing
    // has been started by then.
    if (QFileInfo(path).size() > kMaximumFileSize) {
        showMessage(localizedText("MLS_FILESIZE_TIP"));
        return;
    }
    // Read after the question because switchSelectLang stores the choice in the preferences as
    // soon as it is made. Engine 1 has a preference of its own; any other engine uses the general
    // one.
    const SKLProtocolLanguage language = PreferenceController::voiceRecognitionEngine() == 1
                                             ? PreferenceController::currentVoiceRecognitionLanguageOfBaidu()
                                             : PreferenceController::currentVoiceRecognitionLanguage();
    m_progressBarView->updateUIWhenStartVoiceRecognitionWithFileName(QFileInfo(path).fileName());
    m_openFileButton->setEnabled(false);
    processVoiceFileWithPath_language(path, language);
    stopSound();
}

void VoiceInputViewController::initializeLanguageSelectButton() {
    const bool baidu = PreferenceController::voiceRecognitionEngine() != 0;
    QStringList list = baidu ? VoiceRecognitionController::baiduEngineSupportLanguages()
                             : stringsOf(PreferenceController::selectedVoiceRecognitionLanguages());
    const SKLProtocolLanguage baiduDefault = PreferenceController::baiduVoiceRecognitionLanguageBySystemLanguage();
    // A side effect to know of: each call overwrites the stored Baidu language with this default,
    // so an earlier choice of the user lasts only until the list is filled again.
    PreferenceController::setCurrentVoiceRecognitionLanguageOfBaidu(baiduDefault);
    const QString first = UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(baiduDefault);
    if (!first.isEmpty()) {
        // Moves the default to the front without a duplicate: A, B, C with default B becomes B, A,
        // C. A default not yet in the list is added, and an empty key leaves the list as it was.
        list.removeAll(first);
        list.prepend(first);
    }
    m_languageSelectButton->clear();
    // The box holds just the translated names, not their keys; switchSelectLang has to search for
    // the key again.
    for (const QString& name : list) m_languageSelectButton->addItem(QXLocalization::localized(name));
    const SKLProtocolLanguage current = PreferenceController::voiceRecognitionEngine() == 1
                                            ? PreferenceController::currentVoiceRecognitionLanguageOfBaidu()
                                            : PreferenceController::currentVoiceRecognitionLanguage();
    // In a box that is not editable, a text matching no item changes nothing, and the first entry
    // stays selected.
    m_languageSelectButton->setCurrentText(
        QXLocalization::localized(UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(current)));
}

void VoiceInputViewController::switchSelectLang(const QString& title) {
    const bool baidu = PreferenceController::voiceRecognitionEngine() == 1;
    const QStringList list = baidu ? VoiceRecognitionController::baiduEngineSupportLanguages()
                                   : stringsOf(PreferenceController::selectedVoiceRecognitionLanguages());
    for (const QString& name : list) {
        // Translates each key the same way as when the box was filled and compares the results.
        // The first match wins, and a title without a match leaves the preferences untouched.
        if (QXLocalization::localized(name) != title) continue;
        const SKLProtocolLanguage language = UtilityController::sKLProtocolLanguageFromMLSLanguage(name);
        if (baidu)
            PreferenceController::setCurrentVoiceRecognitionLanguageOfBaidu(language);
        else
            PreferenceController::setCurrentVoiceRecognitionLanguage(language);
        return;
    }
}

// ---- playback --------------------------------------------------------------

void VoiceInputViewController::previewButtonClicked() {
    playSoundAtPath(m_chosenFilePath);
}

void VoiceInputViewController::playButtonClicked() {
    // Plays the file the recogniser names as current; an empty path does nothing.
    playSoundAtPath(m_recognizer.currentRecognizingFilePath());
}

void VoiceInputViewController::playSoundAtPath(const QString& path) {
    if (path.isEmpty()) return;
    // Works as a toggle whatever the path: while one file plays, pressing the button for another
    // only stops the first, and a second press starts the other.
    if (m_currentPlayingSound->isPlaying()) {
        stopSound();
        return;
    }
    QFile file(path);
    // The player gets the whole file as bytes in memory. If the file cannot be opened or the
    // player refuses it, the icons keep showing play.
    if (!file.open(QIODevice::ReadOnly) || !m_currentPlayingSound->play(file.readAll())) return;
    setPlayImages(true);
    m_currentPlayingSoundPath = path;
}

void VoiceInputViewController::setSoundPlayer(std::unique_ptr<skl::speech::AudioPlayer> player) {
    // The player must not be null, because isPlaying() is called on it without a check. The
    // assignment destroys the former player, and its signal connection goes with it.
    m_currentPlayingSound = std::move(player);
    connect(m_currentPlayingSound.get(), &skl::speech::AudioPlayer::didFinishPlaying, this,
            [this] { sound_didFinishPlaying(); });
}

void VoiceInputViewController::stopSound() {
    if (!m_currentPlayingSound->isPlaying()) return;
    m_currentPlayingSound->stop();
    // Called directly so that the icons change at once and do not depend on a signal from the
    // stopped player. Should that signal come as well, running the method twice gives the same
    // result.
    sound_didFinishPlaying();
}

bool VoiceInputViewController::showsPauseImages() const {
    return m_playButton->property("playing").toBool();
}

void VoiceInputViewController::sound_didFinishPlaying() {
    setPlayImages(false);
    m_currentPlayingSoundPath.clear();
}

void VoiceInputViewController::requestWindowController_didClosedWithInstallSucceed(FFMpegRequestWindowController*,
                                                                                   bool installed) {
    // Closing the guide without an installation leaves the message line as it was.
    if (installed) showMessage(localizedText("MLS_FFW_STEP3"));
}

}  // namespace skl::app
