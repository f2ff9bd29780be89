/*
 * Exercises the zero-ended 16-bit string functions and the three 8-bit ones on short literals. The
 * comparison test runs four functions over one table of string pairs, so that the differences
 * between their results stand side by side. The copy, search and case tests work on local buffers
 * and check the text as well as the returned pointers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/utf16_string.h"

namespace {

using namespace engine;

// u"" literals hold char16_t; the engine works on uint16_t.
const uint16_t* U(const char16_t* s) {
    return reinterpret_cast<const uint16_t*>(s);
}

TEST(UStr, Comparisons) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int n;
        // The expected results of UStrCmp, UStrICmp, UStrNCmp and UStrNICmp, in that order; n
        // limits the last two alone. An icmp of -99 marks a row whose exact UStrICmp value is not
        // compared.
        int cmp, icmp, ncmp, nicmp;
        const char* reason;
    } cases[] = {
        {u"abc", u"ABD", 2, 1, -1, 1, 0, "prefix equal ignoring case"},
        {u"abc", u"ABD", 3, 1, -1, 1, -1, "c before D"},
        {u"a", u"B", 1, 1, -1, 1, -1, "ICmp is the folded difference"},
        {u"ab", u"abc", 5, -1, -99, -1, -1, "the shorter string is smaller"},
        {u"abc", u"abc", 9, 0, 0, 0, 0, "equal"},
        {u"\uFFFF", u"a", 1, 1, 0xFFFF - 'a', 1, 1, "units compare unsigned"},
        {u"[", u"a", 1, -1, '[' - 'a', -1, -1, "NICmp folds only two letters: '[' stays below 'a', not above 'A'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UStrCmp(U(c.a), U(c.b)), c.cmp) << c.reason;
        if (c.icmp != -99) {
            EXPECT_EQ(UStrICmp(U(c.a), U(c.b)), c.icmp) << c.reason;
        }
        EXPECT_EQ(UStrNCmp(U(c.a), U(c.b), static_cast<uint16_t>(c.n)), c.ncmp) << c.reason;
        EXPECT_EQ(UStrNICmp(U(c.a), U(c.b), static_cast<uint16_t>(c.n)), c.nicmp) << c.reason;
    }
    // The row marked -99 is checked here by its sign: the ended string supplies a zero unit, so
    // the difference is 0 - 'c'.
    EXPECT_LT(UStrICmp(U(u"ab"), U(u"abc")), 0);
}

TEST(UStr, CopyAppendSearch) {
    uint16_t buffer[16] = {};
    EXPECT_EQ(UStrCpy(buffer, U(u"ab")), buffer);
    EXPECT_EQ(UStrCat(buffer, U(u"cd")), buffer);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer)), u"abcd");
    EXPECT_EQ(UStrLen(buffer), 4);
    EXPECT_EQ(UStrCpy(nullptr, U(u"x")), nullptr);
    EXPECT_EQ(UStrCat(buffer, nullptr), nullptr);

    // The nines show which units the call writes: the first three are replaced and the fourth must
    // survive.
    uint16_t n[4] = {9, 9, 9, 9};
    const uint16_t source[] = {'a', 0, 'b'};
    UStrNCpy(n, source, 3);
    EXPECT_EQ(n[0], 'a');
    EXPECT_EQ(n[2], 'b') << "copies past the zero unit";
    EXPECT_EQ(n[3], 9) << "adds no terminator";

    const uint16_t* hay = U(u"hello world");
    EXPECT_EQ(UStrStr(hay, U(u"world")), hay + 6);
    EXPECT_EQ(UStrStr(hay, U(u"")), hay) << "empty needle";
    EXPECT_EQ(UStrStr(hay, U(u"xyz")), nullptr);
    EXPECT_EQ(UStrStr(U(u"ab"), U(u"abc")), nullptr) << "needle longer than the haystack";
    // The 'o' at index 4 comes before the 'w' at index 6, although the set lists 'w' first.
    EXPECT_EQ(UStrPBrk(hay, U(u"wo")), hay + 4);
    EXPECT_EQ(UStrPBrk(hay, U(u"z")), nullptr);

    uint16_t mixed[] = {'A', 'b', 0xC0, 'Z', 0};
    UStrLwr(mixed);
    EXPECT_EQ(mixed[0], 'a');
    EXPECT_EQ(mixed[2], 0xC0) << "only ASCII letters have a case";
    EXPECT_EQ(mixed[3], 'z');
    EXPECT_TRUE(UIsAlpha('q') && UIsUpper('Q') && UIsLower('q') && !UIsAlpha(0xE9));
}

TEST(AsciiStr, CaseAndReverse) {
    char s[] = "AbC1";
    EXPECT_STREQ(AsciiStrLower(s), "abc1");
    EXPECT_STREQ(AsciiStrUpper(s), "ABC1");
    char r[] = "abcd";
    EXPECT_STREQ(StrReverse(r), "dcba");
    // With one byte n / 2 is 0, so nothing is swapped.
    char one[] = "x";
    EXPECT_STREQ(StrReverse(one), "x");
    EXPECT_STREQ(StrReverse(nullptr), "");
}

}  // namespace
