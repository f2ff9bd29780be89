#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QToolButton;

namespace skl::app {

class SymbolKeyboardViewController;

// The main window's side of the symbol keyboard (the name is spelled so).
class SymbolKeybaordViewControllerDelegate {
public:
    virtual ~SymbolKeybaordViewControllerDelegate() = default;
    // 1 undo, 2 space, 3 delete, 4 return.
    virtual void symbolkeyboardViewController_didPressedKey(SymbolKeyboardViewController*, uint64_t key) = 0;
    virtual void symbolkeyboardViewController_didInputSymbol(SymbolKeyboardViewController*, const QString& symbol) = 0;
};

// A strip of seven common symbols and the editing keys, a key that switches
// every symbol between its half- and full-width form, and a key that opens a
// panel with 21 more symbols. Keys do not type: the listener does, in the
// application the user came from.
class SymbolKeyboardViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 26;
    static constexpr int kCommonCount = 7;
    static constexpr int kOtherCount = 21;

    explicit SymbolKeyboardViewController(QWidget* parent = nullptr);
    ~SymbolKeyboardViewController() override;

    void setDelegate(SymbolKeybaordViewControllerDelegate* delegate) { m_delegate = delegate; }

    void onRedoKeyClicked();
    void onInsertSpaceKeyClicked();
    void onDeleteKeyClicked();
    void onEnterKeyClicked();
    void symbolButtonAction(QPushButton* button);
    void onSwitchSymbolWidthKeyClicked();
    void showSymbolPanelButtonClicked();
    // The panel opens below the right half of the main window, whose stored
    // top-left corner is given in screen coordinates (y down).
    void showSymbolKeyboard();
    void hideSymbolKeyboard();
    void viewWillDisappear() { hideSymbolKeyboard(); }
    void refereshSymbolButtonWithWidth();

    bool isFullWidth() const { return m_isFullWidth; }
    QWidget* symbolKeyboard() const { return m_symbolKeyboard; }
    const QList<QPushButton*>& commonSymbolButtonArray() const { return m_commonSymbolButtonArray; }
    const QList<QPushButton*>& otherSymbolButtonArray() const { return m_otherSymbolButtonArray; }
    QToolButton* switchSymbolWidthButton() const { return m_switchSymbolWidthButton; }

    // The panel's place for a main window whose top-left corner is there.
    static QRect panelFrameForMainWindowTopLeft(QPoint topLeft);

private:
    void generateSymbolKeyboard();

    SymbolKeybaordViewControllerDelegate* m_delegate = nullptr;
    bool m_isFullWidth = false;
    QWidget* m_commonSymbolButtonContainer = nullptr;
    QPointer<QWidget> m_symbolKeyboard;
    QList<QPushButton*> m_commonSymbolButtonArray;
    QList<QPushButton*> m_otherSymbolButtonArray;
    QToolButton* m_redoButton = nullptr;
    QToolButton* m_insertSpaceButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_enterButton = nullptr;
    QToolButton* m_switchSymbolWidthButton = nullptr;
    QToolButton* m_showSymbolkeyboardButton = nullptr;
};

}  // namespace skl::app
