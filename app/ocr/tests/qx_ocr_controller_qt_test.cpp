/*
 * Checks the parts of the facade that need no picture: wiring the services to a resource folder,
 * language keys and masks, localised names, and dictionary calls with UTF-16 text. The wiring, the
 * localisation tables and the dictionary services are state shared by the whole process, so tests
 * that replace a table or a service put it back or hold it in a scope. The main function sets up
 * the environment and the application object before any test runs.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHash>

#include "api/engine_state.h"
#include "app/ocr/engine_services_setup.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "base/scoped_injection.h"
#include "foundation/helpers/localized.h"
#include "language/chineseconv/traditional_convert_controller.h"
#include "testkit/private_env.h"

using namespace skl::app;

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

TEST(OcrFacadeQt, StartUpWiringSetsTheFoldersAndTheDictionaryForms) {
    // The shared facade was made before the wiring, over the default folder.
    QXOCRControllerQt::sharedInstance();
    // The folder is given without a closing slash. The engine's path gets one added, while the
    // converter's and the application's folders stay as given.
    EngineServicesSetup::wireEngineServices(QStringLiteral("/srv/ocr"));
    EXPECT_STREQ(engine::OcrResourcePath(), "/srv/ocr/");
    EXPECT_EQ(TraditionalConvertController::resourceDirectory(), "/srv/ocr");
    EXPECT_EQ(EngineServicesSetup::applicationResourceDirectory(), QStringLiteral("/srv/ocr"));
    // Stops the test on a null pointer, since the lines below call through it.
    ASSERT_NE(EngineServices::shared().dictionaryForms, nullptr);
    EXPECT_EQ(EngineServices::shared().dictionaryForms->modeMaskFromString(QStringLiteral("MLS_English")), 0x1005);
    // No word list in the folder, and masks beyond 32 bits name no language.
    EXPECT_TRUE(EngineServices::shared()
                    .dictionaryForms->prototypeWordFromString_modeMask(QStringLiteral("running"), 5)
                    .isNull());
    // The low 32 bits of 0x100000005 are 5, the mask used just above, so the value must not be cut
    // to 32 bits on its way in.
    EXPECT_TRUE(EngineServices::shared()
                    .dictionaryForms->prototypeWordFromString_modeMask(QStringLiteral("running"), 0x100000005LL)
                    .isNull());
}

TEST(OcrFacadeQt, LanguagesAndMasksThroughQtStrings) {
    const QStringList keys = QXOCRControllerQt::arrayOfAvailableOCRLanguages();
    ASSERT_EQ(keys.size(), 36);
    EXPECT_EQ(keys.first(), QStringLiteral("MLS_Arabic"));
    EXPECT_EQ(keys.last(), QStringLiteral("MLS_Vietnamese"));
    EXPECT_EQ(QXOCRControllerQt::stringFromModeMask(0x21004), QStringLiteral("MLS_Korean+Hanja"));
    // A mask that names no language gives a null string, not an empty one.
    EXPECT_TRUE(QXOCRControllerQt::stringFromModeMask(26).isNull());
    EXPECT_EQ(QXOCRControllerQt::modeMaskFromLanguageID(QStringLiteral("MLS_Korean")), 4u);
}

TEST(OcrFacadeQt, DisplayNamesComeFromTheLocalisationTable) {
    QXLocalization::installTable(QStringLiteral("Localizable"),
                                 {{QStringLiteral("MLS_German"), QStringLiteral("Deutsch")}});
    // Both the display name and the key lead to the mask. A name found in neither way gives 0, as
    // "Allemand" shows.
    EXPECT_EQ(QXOCRControllerQt::modeMaskFromString(QStringLiteral("Deutsch")), 0x1007u);
    EXPECT_EQ(QXOCRControllerQt::modeMaskFromString(QStringLiteral("MLS_German")), 0x1007u);
    EXPECT_EQ(QXOCRControllerQt::modeMaskFromString(QStringLiteral("Allemand")), 0u);
    // The table is shared by the process, so an empty one is left behind for the tests that
    // follow.
    QXLocalization::installTable(QStringLiteral("Localizable"), {});
}

// Scripted services whose functions hold no state; they ignore the mask and the size limits they
// are given.
const engine::DictionaryServices kFake = {
    [](uint32_t, const uint16_t* word, uint16_t* out, int32_t) {
        // The form of a word is the word without its last unit.
        int n = 0;
        while (word[n] != 0) ++n;
        // A word of fewer than two units has no form and reports 0, which the facade turns into a
        // null string.
        if (n < 2) return 0;
        for (int i = 0; i < n - 1; ++i) out[i] = word[i];
        return 1;
    },
    [](uint32_t, const uint16_t*, uint16_t* out, int32_t, int16_t) {
        // Each entry is its length followed by that many units, and a length of 0 ends the list: 2
        // units for "ét", then 1 unit for U+4E00. The return value is the number of entries.
        const uint16_t entries[] = {2, 0x00E9, 't', 1, 0x4E00, 0};
        std::copy(std::begin(entries), std::end(entries), out);
        return 2;
    },
};

TEST(OcrFacadeQt, DictionaryServicesKeepUtf16Text) {
    engine::ScopedInjection services(engine::SetDictionaryServices, &kFake);
    // Four units go in and three come back. The accented letters would show a detour through an
    // 8-bit encoding.
    EXPECT_EQ(QXOCRControllerQt::prototypeWordFromString_modeMask(QStringLiteral("étés"), 6), QStringLiteral("été"));
    EXPECT_TRUE(QXOCRControllerQt::prototypeWordFromString_modeMask(QStringLiteral("é"), 6).isNull());
    const auto list = QXOCRControllerQt::prefixStringWithString_modeMask_maxPredictionCount(QStringLiteral("x"), 6, 4);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (QStringList{QStringLiteral("ét"), QString(QChar(0x4E00))}));
}

}  // namespace

int main(int argc, char** argv) {
    // A windowless application in a private folder: the layout drawing needs
    // its font database.
    testkit::UsePrivateEnvironment();
    // Made after the environment is set, because Qt reads it while the application object is
    // built. The object lives until main returns and so outlasts the tests.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
