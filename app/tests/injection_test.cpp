// Typing by clipboard and keystrokes, and the spoken command words and
// symbol names of each language.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "app/send_message_and_command_controller.h"
#include "app/tests/app_test_env.h"
#include "platform/keyevents/key_event_poster.h"

using namespace skl::app;

namespace {

using skl::platform::KeyModifier::kCommand;
using skl::platform::KeyModifier::kNone;
using Keystroke = skl::platform::RecordingKeyEventPoster::Keystroke;
namespace VirtualKey = skl::platform::VirtualKey;

// A controller whose ways out are recorders: keys land in poster, clipboard contents in pasted.
// The callbacks capture this, so an Injector has to stay where it was built.
struct Injector {
    skl::platform::RecordingKeyEventPoster poster;
    QStringList pasted;
    // Declared after poster and pasted, since members are built in this order and the controller
    // is given access to both.
    SendMessageAndCommandController controller;
    // The caller's list paths are kept; only the poster and the two clipboard functions are
    // overwritten.
    explicit Injector(SendMessageAndCommandController::Environment environment = {})
        : controller([&] {
              environment.poster = &poster;
              environment.setClipboardText = [this](const QString& t) { pasted << t; };
              environment.setClipboardImage = [this](const QImage&) { pasted << "<image>"; };
              return environment;
          }()) {}
};

// A text that is a command word as a whole becomes one key and pastes nothing. In other texts the
// symbol names are replaced and the result is pasted with one Command-V: "please undo comma" is no
// command as a whole, so "undo" stays and the text becomes "please undo ,".
TEST(SendMessageAndCommand, ConversionTable) {
    const Keystroke paste{VirtualKey::kV, kCommand};
    const struct {
        const char* reason;
        const char* text;
        uint64_t language;
        std::vector<Keystroke> keys;
        QStringList pasted;
    } cases[] = {
        {"command word in another case", "ENTER", 6, {{VirtualKey::kReturn, kNone}}, {}},
        {"delete command", "Backspace", 6, {{VirtualKey::kDelete, kNone}}, {}},
        {"undo command", "undo", 6, {{VirtualKey::kZ, kCommand}}, {}},
        {"command among other words is text", "please undo comma", 6, {paste}, {"please undo ,"}},
        {"names inside longer words, any case", "PERIODic", 6, {paste}, {".ic"}},
        {"longer name before the shorter one", "full stop", 6, {paste}, {"."}},
        {"Hong Kong uses the Traditional lists", "好逗號", 34, {paste}, {"好，"}},
        {"Traditional command", "換行", 33, {{VirtualKey::kReturn, kNone}}, {}},
        {"Japanese", "はい句点", 35, {paste}, {"はい。"}},
        {"Lao uses the English lists", "a comma", 36, {paste}, {"a ,"}},
        {"above 38 is English", "undo", 90, {{VirtualKey::kZ, kCommand}}, {}},
        {"empty text still pastes", "", 6, {paste}, {""}},
    };
    for (const auto& c : cases) {
        // A new Injector for each row keeps strokes and pastes of one row out of the next.
        Injector injector;
        injector.controller.sendWordWithVoiceCommand_languageID(QString::fromUtf8(c.text), c.language);
        EXPECT_EQ(injector.poster.keystrokes(), c.keys) << c.reason;
        EXPECT_EQ(injector.pasted, c.pasted) << c.reason;
    }
}

TEST(SendMessageAndCommand, UnknownCommandNumberSwallowsTextAndMissingListsPassItThrough) {
    const QString dir = appTestRoot();
    QFile commands(dir + "/commands.json");
    ASSERT_TRUE(commands.open(QIODevice::WriteOnly));
    commands.write(R"({"en": {"shout": 7}})");
    // Closing flushes the text to disk before the controller reads the file.
    commands.close();
    SendMessageAndCommandController::Environment environment;
    environment.voiceCommandPath = commands.fileName();
    // No file is written under this name, so the symbol list is absent while the command list
    // loads.
    environment.symbolReplacePath = dir + "/missing.json";
    Injector injector(environment);
    // "Shout" matches "shout" whatever its case, but number 7 leads to no key; as the text counted
    // as a command, it is not pasted either.
    injector.controller.sendWordWithVoiceCommand(QStringLiteral("Shout"));
    EXPECT_TRUE(injector.poster.keystrokes().empty());
    EXPECT_TRUE(injector.pasted.isEmpty());
    injector.controller.sendWordWithVoiceCommand(QStringLiteral("a comma"));
    EXPECT_EQ(injector.pasted, QStringList{"a comma"}) << "no symbol list: sent unchanged";
    // The file holds only "en", and language 32 looks under "zh-Hans", so there is nothing to
    // return.
    EXPECT_FALSE(injector.controller.voiceCommandListWithLanguageID(32).isValid()) << "no zh-Hans key";
}

// 33 and 34 share one list, and the neighbours on both sides of the block from 32 to 35, 31 and
// 36, fall back to "en".
TEST(SendMessageAndCommand, ListKeys) {
    const struct {
        uint64_t id;
        const char* key;
    } cases[] = {{32, "zh-Hans"}, {33, "zh-Hant"}, {34, "zh-Hant"}, {35, "ja"}, {6, "en"}, {36, "en"}, {31, "en"}};
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageAndCommandController::dictionaryKeyFromLangaugeID(c.id), QLatin1String(c.key)) << c.id;
}

// The image and the word each fill the clipboard and then post a paste; the copy only fills it.
// That is why three entries stand against two strokes.
TEST(SendMessageAndCommand, SignImageAndPlainText) {
    Injector injector;
    injector.controller.sendSignImage(QImage(4, 4, QImage::Format_ARGB32));
    injector.controller.sendWord(QStringLiteral("x"));
    injector.controller.copyWordToPasteBoard(QStringLiteral("only copied"));
    EXPECT_EQ(injector.pasted, (QStringList{"<image>", "x", "only copied"}));
    EXPECT_EQ(injector.poster.keystrokes(),
              (std::vector<Keystroke>{{VirtualKey::kV, kCommand}, {VirtualKey::kV, kCommand}}));
}

}  // namespace
