/*
 * Runs the Google, Baidu, Yahoo and default online engines against pages served by a local HTTP
 * stub, checking both the requests they send and what they read out of the answers. A test
 * installs a route, calls an engine's blocking look-up, and then inspects the result, the error
 * slot and the recorded requests. The engines are shared instances that live on from test to test,
 * while the stub and the replaced services are new each time. One test calls from two threads to
 * show that a newer look-up ends an older one.
 */
#include "language/dictionary/baidu_engine.h"
#include "language/dictionary/google_engine.h"
#include "language/dictionary/tests/test_support.h"
#include "language/dictionary/yahoo_engine.h"

#include <QMutex>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace skl::dictionary;

using namespace skl::foundation;

namespace {

using testkit::HttpStub;

// Decodes percent escapes so that a value can be compared with the plain text that was passed in.
// A plus sign stays a plus sign, as QUrlQuery does not treat it as a space.
QString queryValue(const QUrl& url, const QString& key) {
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// A page body that a test can swap while the stub serves it.
struct SwappablePage {
    // Guards the body and the delay together: the stub answers on its own thread while the test
    // thread may be setting the next page.
    QMutex lock;
    QByteArray body;
    int delayMs = 0;
    // The returned function keeps a pointer to this object, so the page must outlive the last
    // request served from it. Body and delay are copied into the response under the lock, and a
    // later set() does not change an answer already made.
    HttpStub::Handler handler() {
        return [this](const HttpStub::Request&) {
            QMutexLocker locker(&lock);
            return HttpStub::Response{200, body, "text/html; charset=utf-8", delayMs};
        };
    }
    // Leaving out the delay sets it back to 0, so a slow page does not slow down the one that
    // follows.
    void set(const QByteArray& page, int delay = 0) {
        QMutexLocker locker(&lock);
        body = page;
        delayMs = delay;
    }
};

// The stub is declared before the services because they are constructed from it. Its request list
// starts empty for each test, which the request counts below rely on.
class EnginesTest : public ::testing::Test {
protected:
    HttpStub site{HttpStub::Mode::OwnThread};
    StubbedServices stubbed{site};
};

TEST_F(EnginesTest, GoogleTranslationSendsPiecesAndJoinsTheirResultsInOrder) {
    // Echoes each piece in brackets, which makes the borders between pieces visible in the joined
    // result. The text consists of plain letters, so it can go into the markup without escaping.
    site.route("/translate_t", [](const HttpStub::Request& request) {
        const QString q = queryValue(request.url, "q");
        return HttpStub::Response{200, ("<html><span title=\"" + q + "\">[" + q + "]</span></html>").toUtf8(),
                                  "text/html"};
    });
    // 450 characters are more than two full pieces of 201 hold: 201 + 201 = 402, which leaves 48
    // for the third.
    QString text;
    for (int i = 0; i < 450; ++i) text += QChar('a' + i % 26);
    QStringList finishedPieces;
    auto& google = GoogleDictionaryTranslationEngine::sharedInstance();
    // A connection to a lambda without a context object runs it directly in the emitting thread,
    // so no event loop is needed and the list is complete when the look-up returns.
    const auto connection = QObject::connect(&google, &GoogleDictionaryTranslationEngine::subStringTranslateFinished,
                                             [&](const QString& piece) { finishedPieces << piece; });
    QXError error;
    const QString result =
        google.translationWithString_fromLanguage_toLanguage_error(text, "MLS_English", "MLS_French", &error);
    // The engine outlives this test, and the lambda refers to a local list; a signal sent later
    // through a connection left open would write to a dead object.
    QObject::disconnect(connection);

    // The size is asserted first because the loop and the comparison below make sense only with
    // exactly three requests.
    const QList<HttpStub::Request> requests = site.requests();
    ASSERT_EQ(requests.size(), 3);
    QList<qsizetype> sizes;
    for (const HttpStub::Request& request : requests) {
        sizes << queryValue(request.url, "q").size();
        EXPECT_EQ(queryValue(request.url, "sl"), "en");
        EXPECT_EQ(queryValue(request.url, "tl"), "fr");
        // For translations the page language is fixed and does not follow the target, unlike in
        // dictionary look-ups.
        EXPECT_EQ(queryValue(request.url, "hl"), "zh-tw");
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{201, 201, 48}));
    // The pieces are joined in source order with nothing between them.
    EXPECT_EQ(result, "[" + text.left(201) + "][" + text.mid(201, 201) + "][" + text.mid(402) + "]");
    EXPECT_EQ(finishedPieces.size(), 3);
    EXPECT_TRUE(error.isNull());
}

TEST_F(EnginesTest, GoogleTranslationReadsTitleSpansOrTheResultBox) {
    site.route("/translate_t", [](const HttpStub::Request& request) {
        const QString q = queryValue(request.url, "q");
        // The start of the query selects the page, so one route serves all three layouts: title
        // spans, the result box, and a page with neither.
        QByteArray page = "<html><body>nothing here</body></html>";
        if (q.startsWith("spans"))
            page = "<span title=\"a\">Fish &amp; chips<br></span><SPAN TITLE=\"b\">100%25 done</span>";
        if (q.startsWith("box")) page = "<span id=result_box class=\"short_text\">one<br>two &lt;3</span>";
        return HttpStub::Response{200, page, "text/html"};
    });
    auto& google = GoogleDictionaryTranslationEngine::sharedInstance();
    // In the first case the line break becomes a newline, the entity and the percent escape are
    // decoded, and the second span matches in spite of its capital letters. That gives "Fish &
    // chips", a newline and "100% done". The box case shows that an id without quotes is
    // recognised too.
    const struct {
        const char* text;
        QString expected;
    } cases[] = {{"spans", "Fish & chips\n100% done"}, {"box", "one\ntwo <3"}, {"other", QString()}};
    for (const auto& c : cases) {
        QXError error;
        const QString result =
            google.translationWithString_fromLanguage_toLanguage_error(c.text, "MLS_English", "MLS_German", &error);
        EXPECT_EQ(result, c.expected) << c.text;
        // Pieces without a result are skipped without an error.
        EXPECT_TRUE(error.isNull()) << c.text;
    }
    // A piece without a result does not stop the others.
    const QString text = QString("spans") + QString(300, 'x');
    // The text has 305 characters and is sent as pieces of 201 and 104. Only the first starts with
    // "spans"; the second consists of x and gets the page without a result, so it adds nothing.
    EXPECT_EQ(google.translationWithString_fromLanguage_toLanguage_error(text, "MLS_English", "MLS_German", nullptr),
              "Fish & chips\n100% done");
}

TEST_F(EnginesTest, GoogleLookUpsFailWithoutNetworkOrArguments) {
    auto& google = GoogleDictionaryTranslationEngine::sharedInstance();
    QXError error;
    // A missing language gives code 2, before any page is loaded.
    EXPECT_TRUE(
        google.translationWithString_fromLanguage_toLanguage_error("x", QString(), "MLS_German", &error).isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::codeOf(error), 2);

    // With valid arguments and no network the code is 3, which lets a caller tell a wrong call
    // from a lost connection. The request count at the end shows that neither call reached the
    // site.
    stubbed.reachable = false;
    error = QXError();
    EXPECT_TRUE(
        google.dictionaryWithString_fromLanguage_toLanguage_error("x", "MLS_English", "MLS_German", &error).isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::codeOf(error), 3);
    EXPECT_EQ(site.requests().size(), 0);
}

TEST_F(EnginesTest, GoogleDictionaryReadsTheDictionarySection) {
    SwappablePage page;
    site.route("/m/translate", page.handler());
    auto& google = GoogleDictionaryTranslationEngine::sharedInstance();
    // The heading is found although its element carries two classes, and the entry comes back as
    // inner markup with its bold tag kept.
    page.set("<div class='gt-cd gt-cd-c'>noun</div><div class='gt-cc'><b>Hund</b> dog</div>");
    EXPECT_EQ(google.dictionaryWithString_fromLanguage_toLanguage_error("dog", "MLS_English", "MLS_German", nullptr),
              "<b>Hund</b> dog");
    const QUrl request = site.requests().last().url;
    // In a dictionary look-up the page language is the target language, here German.
    EXPECT_EQ(queryValue(request, "hl"), "de");

    // A heading with only blanks counts as no entry, and the section after it is not used even
    // though it has text.
    page.set("<div class='gt-cd-c'>  </div><div class='gt-cc'>ignored</div>");
    EXPECT_TRUE(google.dictionaryWithString_fromLanguage_toLanguage_error("dog", "MLS_English", "MLS_German", nullptr)
                    .isNull());
}

TEST_F(EnginesTest, GoogleFailedPageLoadEndsTheWaitWithNothing) {
    StubbedServices closed(site);
    // Answers each string setting with a local address where no server is expected, so the page
    // load fails quickly and the blocking wait has to end through the failure path.
    closed.services().stringSetting = [](const QString&) { return QStringLiteral("http://127.0.0.1:1"); };
    QXError error;
    EXPECT_TRUE(GoogleDictionaryTranslationEngine::sharedInstance()
                    .dictionaryWithString_fromLanguage_toLanguage_error("dog", "MLS_English", "MLS_German", &error)
                    .isNull());
    EXPECT_TRUE(error.isNull());  // a load error is not passed on
}

TEST_F(EnginesTest, BaiduReadsEachModeOfThePage) {
    SwappablePage page;
    // The route is the bare root for all look-ups because the text and languages sit in the URL
    // fragment, which HTTP does not send to the server. The stub therefore cannot answer by query,
    // and the page is swapped between calls instead.
    site.route("/", page.handler());
    auto& baidu = BaiduDictionaryTranslationEngine::sharedInstance();
    page.set(
        "<div class='output-wrap'><p class='ordinary-output target-output clearfix'>Guten </p>"
        "<p class='ordinary-output target-output clearfix'>Tag &amp; mehr</p></div>"
        "<div class='output-mod dictionary-wrap'><span>dict</span></div><div id='transDetails'><i>details</i></div>");
    // Output paragraphs are joined without a separator, so the blank at the end of "Guten " is the
    // only thing between the two words and must not be trimmed.
    EXPECT_EQ(
        baidu.translationWithString_fromLanguage_toLanguage_error("good day", "MLS_English", "MLS_German", nullptr),
        "Guten Tag & mehr");
    // The same page answers a dictionary look-up from other elements: the contents of the
    // dictionary block followed by those of the details block.
    EXPECT_EQ(baidu.dictionaryWithString_fromLanguage_toLanguage_error("day", "MLS_English", "MLS_German", nullptr),
              "<span>dict</span><i>details</i>");
    // The text travels in the page's fragment, in the site's own codes.
    EXPECT_EQ(BaiduDictionaryTranslationEngine::sharedInstance()
                  .dictionaryTranslationURLWithString_fromLanguageCode_toLanguageCode_error("a b", "en", "de", nullptr)
                  .fragment(QUrl::FullyEncoded),
              "en/de/a%20b");

    // Either block alone is enough for an entry; with neither, the look-up gives null, and so does
    // a translation without output paragraphs.
    page.set("<div id='transDetails'>only details</div>");
    EXPECT_EQ(baidu.dictionaryWithString_fromLanguage_toLanguage_error("day", "MLS_English", "MLS_German", nullptr),
              "only details");
    page.set("<div>nothing</div>");
    EXPECT_TRUE(
        baidu.dictionaryWithString_fromLanguage_toLanguage_error("day", "MLS_English", "MLS_German", nullptr).isNull());
    EXPECT_TRUE(baidu.translationWithString_fromLanguage_toLanguage_error("day", "MLS_English", "MLS_German", nullptr)
                    .isNull());
}

TEST_F(EnginesTest, BaiduLoadFailurePassesTheErrorOn) {
    StubbedServices closed(site);
    closed.services().stringSetting = [](const QString&) { return QStringLiteral("http://127.0.0.1:1"); };
    // The slot is filled in advance, so that a slot merely left alone can be told from one that
    // was overwritten.
    QXError error("Earlier", 9);
    EXPECT_TRUE(BaiduDictionaryTranslationEngine::sharedInstance()
                    .dictionaryWithString_fromLanguage_toLanguage_error("day", "MLS_English", "MLS_German", &error)
                    .isNull());
    ASSERT_TRUE(error);
    // The load error replaces what the slot held.
    EXPECT_NE(dictionary_error::domainOf(error), "Earlier");
}

TEST_F(EnginesTest, ANewBaiduLookUpCancelsTheOneStillWaiting) {
    SwappablePage page;
    site.route("/", page.handler());
    // The first page is held back for 3000 ms, long enough for the second look-up to start while
    // the first still waits.
    page.set("<p class='ordinary-output target-output clearfix'>slow</p>", 3000);
    auto& baidu = BaiduDictionaryTranslationEngine::sharedInstance();
    QString first = "unset";
    std::thread earlier([&] {
        first = baidu.translationWithString_fromLanguage_toLanguage_error("one", "MLS_English", "MLS_German", nullptr);
    });
    // Waits until the stub has seen the first request. Without this the two look-ups could start
    // in either order, and the wrong one might be cancelled.
    ASSERT_TRUE(waitUntil([&] { return site.requests().size() == 1; }));
    page.set("<p class='ordinary-output target-output clearfix'>fast</p>");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(baidu.translationWithString_fromLanguage_toLanguage_error("two", "MLS_English", "MLS_German", nullptr),
              "fast");
    // The join must come before reading the first result, as the other thread writes it. The
    // cancelled look-up ends with null and not with "slow", and replaces the initial "unset".
    earlier.join();
    EXPECT_TRUE(first.isNull());
    // The time includes the join, so staying under 2500 ms shows that neither look-up sat out the
    // 3000 ms delay.
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST_F(EnginesTest, YahooPicksThePageByLanguagePair) {
    // The two page kinds are told apart by the nojs parameter, which is sent for the Hong Kong
    // pair and not for the Japanese one. A wrong choice of page would thus return the other
    // layout's text.
    site.route("/search", [](const HttpStub::Request& request) {
        QByteArray page;
        if (queryValue(request.url, "nojs") == "1")
            page =
                "<div id=\"cols\"><div id=\"left\">entry<ol class=\" reg searchCenterBottom\"><li>ad</li></ol>"
                " &amp; more<ol class=\" reg searchBottom\"><li>ad</li></ol></div><div id=\"right\">side</div>";
        else
            page = "<!-- DSm2 -->second<!-- /DSm2 --><!-- DSm1 -->first<!-- /DSm1 --><!-- DSm3 -->third<!-- /DSm3 -->";
        return HttpStub::Response{200, page, "text/html; charset=utf-8"};
    });
    auto& yahoo = YahooDictionaryTranslationEngine::sharedInstance();
    // DSm2 stands before DSm1, so after DSm1 it is out of reach; DSm3 is found.
    EXPECT_EQ(yahoo.dictionaryWithString_fromLanguage_toLanguage_error("cat", "MLS_Japanese(Portrait)", "MLS_Japanese",
                                                                       nullptr),
              "<!-- DSm1 -->first<!-- /DSm1 --><!-- DSm3 -->third<!-- /DSm3 -->");
    // The word travels in parameter p.
    EXPECT_EQ(queryValue(site.requests().last().url, "p"), "cat");
    // Only the left column is kept. Both advertisement lists are cut out of it, the text between
    // them stays, and the entity is decoded, which leaves "entry & more".
    EXPECT_EQ(
        yahoo.dictionaryWithString_fromLanguage_toLanguage_error("cat", "MLS_ChineseHongKong", "MLS_English", nullptr),
        "entry & more");
    QXError error;
    // Support depends on direction: the pair that has just worked is refused when source and
    // target are exchanged.
    EXPECT_TRUE(
        yahoo.dictionaryWithString_fromLanguage_toLanguage_error("cat", "MLS_English", "MLS_ChineseHongKong", &error)
            .isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::detailOf(error), "unsupported language");
}

TEST_F(EnginesTest, YahooNoResultPagesGiveNothing) {
    // The readers are static and take the page as text, so no request is involved. The no-result
    // marker wins even though a section follows it, and it is matched in capital letters.
    EXPECT_TRUE(YahooDictionaryTranslationEngine::readJapanesePage("<DIV CLASS=\"noRes\"><!-- DSm1 -->x<!-- /DSm1 -->",
                                                                   "MLS_English")
                    .isNull());
    EXPECT_TRUE(YahooDictionaryTranslationEngine::readJapanesePage("<p>no sections</p>", "MLS_English").isNull());
    // A right-to-left target language wraps the sections in a block with that direction.
    EXPECT_EQ(YahooDictionaryTranslationEngine::readJapanesePage("<!-- DSm1 -->x<!-- /DSm1 -->", "MLS_Arabic"),
              "<div dir='rtl'><!-- DSm1 -->x<!-- /DSm1 --></div>");
    EXPECT_TRUE(YahooDictionaryTranslationEngine::readTaiwanesePage(QString::fromUtf8("無法找到符合")).isNull());
}

TEST_F(EnginesTest, TheDefaultEngineSplitsBetweenYahooAndGoogle) {
    SwappablePage dictionary;
    site.route("/m/translate", dictionary.handler());
    dictionary.set("<div class='gt-cd-c'>n</div><div class='gt-cc'>google entry</div>");
    auto& online = DefaultOnlineDictionaryTranslationEngine::sharedInstance();
    // The default engine sends this pair to Google (type 2) although the Yahoo engine can look it
    // up itself. Japanese on either side leads to Yahoo (type 3), with or without a layout suffix.
    EXPECT_EQ(online.engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage("MLS_ChineseHongKong", "MLS_English"),
              2);
    EXPECT_EQ(
        online.engineTypeOfDefaultOnlineEngineWithFromLanguage_toLanguage("MLS_Japanese(Landscape)", "MLS_English"), 3);
    EXPECT_EQ(
        online.dictionaryWithString_fromLanguage_toLanguage_error("dog", "MLS_ChineseHongKong", "MLS_English", nullptr),
        "google entry");
    // Exactly one dictionary page was loaded, so the look-up went straight to Google.
    EXPECT_EQ(site.requestCount("/m/translate"), 1);

    // Which style is used depends on the result as well as the pair. For English to Japanese a
    // dictionary entry gets the Yahoo style, but when only a translation is present the Google
    // style is used.
    const QString yahooStyled =
        online.styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
            "entry", "", "MLS_English", "MLS_Japanese", nullptr);
    const QString googleStyled =
        online.styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
            "", "translated", "MLS_English", "MLS_Japanese", nullptr);
    EXPECT_TRUE(yahooStyled.contains("class=\"yahoo\">entry")) << yahooStyled.toStdString();
    EXPECT_TRUE(googleStyled.contains("class=\"google\">translated")) << googleStyled.toStdString();
    // With both results empty the caller still gets a complete page to display, carrying a message
    // in place of an entry.
    const QString noResult =
        online.styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
            "", "", "MLS_English", "MLS_German", nullptr);
    EXPECT_TRUE(noResult.contains("No result found."));
    EXPECT_TRUE(noResult.startsWith("<html>") && noResult.endsWith("</html>"));
}

TEST_F(EnginesTest, AGetReturnsTheBodyOfAnErrorPage) {
    QXError error;
    // No route was installed for this path, so the stub's own page comes back as the body with the
    // error slot left empty. An error therefore means that no answer arrived, and callers have to
    // recognise an unwanted page by its content.
    const QString body = OnlineBaseDictionaryTranslationEngine::responseStringWithURL_timeoutInterval_error(
        QUrl(site.origin() + "/missing"), 5, &error);
    EXPECT_EQ(body, "<html><body>not here</body></html>");
    EXPECT_FALSE(error);
    // An empty URL is an argument error with code 2, and no body is returned.
    EXPECT_TRUE(
        OnlineBaseDictionaryTranslationEngine::responseStringWithURL_timeoutInterval_error(QUrl(), 5, &error).isNull());
    ASSERT_TRUE(error);
    EXPECT_EQ(dictionary_error::codeOf(error), 2);
}

}  // namespace
