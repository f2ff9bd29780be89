/*
 * Derives the base form of single words with DerivePrototypeWord and checks the text and the
 * status: 1 for a form found, 0 for none, -1 when the language has no data to search. The data
 * comes from two places: callbacks set in the global BaseFormServices, which stand in for StarDict
 * and the Arabic and Thai modules, and phrase dictionaries that are written to a temporary folder
 * and loaded before the calls. Some lookup and string helpers are also called directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/scoped_injection.h"
#include "conversion_writer.h"
#include "list_fixture.h"
#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/prototype_word.h"

namespace {

using namespace engine;

// The comparison runs to the terminating zero, so a longer word with the same start does not
// match.
bool Is(const uint16_t* w, const char* utf8) {
    return U(utf8) == reinterpret_cast<const char16_t*>(w);
}

std::string Derive(uint32_t mode, const char* word, int* result, int16_t starDictOnly = 0) {
    uint16_t out[64] = {};
    *result = DerivePrototypeWord(mode, P(U(word)), out, starDictOnly);
    return Utf8(out);
}

TEST(PrototypeWordTest, StarDictIsAskedFirst) {
    // Static, so that the lambda can count without a capture.
    static int calls = 0;
    BaseFormServices s;
    s.starDictLookup = [](const uint16_t* w) {
        ++calls;
        return Is(w, "Zugzwang") ? 0 : -1;
    };
    ScopedInjection services(SetBaseFormServices, s);
    ListFolder dir;
    int r = 0;
    EXPECT_EQ(Derive(7, "Zugzwang", &r), "Zugzwang");  // no German list needed
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Derive(3, "書かない", &r, 1), "");
    EXPECT_EQ(r, 0);  // the StarDict-only flag stops the search
    EXPECT_EQ(Derive(6, "maison", &r), "");
    EXPECT_EQ(r, -1);  // not in StarDict, no French list
    // Three words, three lookups: StarDict is asked once per word, whatever the language and the
    // flag.
    EXPECT_EQ(calls, 3);
}

TEST(PrototypeWordTest, ChineseNeedsAPhraseHit) {
    ListFolder dir;
    dir.WriteBytes("phgbk30.dat", chineseconv_tools::SegmentDictionaryBytes({U("中国"), U("学生")}));
    ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 2, dir.folder().c_str()), 1);
    int r = 0;
    EXPECT_EQ(Derive(2, "学生", &r), "学生");
    EXPECT_EQ(r, 1);
    Derive(2, "学", &r);
    EXPECT_EQ(r, 0);
    // 学 starts a listed phrase, so this word fails at its second character, which the direct
    // lookup below reports as 2.
    Derive(2, "学国", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(PhraseDictLookupWord(2, P(U("中国"))), 0);
    EXPECT_EQ(PhraseDictLookupWord(2, P(U("学国"))), 2);  // the second character differs
    EXPECT_EQ(PhraseDictLookupWord(2, P(U("A国"))), -1);
}

TEST(PrototypeWordTest, KoreanAffixesAndCompounds) {
    ListFolder dir;
    dir.WriteBytes("phksc30.dat", chineseconv_tools::SegmentDictionaryBytes(
                                      {U("학교"), U("학생"), U("대학"), U("도서"), U("도서관")}));
    dir.WriteWide("ksc_grammar.dat", {"에서", "는", "들"});
    dir.WriteWide("ksc_rootword.dat", {"생활", "도서관"});
    ASSERT_EQ(LoadPhraseDictionary(&EnginePhraseDictionary(), 4, dir.folder().c_str()), 1);
    int r = 0;
    EXPECT_EQ(Derive(4, "학교에서", &r), "학교");              // trailing two-unit ending
    EXPECT_EQ(Derive(4, "학생는", &r), "학생");                // three units: one-unit affixes only
    EXPECT_EQ(Derive(4, "학교생활", &r), "학교생활");          // head a phrase, tail a root
    EXPECT_EQ(Derive(4, "대학학교생활", &r), "대학학교생활");  // head split in two phrases
    // The tail 학생 is a phrase but not a root word, so the compound is not accepted.
    Derive(4, "학교학생", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(KoreanGrammarLookup(4, P(U("에서")), 0), 0);
    EXPECT_EQ(KoreanGrammarLookup(4, P(U("에게")), 0), -1);
    // Six units give -2, unlike the plain miss above, which gives -1.
    EXPECT_EQ(KoreanGrammarLookup(4, P(U("에게에게에게")), 0), -2);
    uint16_t out[64] = {};
    // Words of 30 and 20 units are too long for these two functions, and code 3 is refused because
    // the affixes belong to code 4.
    EXPECT_EQ(StripKoreanAffix(4, P(std::u16string(30, u'학')), out), -1);
    EXPECT_EQ(CheckKoreanCompound(4, P(std::u16string(20, u'학')), out), -1);
    EXPECT_EQ(StripKoreanAffix(3, P(U("학교에서")), out), -1);
}

TEST(PrototypeWordTest, ModuleRoadsForArabicThaiVietnamese) {
    BaseFormServices s;
    s.arabicLookupWord = [](const uint16_t* w) -> int16_t { return Is(w, "كتاب") ? 0 : -1; };
    // Returns 0 when there is nothing to strip, otherwise writes the stem and returns a non-zero
    // value. الكتاب misses in the lookup above and is found through its stem كتاب.
    s.arabicStripAffixes = [](int16_t, const uint16_t* w, uint16_t* out) {
        if (!Is(w, "الكتاب")) return 0;
        ProtoStrCpy(out, P(U("كتاب")));
        return 3;
    };
    s.thaiLookupWord = [](const uint16_t* w) -> int16_t { return Is(w, "ภาษา") ? 0 : -1; };
    ScopedInjection services(SetBaseFormServices, s);
    int r = 0;
    EXPECT_EQ(Derive(28, "كتاب", &r), "كتاب");
    EXPECT_EQ(Derive(28, "الكتاب", &r), "كتاب");
    EXPECT_EQ(r, 1);
    Derive(28, "قلم", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Derive(32, "ภาษา", &r), "ภาษา");
    Derive(32, "ไทย", &r);
    EXPECT_EQ(r, 0);
    Derive(30, "việt", &r);  // no Vietnamese module registered: no list
    EXPECT_EQ(r, -1);
}

TEST(PrototypeWordTest, StringHelpers) {
    const std::u16string a = U("書きます");
    EXPECT_EQ(ProtoStrLen(P(a)), 4);
    EXPECT_EQ(ProtoStrStr(P(a), P(U("ます"))), P(a) + 2);
    EXPECT_EQ(ProtoStrStr(P(a), P(U(""))), P(a));
    EXPECT_EQ(ProtoStrStr(P(a), P(U("ない"))), nullptr);
    EXPECT_EQ(ProtoPrefixLen(P(a), P(U("書きな"))), 2);
    EXPECT_EQ(ProtoStrNCmp(P(U("ab")), P(U("ac")), 2), -1);
    // Both strings end before the third unit, so the comparison must stop at the zero.
    EXPECT_EQ(ProtoStrNCmp(P(U("ab")), P(U("ab")), 3), 0);
    // The literal is split because B and C are hex digits and would be read as part of the escape.
    // The array is a writable copy, in a one-byte code page rather than UTF-8.
    char word[] =
        "\xc0"
        "BC";
    EXPECT_STREQ(LowerWordForCode(6, word),
                 "\xe0"
                 "bc");
}

}  // namespace
