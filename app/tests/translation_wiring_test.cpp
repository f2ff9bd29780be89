// The translation subsystem's page inside the main window: shown under the
// bar, the phone's language becomes its "from" language, and its text-out
// and copy requests reach the front application through the main window.
#include <QTextEdit>

#include "app/tests/app_fixture.h"
#include "app/translation_page_adapter.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/language_preference.h"
#include "language/dictionary/translation_language_defaults.h"

using namespace skl::app;

using namespace skl::dictionary;

namespace apptest {
namespace {

// Drives one controller through a page click, a language command and a text-out request. The
// poster, injector and workspace are declared before the controller because it is given their
// addresses; they are then destroyed after it.
TEST(TranslationWiring, PageLanguageAndRequests) {
    QXDictionaryTranslationController& dictionary = QXDictionaryTranslationController::sharedInstance();
    DictionaryTranslationLanguageDefaults defaults(dictionary);
    PreferenceController::setDefaultPreference(PreferenceController::Environment::current(&defaults));
    // Loading comes after the preference environment is set, so that the language pair is read
    // through these defaults. The assertion guards the pointer, which is dereferenced further
    // down.
    dictionary.loadAllSharedPreferenceFromSetting();
    ASSERT_TRUE(dictionary.translationLanguagePreference());

    TimedPoster poster;
    SendMessageAndCommandController injector({&poster, {}, {}});
    skl::platform::FakeWorkspace workspace;
    MainWindowController::Environment environment;
    environment.injector = &injector;
    environment.workspace = &workspace;
    auto adapter = std::make_unique<TranslationPageAdapter>(dictionary);
    // The adapter is moved into the environment on the next line, so a plain pointer is kept for
    // reaching the page later. The controller then owns it.
    TranslationPageAdapter* page = adapter.get();
    environment.translationPage = std::move(adapter);
    // Alerts are swallowed, since a modal one would wait for a user.
    environment.showAlert = [](QWidget*, const AlertRequest&) {};
    MainWindowController controller(std::move(environment));
    controller.awakeFromNib();

    controller.translationButtonClicked();
    EXPECT_EQ(controller.currentDisplayedViewController(), page->page());
    EXPECT_EQ(controller.mainWindow()->size(), QSize(400, 500));
    SaveScreenshot(controller.mainWindow()->grab().toImage(), QStringLiteral("translation-page"));

    // Language number 10 from the phone stands for French.
    controller.connectionController_receiveLanguageCommandWithLanguageID(nullptr, 10);
    EXPECT_EQ(dictionary.translationLanguagePreference()->fromLanguage(), QStringLiteral("MLS_French"));
    // Loading again would bring back the old language if the change were held in memory only.
    dictionary.loadTranslationLanguagePreference();
    EXPECT_EQ(dictionary.translationLanguagePreference()->fromLanguage(), QStringLiteral("MLS_French"))
        << "stored at once";

    // An editor is in front first, then skylatch itself, as when a user clicks into this window.
    // The request comes in that state and the text must still be posted.
    workspace.setFrontApplication({QStringLiteral("Gedit"), 2});
    workspace.setFrontApplication({QStringLiteral("skylatch"), 1});
    page->translationViewController_requestTextOutString(page->page(), QStringLiteral("bonjour"));
    // Posting happens after the call returns, so the test waits up to three seconds. The assertion
    // also keeps the index 0 below valid.
    ASSERT_TRUE(testkit::WaitUntil([&] { return !poster.strokes.empty(); }, 3000));
    EXPECT_EQ(poster.strokes[0].clipboardText, QStringLiteral("bonjour"));
    page->translationViewController_didTranslateResultWithEngine(page->page(), 2);
    EXPECT_EQ(controller.appModeTextField()->text(), AppLocalized(QStringLiteral("MLS_COPYRIGHT_GOOGLE")));
}

}  // namespace
}  // namespace apptest
