/*
 * Builds two settings pages whose widgets read from and write to PreferenceController. On the
 * language page two string lists hold the raw language names and two list widgets show them
 * localized; while Google is the engine, a row number in a widget is also the index into its
 * string list. An edit changes the string lists first, then the widget's current row, then
 * rebuilds both widgets through reloadTables and stores the selected list. With Baidu the page
 * shows that engine's fixed languages and leaves the string lists alone. The second page ties a
 * check box to a stored flag and opens the voice-command address.
 */
#include "app/voice/voice_preference_pages.h"

#include "app/settings/preference_controller.h"
#include "app/voice/localized_text.h"
#include "app/voice/voice_recognition_controller.h"
#include "foundation/helpers/localized.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace skl::app {

using namespace skl::foundation;

VoiceNotePreferenceViewController::VoiceNotePreferenceViewController(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    m_engineSelectBox = new QGroupBox(localizedText("MLS_RECOGENGINE"));
    auto* engines = new QHBoxLayout(m_engineSelectBox);
    m_googleChoice = new QRadioButton(QStringLiteral("Google"));
    m_baiduChoice = new QRadioButton(localizedText("MLS_RECOGENGINE_BAIDU"));
    engines->addWidget(m_googleChoice);
    engines->addWidget(m_baiduChoice);
    layout->addWidget(m_engineSelectBox);

    // The grid and its widgets start without a parent; adding the grid to the page layout below
    // gives them one, so Qt deletes them with the page.
    auto* lists = new QGridLayout;
    m_supportLanguageTextField = new QLabel(localizedText("MLS_SupportedLanguage"));
    m_selectedLanguageTextField = new QLabel(localizedText("MLS_SelectedLanguage"));
    m_notSelectedLanguageTableView = new QListWidget;
    m_selectedLanguageTableView = new QListWidget;
    m_addButton = new QPushButton(localizedText("MLS_SettingView_ADD_Button_TEXT"));
    m_removeButton = new QPushButton(localizedText("MLS_SettingView_REMOVE_Button_TEXT"));
    m_moveUpButton = new QPushButton(localizedText("MLS_SettingView_MOVEUP_Button_TEXT"));
    m_moveDownButton = new QPushButton(localizedText("MLS_SettingView_MOVEDOWN_Button_TEXT"));
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_addButton, m_removeButton, m_moveUpButton, m_moveDownButton}) buttons->addWidget(b);
    buttons->addStretch();
    lists->addWidget(m_supportLanguageTextField, 0, 0);
    lists->addWidget(m_selectedLanguageTextField, 0, 2);
    lists->addWidget(m_notSelectedLanguageTableView, 1, 0);
    lists->addLayout(buttons, 1, 1);
    lists->addWidget(m_selectedLanguageTableView, 1, 2);
    layout->addLayout(lists, 1);

    // The clicked signal does not fire on setChecked, so loading the stored engine into the radio
    // buttons does not store it again.
    connect(m_googleChoice, &QRadioButton::clicked, this, [this] { switchVoiceRecognitionEngine(0); });
    connect(m_baiduChoice, &QRadioButton::clicked, this, [this] { switchVoiceRecognitionEngine(1); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addButtonClicked(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeButtonClicked(); });
    connect(m_moveUpButton, &QPushButton::clicked, this, [this] { moveUpButtonClicked(); });
    connect(m_moveDownButton, &QPushButton::clicked, this, [this] { moveDownButtonClicked(); });
    // Rows also change while a table is being rebuilt, when widget and string lists are out of
    // step. Those signals are skipped, and reloadTables refreshes the buttons itself at its end.
    connect(m_selectedLanguageTableView, &QListWidget::currentRowChanged, this, [this] {
        if (!m_reloading) updateButtonsForSelection();
    });
    // Comes last because loading touches the tables and buttons created above.
    loadSettingFromPreference();
}

// Asks the preference on each call instead of keeping a copy, so a new engine must be stored
// before any helper that branches on this runs. Any number other than 0 counts as Baidu here.
bool VoiceNotePreferenceViewController::isBaidu() const {
    return PreferenceController::voiceRecognitionEngine() != 0;
}

// Turns the stored protocol language into the kind of name the string lists hold, so the two can
// be compared directly.
QString VoiceNotePreferenceViewController::currentLanguageName() const {
    return UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(
        PreferenceController::currentVoiceRecognitionLanguage());
}

// The order matters: reloadTables shows the lists read before it, and its last step narrows the
// add and remove buttons that the general enable step has just switched on.
void VoiceNotePreferenceViewController::loadSettingFromPreference() {
    initializeEngineSelectedMatrix();
    initializeDataForLanguageTableView();
    initalizeTableViewAndButtonEnableState();
    reloadTables();
}

void VoiceNotePreferenceViewController::initializeEngineSelectedMatrix() {
    const qint64 engine = PreferenceController::voiceRecognitionEngine();
    m_googleChoice->setChecked(engine == 0);
    m_baiduChoice->setChecked(engine == 1);
}

void VoiceNotePreferenceViewController::initializeDataForLanguageTableView() {
    // Under Baidu the lists keep what they held. Switching back to Google runs this again and
    // fills them from the preference.
    if (isBaidu()) return;
    m_selectedVoiceRecognitionLanguage.clear();
    for (const QVariant& v : PreferenceController::selectedVoiceRecognitionLanguages())
        m_selectedVoiceRecognitionLanguage << v.toString();
    // The supported list is not stored but derived: the engine's languages, in its order, minus
    // the selected ones. With A, B and C supported and B selected it becomes A, C.
    m_notSelectedVoiceRecognitionLanguage.clear();
    for (const QString& name : VoiceRecognitionController::googleEngineSupportLanguages())
        if (!m_selectedVoiceRecognitionLanguage.contains(name)) m_notSelectedVoiceRecognitionLanguage << name;
}

void VoiceNotePreferenceViewController::initalizeTableViewAndButtonEnableState() {
    const bool google = !isBaidu();
    // The selected table is left out on purpose of this loop: under Baidu it still shows the fixed
    // languages and stays usable for scrolling.
    for (QWidget* w : {static_cast<QWidget*>(m_addButton), static_cast<QWidget*>(m_removeButton),
                       static_cast<QWidget*>(m_moveUpButton), static_cast<QWidget*>(m_moveDownButton),
                       static_cast<QWidget*>(m_notSelectedLanguageTableView)})
        w->setEnabled(google);
}

void VoiceNotePreferenceViewController::reloadTables() {
    m_reloading = true;
    // The rows are read before clear() drops them. Callers use this to steer the selection: they
    // set the wanted current row on the old table and the rebuild carries it over.
    const int selectedRow = m_selectedLanguageTableView->currentRow();
    const int supportedRow = m_notSelectedLanguageTableView->currentRow();
    m_selectedLanguageTableView->clear();
    m_notSelectedLanguageTableView->clear();
    const QStringList selected =
        isBaidu() ? VoiceRecognitionController::baiduEngineSupportLanguages() : m_selectedVoiceRecognitionLanguage;
    for (const QString& name : selected) m_selectedLanguageTableView->addItem(QXLocalization::localized(name));
    if (!isBaidu())
        for (const QString& name : m_notSelectedVoiceRecognitionLanguage)
            m_notSelectedLanguageTableView->addItem(QXLocalization::localized(name));
    // Clamps to the last row: row 4 with three items left becomes 2. A row of -1 stays -1, so
    // nothing is selected.
    m_selectedLanguageTableView->setCurrentRow(std::min(selectedRow, m_selectedLanguageTableView->count() - 1));
    // Here a missing selection is raised to the first row, so Add has a target. Row -1 with five
    // items gives 0; with no items the result is -1.
    m_notSelectedLanguageTableView->setCurrentRow(
        std::min(std::max(supportedRow, 0), m_notSelectedLanguageTableView->count() - 1));
    m_reloading = false;
    updateButtonsForSelection();
}

// Sets only Add and Remove; the move buttons stay enabled under Google, and their handlers ignore
// moves past either end.
void VoiceNotePreferenceViewController::updateButtonsForSelection() {
    if (isBaidu()) return;
    m_addButton->setEnabled(!m_notSelectedVoiceRecognitionLanguage.isEmpty());
    const int row = m_selectedLanguageTableView->currentRow();
    // The language currently used for recognition must stay in the selected list, so it cannot be
    // removed. The range tests come first because at() needs a valid index.
    m_removeButton->setEnabled(row >= 0 && row < m_selectedVoiceRecognitionLanguage.size() &&
                               m_selectedVoiceRecognitionLanguage.at(row) != currentLanguageName());
}

// Writes the names in their present order, so a move is kept as well as an addition or removal.
void VoiceNotePreferenceViewController::storeSelectedList() {
    QVariantList list;
    for (const QString& name : m_selectedVoiceRecognitionLanguage) list << name;
    PreferenceController::setSelectedVoiceRecognitionLanguages(list);
}

void VoiceNotePreferenceViewController::switchVoiceRecognitionEngine(int column) {
    // Stored first, since the helpers below learn the engine from the preference.
    PreferenceController::setVoiceRecognitionEngine(column);
    initalizeTableViewAndButtonEnableState();
    initializeDataForLanguageTableView();
    if (!isBaidu()) {
        // Back to Google: the current language is shown selected.
        m_reloading = true;
        // Drops the row left over from the Baidu table, which would otherwise be carried over to
        // an unrelated Google language.
        m_selectedLanguageTableView->setCurrentRow(-1);
        m_reloading = false;
    }
    reloadTables();
    if (!isBaidu()) {
        // If the current language is not in the list, indexOf gives -1 and no row is selected. The
        // reload flag is off here, so a change of row also refreshes the Remove button.
        const int row = static_cast<int>(m_selectedVoiceRecognitionLanguage.indexOf(currentLanguageName()));
        m_selectedLanguageTableView->setCurrentRow(row);
        m_notSelectedLanguageTableView->setCurrentRow(m_notSelectedLanguageTableView->count() ? 0 : -1);
    }
}

void VoiceNotePreferenceViewController::addButtonClicked() {
    const int row = m_notSelectedLanguageTableView->currentRow();
    if (row < 0 || row >= m_notSelectedVoiceRecognitionLanguage.size()) return;
    // takeAt removes and returns the name in one step, so a language sits in one of the two lists
    // at a time.
    m_selectedVoiceRecognitionLanguage << m_notSelectedVoiceRecognitionLanguage.takeAt(row);
    m_reloading = true;
    // The list is already one shorter here. Taking row 2 of three leaves size 2, so the selection
    // steps back to 1; taking row 0 keeps 0, which is now the next language.
    m_notSelectedLanguageTableView->setCurrentRow(row == m_notSelectedVoiceRecognitionLanguage.size() ? row - 1 : row);
    m_reloading = false;
    reloadTables();
    if (m_notSelectedVoiceRecognitionLanguage.isEmpty()) m_notSelectedLanguageTableView->setCurrentRow(-1);
    storeSelectedList();
}

void VoiceNotePreferenceViewController::removeButtonClicked() {
    const int row = m_selectedLanguageTableView->currentRow();
    // Repeats the test behind the button state, because this method is public and can be called
    // without the button.
    if (row < 0 || row >= m_selectedVoiceRecognitionLanguage.size() ||
        m_selectedVoiceRecognitionLanguage.at(row) == currentLanguageName())
        return;
    // A removed language goes to the end of the supported list; the next load from the preference
    // puts it back in the engine's order.
    m_notSelectedVoiceRecognitionLanguage << m_selectedVoiceRecognitionLanguage.takeAt(row);
    m_reloading = true;
    m_selectedLanguageTableView->setCurrentRow(row == m_selectedVoiceRecognitionLanguage.size() ? row - 1 : row);
    m_reloading = false;
    reloadTables();
    storeSelectedList();
}

void VoiceNotePreferenceViewController::moveUpButtonClicked() {
    const int row = m_selectedLanguageTableView->currentRow();
    if (row <= 0 || row >= m_selectedVoiceRecognitionLanguage.size()) return;
    m_selectedVoiceRecognitionLanguage.move(row, row - 1);
    m_reloading = true;
    // The selection follows the moved language, so repeated clicks carry it further up. The
    // rebuild then picks this row up.
    m_selectedLanguageTableView->setCurrentRow(row - 1);
    m_reloading = false;
    reloadTables();
    storeSelectedList();
    // Must follow the rebuild, which replaces the items and so invalidates any earlier one.
    m_selectedLanguageTableView->scrollToItem(m_selectedLanguageTableView->currentItem());
}

void VoiceNotePreferenceViewController::moveDownButtonClicked() {
    const int row = m_selectedLanguageTableView->currentRow();
    // The last row has nowhere to go: with three languages, row 2 gives 3 >= 3 and returns.
    if (row < 0 || row + 1 >= m_selectedVoiceRecognitionLanguage.size()) return;
    m_selectedVoiceRecognitionLanguage.move(row, row + 1);
    m_reloading = true;
    m_selectedLanguageTableView->setCurrentRow(row + 1);
    m_reloading = false;
    reloadTables();
    storeSelectedList();
    m_selectedLanguageTableView->scrollToItem(m_selectedLanguageTableView->currentItem());
}

// ---- voice input -----------------------------------------------------------

VoiceInputPreferenceViewController::VoiceInputPreferenceViewController(const QString& voiceCommandListAddress,
                                                                       QWidget* parent)
    : QWidget(parent), m_voiceCommandListAddress(voiceCommandListAddress) {
    auto* layout = new QVBoxLayout(this);
    m_voiceInputPreferenceBox = new QGroupBox(localizedText("MLS_VOICECOMMAND_TITLE_TEXT"));
    auto* box = new QVBoxLayout(m_voiceInputPreferenceBox);
    m_symbolConvertCheckBox = new QCheckBox(localizedText("MLS_SettingView_AUTOReturn_TEXT"));
    m_showVoiceCommandListButton = new QPushButton(localizedText("MLS_SettingView_SYMBOLLIST_TEXT"));
    // Decided once, as the address is set only at construction.
    m_showVoiceCommandListButton->setEnabled(!m_voiceCommandListAddress.isEmpty());
    box->addWidget(m_symbolConvertCheckBox);
    box->addWidget(m_showVoiceCommandListButton, 0, Qt::AlignLeft);
    layout->addWidget(m_voiceInputPreferenceBox);
    layout->addStretch();
    connect(m_symbolConvertCheckBox, &QCheckBox::clicked, this, [this] { symbolConvertCheckBoxClicked(); });
    connect(m_showVoiceCommandListButton, &QPushButton::clicked, this, [this] { showVoiceCommandListButtonClicked(); });
    loadSettingFromPreference();
}

void VoiceInputPreferenceViewController::loadSettingFromPreference() {
    m_symbolConvertCheckBox->setChecked(PreferenceController::convertSpecialSymbol());
}

void VoiceInputPreferenceViewController::symbolConvertCheckBoxClicked() {
    PreferenceController::setConvertSpecialSymbol(m_symbolConvertCheckBox->isChecked());
}

void VoiceInputPreferenceViewController::showVoiceCommandListButtonClicked() {
    // Tested again because the method is public and does not depend on the button being enabled.
    if (!m_voiceCommandListAddress.isEmpty()) QDesktopServices::openUrl(QUrl(m_voiceCommandListAddress));
}

}  // namespace skl::app
