/*
 * Builds a strip of keys and a separate floating panel, and turns clicks into delegate calls. Both
 * sets of symbol keys draw on one list: entries 0 to 6 fill the strip and 7 to 27 the panel. Each
 * key keeps its symbol in a property, which a click reads back. The width flag picks the half or
 * full form; after a change refereshSymbolButtonWithWidth must run to rewrite the keys. Without a
 * delegate, clicks on symbol and editing keys do nothing.
 */
#include "app/symbol_keyboard_view_controller.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "app/app_localized.h"
#include "app/settings/preference_controller.h"
#include "app/settings/utility_controller.h"
#include "app/window_geometry.h"

namespace skl::app {

namespace {

QString SymbolTitle(const QVariantMap& list, int index, bool fullWidth) {
    // Entries are keyed by their index as decimal text, "0" to "27", each a map with a "half" and
    // a "full" form.
    const QVariantMap entry = list.value(QString::number(index)).toMap();
    // A missing entry shows an empty key that sends nothing.
    return entry.value(fullWidth ? QStringLiteral("full") : QStringLiteral("half")).toString();
}

// A key shows its symbol as it is: "&" would otherwise be taken for the
// mark of a keyboard shortcut and vanish. The symbol itself is kept apart.
void SetSymbol(QPushButton* button, const QString& symbol) {
    button->setProperty("symbol", symbol);
    // The replacement works in place, so it is done on a copy; the property and the accessible
    // name keep the single "&".
    QString shown = symbol;
    button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setAccessibleName(symbol);
}

QToolButton* EditingKey(QWidget* parent, const QString& text, const QString& tip, int x) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(AppLocalized(tip));
    button->setAccessibleName(AppLocalized(tip));
    button->setGeometry(x, 5, kEditingKeyWidth, 26);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

SymbolKeyboardViewController::SymbolKeyboardViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SymbolKeyboardView"));
    setFixedSize(400, 36);
    m_commonSymbolButtonContainer = new QWidget(this);
    m_commonSymbolButtonContainer->setGeometry(4, 5, kButtonSize * kCommonCount, kButtonSize);
    // The editing keys start right of the seven symbols, at 4 + 182 + 6 = 192, and follow every 30
    // pixels, the last at 342.
    int x = 4 + kButtonSize * kCommonCount + 6;
    // Despite the member's name this is the undo key: it reports key 1, which the delegate takes
    // as undo.
    m_redoButton = EditingKey(this, QStringLiteral("↶"), QStringLiteral("MLS_Undo"), x);
    m_insertSpaceButton = EditingKey(this, QStringLiteral("␣"), QStringLiteral("MLS_InsertSpace"), x += 30);
    m_deleteButton = EditingKey(this, QStringLiteral("⌫"), QStringLiteral("MLS_Backspace"), x += 30);
    m_enterButton = EditingKey(this, QStringLiteral("↵"), QStringLiteral("MLS_Return"), x += 30);
    // Created blank, since its text and tip depend on the current width;
    // refereshSymbolButtonWithWidth fills them in at the end of the constructor.
    m_switchSymbolWidthButton = EditingKey(this, QString(), QString(), x += 30);
    m_showSymbolkeyboardButton = EditingKey(this, QStringLiteral("…"), QStringLiteral("MLS_SymbolKeyboard"), x += 30);
    connect(m_redoButton, &QToolButton::clicked, this, &SymbolKeyboardViewController::onRedoKeyClicked);
    connect(m_insertSpaceButton, &QToolButton::clicked, this, &SymbolKeyboardViewController::onInsertSpaceKeyClicked);
    connect(m_deleteButton, &QToolButton::clicked, this, &SymbolKeyboardViewController::onDeleteKeyClicked);
    connect(m_enterButton, &QToolButton::clicked, this, &SymbolKeyboardViewController::onEnterKeyClicked);
    connect(m_switchSymbolWidthButton, &QToolButton::clicked, this,
            &SymbolKeyboardViewController::onSwitchSymbolWidthKeyClicked);
    connect(m_showSymbolkeyboardButton, &QToolButton::clicked, this,
            &SymbolKeyboardViewController::showSymbolPanelButtonClicked);

    // A top-level window without a parent, so that it can lie outside the strip. Qt's parent
    // ownership does not cover it, which is why the destructor deletes it.
    m_symbolKeyboard = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_symbolKeyboard->setObjectName(QStringLiteral("SymbolKeyboardPanel"));
    m_isFullWidth = false;
    // The keys must exist before the refresh below, which walks both button lists.
    generateSymbolKeyboard();
    refereshSymbolButtonWithWidth();
}

SymbolKeyboardViewController::~SymbolKeyboardViewController() {
    // Takes the panel's 21 keys with it, as they are its children. The QPointer is null if the
    // panel is already gone, and deleting null does nothing.
    delete m_symbolKeyboard;
}

void SymbolKeyboardViewController::generateSymbolKeyboard() {
    const QVariantMap list = UtilityController::symbolList();
    for (int i = 0; i < kCommonCount + kOtherCount; ++i) {
        const bool common = i < kCommonCount;
        // The parent owns the button; the two lists only point to it. data() gives both branches
        // of the choice the same pointer type.
        auto* button = new QPushButton(common ? m_commonSymbolButtonContainer : m_symbolKeyboard.data());
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setFlat(true);
        SetSymbol(button, SymbolTitle(list, i, m_isFullWidth));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(14);
        button->setFont(font);
        // The clicked signal does not tell which key was pressed, so each connection captures its
        // own button.
        connect(button, &QPushButton::clicked, this, [this, button] { symbolButtonAction(button); });
        (common ? m_commonSymbolButtonArray : m_otherSymbolButtonArray).append(button);
    }
    // Placed relative to the container, which already sits at the strip's left margin.
    for (int i = 0; i < m_commonSymbolButtonArray.size(); ++i) m_commonSymbolButtonArray[i]->move(i * kButtonSize, 0);
    // Rows of seven from the top.
    for (int i = 0; i < m_otherSymbolButtonArray.size(); ++i)
        m_otherSymbolButtonArray[i]->move((i % 7) * kButtonSize, (i / 7) * kButtonSize);
    // The 21 keys fill three rows exactly, 182 by 78 pixels. The eighth panel key, i = 7, starts
    // the second row at (0, 26).
    m_symbolKeyboard->resize(7 * kButtonSize, 3 * kButtonSize);
}

void SymbolKeyboardViewController::refereshSymbolButtonWithWidth() {
    m_switchSymbolWidthButton->setText(m_isFullWidth ? QStringLiteral("FW") : QStringLiteral("HW"));
    m_switchSymbolWidthButton->setToolTip(
        AppLocalized(m_isFullWidth ? QStringLiteral("MLS_FullWidth") : QStringLiteral("MLS_HalfWidth")));
    // Reuses the tip just set, which is already localized, so both change together.
    m_switchSymbolWidthButton->setAccessibleName(m_switchSymbolWidthButton->toolTip());
    const QVariantMap list = UtilityController::symbolList();
    for (int i = 0; i < m_commonSymbolButtonArray.size(); ++i)
        SetSymbol(m_commonSymbolButtonArray[i], SymbolTitle(list, i, m_isFullWidth));
    // Panel key i shows entry kCommonCount + i, so its first key takes entry 7. This must match
    // the numbering in generateSymbolKeyboard, or switching the width would change which symbol a
    // key stands for.
    for (int i = 0; i < m_otherSymbolButtonArray.size(); ++i)
        SetSymbol(m_otherSymbolButtonArray[i], SymbolTitle(list, kCommonCount + i, m_isFullWidth));
}

void SymbolKeyboardViewController::onRedoKeyClicked() {
    if (m_delegate) m_delegate->symbolkeyboardViewController_didPressedKey(this, 1);
}
void SymbolKeyboardViewController::onInsertSpaceKeyClicked() {
    if (m_delegate) m_delegate->symbolkeyboardViewController_didPressedKey(this, 2);
}
void SymbolKeyboardViewController::onDeleteKeyClicked() {
    if (m_delegate) m_delegate->symbolkeyboardViewController_didPressedKey(this, 3);
}
void SymbolKeyboardViewController::onEnterKeyClicked() {
    if (m_delegate) m_delegate->symbolkeyboardViewController_didPressedKey(this, 4);
}

void SymbolKeyboardViewController::symbolButtonAction(QPushButton* button) {
    // Reads the stored symbol rather than the button's text, where "&" is doubled. A key without a
    // symbol sends nothing.
    const QString symbol = button->property("symbol").toString();
    if (m_delegate && !symbol.isEmpty()) m_delegate->symbolkeyboardViewController_didInputSymbol(this, symbol);
}

void SymbolKeyboardViewController::onSwitchSymbolWidthKeyClicked() {
    // Flipped before the refresh, which reads the flag to choose the symbols and the label of the
    // switch key.
    m_isFullWidth = !m_isFullWidth;
    refereshSymbolButtonWithWidth();
}

void SymbolKeyboardViewController::showSymbolPanelButtonClicked() {
    // The panel's own visibility decides, with no separate flag, so the key still works after
    // viewWillDisappear has hidden the panel.
    if (m_symbolKeyboard->isVisible())
        hideSymbolKeyboard();
    else
        showSymbolKeyboard();
}

QRect SymbolKeyboardViewController::panelFrameForMainWindowTopLeft(QPoint topLeft) {
    // A main window at (100, 200) puts the panel at (318, 300), 182 by 78 pixels.
    return QRect(topLeft.x() + 218, topLeft.y() + 100, 7 * kButtonSize, 3 * kButtonSize);
}

void SymbolKeyboardViewController::showSymbolKeyboard() {
    // The place is worked out anew at each opening from the stored origin, converted to a top-left
    // corner first. Nothing here moves a panel that is already open.
    const QPoint topLeft = WindowGeometry::topLeftFromStoredOrigin(PreferenceController::mainWindowOrigin());
    // Set before show, so the panel does not first appear at its old place.
    m_symbolKeyboard->setGeometry(panelFrameForMainWindowTopLeft(topLeft));
    m_symbolKeyboard->show();
}

void SymbolKeyboardViewController::hideSymbolKeyboard() {
    m_symbolKeyboard->hide();
}

}  // namespace skl::app
