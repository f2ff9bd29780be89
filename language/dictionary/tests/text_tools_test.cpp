/*
 * Pins down the text helpers of the online engines: cutting long text into pieces, finding and
 * removing tagged blocks, decoding entities and percent escapes, and a cache that drops its least
 * recently used entry. The helpers are static and work on their arguments alone. The tag parser
 * goes from block to block through a range that the caller owns and passes in again. The cutting
 * tests also join the pieces to show that no character is lost.
 */
#include "language/dictionary/data_cache_controller.h"
#include "language/dictionary/google_engine.h"
#include "language/dictionary/online_base_engine.h"

#include <gtest/gtest.h>

using namespace skl::dictionary;

namespace {

using Engine = OnlineBaseDictionaryTranslationEngine;

QList<qsizetype> lengths(const QStringList& pieces) {
    QList<qsizetype> result;
    for (const QString& piece : pieces) result << piece.size();
    return result;
}

TEST(DivideString, CutsAtTheRightPlaceForEachLanguage) {
    // Traced for the Mr. Smith text, 41 characters with a maximum of 20: the leftmost full stop
    // gives "Mr.", then " Smith went home.". The 21 characters left are still too many, and the
    // first 20 of them hold no full stop, so the last space ends " He slept well " and "today."
    // remains.
    const struct {
        const char* reason;
        QString text;
        const char* language;
        qint64 maximum;
        QStringList pieces;
    } cases[] = {
        {"a text as long as the maximum stays whole", "abcde", "MLS_English", 5, {"abcde"}},
        {"English breaks after the leftmost full stop of the window",
         "Mr. Smith went home. He slept well today.",
         "MLS_English",
         20,
         {"Mr.", " Smith went home.", " He slept well ", "today."}},
        {"without a full stop the rightmost space wins", "aaa bbb ccc ddd", "MLS_English", 10, {"aaa bbb ", "ccc ddd"}},
        {"Chinese breaks after the rightmost separator of the window",
         QString::fromUtf8("一二，三四。五六七八九十"),
         "MLS_ChineseSimplified",
         8,
         {QString::fromUtf8("一二，三四。"), QString::fromUtf8("五六七八九十")}},
        {"a layout name counts as Chinese",
         QString::fromUtf8("一二!三四五六七八"),
         "MLS_Japanese(Portrait)",
         5,
         {QString::fromUtf8("一二!"), QString::fromUtf8("三四五六七八")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::divideString_withLanguage_maxPartLength(c.text, c.language, c.maximum), c.pieces) << c.reason;
    // Null and empty text both give an empty list, not a list with one empty piece.
    EXPECT_TRUE(Engine::divideString_withLanguage_maxPartLength(QString(), "MLS_English", 10).isEmpty());
    EXPECT_TRUE(Engine::divideString_withLanguage_maxPartLength("", "MLS_English", 10).isEmpty());
}

// With no break to use, the cut falls one character past the maximum: 25 letters with a maximum of
// 10 give 11, 11 and 3. By the same rule the last six characters of the Japanese case above stay
// together although its maximum is 5.
TEST(DivideString, PiecesWithoutAnyBreakAreOneLongerThanTheMaximum) {
    const struct {
        qsizetype length;
        qint64 maximum;
        QList<qsizetype> pieces;
    } cases[] = {{25, 10, {11, 11, 3}}, {450, 200, {201, 201, 48}}, {12000, 5000, {5001, 5001, 1998}}};
    for (const auto& c : cases) {
        const QString text(c.length, 'x');
        const QStringList pieces = Engine::divideString_withLanguage_maxPartLength(text, "MLS_English", c.maximum);
        EXPECT_EQ(lengths(pieces), c.pieces) << c.length;
        EXPECT_EQ(pieces.join(QString()), text);
    }
}

TEST(TagParsing, FindsBlocksIgnoringCaseAndWalksThroughThem) {
    const QString page = "<SPAN TITLE=\"a\">one</span> x <span title=\"b\">two</SPAN><span title=\"c\"></span>";
    // Both input and output: each call searches from here and moves the range past the block it
    // found, which is what makes the loop advance.
    Engine::Range range{0, page.size()};
    QStringList found;
    for (;;) {
        // The start tag stops short of the title's value and the additional tag closes it, so a
        // span with any title matches and the block begins after it.
        const QString block = Engine::parsingString_withStartTag_additionalTag_endTag_remainRange_ignoreTag(
            page, "<span title=", "\">", "</span>", range, true);
        // Null means that no block is left. The third span is empty but found, so isEmpty() would
        // end the loop one block too soon.
        if (block.isNull()) break;
        found << block;
    }
    // The additional-tag form returns an empty block as it stands.
    EXPECT_EQ(found, (QStringList{"one", "two", ""}));

    // With ignoreTag false the tags stay in the result as the page spells them, here with a
    // capital SPAN at the end. The range then starts right behind that end tag, which is where the
    // next span begins.
    Engine::Range whole{0, page.size()};
    EXPECT_EQ(Engine::parsingString_withStartTag_endTag_remainRange_ignoreTag(page, "<span title=\"b\">", "</span>",
                                                                              whole, false),
              "<span title=\"b\">two</SPAN>");
    EXPECT_EQ(whole.location, page.indexOf("<span title=\"c\">"));
    // An empty block gives null, but the range moves on all the same.
    Engine::Range last = whole;
    EXPECT_TRUE(Engine::parsingString_withStartTag_endTag_remainRange_ignoreTag(page, "<span title=\"c\">", "</span>",
                                                                                last, true)
                    .isNull());
    EXPECT_GT(last.location, whole.location);
    // A missing end tag leaves the range where it was.
    Engine::Range unchanged{0, page.size()};
    EXPECT_TRUE(
        Engine::parsingString_withStartTag_endTag_remainRange_ignoreTag(page, "<span", "</div>", unchanged, true)
            .isNull());
    EXPECT_EQ(unchanged.location, 0);
}

TEST(TagParsing, RemovesTheFirstBlock) {
    EXPECT_EQ(Engine::removeString_withStartTag_endTag_ignoreTag("a<ol>x</ol>b", "<ol>", "</ol>", false), "ab");
    // With ignoreTag true the content goes and the tags stay.
    EXPECT_EQ(Engine::removeString_withStartTag_endTag_ignoreTag("a<ol>x</ol>b", "<ol>", "</ol>", true), "a<ol></ol>b");
    EXPECT_EQ(Engine::removeString_withStartTag_endTag_ignoreTag("a<OL>x</ol>b<ol>y</ol>", "<ol>", "</ol>", false),
              "ab<ol>y</ol>");
    // A block without an end tag is left as it is.
    EXPECT_EQ(Engine::removeString_withStartTag_endTag_ignoreTag("a<ol>x", "<ol>", "</ol>", false), "a<ol>x");
}

TEST(HtmlText, EntitiesPercentEscapesAndRightToLeft) {
    // &nbsp; turns into the no-break space U+00A0, not a plain space, and an unknown entity stays
    // as written.
    EXPECT_EQ(Engine::stringReplacingHtmlSpecialCharacters("a &amp; b &lt;c&gt; &#39;d&#x27; &nbsp;&unknown;"),
              QString::fromUtf8("a & b <c> 'd' \u00a0&unknown;"));
    EXPECT_EQ(Engine::stringByRemovingPercentEncoding("caf%C3%A9"), QString::fromUtf8("café"));
    // Input that cannot be decoded comes back unchanged, whether the percent sign lacks its two
    // hex digits or the byte, like a lone FF, is not valid UTF-8.
    EXPECT_EQ(Engine::stringByRemovingPercentEncoding("100% sure"), "100% sure");
    EXPECT_EQ(Engine::stringByRemovingPercentEncoding("%FF"), "%FF");
    EXPECT_EQ(Engine::rtlHtmlTagWithHtml("x"), "<div dir='rtl'>x</div>");
    EXPECT_TRUE(Engine::rtlHtmlTagWithHtml(QString()).isNull());
    EXPECT_EQ(Engine::percentEscaped("a&b c"), "a%26b%20c");
}

TEST(SpeechPieces, AtMostAHundredAndNeverInsideAWord) {
    // A run without spaces has to be cut somewhere, and the first piece ends at 99, inside the
    // limit of 100.
    EXPECT_EQ(lengths(GoogleDictionaryTranslationEngine::speechPiecesOfString(QString(150, 'a'))),
              (QList<qsizetype>{99, 51}));
    // Eleven times 12 characters make 132, so one cut is enough; a first piece that ends in a
    // space shows that the cut fell between two words.
    const QString words = QString("hello world ").repeated(11);
    ASSERT_EQ(words.size(), 132);
    const QStringList pieces = GoogleDictionaryTranslationEngine::speechPiecesOfString(words);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_TRUE(pieces[0].endsWith(' '));
    EXPECT_LE(pieces[0].size(), 100);
    EXPECT_EQ(pieces.join(QString()), words);
}

TEST(DataCache, KeepsTheMostRecentlyUsedEntries) {
    // Filled exactly to its capacity of 50, so the next new key forces one entry out.
    QXDataCacheController cache(50);
    for (int i = 0; i < 50; ++i) cache.setObject_forKey(QByteArray::number(i), QString::number(i));
    // Reading 0 makes it the most recent, so 1 is the one that goes.
    EXPECT_EQ(cache.objectForKey("0"), "0");
    cache.setObject_forKey("50", "50");
    EXPECT_TRUE(cache.objectForKey("1").isNull());
    EXPECT_EQ(cache.objectForKey("0"), "0");
    EXPECT_EQ(cache.cacheAge().size(), 50);
    // Storing the front key again replaces its object without an eviction.
    cache.setObject_forKey("zero", "0");
    EXPECT_EQ(cache.cacheAge().size(), 50);
    EXPECT_EQ(cache.objectForKey("0"), "zero");
    EXPECT_EQ(cache.objectForKey("2"), "2");
    cache.removeAllObjects();
    // The order of use has to be emptied together with the objects, so both are checked.
    EXPECT_TRUE(cache.cacheAge().isEmpty());
    EXPECT_TRUE(cache.objectForKey("2").isNull());
}

}  // namespace
