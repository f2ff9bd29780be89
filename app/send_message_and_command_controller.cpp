/*
 * Turns recognised text, images and numbered commands into input for the front application. Text
 * and images travel through the clipboard followed by a Command+V keystroke, while commands become
 * keystrokes alone. Spoken text is first compared with the voice commands of its language, and
 * only if none matches are symbol names replaced and the result pasted. When the application's own
 * clipboard is used, a text paste can also save the old content and put it back by timer.
 */
#include "app/send_message_and_command_controller.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

namespace skl::app {

using skl::platform::KeyModifier::kCommand;
using skl::platform::KeyModifier::kCommandAlternate;
using skl::platform::KeyModifier::kNone;
namespace VirtualKey = skl::platform::VirtualKey;

namespace {

// A file that cannot be opened, or whose content is not a JSON object, gives an empty map, so
// callers simply find no entry.
QVariantMap ReadList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap{};
}

}  // namespace

SendMessageAndCommandController::SendMessageAndCommandController(Environment environment)
    : m_environment(std::move(environment)) {
    // Must be noted before the default setter is filled in below, since afterwards the setter is
    // never empty.
    m_usesApplicationClipboard = !m_environment.setClipboardText;
    if (!m_environment.setClipboardText)
        m_environment.setClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    if (!m_environment.setClipboardImage)
        m_environment.setClipboardImage = [](const QImage& image) { QGuiApplication::clipboard()->setImage(image); };
}

SendMessageAndCommandController::~SendMessageAndCommandController() = default;

void SendMessageAndCommandController::sendWord(const QString& text) {
    // A negative delay turns restoring off, and so does a text setter supplied by the environment,
    // because the content saved here would then come from a different clipboard.
    const bool restore = m_usesApplicationClipboard && m_environment.restoreClipboardAfterMs >= 0 &&
                         QGuiApplication::instance() != nullptr;
    // The content before the first of several quick pastes is the one kept.
    if (restore && !isClipboardRestorePending()) {
        // The data is copied format by format because the clipboard owns the current object and
        // may discard it once new content is set.
        m_savedClipboard = std::make_unique<QMimeData>();
        if (const QMimeData* current = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : current->formats()) m_savedClipboard->setData(format, current->data(format));
    }
    copyWordToPasteBoard(text);
    pushKeyWithCommand(VirtualKey::kV);
    if (!restore) return;
    m_pastedText = text;
    // One timer serves every paste, and starting it again restarts the wait. With a delay of 500
    // ms, pastes at 0 and 300 ms lead to a single restore at about 800 ms.
    if (!m_restoreTimer) {
        m_restoreTimer = std::make_unique<QTimer>();
        m_restoreTimer->setSingleShot(true);
        QObject::connect(m_restoreTimer.get(), &QTimer::timeout, [this] { restoreClipboard(); });
    }
    // The paste is read by the front application when it gets to the
    // keystroke: the old content returns a while later.
    m_restoreTimer->start(m_environment.restoreClipboardAfterMs);
}

bool SendMessageAndCommandController::isClipboardRestorePending() const {
    return m_restoreTimer && m_restoreTimer->isActive();
}

void SendMessageAndCommandController::restoreClipboard() {
    // Moving the copy out first means it is released on every path, including the early return.
    std::unique_ptr<QMimeData> saved = std::move(m_savedClipboard);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Something copied since the paste is the user's: it stays.
    if (clipboard->text() != m_pastedText) return;
    // The clipboard takes ownership of the object it is given, hence the release.
    if (saved && !saved->formats().isEmpty())
        clipboard->setMimeData(saved.release());
    else
        clipboard->clear();
}

// A command must equal the whole text, ignoring case; a phrase that merely contains one is pasted
// as text. A match with a number other than 1 to 3 sends nothing and is not pasted either.
void SendMessageAndCommandController::sendWordWithVoiceCommand_languageID(const QString& text, uint64_t languageID) {
    const QVariant commands = voiceCommandListWithLanguageID(languageID);
    const QVariant symbols = symbolReplaceListWithLanguageID(languageID);
    if (commands.isValid()) {
        const QVariantMap list = commands.toMap();
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            if (text.compare(it.key(), Qt::CaseInsensitive) != 0) continue;
            switch (it.value().toLongLong()) {
                case 1: pushKey(VirtualKey::kDelete); break;
                case 2: pushKeyWithCommand(VirtualKey::kZ); break;
                case 3: pushKey(VirtualKey::kReturn); break;
                default: break;
            }
            return;
        }
    }
    QString converted = text;
    if (symbols.isValid()) converted = replacingSymbolNames(converted, symbols.toMap());
    sendWord(converted);
}

// Longer names go first so that a short name cannot break up a longer one containing it. With
// "dot" as "." and "dot dot" as ":", "a dot dot" becomes "a :", whereas the opposite order would
// give "a . .". Later names also search text already inserted by earlier ones.
QString SendMessageAndCommandController::replacingSymbolNames(const QString& text, const QVariantMap& list) {
    QStringList names = list.keys();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString result = text;
    for (const QString& name : names) {
        // Replacing an empty string would insert the symbol around every character.
        if (name.isEmpty()) continue;
        result.replace(name, list.value(name).toString(), Qt::CaseInsensitive);
    }
    return result;
}

// Unlike a text paste, this saves no earlier content and starts no timer.
void SendMessageAndCommandController::sendSignImage(const QImage& image) {
    copyImageToPasteBoard(image);
    pushKeyWithCommand(VirtualKey::kV);
}

// These numbers are separate from the voice command values: 1 is Command+Z here but the Delete key
// there. Unknown numbers are ignored.
void SendMessageAndCommandController::sendMediaCommand(uint64_t command) {
    switch (command) {
        case 1: pushKeyWithCommand(VirtualKey::kZ); break;
        case 2: pushKeyWithCommandAlt(VirtualKey::kP); break;
        case 3: pushKey(VirtualKey::kEscape); break;
        default: break;
    }
}

void SendMessageAndCommandController::copyWordToPasteBoard(const QString& text) {
    m_environment.setClipboardText(text);
}

void SendMessageAndCommandController::copyImageToPasteBoard(const QImage& image) {
    m_environment.setClipboardImage(image);
}

void SendMessageAndCommandController::pushKey(uint16_t key) {
    // Without a poster the keystroke is dropped, though a paste has already changed the clipboard
    // by then.
    if (m_environment.poster) m_environment.poster->postKeystroke(key, kNone);
}

void SendMessageAndCommandController::pushKeyWithCommand(uint16_t key) {
    if (m_environment.poster) m_environment.poster->postKeystroke(key, kCommand);
}

void SendMessageAndCommandController::pushKeyWithCommandAlt(uint16_t key) {
    if (m_environment.poster) m_environment.poster->postKeystroke(key, kCommandAlternate);
}

// 33 and 34 share one list, and any number not named here uses the English key.
QString SendMessageAndCommandController::dictionaryKeyFromLangaugeID(uint64_t languageID) {
    switch (languageID) {
        case 32: return QStringLiteral("zh-Hans");
        case 33:
        case 34: return QStringLiteral("zh-Hant");
        case 35: return QStringLiteral("ja");
        default: return QStringLiteral("en");
    }
}

// The file is read again on each call, so an edited list applies from the next phrase.
QVariantMap SendMessageAndCommandController::voiceCommandDictionary() const {
    return ReadList(m_environment.voiceCommandPath);
}

QVariantMap SendMessageAndCommandController::symbolReplaceDictionary() const {
    return ReadList(m_environment.symbolReplacePath);
}

QVariant SendMessageAndCommandController::voiceCommandListWithLanguageID(uint64_t languageID) const {
    // A language absent from the file yields an invalid value, which the caller checks before
    // using the list.
    return voiceCommandDictionary().value(dictionaryKeyFromLangaugeID(languageID));
}

QVariant SendMessageAndCommandController::symbolReplaceListWithLanguageID(uint64_t languageID) const {
    return symbolReplaceDictionary().value(dictionaryKeyFromLangaugeID(languageID));
}

}  // namespace skl::app
