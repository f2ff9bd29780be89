#pragma once

#include "app/voice/ffmpeg_installer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QProgressBar;

namespace skl::app {

class VoiceInputDialogs;
class FFMpegRequestWindowController;

class FFMpegRequestWindowControllerDelegate {
public:
    virtual ~FFMpegRequestWindowControllerDelegate() = default;
    virtual void requestWindowController_didClosedWithInstallSucceed(FFMpegRequestWindowController*, bool) = 0;
};

// The guide that gets ffmpeg in place: step 1 offers the download page (or
// Debian's package), step 2 looks for an installed tool and otherwise lets
// the user pick the downloaded tool or its zip archive.
class FFMpegRequestWindowController : public QObject {
    Q_OBJECT
public:
    FFMpegRequestWindowController(const QString& downloadAddress, VoiceInputDialogs& dialogs,
                                  QObject* parent = nullptr);
    ~FFMpegRequestWindowController() override;

    void setDelegate(FFMpegRequestWindowControllerDelegate* delegate) { m_delgate = delegate; }
    void setInstaller(const FFMpegInstaller& installer) { m_installer = installer; }
    QWidget* firstStepWindow() const { return m_firstStepWindow; }
    QWidget* secondStepWindow() const { return m_secondStepWindow; }

    void showWindow();
    void downloadButtonClicked();
    void nextButtonClicked();
    void setInstallButtonClicked();
    void cancelButtonClicked();
    // Debian's ffmpeg counts as found.
    bool findFFMpegInstallFile();
    // Lets the user pick the file and installs it; the result.
    bool setInstallDirectory();

private:
    void finish(bool installed);

    QString m_downloadAddress;
    VoiceInputDialogs& m_dialogs;
    FFMpegInstaller m_installer;
    FFMpegRequestWindowControllerDelegate* m_delgate = nullptr;
    QPointer<QWidget> m_firstStepWindow, m_secondStepWindow;
    QProgressBar* m_busyView = nullptr;
};

}  // namespace skl::app
