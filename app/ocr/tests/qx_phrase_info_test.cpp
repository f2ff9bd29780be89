/*
 * Pins down the value type for a phrase and its rectangle: when two infos are equal, what the
 * serialised map contains, how rectangle text is read back, and how an info is printed. A null
 * string and an empty string are kept apart throughout. The round-trip test relies on the exact
 * comparison that the equality test establishes.
 */
#include <gtest/gtest.h>

#include "app/ocr/qx_phrase_info.h"

using namespace skl::app;

namespace {

TEST(QXPhraseInfo, Equality) {
    const QRectF rect(1, 2, 30, 40);
    const QXPhraseInfo a(QStringLiteral("word"), rect);
    const QXPhraseInfo none(QString(), rect);
    const QXPhraseInfo noneAgain(QString(), rect);
    struct Case {
        const char* reason;
        QXPhraseInfo other;
        bool equal;
    };
    // QRectF's own comparison is fuzzy and would take 40 and 40 + 1e-12 for equal, so this case
    // holds only if the coordinates are compared exactly. The last case sets an empty string
    // against a present one.
    const Case cases[] = {
        {"equal string and rectangle", QXPhraseInfo(QStringLiteral("word"), rect), true},
        {"other string", QXPhraseInfo(QStringLiteral("Word"), rect), false},
        {"other rectangle", QXPhraseInfo(QStringLiteral("word"), QRectF(1, 2, 30, 41)), false},
        {"a tiny difference is a difference", QXPhraseInfo(QStringLiteral("word"), QRectF(1, 2, 30, 40 + 1e-12)),
         false},
        {"empty string against a string", QXPhraseInfo(QStringLiteral(""), rect), false},
    };
    for (const Case& c : cases) EXPECT_EQ(a == c.other, c.equal) << c.reason;

    EXPECT_FALSE(none == noneAgain) << "infos without strings are unequal";
    // Identity has to be tested before the strings, or an info without a string would be unequal
    // even to itself.
    EXPECT_TRUE(none == none) << "unless they are one object";
    // Comparing with a null pointer is allowed and gives false.
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_FALSE(a.isEqualToQXPhraseInfo(nullptr));
    EXPECT_TRUE(QXPhraseInfo(QStringLiteral(""), rect) == QXPhraseInfo(QStringLiteral(""), rect))
        << "an empty string is present";
}

TEST(QXPhraseInfo, PropertyListRoundTrip) {
    // The last rectangle has a negative, a very small, an endless and a large number, so the text
    // must carry enough digits to give back the same doubles.
    const QRectF rects[] = {QRectF(), QRectF(12, 7, 300, 41), QRectF(-0.5, 1e-7, 1.0 / 3, 123456789.125)};
    for (const QRectF& rect : rects) {
        const QXPhraseInfo info(QStringLiteral("Fünf 五"), rect);
        const QVariantMap map = info.serialize();
        // One entry for the string and one for the rectangle.
        EXPECT_EQ(map.size(), 2);
        EXPECT_EQ(map.value(QStringLiteral("phraseString")).toString(), QStringLiteral("Fünf 五"));
        EXPECT_TRUE(QXPhraseInfo::initWithSerialization(map) == info)
            << map.value("phraseRect").toString().toStdString();
    }
    // The rectangle is written as origin, then size, and whole numbers have no decimal point.
    EXPECT_EQ(QXPhraseInfo(QStringLiteral("a"), QRectF(12, 7, 300, 41)).serialize().value("phraseRect").toString(),
              QStringLiteral("{{12, 7}, {300, 41}}"));

    // No string: no "phraseString" entry, and none comes back.
    const QVariantMap noString = QXPhraseInfo(QString(), QRectF(1, 2, 3, 4)).serialize();
    EXPECT_FALSE(noString.contains(QStringLiteral("phraseString")));
    const QXPhraseInfo back = QXPhraseInfo::initWithSerialization(noString);
    // The string has to be null; an empty one would be a different value.
    EXPECT_TRUE(back.phraseString().isNull());
    EXPECT_EQ(back.phraseRect(), QRectF(1, 2, 3, 4));
}

TEST(QXPhraseInfo, RectangleTextThatDoesNotRead) {
    struct Case {
        const char* reason;
        // An invalid variant stands for a map without the rectangle entry.
        QVariant text;
        QRectF rect;
    };
    // Spaces between the parts are accepted. Text that does not read as a whole gives the empty
    // rectangle, with no number taken over from it: "{{1, 2}, {3}}" does not yield a rectangle at
    // (1, 2).
    const Case cases[] = {
        {"spaces around the parts", QStringLiteral(" { {1 ,2},{ 3, 4 } } "), QRectF(1, 2, 3, 4)},
        {"missing", QVariant(), QRectF()},
        {"not text", QVariant(42), QRectF()},
        {"three numbers", QStringLiteral("{{1, 2}, {3}}"), QRectF()},
        {"a word for a number", QStringLiteral("{{1, x}, {3, 4}}"), QRectF()},
        {"no braces", QStringLiteral("1, 2, 3, 4"), QRectF()},
        {"trailing text", QStringLiteral("{{1, 2}, {3, 4}}x"), QRectF()},
    };
    for (const Case& c : cases) {
        QVariantMap map{{QStringLiteral("phraseString"), QStringLiteral("p")}};
        if (c.text.isValid()) map.insert(QStringLiteral("phraseRect"), c.text);
        const QXPhraseInfo info = QXPhraseInfo::initWithSerialization(map);
        EXPECT_EQ(info.phraseRect(), c.rect) << c.reason;
        // An unreadable rectangle must not cost the string, which is read independently.
        EXPECT_EQ(info.phraseString(), QStringLiteral("p")) << c.reason;
    }
    // An empty map is accepted as well and gives an info without a string.
    EXPECT_TRUE(QXPhraseInfo::initWithSerialization({}).phraseString().isNull());
}

TEST(QXPhraseInfo, Description) {
    const QXPhraseInfo info(QStringLiteral("ab"), QRectF(1.26, 2, 30.04, 40.96));
    // Numbers are rounded to one decimal, not cut: 1.26 becomes 1.3 and 40.96 becomes 41.0.
    EXPECT_EQ(info.description(), QStringLiteral("x:1.3 y:2.0 w:30.0 h:41.0 (Phrase:ab)"));
    EXPECT_EQ(info.debugDescription(), info.description());
    // A null string is printed as "(null)", so it can be told from an empty one.
    EXPECT_EQ(QXPhraseInfo().description(), QStringLiteral("x:0.0 y:0.0 w:0.0 h:0.0 (Phrase:(null))"));
}

}  // namespace
