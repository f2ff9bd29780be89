/*
 * Shows the modal dialogs of voice input and returns the user's choice as a plain value, with an
 * empty path or false for a cancel. A caller's accessory widget is lent to a dialog while it runs
 * and detached before the dialog is destroyed. Callers reach the dialogs through shared(), which
 * gives the standard object unless setShared() has put another in its place.
 */
#include "app/voice/voice_input_dialogs.h"

#include "foundation/helpers/localized.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <atomic>

namespace skl::app {

using namespace skl::foundation;

namespace {

// Null means the standard dialogs are in use. The pointer doesn't own its object.
std::atomic<VoiceInputDialogs*> g_dialogs{nullptr};

}  // namespace

QString VoiceInputDialogs::openFile(QWidget* parent, const QString& startFolder, const QStringList& extensions,
                                    QWidget* accessory) {
    QStringList patterns;
    // The extensions "wav" and "mp3" become one filter, "*.wav *.mp3".
    for (const QString& extension : extensions)
        patterns << (extension.isEmpty() ? QStringLiteral("*[!.]*") : QStringLiteral("*.") + extension);
    QFileDialog dialog(parent, QString(), startFolder, patterns.join(QLatin1Char(' ')));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog has a grid layout that can take the accessory; a native one offers no such
    // place.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (accessory) {
        if (auto* layout = qobject_cast<QGridLayout*>(dialog.layout()))
            layout->addWidget(accessory, layout->rowCount(), 0, 1, -1);
    }
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog would delete its children on return, so the accessory is released first and the
    // caller can still read it.
    if (accessory) accessory->setParent(nullptr);
    return chosen ? dialog.selectedFiles().first() : QString();
}

bool VoiceInputDialogs::askWithAccessory(QWidget* parent, const QString& message, QWidget* accessory) {
    QDialog dialog(parent);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(message));
    if (accessory) layout->addWidget(accessory);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QXLocalization::localized(QStringLiteral("MLS_OK_Button_TEXT")), QDialogButtonBox::AcceptRole);
    buttons->addButton(QXLocalization::localized(QStringLiteral("MLS_CANCEL_Button_TEXT")),
                       QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Released for the same reason as in openFile, after the dialog has closed.
    if (accessory) accessory->setParent(nullptr);
    return ok;
}

void VoiceInputDialogs::alert(QWidget* parent, const QString& message, const QString& informativeText) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(message);
    box.setInformativeText(informativeText);
    box.addButton(QXLocalization::localized(QStringLiteral("MLS_OK_Button_TEXT")), QMessageBox::AcceptRole);
    box.exec();
}

QString VoiceInputDialogs::saveFile(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getSaveFileName(parent, QString(), startFolder);
}

VoiceInputDialogs& VoiceInputDialogs::shared() {
    static VoiceInputDialogs standard;
    VoiceInputDialogs* replaced = g_dialogs.load();
    return replaced ? *replaced : standard;
}

// The caller must keep the object alive while it is set; passing null brings the standard dialogs
// back.
void VoiceInputDialogs::setShared(VoiceInputDialogs* dialogs) {
    g_dialogs.store(dialogs);
}

}  // namespace skl::app
