#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace skl::app {

// The voice-note preference page: the speech service (Google or Baidu) and,
// for Google, the user's voice-note languages edited between a "supported"
// and a "selected" list. Every change is stored at once.
class VoiceNotePreferenceViewController : public QWidget {
public:
    explicit VoiceNotePreferenceViewController(QWidget* parent = nullptr);

    void loadSettingFromPreference();
    void switchVoiceRecognitionEngine(int column);
    void addButtonClicked();
    void removeButtonClicked();
    void moveUpButtonClicked();
    void moveDownButtonClicked();

    QListWidget* notSelectedLanguageTableView() const { return m_notSelectedLanguageTableView; }
    QListWidget* selectedLanguageTableView() const { return m_selectedLanguageTableView; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* moveUpButton() const { return m_moveUpButton; }
    QPushButton* moveDownButton() const { return m_moveDownButton; }
    QRadioButton* engineChoice(int column) const { return column == 0 ? m_googleChoice : m_baiduChoice; }
    const QStringList& selectedVoiceRecognitionLanguage() const { return m_selectedVoiceRecognitionLanguage; }
    const QStringList& notSelectedVoiceRecognitionLanguage() const { return m_notSelectedVoiceRecognitionLanguage; }

private:
    void initializeEngineSelectedMatrix();
    void initializeDataForLanguageTableView();
    void initalizeTableViewAndButtonEnableState();
    void reloadTables();
    void updateButtonsForSelection();
    void storeSelectedList();
    bool isBaidu() const;
    QString currentLanguageName() const;

    QGroupBox* m_engineSelectBox;
    QRadioButton* m_googleChoice;
    QRadioButton* m_baiduChoice;
    QLabel* m_supportLanguageTextField;
    QLabel* m_selectedLanguageTextField;
    QListWidget* m_notSelectedLanguageTableView;
    QListWidget* m_selectedLanguageTableView;
    QPushButton *m_addButton, *m_removeButton, *m_moveUpButton, *m_moveDownButton;
    QStringList m_selectedVoiceRecognitionLanguage;
    QStringList m_notSelectedVoiceRecognitionLanguage;
    bool m_reloading = false;
};

// The voice-input preference page: converting spoken symbols and commands,
// and the list of voice commands.
class VoiceInputPreferenceViewController : public QWidget {
public:
    // The voice-command list opens at this address (none: the button is off).
    explicit VoiceInputPreferenceViewController(const QString& voiceCommandListAddress = QString(),
                                                QWidget* parent = nullptr);

    void loadSettingFromPreference();
    void symbolConvertCheckBoxClicked();
    void showVoiceCommandListButtonClicked();
    QCheckBox* symbolConvertCheckBox() const { return m_symbolConvertCheckBox; }

private:
    QString m_voiceCommandListAddress;
    QGroupBox* m_voiceInputPreferenceBox;
    QCheckBox* m_symbolConvertCheckBox;
    QPushButton* m_showVoiceCommandListButton;
};

}  // namespace skl::app
