/*
 * Drives a translation page offscreen against a local HTTP stub that plays the translation site,
 * and checks what reaches the panes, the delegate, the alert list and the site itself. Text put in
 * the source pane goes out as requests to /translate_t, the stub sends it back marked with its
 * target language, and the tests wait for that marked text or for a count. The fixture owns the
 * site, the controller, the settings and the delegate, while the page belongs to the test body and
 * so goes first. Stub settings are changed before the typing that should meet them. The last test
 * checks the engine preference page instead.
 */
#include "app/translation/translation_preference_view_controller.h"
#include "app/translation/translation_view_controller.h"
#include "language/dictionary/dictionary_translation_controller.h"
#include "language/dictionary/tests/test_support.h"

#include "testkit/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QRadioButton>
#include <QTextEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace skl::app;

using namespace skl::dictionary;

namespace {

using testkit::HttpStub;

// Run by GoogleTest before the first test, because no QWidget can be built until a QApplication
// exists.
class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, as the variables below go on naming this directory after SetUp has returned.
        static testkit::TempDir home;
        // Has to be set before the QApplication is built, which picks its platform plugin then.
        // The offscreen one needs no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (home.path() / "config").string().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().string().c_str(), 1);
        // QApplication keeps references to argc and argv for its whole life, so locals of SetUp
        // would leave it dangling.
        static int argc = 1;
        static char name[] = "translation_page_tests";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process: widgets of shared objects may outlive main().
        new QApplication(argc, argv);
    }
};

// Registers the environment during static initialization, ahead of main(). GoogleTest takes
// ownership of the object; the constant exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// A translation site that writes every text back marked with its target
// language, after a delay the test may set.
struct TranslationSite {
    HttpStub site{HttpStub::Mode::OwnThread};
    QMutex lock;
    // Milliseconds, read anew for each request, so a change applies to the requests answered after
    // it.
    int delayMs = 0;
    bool answerNothing = false;
    QStringList onlyWords;  // when set, the site knows these texts only

    TranslationSite() {
        // The lock is held while a page is built, so two answers are never put together at once.
        // The delay is passed on in the response and not slept here.
        site.route("/translate_t", [this](const HttpStub::Request& request) {
            QMutexLocker locker(&lock);
            const QUrlQuery query(request.url);
            const QString text = query.queryItemValue("q", QUrl::FullyDecoded);
            const QString target = query.queryItemValue("tl", QUrl::FullyDecoded);
            // "Good morning" becomes "de:Good morning" for the target de. For ar an Arabic word is
            // put in front, so that the result starts with right-to-left letters.
            QString translated = target == "ar" ? QString::fromUtf8("مرحبا ") + text : target + ":" + text;
            QByteArray page = ("<span title=\"" + text + "\">" + translated.toHtmlEscaped() + "</span>").toUtf8();
            // The status stays 200 even without a translation, so a failure can be told only from
            // the missing span in the page.
            if (answerNothing || (!onlyWords.isEmpty() && !onlyWords.contains(text))) page = "<html>busy</html>";
            return HttpStub::Response{200, page, "text/html; charset=utf-8", delayMs};
        });
    }
};

// Keeps each call in order, so tests can check how often the page reported something as well as
// what it reported.
struct RecordingPageDelegate : TranslationViewControllerDelegate {
    void translationViewController_requestTextOutString(TranslationViewController*, const QString& s) override {
        textOut << s;
    }
    void translationViewController_requestCopyString(TranslationViewController*, const QString& s) override {
        copied << s;
    }
    void translationViewController_didTranslateResultWithEngine(TranslationViewController*, int engine) override {
        engines << engine;
    }
    QStringList textOut, copied;
    QList<int> engines;
};

class TranslationPageTest : public ::testing::Test {
protected:
    // Sets engine and languages explicitly, since the expected texts depend on them: German as
    // target is what gives the "de:" mark.
    TranslationPageTest() {
        controller.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
        controller.setArrayOfAvailableOCRLanguages(
            QStringList{"MLS_English", "MLS_Arabic", "MLS_German", "MLS_French", "MLS_Japanese(Landscape)"});
        auto preference = controller.translationLanguagePreference();
        preference->setEngineType(2);
        preference->setFromLanguage("MLS_English");
        preference->setToLanguage("MLS_German");
        // Failures are collected here and no dialog opens, which would stop a test that nobody
        // answers.
        environment.failureShown = [this](QWidget*, const QString& message) { alerts << message; };
        // Reads the member at each call, so a test can go offline and back while its page lives.
        environment.checkForInternetConnection = [this] { return connected; };
        // A short pause keeps the tests that use up all attempts quick.
        environment.pauseBetweenAttemptsMs = 20;
    }

    std::unique_ptr<TranslationViewController> makePage() {
        auto page = std::make_unique<TranslationViewController>(controller, environment);
        page->setDelegate(&delegate);
        // A fixed size, because the screenshot test checks the width and scans pixels of the pane.
        page->resize(900, 420);
        return page;
    }

    // Replaces the whole text: "on" after "o" leaves "on", not "oon". Each call is one edit,
    // however long the text.
    static void type(TranslationViewController& page, const QString& text) {
        page.sourceTextView()->setPlainText(text);
    }

    // Compares the whole pane, so a partial result does not count. Gives false when the wait runs
    // out, which callers assert on.
    bool waitForResult(TranslationViewController& page, const QString& expected) {
        return waitUntil([&] { return page.destTextView()->toPlainText() == expected; });
    }

    TranslationSite translation;
    // Member order matters: this takes translation.site, so it follows translation, and it
    // precedes the controller so that the stubs are in place before the controller is built and
    // until it is gone.
    StubbedServices stubbed{translation.site};
    QXDictionaryTranslationController controller;
    TranslationViewController::Environment environment;
    QStringList alerts;
    bool connected = true;
    RecordingPageDelegate delegate;
};

TEST_F(TranslationPageTest, ShowsTheTranslationInTheRightPanesAndTakesAScreenshot) {
    auto page = makePage();
    page->show();
    type(*page, "Good morning");
    ASSERT_TRUE(waitForResult(*page, "de:Good morning"));
    EXPECT_EQ(delegate.engines, QList<int>{2});
    EXPECT_EQ(page->sourceLangButton()->currentData().toString(), "MLS_English");
    EXPECT_EQ(page->sourceLangButton()->currentText(), "English");
    EXPECT_EQ(page->destLangButton()->currentData().toString(), "MLS_German");

    // A right-to-left target: the destination pane turns right-aligned, the
    // source pane stays left-aligned.
    page->switchDestLang(page->destLangButton()->findData("MLS_Arabic"));
    // Nothing was typed since the switch, so choosing a target language must itself send the
    // source text again.
    ASSERT_TRUE(waitForResult(*page, QString::fromUtf8("مرحبا ") + "Good morning"));
    EXPECT_TRUE(page->destTextView()->document()->defaultTextOption().alignment() & Qt::AlignRight);
    EXPECT_EQ(page->destTextView()->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
    EXPECT_TRUE(page->sourceTextView()->document()->defaultTextOption().alignment() & Qt::AlignLeft);
    EXPECT_EQ(controller.translationLanguagePreference()->toLanguage(), "MLS_Arabic");

    const QString shot = QDir(QCoreApplication::applicationDirPath()).filePath("translation_page.png");
    const QImage image = page->grab().toImage();
    ASSERT_TRUE(image.save(shot));
    // A width of 900 also shows that one widget unit is one image pixel, which the scan below
    // relies on.
    EXPECT_EQ(image.width(), 900);
    // The right half of the destination pane holds ink: the text stands on the right.
    int darkRight = 0, darkLeft = 0;
    const QRect pane = page->destTextView()->geometry();
    // Scans 36 rows at the top of the pane, where the single line of text stands, and keeps 4
    // pixels away from its edges.
    for (int y = pane.top() + 4; y < pane.top() + 40; ++y)
        for (int x = pane.left() + 4; x < pane.right() - 4; ++x) {
            if (qGray(image.pixel(x, y)) < 100) (x > pane.center().x() ? darkRight : darkLeft)++;
        }
    EXPECT_GT(darkRight, 20);
    EXPECT_EQ(darkLeft, 0);
}

TEST_F(TranslationPageTest, RapidEditsShowOnlyTheLastResult) {
    // Slower than the five edits follow each other, so earlier requests are still open when the
    // last text arrives.
    translation.delayMs = 150;
    auto page = makePage();
    for (const char* text : {"o", "on", "one", "one t", "one two"}) type(*page, text);
    ASSERT_TRUE(waitForResult(*page, "de:one two"));
    // The right text alone does not prove that older requests are over. Waiting them out gives a
    // late answer its chance to overwrite the pane or add an engine entry, which the checks below
    // would catch.
    page->waitForOperations();
    waitUntil([&] { return page->pendingOperationCount() == 0; });
    EXPECT_EQ(delegate.engines.size(), 1);
    EXPECT_EQ(page->destTextView()->toPlainText(), "de:one two");
    // Cancelled requests still waiting on the queue never went out.
    EXPECT_LT(translation.site.requestCount("/translate_t"), 5);
}

TEST_F(TranslationPageTest, ClearingTheSourceWhileTranslatingLeavesTheResultPaneEmpty) {
    translation.delayMs = 200;
    auto page = makePage();
    type(*page, "hello");
    // Makes sure the request has reached the site, so that clearing happens during the translation
    // and not before it is sent. The 200 ms delay holds the answer back meanwhile.
    ASSERT_TRUE(waitUntil([&] { return translation.site.requestCount("/translate_t") == 1; }));
    page->clearSourceString();
    page->waitForOperations();
    waitUntil([&] { return page->pendingOperationCount() == 0; });
    EXPECT_EQ(page->destTextView()->toPlainText(), "");
    // Dropping a translation by clearing the text is not a failure and must not be reported as
    // one.
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TranslationPageTest, LongTextIsCutToTenThousandCharacters) {
    auto page = makePage();
    QTextCursor caret(page->sourceTextView()->document());
    page->sourceTextView()->setTextCursor(caret);
    // A paste of 12,000 characters leaves the caret at its end (beyond 10,000).
    page->sourceTextView()->insertPlainText(QString(12000, 'x'));
    // No event is processed between the insertion and this check, so the cut has to happen within
    // the insertion itself.
    EXPECT_EQ(page->sourceTextView()->toPlainText().size(), 10000);
    EXPECT_EQ(page->sourceTextView()->textCursor().position(), 10000);
    page->waitForOperations();
    ASSERT_TRUE(waitUntil([&] { return page->pendingOperationCount() == 0; }));
    // 10,000 letters without a break go out in pieces of at most 201, each
    // coming back with its "de:" mark.
    qsizetype sent = 0;
    for (const HttpStub::Request& request : translation.site.requests()) {
        const qsizetype piece = QUrlQuery(request.url).queryItemValue("q", QUrl::FullyDecoded).size();
        EXPECT_LE(piece, 201);
        sent += piece;
    }
    // The sum shows that no piece was lost or sent twice.
    EXPECT_EQ(sent, 10000);
    // Three characters of "de:" for each piece: 10,000 letters need at least 50 pieces of 201, and
    // 50 would give 10,150 characters.
    EXPECT_EQ(page->destTextView()->toPlainText().size(), 10000 + 3 * translation.site.requests().size());
}

// Offline, the failure shows in the page while the user types on: every
// letter typed arrives, no dialog opens and nothing is sent.
TEST_F(TranslationPageTest, WithoutNetworkTheFailureShowsInThePageAndTypingGoesOn) {
    connected = false;
    auto page = makePage();
    page->show();
    page->sourceTextView()->setFocus();
    for (const QChar letter : QStringLiteral("hello")) {
        // Key code 0 is enough, since the text edit inserts the text the event carries.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(page->sourceTextView(), &press);
        QCoreApplication::sendEvent(page->sourceTextView(), &release);
        // Lets the failure of this letter come through before the next one is typed, as it would
        // for a real user.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(page->sourceTextView()->toPlainText(), "hello");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // One report for each letter: every edit fails by itself, without further attempts.
    EXPECT_EQ(alerts.size(), 5);
    // Asks whether the line would show along with its page, whatever the state of the window on
    // screen.
    EXPECT_TRUE(page->statusTextField()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->statusTextField()->text().startsWith("The translation failed"));
    EXPECT_EQ(page->pendingOperationCount(), 0);
    EXPECT_EQ(translation.site.requests().size(), 0);

    // Back online, the next result clears the line.
    connected = true;
    type(*page, "hello!");
    ASSERT_TRUE(waitForResult(*page, "de:hello!"));
    EXPECT_FALSE(page->statusTextField()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->isShowNotConnectAlert());
}

TEST_F(TranslationPageTest, AnEngineThatGivesNothingIsAskedAFewTimesThenTheAlertShows) {
    translation.answerNothing = true;
    auto page = makePage();
    page->setDelegate(&delegate);
    type(*page, "hello");
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    // One alert for the whole series of attempts, not one for each.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith("The translation failed")) << alerts[0].toStdString();
    // Each attempt must really reach the site, and the alert comes only after the last.
    EXPECT_EQ(translation.site.requestCount("/translate_t"), environment.maximumAttempts);
    EXPECT_EQ(page->destTextView()->toPlainText(), "");
    EXPECT_TRUE(delegate.engines.isEmpty());
}

// Dictionary forms as the engine gives them for English.
struct EnglishForms : DictionaryFormService {
    // Both methods must agree on the mask: the lookup answers only to the 5 given here for
    // English, and any other language gets 0 and so no form.
    qint64 modeMaskFromString(const QString& language) override { return language == "MLS_English" ? 5 : 0; }
    QString prototypeWordFromString_modeMask(const QString& word, qint64 mask) override {
        if (mask != 5) return QString();
        static const QHash<QString, QString> forms = {{"running", "run"}, {"mice", "mouse"}, {"run", "run"}};
        // Case does not matter: "Mice" finds "mouse". A word not in the table, such as "zebras",
        // gives a null string.
        return forms.value(word.toLower());
    }
};

TEST_F(TranslationPageTest, AWordTheSiteDoesNotKnowIsLookedUpByItsDictionaryForm) {
    // Put in place before the page exists, so its first lookup already finds these forms.
    stubbed.services().dictionaryForms = std::make_shared<EnglishForms>();
    translation.onlyWords = {"run", "mouse"};
    auto page = makePage();
    type(*page, "running");
    ASSERT_TRUE(waitForResult(*page, "de:run"));
    EXPECT_TRUE(alerts.isEmpty());
    QStringList asked;
    for (const auto& request : translation.site.requests())
        asked << QUrlQuery(request.url).queryItemValue("q", QUrl::FullyDecoded);
    EXPECT_EQ(asked, (QStringList{"running", "run"})) << "the word as typed first, then its dictionary form";

    // An irregular form the same way; a word without another form is asked
    // for as it stands, a few times.
    type(*page, "mice");
    ASSERT_TRUE(waitForResult(*page, "de:mouse"));
    type(*page, "zebras");
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    // Two requests for running and run, two for mice and mouse, then every attempt for zebras.
    // With three attempts that would make 7.
    EXPECT_EQ(translation.site.requestCount("/translate_t"), 2 + 2 + environment.maximumAttempts);
}

TEST_F(TranslationPageTest, ChoosingLanguages) {
    auto page = makePage();
    type(*page, "hello");
    ASSERT_TRUE(waitForResult(*page, "de:hello"));
    // A new source language keeps the result until the next edit.
    page->switchSourceLang(page->sourceLangButton()->findData("MLS_French"));
    EXPECT_EQ(controller.translationLanguagePreference()->fromLanguage(), "MLS_French");
    // Gives a request wrongly started by the switch time to show up in the two checks below.
    page->waitForOperations();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->destTextView()->toPlainText(), "de:hello");
    EXPECT_EQ(translation.site.requestCount("/translate_t"), 1);

    // An Arabic source right-aligns the source pane; English left-aligns it again.
    page->switchSourceLang(page->sourceLangButton()->findData("MLS_Arabic"));
    // The source text is still "hello", so the alignment follows the chosen language and not the
    // letters.
    EXPECT_TRUE(page->sourceTextView()->document()->defaultTextOption().alignment() & Qt::AlignRight);
    page->switchSourceLang(page->sourceLangButton()->findData("MLS_English"));
    EXPECT_TRUE(page->sourceTextView()->document()->defaultTextOption().alignment() & Qt::AlignLeft);

    // A target the engine does not offer for the new source is replaced by the first offered.
    controller.translationLanguagePreference()->setToLanguage("MLS_Klingon");
    page->switchSourceLang(page->sourceLangButton()->findData("MLS_German"));
    const QStringList targets = controller.supportTranslationToLanguagesWithEngineType_fromLanguage(2, "MLS_German");
    EXPECT_EQ(controller.translationLanguagePreference()->toLanguage(), targets.first());

    // Buttons hand the texts to the window.
    page->textOutDestString();
    page->copySourceString();
    // The result still comes from the first translation, as none of the source switches has
    // replaced it.
    EXPECT_EQ(delegate.textOut, QStringList{"de:hello"});
    EXPECT_EQ(delegate.copied, QStringList{"hello"});
}

TEST_F(TranslationPageTest, ThePreferencePageChoosesTheEngine) {
    TranslationPreferenceViewController preferences(controller);
    // The fixture set engine type 2, which the page loads while it is being built.
    EXPECT_TRUE(preferences.cellAtColumn(0)->isChecked());
    preferences.cellAtColumn(1)->click();
    EXPECT_EQ(controller.translationLanguagePreference()->engineType(), 4);
    controller.translationLanguagePreference()->setEngineType(7);
    // The page does not follow changes made directly in the preference, so it has to be loaded
    // again. Type 7 belongs to neither button and falls to the second.
    preferences.loadSettingFromPreference();
    EXPECT_TRUE(preferences.cellAtColumn(1)->isChecked());
    preferences.cellAtColumn(0)->click();
    EXPECT_EQ(controller.translationLanguagePreference()->engineType(), 2);
}

}  // namespace
