#pragma once

#include <QColor>
#include <QDialog>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

namespace skl::app {

class PreferenceWindowController;

// What the preference pages show of the phone link.
struct PhoneLinkFacts {
    std::function<QString()> connectionStateString;
    std::function<QColor()> connectionStateStringColor;
    std::function<QString()> connectedDeviceString;
};

class PreferenceWindowControllerDelegate {
public:
    virtual ~PreferenceWindowControllerDelegate() = default;
    virtual void preferenceWindowControllerDidClosed(PreferenceWindowController*) = 0;
};

// Connection state, voice folder, automatic update, launch at login and the
// minimise mode. Every change is stored at once.
class GeneralPreferenceViewController : public QWidget {
    Q_OBJECT
public:
    // chooseFolder: asks the user for a folder starting at the given one;
    // empty when the user cancels.
    GeneralPreferenceViewController(PhoneLinkFacts facts, std::function<QString(const QString&)> chooseFolder,
                                    QWidget* parent = nullptr);
    void loadSettingFromPreference();
    void changeVoiceFilePathButtonClicked();
    // From any thread; the field changes on the main thread.
    void setConnectionStateString_color(const QString& text, const QColor& color);

    QLabel* connectionStatusTextField() const { return m_connectionStatusTextField; }
    QLineEdit* voiceFilePathTextField() const { return m_voiceFilePathTextField; }
    QCheckBox* autoUpdateCheckBox() const { return m_autoUpdateCheckBox; }
    QCheckBox* launchAtLognCheckBox() const { return m_launchAtLognCheckBox; }
    QRadioButton* minimizeModeButton(int column) const { return column == 1 ? m_dockMode : m_iconMode; }

private:
    PhoneLinkFacts m_facts;
    std::function<QString(const QString&)> m_chooseFolder;
    QLabel* m_connectionStatusTextField;
    QLineEdit* m_voiceFilePathTextField;
    QCheckBox* m_autoUpdateCheckBox;
    QCheckBox* m_launchAtLognCheckBox;
    QRadioButton* m_iconMode;
    QRadioButton* m_dockMode;
};

// The signature option.
class SignPreferenceViewController : public QWidget {
    Q_OBJECT
public:
    explicit SignPreferenceViewController(QWidget* parent = nullptr);
    QCheckBox* fillInTableCheckBox() const { return m_fillInTableCheckBox; }
    void loadSettingFromPreference();

private:
    QCheckBox* m_fillInTableCheckBox;
};

// Machine information, the manual and the support mail.
class AboutViewController : public QWidget {
    Q_OBJECT
public:
    AboutViewController(PhoneLinkFacts facts, std::function<bool(const QUrl&)> openUrl,
                        std::function<void(const QVariantMap&)> sendSupportMail, QWidget* parent = nullptr);
    void updateUI();
    void manualButtonClicked();
    void errorReportButtonClicked();
    // The manual's address for an interface language; empty without a
    // download server.
    static QUrl manualUrl(qint64 appLanguage, const QString& server);
    QTextEdit* hardwareInfoTextView() const { return m_hardwareInfoTextView; }

private:
    PhoneLinkFacts m_facts;
    QStringList m_supportAddresses;
    std::function<bool(const QUrl&)> m_openUrl;
    std::function<void(const QVariantMap&)> m_sendSupportMail;
    QTextEdit* m_hardwareInfoTextView;
};

// The tabbed preference window with OK and Cancel: pages store changes at
// once; OK keeps them, Cancel puts back the settings as they were when the
// window was loaded or last confirmed.
class PreferenceWindowController : public QDialog {
    Q_OBJECT
public:
    struct Environment {
        PhoneLinkFacts facts;
        std::function<QString(const QString&)> chooseFolder;
        std::function<bool(const QUrl&)> openUrl;
        std::function<void(const QVariantMap&)> sendSupportMail;
        // Applies launch at login to the login items.
        std::function<void(bool)> applyLaunchAtLogin;
        // The translation and voice pages, made by their own subsystems
        // (none: a placeholder), with the dictionary preference's save/load.
        QWidget* translationPage = nullptr;
        QWidget* voiceInputPage = nullptr;
        std::function<void()> saveTranslationLanguagePreference;
        std::function<void()> loadTranslationLanguagePreference;
        std::function<void()> reloadOtherPages;
    };

    explicit PreferenceWindowController(Environment environment, QWidget* parent = nullptr);
    void setDelegate(PreferenceWindowControllerDelegate* delegate) { m_delegate = delegate; }

    void okButtonClicked();
    void cancelButtonClicked();
    void loadAllPreference();
    void connectionStateStringChanged();
    void showGeneralPage();
    void showAboutPage();

    QTabWidget* tabView() const { return m_tabView; }
    GeneralPreferenceViewController* generalPreferenceViewController() const { return m_general; }
    SignPreferenceViewController* signPreferenceViewController() const { return m_sign; }
    AboutViewController* aboutViewController() const { return m_about; }
    const QVariantMap& previousAllSettingDict() const { return m_previousAllSettingDict; }

private:
    void takeSnapshot();
    Environment m_environment;
    PreferenceWindowControllerDelegate* m_delegate = nullptr;
    QVariantMap m_previousAllSettingDict;
    QTabWidget* m_tabView;
    GeneralPreferenceViewController* m_general;
    SignPreferenceViewController* m_sign;
    AboutViewController* m_about;
};

// The server the manual and the application's installer are downloaded
// from (the "DownloadServer" setting; none by default).
QString DownloadServer();
// The update feed's address (the "UpdateFeedAddress" setting; none by default).
QString UpdateFeedAddress();
// Where support mail goes: the "SupportMailAddress" setting, else the
// application's information; none: no support button.
QStringList SupportMailAddresses();
// The README installed with the application (or, run from a build tree,
// the source's); empty when there is none.
QString InstalledManualPath();

}  // namespace skl::app
