#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace skl::app {

// The dialogs and alerts the voice pages show. The default shows Qt's modal
// dialogs; tests answer them without a modal loop.
class VoiceInputDialogs {
public:
    virtual ~VoiceInputDialogs() = default;
    // A file to open (empty when cancelled), of the given extensions, with an
    // optional accessory widget beside the dialog.
    virtual QString openFile(QWidget* parent, const QString& startFolder, const QStringList& extensions,
                             QWidget* accessory);
    // A modal question with an accessory view and OK / Cancel; true for OK.
    virtual bool askWithAccessory(QWidget* parent, const QString& message, QWidget* accessory);
    // A modal alert with one OK button.
    virtual void alert(QWidget* parent, const QString& message, const QString& informativeText);
    // A path to save to (empty when cancelled).
    virtual QString saveFile(QWidget* parent, const QString& startFolder);

    // The dialogs of the process (the default unless replaced).
    static VoiceInputDialogs& shared();
    static void setShared(VoiceInputDialogs* dialogs);  // null: back to the default
};

}  // namespace skl::app
