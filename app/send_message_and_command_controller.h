#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/keyevents/key_event_poster.h"

class QMimeData;
class QTimer;

namespace skl::app {

// Types into the front application without talking to it: text or an image
// goes on the clipboard and a paste keystroke (Control-V) follows, or single
// keystrokes are posted. Phone text can first pass through the spoken
// command words and symbol names of its language. What the clipboard held
// before pasted text is put back once the paste has had time to happen.
class SendMessageAndCommandController {
public:
    // What it writes to; the defaults are the application clipboard.
    struct Environment {
        skl::platform::KeyEventPoster* poster = nullptr;
        std::function<void(const QString&)> setClipboardText;
        std::function<void(const QImage&)> setClipboardImage;
        // Resource files (JSON objects keyed by list key).
        QString voiceCommandPath = QStringLiteral(":/resources/VoiceCommand.json");
        QString symbolReplacePath = QStringLiteral(":/resources/SymbolReplaceList.json");
        // After pasting text on the application clipboard, the content it
        // had before comes back this much later (unless something else was
        // copied meanwhile); negative: never.
        int restoreClipboardAfterMs = 1000;
    };

    explicit SendMessageAndCommandController(Environment environment);
    ~SendMessageAndCommandController();

    void sendWord(const QString& text);
    void sendWordWithVoiceCommand_languageID(const QString& text, uint64_t languageID);
    void sendWordWithVoiceCommand(const QString& text) { sendWordWithVoiceCommand_languageID(text, 6); }
    void sendSignImage(const QImage& image);
    // 1 undo (Control-Z), 2 Control-Alt-P, 3 Escape; anything else nothing.
    void sendMediaCommand(uint64_t command);
    void copyWordToPasteBoard(const QString& text);
    void copyImageToPasteBoard(const QImage& image);
    void pressCommandV() { pushKeyWithCommand(skl::platform::VirtualKey::kV); }
    void pushKey(uint16_t key);
    void pushKeyWithCommand(uint16_t key);
    void pushKeyWithCommandAlt(uint16_t key);

    // "zh-Hans" for 32, "zh-Hant" for 33 and 34, "ja" for 35, "en" otherwise.
    static QString dictionaryKeyFromLangaugeID(uint64_t languageID);
    // Read afresh at every call; empty when the resource is missing.
    QVariantMap voiceCommandDictionary() const;
    QVariantMap symbolReplaceDictionary() const;
    // Null (invalid) when the list key is absent.
    QVariant voiceCommandListWithLanguageID(uint64_t languageID) const;
    QVariant symbolReplaceListWithLanguageID(uint64_t languageID) const;

    // The text after every spoken symbol name of the list is replaced,
    // ignoring case, longer names first.
    static QString replacingSymbolNames(const QString& text, const QVariantMap& list);

    // Whether a clipboard content waits to be put back.
    bool isClipboardRestorePending() const;

private:
    void restoreClipboard();

    Environment m_environment;
    bool m_usesApplicationClipboard = false;
    std::unique_ptr<QMimeData> m_savedClipboard;
    QString m_pastedText;
    std::unique_ptr<QTimer> m_restoreTimer;
};

}  // namespace skl::app
