/*
 * Leads the user through two windows to a usable ffmpeg and reports the outcome to the delegate as
 * one bool. The constructor builds both windows hidden, and showWindow opens the first. Its next
 * button looks for a tool that is already there and, if there is none, opens a file picker whose
 * choice goes to the installer. The cancel buttons report false, and the second window's assign
 * button goes to the picker without looking first.
 */
#include "app/voice/ffmpeg_request_window_controller.h"

#include "app/voice/localized_text.h"
#include "app/voice/voice_input_dialogs.h"
#include "foundation/helpers/localized.h"
#include "foundation/paths/path_controller.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace skl::app {

using namespace skl::foundation;

namespace {

QLabel* wrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The dialogs object is held by reference and must outlive this controller.
FFMpegRequestWindowController::FFMpegRequestWindowController(const QString& downloadAddress, VoiceInputDialogs& dialogs,
                                                             QObject* parent)
    : QObject(parent), m_downloadAddress(downloadAddress), m_dialogs(dialogs) {
    // Both windows are created without a parent widget, so the QObject tree does not free them and
    // the destructor has to.
    m_firstStepWindow = new QWidget;
    m_firstStepWindow->setObjectName(QStringLiteral("firstStepWindow"));
    auto* first = new QVBoxLayout(m_firstStepWindow);
    first->addWidget(wrappedLabel(localizedText("MLS_FFW_STEP1")));
    first->addWidget(wrappedLabel(localizedText("MLS_FFW_STEP1_TIP")));
    auto* firstButtons = new QHBoxLayout;
    auto* download = new QPushButton(QStringLiteral("ffmpeg…"));
    download->setObjectName(QStringLiteral("downloadButton"));
    auto* next = new QPushButton(localizedText("MLS_FFW_DOWNLOADED"));
    // Without a download page the distribution's package is the way to get
    // the tool; the guide says so instead of offering a button that leads
    // nowhere.
    if (m_downloadAddress.isEmpty()) {
        // An explicit hide stays in force when the window is shown later, so the button does not
        // reappear with its parent.
        download->hide();
        // The label is taken from the next button itself, so the hint names the button by the text
        // the user sees in any language.
        QLabel* hint = wrappedLabel(
            QStringLiteral("Install your distribution's ffmpeg package (on Debian: sudo apt install ffmpeg), then "
                           "press \u201c%1\u201d.")
                .arg(next->text()));
        hint->setObjectName(QStringLiteral("packageHint"));
        first->addWidget(hint);
    }
    auto* cancel = new QPushButton(localizedText("MLS_CANCEL_Button_TEXT"));
    firstButtons->addWidget(download);
    firstButtons->addStretch();
    firstButtons->addWidget(cancel);
    firstButtons->addWidget(next);
    first->addLayout(firstButtons);
    connect(download, &QPushButton::clicked, this, &FFMpegRequestWindowController::downloadButtonClicked);
    connect(next, &QPushButton::clicked, this, &FFMpegRequestWindowController::nextButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &FFMpegRequestWindowController::cancelButtonClicked);

    m_secondStepWindow = new QWidget;
    m_secondStepWindow->setObjectName(QStringLiteral("secondStepWindow"));
    auto* second = new QVBoxLayout(m_secondStepWindow);
    second->addWidget(wrappedLabel(localizedText("MLS_FFW_STEP2_1")));
    m_busyView = new QProgressBar;
    m_busyView->setRange(0, 0);  // spinning
    second->addWidget(m_busyView);
    second->addWidget(wrappedLabel(localizedText("MLS_FFW_STEP2_2")));
    auto* secondButtons = new QHBoxLayout;
    auto* assign = new QPushButton(localizedText("MLS_FFW_ASSIGN"));
    auto* secondCancel = new QPushButton(localizedText("MLS_CANCEL_Button_TEXT"));
    secondButtons->addStretch();
    secondButtons->addWidget(secondCancel);
    secondButtons->addWidget(assign);
    second->addLayout(secondButtons);
    connect(assign, &QPushButton::clicked, this, &FFMpegRequestWindowController::setInstallButtonClicked);
    connect(secondCancel, &QPushButton::clicked, this, &FFMpegRequestWindowController::cancelButtonClicked);
}

// The windows are held in QPointers, which turn null if a window was destroyed elsewhere; deleting
// null does nothing.
FFMpegRequestWindowController::~FFMpegRequestWindowController() {
    delete m_firstStepWindow;
    delete m_secondStepWindow;
}

void FFMpegRequestWindowController::showWindow() {
    m_firstStepWindow->show();
    m_firstStepWindow->raise();
}

// Guards the empty address here too, since the slot is public and can be called while the button
// is hidden.
void FFMpegRequestWindowController::downloadButtonClicked() {
    if (!m_downloadAddress.isEmpty()) QDesktopServices::openUrl(QUrl(m_downloadAddress));
}

// Without a delegate the result is dropped. The delegate is a plain pointer that is not owned, so
// it must stay alive as long as it is set.
void FFMpegRequestWindowController::finish(bool installed) {
    if (m_delgate) m_delgate->requestWindowController_didClosedWithInstallSucceed(this, installed);
}

void FFMpegRequestWindowController::nextButtonClicked() {
    m_firstStepWindow->hide();
    m_secondStepWindow->show();
    m_secondStepWindow->raise();
    // This lookup comes before the picker because the installer refuses to copy over an existing
    // file: with a tool already at the install path, a pick could not succeed.
    const bool found = findFFMpegInstallFile();
    m_secondStepWindow->hide();
    if (found) {
        finish(true);
        return;
    }
    // Reached when no tool was found. A cancelled picker and a failed install both give false, and
    // the delegate cannot tell them apart.
    const bool installed = setInstallDirectory();
    if (installed) {
        m_firstStepWindow->hide();
        m_secondStepWindow->hide();
    }
    finish(installed);
}

// Goes to the picker without the lookup that the next button makes, so a file already at the
// install path makes the installer refuse the pick.
void FFMpegRequestWindowController::setInstallButtonClicked() {
    const bool installed = setInstallDirectory();
    finish(installed);
    m_secondStepWindow->hide();
}

void FFMpegRequestWindowController::cancelButtonClicked() {
    finish(false);
    m_firstStepWindow->hide();
    m_secondStepWindow->hide();
}

// Checks for presence alone: neither the ffmpeg on PATH nor the file at the install path is run
// here. Running the tool is part of installing a pick.
bool FFMpegRequestWindowController::findFFMpegInstallFile() {
    // Nothing is taken from the downloads folder unasked: only Debian's tool
    // counts without a pick.
    return FFMpegInstaller::isSystemFFMpegAvailable() || QFileInfo(m_installer.installPath()).isFile();
}

bool FFMpegRequestWindowController::setInstallDirectory() {
    const QString picked = m_dialogs.openFile(m_secondStepWindow, QXPathController::downloadsDirectory(),
                                              {QStringLiteral("zip"), QString()}, nullptr);
    // An empty path means nothing was picked, which counts as not installed and shows no alert.
    if (picked.isEmpty()) return false;
    // Ignores case as the installer's own suffix test does, so "FFMPEG.ZIP" is treated as an
    // archive in both places.
    const bool zip = picked.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    const bool installed = m_installer.installFromPickedFile(picked);
    // Only a failed archive raises the alert; a refused bare file returns false without a message.
    if (zip && !installed) m_dialogs.alert(m_secondStepWindow, QString(), localizedText("MLS_FFW_ERRORFILE"));
    return installed;
}

}  // namespace skl::app
