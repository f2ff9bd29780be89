/*
 * Checks the text helpers in QXString, date formatting and parsing in QXDate, and the ordering of
 * the preferred language list in a settings store. The text and date helpers are called directly
 * with short inputs. The language test instead keeps one store across its calls, so each step
 * starts from what the step before it left. Much of the non-ASCII input is built from numeric code
 * units, which keeps the exact characters visible. Watch the unit of each number: sizes and
 * indexes may count UTF-16 units, UTF-8 bytes or composed characters.
 */
#include "foundation/helpers/string_additions.h"
#include "foundation/helpers/date_format.h"
#include "foundation/settings/settings_controller.h"

#include "testkit/temp_dir.h"

#include <gtest/gtest.h>

using namespace skl::foundation;

using namespace QXString;

namespace {
// Appends one UTF-16 unit per value, so a character above U+FFFF would have to be given as its two
// surrogates.
QString u16(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t c : units) s += QChar(c);
    return s;
}
}  // namespace

TEST(StringAdditions, CleanUp) {
    EXPECT_EQ(stringByStrippingHTMLTags(QStringLiteral("<b>bold</b> <a href='x'>link</a>")),
              QStringLiteral("bold link"));
    // The match runs from the first < to the nearest >, so "<<b>" goes as one tag and the second >
    // stays.
    EXPECT_EQ(stringByStrippingHTMLTags(QStringLiteral("<<b>>x")), QStringLiteral(">x"));
    // The results fix an order of decoding. &amp; has to be decoded before numeric entities, or
    // "&amp;#60;" would stop at "&#60;", and its result must not go through the named ones again,
    // or "&amp;lt;" would end as "<".
    struct Case {
        const char* in;
        QString out;
    } entities[] = {
        {"&lt;b&gt; &amp; &quot;q&quot;", QStringLiteral("<b> & \"q\"")},
        {"&amp;#60;", QStringLiteral("<")},    // an escaped numeric entity is decoded twice
        {"&amp;lt;", QStringLiteral("&lt;")},  // an escaped named one only once
        {"a&nbsp;b&#160;c", QStringLiteral("a b c")},
        {"&ndash;&mdash;&euro;&#8482;", u16({u'-', 0x2014, 0x20AC, 0x2122})},
    };
    for (const Case& c : entities)
        EXPECT_EQ(stringReplacingHtmlSpecialCharacters(QString::fromUtf8(c.in)), c.out) << c.in;
    // Each of the nine characters becomes one underscore, so the length of the name does not
    // change.
    EXPECT_EQ(stringReplacingInvlidFileNameCharacters(QStringLiteral("a\\b:c*d?e\"f<g>h|i/j")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    EXPECT_EQ(stringByTrimmingUnvisibleChar(QStringLiteral(" \n\tx y\r\n")), QStringLiteral("x y"));
    // CR and LF are replaced one by one, so "\r\n" leaves two spaces and a lone "\n" one.
    EXPECT_EQ(stringByReplacingNewLine(QStringLiteral("ab\r\ncd\ne")), QStringLiteral("ab  cd e"));
}

TEST(StringAdditions, CharacterTests) {
    EXPECT_FALSE(isAlphabetCharacter(u'0'));
    EXPECT_TRUE(isAlphabetCharacter(u'1'));
    EXPECT_TRUE(isAlphabetCharacter(u'z'));
    EXPECT_FALSE(isAlphabetCharacter(u'_'));
    // One CJK character among Latin letters is enough.
    EXPECT_TRUE(isCJK(QStringLiteral("abc") + QChar(0x4E2D)));
    EXPECT_FALSE(isCJK(QString()));
    EXPECT_TRUE(isThai(QString(QChar(0x0E01))));
    // U+AC00 is the first Hangul syllable, so this tests the lower edge of that range; U+3040 lies
    // in the Hiragana block.
    EXPECT_TRUE(hasKorean(QString(QChar(0xAC00))));
    EXPECT_FALSE(hasKorean(QString(QChar(0x3040))));
    EXPECT_TRUE(hasJapanese(QString(QChar(0x30A2))));
    EXPECT_TRUE(hasInvalidCharacter(QString(QChar(0xFFFF))));
    EXPECT_TRUE(isSymbolCharacter(u'@'));
    // The ideographic full stop counts too, so symbols are not limited to ASCII.
    EXPECT_TRUE(isSymbolCharacter(0x3002));
    EXPECT_FALSE(isSymbolCharacter(u'a'));

    EXPECT_TRUE(isEmail(QStringLiteral("a.b+c@example.co.uk")));
    EXPECT_FALSE(isEmail(QStringLiteral("a@b")));
    // The whole string has to match: a valid address after other text is refused, as is a domain
    // without a dot.
    EXPECT_FALSE(isEmail(QStringLiteral("x a@b.com")));
    // Braces around the GUID are accepted, and so is the bare form that GUID() returns.
    EXPECT_TRUE(isGUID(QStringLiteral("{0123ABCD-0000-1111-2222-333344445555}")));
    EXPECT_TRUE(isGUID(GUID()));
    // The last group has 11 digits instead of 12.
    EXPECT_FALSE(isGUID(QStringLiteral("0123ABCD-0000-1111-2222-33334444555")));
    EXPECT_TRUE(isURL(QStringLiteral("https://example.com/path?q=1")));
    EXPECT_FALSE(isURL(QStringLiteral("ftp://example.com")));
}

TEST(StringAdditions, WidthAndScriptConversions) {
    const QString full = u16({0xFF21, 0xFF22, 0xFF11, 0xFF0B});  // full-width A B 1 +
    // The option works as bit flags: 1 converts letters and digits and leaves U+FF0B alone, 2
    // covers the space, and with 3 the plus sign is converted as well.
    EXPECT_EQ(semiShapedStringWithOptions(full, 1), QStringLiteral("AB1") + QChar(0xFF0B));
    EXPECT_EQ(semiShapedStringWithOptions(full, 3), QStringLiteral("AB1+"));
    EXPECT_EQ(semiShapedStringWithOptions(QString(QChar(0x3000)), 2), QStringLiteral(" "));
    EXPECT_TRUE(semiShapedStringWithOptions(QString(), 3).isNull());
    EXPECT_EQ(fullShapedStringWithOptions(QStringLiteral("a b"), 2), QStringLiteral("a") + QChar(0x3000) + u'b');
    // Full-width forms lie 0xFEE0 above ASCII, so 0x61 becomes 0xFF41. The space does not follow
    // that offset: it maps to U+3000, and just when flag 2 is set.
    EXPECT_EQ(fullShapedStringWithOptions(QStringLiteral("a b"), 1), u16({0xFF41, u' ', 0xFF42}));
    const QString unchanged = QString::fromLatin1("xyz");  // heap data, so sharing shows
    // With nothing to convert, the result must share the input's buffer instead of being a copy.
    EXPECT_TRUE(semiShapedStringWithOptions(unchanged, 3).isSharedWith(unchanged));

    // Hiragana lies 0x60 below katakana: 0x30A2 gives 0x3042 and 0x30F6 gives 0x3096. 0x30F7 has
    // no hiragana partner and stays as it is.
    EXPECT_EQ(hiraganaString(u16({0x30A2, 0x30F6, 0x30F7})), u16({0x3042, 0x3096, 0x30F7}));
    EXPECT_EQ(katakanaString(u16({0x3042, u'x'})), u16({0x30A2, u'x'}));
    EXPECT_TRUE(katakanaString(QString()).isNull());
}

TEST(StringAdditions, NumbersAndData) {
    // Digits are read in pairs of either case, and a last digit without a partner is dropped; a
    // single "a" therefore gives no bytes.
    EXPECT_EQ(hexToData(QStringLiteral("0aFF1")), QByteArray::fromHex("0aff"));
    EXPECT_TRUE(hexToData(QStringLiteral("a")).isEmpty());
    EXPECT_EQ(stringWithData(QByteArray::fromHex("00ab10")), QStringLiteral("00AB10"));
    EXPECT_EQ(stringWithData(QByteArray()), QStringLiteral(""));
    EXPECT_EQ(stringWithInteger(-42), QStringLiteral("-42"));
    EXPECT_EQ(stringWithPoint(QPointF(1, 2.5)), QStringLiteral("(x:1.000000 y:2.500000)"));
    EXPECT_EQ(stringWithRect(QRectF(1, 2, 3, 4)), QStringLiteral("(x:1.000000 y:2.000000 w:3.000000 h:4.000000)"));
    const QString guid = GUID();
    // 32 hex digits and four hyphens, without braces.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toLower());
    // Matches do not overlap: "aa" is found at 0 and 2, where overlapping matches would give 3.
    EXPECT_EQ(countOccurencesOf_options(QStringLiteral("aaaa"), QStringLiteral("aa"), Qt::CaseSensitive), 2);
    EXPECT_EQ(countOccurencesOf_options(QStringLiteral("AbAB"), QStringLiteral("ab"), Qt::CaseInsensitive), 2);
    EXPECT_EQ(countOccurencesOf_options(QStringLiteral("abc"), QStringLiteral("x"), Qt::CaseSensitive), 0);
    // Raw code order would put "Banana" first, since B is 0x42 and a is 0x61, so this is not a
    // plain unit comparison.
    EXPECT_EQ(unicodeCompare(QStringLiteral("apple"), QStringLiteral("Banana")), -1);
    // Case alone still makes strings differ; which one comes first is left open.
    EXPECT_NE(unicodeCompare(QStringLiteral("a"), QStringLiteral("A")), 0);
    EXPECT_EQ(unicodeCompare(QStringLiteral("a"), QStringLiteral("a")), 0);
    EXPECT_EQ(indexOfString({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y")}, QStringLiteral("y")), 1);
    EXPECT_EQ(indexOfString({}, QStringLiteral("y")), kQXNotFound);
}

TEST(StringAdditions, ComposedCharacters) {
    // Four composed characters: a, e with its accent, x and an emoji. In UTF-16 they start at 0,
    // 1, 3 and 4, with the emoji taking two units; in UTF-8 they start at bytes 0, 1, 4 and 5.
    const QString text = QStringLiteral("ae") + QChar(0x0301) + QStringLiteral("x") + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(characterCount(text), 4);
    EXPECT_EQ(rangeOfStringAtUTF32Index(text, 1), (QXRange{1, 2}));
    EXPECT_EQ(rangeOfStringAtUTF32Index(text, 3), (QXRange{4, 2}));
    // Index 4 is one past the last character, so there is no range to return.
    EXPECT_EQ(rangeOfStringAtUTF32Index(text, 4), (QXRange{kQXNotFound, 0}));
    EXPECT_EQ(utf8RangeFromUTF32Range(text, {1, 2}), (QXRange{1, 3}));
    EXPECT_EQ(utf8RangeFromUTF32Range(text, {0, 0}), (QXRange{0, 0}));
    EXPECT_EQ(substringWithUTF32Range(text, {2, 2}), QStringLiteral("x") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(utf32IndexFromUTF8Index(text, 2), 1);  // the combining mark belongs to e
    // Byte 5 is where the emoji starts, which is character 3. Byte 6 lies inside it and has no
    // index, hence -1.
    EXPECT_EQ(utf32IndexFromUTF8Index(text, 5), 3);
    EXPECT_EQ(utf32IndexFromUTF8Index(text, 6), -1);
    // Thai characters count one per unit.
    const QString thai = QString(QChar(0x0E01)) + QChar(0x0E34) + QStringLiteral("a");
    EXPECT_EQ(utf32IndexFromUTF8Index(thai, 2), 2);

    // The accent moves together with its e, because whole composed characters are swapped.
    EXPECT_EQ(swapedStringFromIndex_toIndex(text, 0, 1),
              QStringLiteral("e") + QChar(0x0301) + QStringLiteral("ax") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_TRUE(swapedStringFromIndex_toIndex(text, 0, 4).isNull());
}

TEST(StringAdditions, DatesUseFixedLocale) {
    const QDateTime date(QDate(2024, 1, 31), QTime(9, 5, 7, 42));
    EXPECT_EQ(QXDate::stringWithFormat(date, QStringLiteral("yy/MM/dd HH:mm:ss:SSS")),
              QStringLiteral("24/01/31 09:05:07:042"));
    // EEE is a Unicode date pattern, which Qt spells ddd, so the pattern cannot go to Qt
    // unchanged. Single d and h are not zero-padded.
    EXPECT_EQ(QXDate::stringWithFormat(date, QStringLiteral("EEE, d MMM yyyy h:mm a")),
              QStringLiteral("Wed, 31 Jan 2024 9:05 AM"));
    EXPECT_TRUE(QXDate::stringWithFormat(date, QString()).isNull());
    EXPECT_EQ(
        QXDate::dateFromString_format(QStringLiteral("2024/01/31 09:05:00"), QStringLiteral("yyyy/MM/dd HH:mm:ss")),
        QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
    // Text that does not parse gives an invalid QDateTime, which callers have to check for.
    EXPECT_FALSE(QXDate::dateFromString_format(QStringLiteral("garbage"), QStringLiteral("yyyy")).isValid());
    EXPECT_FALSE(QXDate::dateFromString_format(QString(), QStringLiteral("yyyy")).isValid());
}

TEST(StringAdditions, PreferredLanguageFix) {
    testkit::TempDir dir;
    QXSettingsController store(QString::fromStdString(dir.file("prefs.skl").string()));
    auto stored = [&] { return store.arrayValueWithKey(QXPreferredLanguages::kKey).toStringList(); };
    // The first language stays in front and the default moves up to second place by trading places
    // with "de"; "es" is untouched.
    QXPreferredLanguages::fixPrefferedLanguagesWithDefaultLanguage(QStringLiteral("en"), store,
                                                                   {"fr", "de", "es", "en"});
    EXPECT_EQ(stored(), (QStringList{"fr", "en", "es", "de"}));
    QXPreferredLanguages::fixPrefferedLanguagesWithDefaultLanguage(QStringLiteral("en"), store, {"en", "fr", "de"});
    EXPECT_EQ(stored(), (QStringList{"en", "fr", "de"}));
    // The default is not in the list, so the value stored by the previous call is removed instead
    // of being left behind.
    QXPreferredLanguages::fixPrefferedLanguagesWithDefaultLanguage(QStringLiteral("en"), store, {"fr", "de"});
    EXPECT_FALSE(store.hasStoredValue(QXPreferredLanguages::kKey));

    QXPreferredLanguages::setAppLanguage(QStringLiteral("de"), store, {"fr", "de"});
    EXPECT_EQ(stored(), (QStringList{"de", "fr"}));
    // A language that is not in the list replaces it entirely, while one that is in it, as above,
    // moves to the front.
    QXPreferredLanguages::setAppLanguage(QStringLiteral("ja"), store, {"fr", "de"});
    EXPECT_EQ(stored(), QStringList{"ja"});
}
