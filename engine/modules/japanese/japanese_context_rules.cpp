/*
 * Corrects the codes of a recognised Japanese line by looking at each character's neighbours, size
 * and position. Five passes walk charPath from the first position to the last; they normally work
 * out a replacement for one position and put it into that segment's candidates with
 * InsertCandidateCode, while the ellipsis pass merges positions instead. The previous code a pass
 * looks at is the one already corrected, the next code is still uncorrected. Line mode and the
 * measured heights in the state are shared input. In the rule functions a result of 0 leaves the
 * reading as it is.
 */
#include "modules/japanese/japanese_context_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "modules/cjk/cjk_code_maps.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The context passes over a Japanese line's characters.
namespace engine::japanese {

namespace jctxpass {

// Shift-JIS value (lead byte first) of an engine code; single-byte codes
// stay.
constexpr uint16_t Nat(uint16_t code) {
    return cjk::NationalOfCode(code);
}
// These are engine code words with the lead byte low, so they compare directly with u, p and n.
// The case labels above 0xFF in the switches on Nat are Shift-JIS values with the lead byte first;
// the two forms must not be mixed.
constexpr uint16_t kLongVowel = Sjis(0x815B);    // ー
constexpr uint16_t kKanjiOne = Sjis(0x88EA);     // 一
constexpr uint16_t kFullStop = Sjis(0x8142);     // 。
constexpr uint16_t kIdeoComma = Sjis(0x8141);    // 、
constexpr uint16_t kNumberMark = Sjis(0x868D);   // 号
constexpr uint16_t kBan = Sjis(0x94D4);          // 番
constexpr uint16_t kTen = Sjis(0x8F5C);          // 十
constexpr uint16_t kConvex = Sjis(0x93CA);       // 凸
constexpr uint16_t kPartial = Sjis(0x81DD);      // ∂
constexpr uint16_t kN = Sjis(0x82F1);            // ん
constexpr uint16_t kThree = Sjis(0x8E4F);        // 三
constexpr uint16_t kLeftCorner = Sjis(0x8175);   // 「
constexpr uint16_t kRightCorner = Sjis(0x8176);  // 」
constexpr uint16_t kShi = Sjis(0x82B5);          // し
constexpr uint16_t kDai = Sjis(0x91E6);          // 第
constexpr uint16_t kWideBar = Sjis(0x8162);      // ｜
constexpr uint16_t kMiddleDot = Sjis(0x8145);    // ・

bool IsUpper(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(uint16_t c) {
    return c >= 'a' && c <= 'z';
}
bool IsLatin(uint16_t c) {
    return IsUpper(c) || IsLower(c);
}
bool IsDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool IsDouble(uint16_t c) {
    return c > 0xFF;
}
// The lead byte of a double-byte code, the code of a single-byte one.
int LowByte(uint16_t c) {
    return c & 0xFF;
}
// へ べ ぺ look almost the same in hiragana and katakana, so the stroke rules accept them like
// katakana in front of a long-vowel mark.
bool IsHeBePe(uint16_t c) {
    return c == Sjis(0x82D6) || c == Sjis(0x82D7) || c == Sjis(0x82D8);
}
// The range runs from ァ to ヴ; ヵ and ヶ, which follow at 0x8395 and 0x8396, are outside it. The
// comparison needs Nat because trail order is lost in an engine word with the lead byte low.
bool IsKatakanaAToVu(uint16_t c) {
    return c > 0xFF && Nat(c) >= 0x8341 && Nat(c) <= 0x8394;
}
// With true the map goes from katakana to the kanji of the same shape, with false from kanji to
// katakana; a zero result means that the code has no such partner.
bool IsPairKatakana(uint16_t c) {
    return c > 0xFF && MapKatakanaKanjiLookAlike(c, true) != 0;
}
bool IsPairKanji(uint16_t c) {
    return c > 0xFF && MapKatakanaKanjiLookAlike(c, false) != 0;
}
// Box coordinates grow upwards in these rules: a foot (bottom) is smaller than a top, and a mark
// lies low when its edge is below this middle. Upside-down lines therefore use the mirrored
// comparison.
int32_t Mid(const BoxRect& b) {
    return (static_cast<int32_t>(b.top) + b.bottom) >> 1;
}
// The search starts at 1 because entry 0 is the current reading, so a hit is always above 0 and
// callers may test for that. The count is capped at kMaxCandidates to stay inside the array.
int LaterCandidate(const CandidateList& list, uint16_t code) {
    const int count = std::min<int>(list.count, kMaxCandidates);
    for (int k = 1; k < count; ++k)
        if (list.codes[k] == code) return k;
    return -1;
}

// Hands a rule over to the general checks.
constexpr uint16_t kRunGeneral = 0xFFFF;

// One path position with its neighbours as the first pass sees it.
struct Position {
    const JapaneseLineState* state;
    const cjk::SegmentHypothesis* seg;
    const cjk::SegmentHypothesis* prev;  // null at the first position
    const cjk::SegmentHypothesis* next;  // null at the last position
    int i;
    int mode;
    bool sideways, vertical;
    // p is the previous position's code after this pass has corrected it, n the next one's code
    // before correction. 0 stands for a missing neighbour, and many tests such as p < 256 count it
    // among the single-byte codes.
    uint16_t u, p, n;
    int32_t w, h, prevH, nextH;
    float cs;
    // q0 is p upright and n otherwise; q is p in mode 1 and n otherwise.
    uint16_t q0() const { return mode == 0 ? p : n; }
    // q1 and r are the sides opposite to q0 and q. q0 serves the level modes and q the sideways
    // ones; both give the character read just before this one, which in modes 2 and 3 is the next
    // path position, as the test for 番 before 号 relies on.
    uint16_t q1() const { return mode == 0 ? n : p; }
    uint16_t q() const { return mode == 1 ? p : n; }
    uint16_t r() const { return mode == 1 ? n : p; }
    const BoxRect& box() const { return seg->box; }
};

// Runs for codes whose own rule asked for it. The tests go from the bar shape to the second
// candidate to the code itself, and the first one that applies decides the result.
uint16_t GeneralChecks(const Position& x) {
    const int64_t w = x.w, h = x.h;
    if (x.sideways) {
        // A bar needs numerals, dashes or 十 and 凸 on both sides. ∂ counts as well, but on the p
        // side in mode 1 and on the n side in mode 3, which is the same side in reading order.
        auto barSide = [&](uint16_t c, bool partialToo) {
            return IsNumeralLikeCode(c) || c == '-' || c == kTen || c == kConvex || (partialToo && c == kPartial);
        };
        if (2 * h < w && barSide(x.p, x.mode == 1) && barSide(x.n, x.mode == 3)) return kWideBar;
        // A much flatter bar, more than four times as wide as high, is also taken between quiet
        // neighbours: none at all, or non-Latin codes below lead 0x84, which takes in digits,
        // symbols and kana but no kanji.
        auto quiet = [](uint16_t c) { return c == 0 || (!IsLatin(c) && LowByte(c) < 0x84); };
        if (4 * h < w && quiet(x.p) && quiet(x.n)) return kWideBar;
    }
    // A second reading of 号 settles the matter here, whatever the outcome. It wins only for a
    // glyph narrow across the reading direction and after 番 or something digit-like; O, l and o
    // count because they are common misreadings of 0 and 1.
    if (x.seg->cand.count >= 2 && x.seg->cand.codes[1] == kNumberMark) {
        if (x.vertical) return 0;
        if (x.mode == 0 || x.mode == 2) {
            const uint16_t q0 = x.q0();
            return w < h && (q0 == kBan || IsDigit(q0) || q0 == 'O' || q0 == 'l' || q0 == 'o') ? kNumberMark : 0;
        }
        const uint16_t q = x.q();
        return h < w && (q == kBan || IsNumeralLikeCode(q) || q == '-' || q == 'O' || q == 'o') ? kNumberMark : 0;
    }
    switch (Nat(x.u)) {
        case 0x815B:  // ー
            // The long vowel becomes 一 only when neither side can be katakana, including
            // kanji-shaped katakana, and the previous segment was read with a distance below 2000.
            // A following ん also keeps ー.
            if (x.p != 0 && !IsKanaClass(KanaClassOfCode(x.p)) && !IsPairKatakana(x.p) && x.prev != nullptr &&
                SegDistance(*x.prev) < 2000 && x.n != 0 && x.n != kN && !IsPairKatakana(x.n))
                return kKanjiOne;
            return 0;
        case 0x906D:  // 仁 → に beside kana or Latin
            if ((x.p != 0 && KanaClassOfCode(x.p) != 4) || (x.n != 0 && KanaClassOfCode(x.n) != 4)) return Sjis(0x82C9);
            return 0;
        case 0x8374: {  // フ → 7 among digits and marks
            const bool pAlnum = IsLatin(x.p) || IsDigit(x.p), nAlnum = IsLatin(x.n) || IsDigit(x.n);
            // A mark is a single-byte code that is neither letter nor digit, and a missing
            // neighbour is not one. So フ between '3' and '-' becomes '7', while フ between '3' and
            // the line's end stays.
            const bool pMark = !IsDouble(x.p) && x.p != 0 && !pAlnum, nMark = !IsDouble(x.n) && x.n != 0 && !nAlnum;
            if ((pAlnum && nAlnum) || (pMark && IsDigit(x.n)) || (IsDigit(x.p) && nMark)) return '7';
            return 0;
        }
        case 0x8393:  // ン → 冫 between kanji
            return x.p != 0 && KanaClassOfCode(x.p) == 4 && KanaClassOfCode(x.n) == 4 ? Sjis(0x9971) : 0;
        case 0x82B8:  // ず → す after で
            return x.p == Sjis(0x82C5) ? Sjis(0x82B7) : 0;
        case 0x96E2:  // 問 → 間 after 時 or 空
            return x.p == Sjis(0x8E9E) || x.p == Sjis(0x8BF3) ? Sjis(0x8AD4) : 0;
        default: return 0;
    }
}

// The reference of ':' and the grave accent: the previous segment when the
// line's typical height is below twice its height, else the next one.
const cjk::SegmentHypothesis* MarkReference(const Position& x) {
    const float typical = x.state->heightStat.typical;
    // A neighbour must be taller than half the typical height, so that one small mark is not
    // measured against another. With a typical height of 40 a neighbour of 21 serves and one of 20
    // does not.
    if (x.prev != nullptr && typical < 2.0f * static_cast<float>(x.prevH)) return x.prev;
    if (x.next != nullptr && x.n != 0 && typical < 2.0f * static_cast<float>(x.nextH)) return x.next;
    return nullptr;
}

bool LowAgainstPrevious(const Position& x) {
    if (x.prev == nullptr) return false;
    // In mode 0 the mark's foot must be below the neighbour's middle; in mode 2 the page is
    // turned, so the mark's upper edge must be above it.
    return (x.mode == 0 && x.box().bottom < Mid(x.prev->box)) || (x.mode == 2 && x.box().top > Mid(x.prev->box));
}

// 。 for a low dot sitting on the previous double-byte character's foot.
bool FullStopAfterDoubleByte(const Position& x) {
    // The previous character must be taller than half the character size, and the dot must end
    // within its lowest third. For a foot at 100 and a height of 30 a dot top of 109 passes and
    // 110 fails.
    return x.prev != nullptr && IsDouble(x.p) && x.cs < 2.0f * static_cast<float>(x.prevH) && x.mode == 0 &&
           x.box().top < x.prev->box.bottom + x.prevH / 3;
}

// A stroke lying across a sideways line (',' wide, ']'): the long-vowel
// mark beside katakana, '1' beside digits, else a Latin stroke ('l' between
// two letters, `otherStroke` otherwise).
uint16_t SidewaysStrokeChoice(const Position& x, uint16_t otherStroke) {
    const uint16_t q = x.q(), r = x.r();
    const uint16_t letterChoice = IsLatin(q) && IsLatin(r) ? 'l' : otherStroke;
    // With nothing read before the stroke, only what follows can decide: a digit gives '1',
    // another single-byte code or a symbol of row 0x81 gives otherStroke, and kana or kanji give
    // the long vowel.
    if (q == 0) {
        if (LowByte(r) < 0x82) return IsDigit(r) ? '1' : letterChoice;
        return kLongVowel;
    }
    if (IsHeBePe(q)) return IsDigit(r) ? '1' : kLongVowel;
    // Lead 0x83 is the katakana row. A digit after the stroke overrides it, because a number is
    // then the likelier reading.
    if (IsDouble(q) && LowByte(q) == 0x83 && !IsDigit(r)) return kLongVowel;
    // Past this test at least one side is a digit, so the stroke is '1': between '3' and 'A' it is
    // '1', between 'A' and 'B' it is 'l'.
    if (!IsDigit(q) && !IsDigit(r)) return letterChoice;
    return '1';
}

// A small mark: an apostrophe high beside a tall next character, else a
// full stop or point when it is dot-shaped and small.
uint16_t SmallMarkOf(const Position& x) {
    const BoxRect& b = x.box();
    // The next character serves as a measure only when it is taller than two thirds of the
    // character size, and the mark must be shorter than 0.6 of it. Otherwise its height would say
    // nothing about where the mark sits.
    if (x.next != nullptr && x.n != 0 && 3.0f * static_cast<float>(x.nextH) > 2.0f * x.cs &&
        10 * int64_t{x.h} < 6 * int64_t{x.nextH}) {
        // d1 is the distance between the two tops, d2 from the mark's top to the neighbour's
        // middle. Nearer to the top means an apostrophe; in mode 2 the comparison turns round.
        const int32_t d1 = std::abs(x.next->box.top - b.top), d2 = std::abs(b.top - Mid(x.next->box));
        if ((x.mode == 0 && d1 < d2) || (x.mode == 2 && d2 < d1)) return '\'';
    }
    // A dot is below half the character size and at most 2 units higher than wide. At size 40 a
    // mark 8 wide and 10 high passes, while one 7 wide and 10 high is left unchanged.
    if (x.cs > 2.0f * static_cast<float>(x.h) && x.w + 2 >= x.h) return FullStopAfterDoubleByte(x) ? kFullStop : '.';
    return 0;
}

// O, o and l count as digits here because the classifier may have read a neighbouring 0 or 1 as a
// letter.
bool IsZeroOrLOrDigit(uint16_t c) {
    return IsDigit(c) || c == 'O' || c == 'l' || c == 'o';
}

// ',': a flat stroke on a sideways line, a tall glyph read as ',' (」, '9',
// 号 or the second reading), or a small mark placed by its height.
uint16_t CommaRule(const Position& x) {
    const int64_t w = x.w, h = x.h;
    if (x.sideways && w >= 2 * h) return SidewaysStrokeChoice(x, '|');
    // Above two thirds of the character size the glyph is too tall for a comma, so the other
    // candidates are consulted. The first of 号, '9' and 」 in candidate order decides which test
    // follows.
    if (3.0f * static_cast<float>(h) > 2.0f * x.cs) {
        const CandidateList& list = x.seg->cand;
        const int count = std::min<int>(list.count, kMaxCandidates);
        uint16_t found = 0;
        for (int k = 1; k < count && found == 0; ++k) {
            const uint16_t c = list.codes[k];
            if (c == kNumberMark || c == '9' || c == kRightCorner) found = c;
        }
        const bool uprightShape = x.mode == 0 || x.mode == 2 || x.mode == 5;
        bool secondReading = found == 0;
        if (found == kRightCorner) {
            // In a single-byte run a glyph that is short, at most 20 units or below three quarters
            // of the character size, is not taken for 」. Missing neighbours are 0 and so count as
            // part of such a run.
            const bool latinRun = x.p < 256 && x.n < 256 && (h <= 20 || 4.0f * static_cast<float>(h) < 3.0f * x.cs);
            if ((x.mode == 0 || x.mode == 2) && 2 * w < h && !latinRun) return kRightCorner;
            secondReading = true;
        } else if (found == '9') {
            // A glyph narrower than two thirds of its height needs a digit-like neighbour to
            // become '9'. Without one it falls through to SmallMarkOf; only a wider glyph goes on
            // to the second reading.
            if (uprightShape && 15 * w < 10 * h) {
                if (IsZeroOrLOrDigit(x.q0()) || IsZeroOrLOrDigit(x.q1())) return '9';
            } else {
                secondReading = true;
            }
        } else if (found == kNumberMark) {
            const uint16_t q0 = x.q0(), q = x.q();
            if (uprightShape && (q0 == kBan || IsZeroOrLOrDigit(q0))) return kNumberMark;
            if (x.sideways && (q == kBan || IsNumeralLikeCode(q) || q == '-' || q == 'O' || q == 'o'))
                return kNumberMark;
        }
        // The second reading asks for more height than the branch itself. At character size 40 the
        // branch starts at a height of 27, but the second candidate is taken only from 33 on.
        if (secondReading && 5.0f * static_cast<float>(h) > 4.0f * x.cs && count >= 2 && list.codes[1] != 0)
            return list.codes[1];
    }
    return SmallMarkOf(x);
}

// 'r' standing apart before a character is often the left corner bracket
// read small.
uint16_t SmallRRule(const Position& x) {
    // The geometry below compares left, right, top and bottom as they lie on a level line, so the
    // other modes are left alone.
    if (x.mode != 0 && x.mode != 2) return 0;
    if (x.next == nullptr || x.n == 0) return 0;
    const BoxRect& b = x.box();
    const BoxRect& nb = x.next->box;
    // At least 2 units must separate the glyph from the previous box; an 'r' closer than that
    // belongs to a word and stays.
    if (x.prev != nullptr && x.prev->box.right + 1 >= b.left) return 0;
    // The next character must be taller than half the character size and its gap smaller than 1.5
    // times that size, or it is no usable measure.
    if (!(x.cs < 2.0f * static_cast<float>(x.nextH)) || !(15.0f * x.cs > 10.0f * static_cast<float>(nb.left - b.right)))
        return 0;
    // A letter 'r' does not rise above its neighbour, so a top 5 or more units higher settles for
    // the bracket at once. A top more than 3 units lower, or a glyph wider than two thirds of its
    // height, keeps 'r'.
    if (b.top >= nb.top + 5) return kLeftCorner;
    if (b.top + 3 < nb.top || 15 * int64_t{x.w} >= 10 * int64_t{x.h}) return 0;
    const JapaneseLineState& s = *x.state;
    int32_t tall = s.latinHeight;
    if (tall == 0) {
        // Without a Latin height the limit is estimated: at character size 40 it is 43 when some
        // other script was measured and 52 when nothing was, as the size alone is weaker evidence.
        const bool measured = s.digitHeight != 0 || s.kanjiHeight != 0 || s.kanaHeight != 0;
        tall = measured ? static_cast<int32_t>(x.cs + 3.0f) : static_cast<int32_t>(x.cs * 13.0f / 10.0f);
    }
    if (x.h >= tall) return kLeftCorner;
    const uint16_t n = x.n;
    // g, j, p, q and y hang below the line, so an 'r' beside them has a raised foot anyway and
    // that proves nothing. P is included because it has the shape of p, and MarkByShape tells the
    // two apart by position.
    const bool descender = n == 'P' || n == 'g' || n == 'j' || n == 'p' || n == 'q' || n == 'y';
    return b.bottom >= nb.bottom + 5 && !descender ? kLeftCorner : 0;
}

// 「 beside Latin text is often a small 'r'; between double-byte characters
// one sitting low and short is too.
uint16_t LeftCornerRule(const Position& x) {
    if (x.sideways) return 'r';
    const BoxRect& b = x.box();
    const bool pSingle = x.p != 0 && !IsDouble(x.p), nSingle = x.n != 0 && !IsDouble(x.n);
    // With no single-byte code on either side, Latin text cannot back the 'r'. It is then accepted
    // only before a double-byte character, when the glyph is below three quarters of its height,
    // less than 1.5 character sizes away and more than 5 units lower at the top.
    if (!pSingle && !nSingle) {
        if (x.next == nullptr || !IsDouble(x.n)) return 0;
        const BoxRect& nb = x.next->box;
        return 4 * int64_t{x.h} < 3 * int64_t{x.nextH} &&
                       15.0f * x.cs > 10.0f * static_cast<float>(nb.left - b.right) && b.top + 5 < nb.top
                   ? 'r'
                   : 0;
    }
    const JapaneseLineState& s = *x.state;
    // tall is the greatest height still plausible for an 'r'. It is the Latin height, or four
    // fifths of the kanji height when kanji are the smaller ones: kanji 30 and Latin 36 give 24.
    int32_t tall = s.latinHeight;
    if (s.kanjiHeight > 0 && s.kanjiHeight < s.latinHeight) tall = s.kanjiHeight * 4 / 5;
    if (s.latinHeight == 0) {
        // With no Latin height measured, the character size stands in, raised by 30 percent if
        // nothing was measured at all. A double-byte neighbour without measurements leaves 0, and
        // the next test then keeps 「.
        if (s.digitHeight != 0 || s.kanjiHeight != 0 || s.kanaHeight != 0)
            tall = static_cast<int32_t>(x.cs);
        else if (!IsDouble(x.p) && !IsDouble(x.n))
            tall = static_cast<int32_t>(x.cs * 13.0f / 10.0f);
        else
            tall = 0;
    }
    if (tall < x.h) return 0;
    // Gaps beyond 1.5 character sizes rule a neighbour out as the height reference.
    const float far = 15.0f * x.cs;
    const bool nextFar = x.next != nullptr && 10.0f * static_cast<float>(x.next->box.left - b.right) > far;
    const bool prevFar = x.prev != nullptr && 10.0f * static_cast<float>(b.left - x.prev->box.right) > far;
    bool usePrevious;
    // The choice of reference goes in order: a distant next character leaves the previous one; a
    // distant or double-byte previous one leaves the next. Between two near single-byte codes the
    // letters decide, so 'a' before the glyph selects the previous box, and a capital before it
    // the next.
    if (x.n != 0 && nextFar)
        usePrevious = true;
    else if (prevFar || IsDouble(x.p))
        usePrevious = false;
    else if (x.n < 256 && x.p != 'a' && x.p != 'e' &&
             (x.n == 'a' || x.n == 'e' || x.p == 'g' || x.p == 'p' || !IsLower(x.p)))
        usePrevious = false;
    else
        usePrevious = true;
    const cjk::SegmentHypothesis* ref = usePrevious ? x.prev : (x.n != 0 ? x.next : nullptr);
    if (ref == nullptr) return 0;
    const uint16_t c = usePrevious ? x.p : x.n;
    // A foot more than 3 units above the reference's foot means a glyph hanging high, which is how
    // 「 sits and not 'r'.
    if (ref->box.bottom + 3 < b.bottom) return 0;
    // These capitals and 0 have the same shape as a small letter or are easily taken for one, so
    // their reading says nothing about height. Other capitals must also rise more than 3 units
    // above the glyph.
    const bool roundOrLower =
        c == '0' || c == 'C' || c == 'O' || c == 'S' || c == 'V' || c == 'W' || c == 'X' || c == 'Z' || IsLower(c);
    return roundOrLower || (IsUpper(c) && b.top + 3 < ref->box.top) ? 'r' : 0;
}

// The rule of the position's own code: a replacement, 0 for none, or
// kRunGeneral.
uint16_t RuleOfCode(JapaneseLineState* state, const Position& x) {
    const int64_t w = x.w, h = x.h;
    const bool level = x.mode == 0 || x.mode == 2;
    const BoxRect& b = x.box();
    switch (Nat(x.u)) {
        case 0x929A:  // 丁
            return IsLatin(x.p) || IsLatin(x.n) ? 'T' : 0;
        case 0x90A1:  // 寸 → す after で or ま
            return x.p == Sjis(0x82C5) || x.p == Sjis(0x82DC) ? Sjis(0x82B7) : kRunGeneral;
        case '"':
        case '^':
            if (x.sideways) return kFullStop;
            return LowAgainstPrevious(x) ? kFullStop : 0;
        case '\'':
            // On a sideways line the mark's place cannot be judged by top and bottom, so the comma
            // is taken without a height test.
            if (x.sideways) return ',';
            if (!LowAgainstPrevious(x)) return 0;
            // A low mark clearly higher than wide is a comma; a rounder one is a full stop or a
            // point, depending on the character before it.
            if (w + 2 < h) return ',';
            return FullStopAfterDoubleByte(x) ? kFullStop : '.';
        case '+':
            if (x.sideways) return 15 * w < 10 * h ? Sjis(0x8EB5) : kTen;
            return kRunGeneral;
        case '-':
        case '_':
            if (x.vertical) return 0;
            // On a sideways line the text runs along the page's height, so a stroke more than
            // twice as high as wide is a horizontal one to the reader, which is 一.
            if (x.sideways) return 2 * w < h ? kKanjiOne : 0;
            return x.p != 0 && IsKanaClass(KanaClassOfCode(x.p)) && IsKanaClass(KanaClassOfCode(x.n)) ? kLongVowel : 0;
        case '1':
        case 'I':
        case 'l':
        case '|': {
            if (x.vertical) return 0;
            if (level) {
                // Only a stroke below two thirds of the character size can be an apostrophe. At
                // size 40 a stroke of 20 beside a next character of 35 qualifies if its foot is
                // more than 5 units higher.
                if (x.next == nullptr || x.n == 0 || !(2.0f * x.cs > 3.0f * static_cast<float>(h))) return 0;
                const bool apostrophe = x.mode == 0 && 2.0f * x.cs < 3.0f * static_cast<float>(x.nextH) &&
                                        3 * h < 2 * int64_t{x.nextH} && x.next->box.bottom + 5 < b.bottom;
                return apostrophe ? '\'' : 0;
            }
            // On sideways lines these strokes are ー turned with the page. Katakana or へ before
            // them confirms it, unless a digit follows; at the line's start kana or kanji after
            // them is enough.
            const uint16_t q = x.q(), r = x.r();
            if (q == 0) return LowByte(r) >= 0x82 ? kLongVowel : 0;
            if (IsHeBePe(q) || (IsDouble(q) && LowByte(q) == 0x83)) return IsDigit(r) ? 0 : kLongVowel;
            return 0;
        }
        case '7':
            if (IsKanaClass(KanaClassOfCode(x.p)) || IsKanaClass(KanaClassOfCode(x.n))) {
                // Among kana the width tells the shapes apart. At a height of 30 a width of 35
                // gives マ, 24 gives フ (300 < 312), and 23 leaves '7' (300 against 299).
                if (w >= h + 5) return Sjis(0x837D);
                return 10 * h < 13 * w ? Sjis(0x8374) : 0;
            }
            return kRunGeneral;
        case ':': {
            // A glyph narrower than 0.4 of its height is a true colon and stays. Only a broader
            // one in the lower half of its reference becomes a full stop.
            if (!level || 25 * w < 10 * h) return 0;
            const cjk::SegmentHypothesis* ref = MarkReference(x);
            if (ref == nullptr) return 0;
            return (x.mode == 2 && b.bottom > Mid(ref->box)) || (x.mode == 0 && b.top < Mid(ref->box)) ? kFullStop : 0;
        }
        case ';': return level && w + 2 >= h && x.cs > 2.0f * static_cast<float>(h) ? kFullStop : 0;
        case '>':
            // Looks back for the partner of this '>': the nearest く is really the opening '<' and
            // is rewritten. An earlier '>' stops the search, since a く before it belongs to that
            // pair.
            for (int k = x.i - 1; k >= 0; --k) {
                cjk::SegmentHypothesis& back = state->hyp.at(state->charPath[k]);
                const uint16_t c = SegCode(back);
                if (c == Sjis(0x82AD)) {
                    InsertCandidateCode(&back.cand, '<', 0);
                    break;
                }
                if (c == '>') break;
            }
            return 0;
        case '?': return level && 12 * h < 10 * w ? Sjis(0x837D) : 0;
        case 'H': return x.n == Sjis(0x967B) ? Sjis(0x93FA) : kRunGeneral;
        case 'J':
        case 'j':
            if (IsLower(x.p)) return 0;
            // Narrow, with no letter on either side, the hook is the closing bracket. The
            // lower-case test above keeps a 'j' or 'J' that continues a word.
            return !IsUpper(x.p) && !IsLatin(x.n) && 15 * w < 10 * h ? kRightCorner : 0;
        case 'L':
            if (x.sideways && 12 * w < 10 * h) return kRightCorner;
            return !IsLatin(x.p) && !IsLatin(x.n) ? kShi : 0;
        case '`': {
            if (x.sideways) return kIdeoComma;
            const cjk::SegmentHypothesis* ref = MarkReference(x);
            if (ref == nullptr) return 0;
            return (x.mode == 0 && b.bottom < Mid(ref->box)) || (x.mode == 2 && b.top > Mid(ref->box)) ? kIdeoComma : 0;
        }
        case 0x81CA:  // ¬
            return kLeftCorner;
        case 0x8142: {  // 。 high up is a closing quote
            if (!level) return kRunGeneral;
            const cjk::SegmentHypothesis* ref = x.mode == 0 ? x.prev : (x.n != 0 ? x.next : nullptr);
            if (ref == nullptr) return 0;
            const int32_t refH = SegHeight(ref->box);
            const bool high = (x.mode == 0 && b.bottom > Mid(ref->box)) || (x.mode == 2 && b.top < Mid(ref->box));
            return x.state->heightStat.typical < 2.0f * static_cast<float>(refH) && high ? '"' : 0;
        }
        case 0x835E:  // タ between single-byte codes: the third reading
            if (level && h >= 2 * w && x.p < 0x100 && x.n < 0x100)
                return x.seg->cand.count >= 3 ? x.seg->cand.codes[2] : 0;
            return kRunGeneral;
        case 0x81DC:  // ⌒
            return '(';
        case 0x81DD:  // ∂
            return ')';
        case 0x82E8:  // り → リ beside katakana
            return IsKatakanaAToVu(x.p) || IsKatakanaAToVu(x.n) ? Sjis(0x838A) : 0;
        case 0x81C7:
            if (x.sideways) return kRightCorner;
            return 10 * w < 15 * h ? kShi : kLongVowel;
        case 0x9462:  // 巴
        case 0x8CC8:  // 己
            // A neighbour below lead 0x84 is kana, a symbol, a single-byte code or none, where a
            // lone kanji is unlikely. も is taken only if the classifier had listed it itself.
            if (LowByte(x.p) < 0x84 || LowByte(x.n) < 0x84)
                return LaterCandidate(x.seg->cand, Sjis(0x82E0)) > 0 ? Sjis(0x82E0) : 0;
            return kRunGeneral;
        case 0x997B:  // 几
            if (x.sideways) return IsNumeralLikeCode(x.p) || IsNumeralLikeCode(x.n) ? Sjis(0x94AA) : Sjis(0x8CB3);
            return kRunGeneral;
        case 0x836A:    // ニ
        case 0x93F1: {  // 二: three bars of a sideways 三
            if (!x.sideways) return kRunGeneral;
            const int h0 = state->charPath[x.i];
            const int first = state->hyp.StartOf(h0), last = state->hyp.LastOf(h0);
            // Three bars need at least three boxes in the segment. Each box of at least a quarter
            // of the glyph's height counts, so at 40 high specks under 10 are ignored.
            if (last - first + 1 < 3) return 0;
            int bars = 0;
            for (int k = first; k <= last; ++k)
                if (4 * int64_t{state->boxSizes[static_cast<size_t>(k)].height} >= h) ++bars;
            return bars >= 3 ? kThree : 0;
        }
        case 0x8CDC: {  // 五 read from three sideways bars
            if (!x.sideways) return kRunGeneral;
            const int h0 = state->charPath[x.i];
            const int first = state->hyp.StartOf(h0);
            if (state->hyp.LengthOf(h0) != 3) return 0;
            const auto& s = state->boxSizes;
            const auto size = [&](int k) { return s[static_cast<size_t>(first + k)]; };
            // The first and last bars must be more than twice as high as wide, the shorter middle
            // one more than 1.5 times. The gaps after the first and second box must be at least 1,
            // as the strokes of a real 五 touch.
            const bool shape = 2 * size(0).width < size(0).height && 2 * size(2).width < size(2).height &&
                               15 * size(1).width < 10 * size(1).height;
            const bool gaps =
                state->boxGaps[static_cast<size_t>(first)] >= 1 && state->boxGaps[static_cast<size_t>(first + 1)] >= 1;
            return shape && gaps ? kThree : 0;
        }
        case 0x837E:  // ミ
            return x.sideways && h >= w ? kThree : kRunGeneral;
        case 0x8EB5: {  // 七
            if (!x.sideways) return kRunGeneral;
            const uint16_t r = x.r();
            // ニ, ノ and ミ are left out because they are easily confused with numerals or strokes,
            // beside which 七 may be right. A 十 read before it also keeps the numeral.
            const bool kana = IsKatakanaAToVu(r) && r != Sjis(0x836A) && r != Sjis(0x836D) && r != Sjis(0x837E);
            return kana && x.q() != kTen ? Sjis(0x835A) : 0;
        }
        case '@': return 0;
        case ',': return CommaRule(x);
        case ']':
            if (x.sideways) return SidewaysStrokeChoice(x, '-');
            return level && x.q0() == kBan ? '1' : 0;
        case 'r': return SmallRRule(x);
        case 0x8175: return LeftCornerRule(x);
        default: return kRunGeneral;
    }
}

// The katakana/kanji check after the rule of エ カ タ ト ニ ハ ホ ロ (kanji
// the pair's kanji, or 一 for the long vowel); f is the rule's result.
uint16_t KanaOrKanji(const Position& x, uint16_t f, uint16_t kanji, bool onlyAfterKanji) {
    int a = KanaClassOfCode(x.p), b = KanaClassOfCode(x.n);
    // Any kana beside the character confirms katakana, so the result of the earlier rule stands.
    if (IsKanaClass(a) || IsKanaClass(b)) return f;
    // A neighbour below half this character's height is a mark or fragment, and its class is
    // discarded so that it cannot vote for kanji.
    if (x.next != nullptr && 2 * x.nextH < x.h) b = 0;
    if (x.prev != nullptr && 2 * x.prevH < x.h) a = 0;
    const bool level = x.mode == 0 || x.mode == 2;
    if (x.prev != nullptr) {
        // A dash or a stroke like '1' may itself be a misread long vowel, so its presence blocks
        // the change to kanji.
        if ((level && (x.p == '-' || x.p == '_')) || x.n == '-' || x.n == '_' ||
            (x.sideways && (x.p == '1' || x.p == 'I' || x.p == 'l')) || x.n == '1' || x.n == 'I' || x.n == 'l')
            return f;
        // One kanji beside it is enough, as is a pair of parentheses around it. With
        // onlyAfterKanji set the kanji must come before, so ト followed by a kanji alone stays ト.
        const bool toKanji = a == 4 || b == 4 || (a == 1 && b == 1) || (x.p == '(' && x.n == ')');
        if (toKanji && (!onlyAfterKanji || a == 4)) return kanji;
        return f;
    }
    // At the line's first position only the next character can speak for the kanji.
    if (b == 4 && !onlyAfterKanji) return kanji;
    return f;
}

uint16_t LongVowelCheck(const Position& x) {
    // A ー on a sideways line would stand across the text direction, as a stroke the rules above
    // handle; one lying in this shape is 一.
    if (x.sideways) return kKanjiOne;
    const bool up = x.mode == 0, down = x.mode == 2;
    if ((up && x.n == kN) || (down && x.p == kN)) return 0;
    const uint16_t before = up ? x.p : (down ? x.n : 0);
    if (up || down) {
        if (before == Sjis(0x8F8F) || before == kBan) return kKanjiOne;
        // Kanji before the stroke speak for 一, since ー follows a kana. A kanji shaped like
        // katakana is excepted, because it may be a misread カ or ロ, and is left to KanaOrKanji.
        if (IsDouble(before) && LowByte(before) >= 0x84 && !IsPairKanji(before)) return kKanjiOne;
        // Row 0x82 holds hiragana, after which ー is unusual; へ べ ぺ are spared as possible
        // katakana.
        if (IsDouble(before) && LowByte(before) == 0x82 && !IsHeBePe(before)) return kKanjiOne;
    }
    return KanaOrKanji(x, 0, kKanjiOne, false);
}

// p is passed in and not read from the path because the caller holds the code left by its own
// correction. charSize and the line mode are copied so that the rules need no further lookup.
Position PositionAt(const JapaneseLineState& s, int i, uint16_t p) {
    Position x{};
    x.state = &s;
    x.i = i;
    x.mode = LineMode(s);
    x.sideways = x.mode == 1 || x.mode == 3;
    x.vertical = x.mode >= 4;
    x.seg = &s.hyp.at(s.charPath[static_cast<size_t>(i)]);
    x.prev = i > 0 ? &s.hyp.at(s.charPath[static_cast<size_t>(i - 1)]) : nullptr;
    x.next = i + 1 < s.charCount ? &s.hyp.at(s.charPath[static_cast<size_t>(i + 1)]) : nullptr;
    x.u = SegCode(*x.seg);
    x.p = p;
    x.n = x.next != nullptr ? SegCode(*x.next) : 0;
    x.w = SegWidth(x.seg->box);
    x.h = SegHeight(x.seg->box);
    x.prevH = x.prev != nullptr ? SegHeight(x.prev->box) : 0;
    x.nextH = x.next != nullptr ? SegHeight(x.next->box) : 0;
    x.cs = s.charSize;
    return x;
}

int SegSize(const BoxRect& b, int mode) {
    return mode == 0 || mode == 2 ? SegHeight(b) : SegWidth(b);
}
bool InKanaRows(uint16_t c) {
    return IsDouble(c) && (LowByte(c) == 0x82 || LowByte(c) == 0x83);
}
bool InSymbolOrKanaRows(uint16_t c) {
    return c >= 0x82 && LowByte(c) >= 0x80 && LowByte(c) <= 0x83;
}

void FixCodesByNeighboursPass(JapaneseLineState* state) {
    if (state == nullptr) return;
    uint16_t p = 0;
    for (int i = 0; i < state->charCount; ++i) {
        const Position x = PositionAt(*state, i, p);
        uint16_t f = RuleOfCode(state, x);
        if (f == kRunGeneral) f = GeneralChecks(x);
        // This second step sees f from the rules above and may replace it. Only codes with a
        // katakana and kanji double appear here, as their choice needs the neighbours' classes
        // too.
        switch (Nat(x.u)) {
            case 0x8347:  // エ
                if (x.mode == 0 || x.mode == 2) {
                    if (13 * int64_t{x.w} < 10 * int64_t{x.h} && IsLatin(x.n)) {
                        f = 'I';
                        break;
                    }
                    if (state->kanaHeight > 0 && state->kanaHeight < x.h) {
                        f = Sjis(0x8D48);
                        break;
                    }
                }
                f = KanaOrKanji(x, f, Sjis(0x8D48), false);
                break;
            case 0x834A:
            case 0x835E:
            case 0x836A:
            case 0x836E:
            case 0x837A:
            case 0x838D: f = KanaOrKanji(x, f, MapKatakanaKanjiLookAlike(x.u, true), false); break;
            case 0x8367: f = KanaOrKanji(x, f, MapKatakanaKanjiLookAlike(x.u, true), true); break;
            case 0x815B:
                if (f == 0) f = LongVowelCheck(x);
                break;
            default: break;
        }
        cjk::SegmentHypothesis& seg = state->hyp.at(state->charPath[static_cast<size_t>(i)]);
        if (f != 0) InsertCandidateCode(&seg.cand, f, 0);
        // The code is read back after the change so that the next position is judged by the
        // corrected neighbour.
        p = SegCode(seg);
    }
}

// One path position as the marks pass measures it: L along the line, T
// across it, against the reference height a.
struct ShapeView {
    const JapaneseLineState* state;
    const cjk::SegmentHypothesis* seg;
    const cjk::SegmentHypothesis* prev;
    const cjk::SegmentHypothesis* next;
    int mode;
    uint16_t u, p, n;
    int64_t L, T, a;
    int32_t prevH, nextH;
    // flat means longer than 1.5 times its thickness; tall means more than five sixths of the
    // reference height. At a = 30 a T of 26 is tall (300 < 312) and 25 is not.
    bool flat() const { return 15 * T < 10 * L; }
    bool tall() const { return 10 * a < 12 * T; }
    bool level() const { return mode == 0 || mode == 2; }
    const BoxRect& box() const { return seg->box; }
};

// ・ for a dot whose foot sits nearer R's middle than R's foot, else '.'.
uint16_t LowDotAgainst(const ShapeView& v, const cjk::SegmentHypothesis& r) {
    const int32_t bottom = v.box().bottom;
    // With a reference from 100 to 130 a dot whose foot is at 112 is 12 from the foot and 3 from
    // the middle at 115, which gives ・ in mode 0.
    const int32_t toFoot = std::abs(r.box.bottom - bottom), toMid = std::abs(Mid(r.box) - bottom);
    return (v.mode == 2 && toFoot < toMid) || (v.mode == 0 && toMid < toFoot) ? kMiddleDot : '.';
}

// Moves candidate k to the front with its own distance.
void PutCandidateFirst(CandidateList* list, int k) {
    // The three arrays run in parallel and must shift together, or distances would end up with the
    // wrong codes. k must be a valid index of the list.
    const uint16_t code = list->codes[k], dist = list->dist[k], aux = list->aux[k];
    for (int j = k; j > 0; --j) {
        list->codes[j] = list->codes[j - 1];
        list->dist[j] = list->dist[j - 1];
        list->aux[j] = list->aux[j - 1];
    }
    list->codes[0] = code;
    list->dist[0] = dist;
    list->aux[0] = aux;
}

// The apostrophe, '-', '.', '_' and '~' settled by their height against a
// neighbour of the line's size. 0 leaves the mark; kRunGeneral is not used.
uint16_t SmallMarkByShape(const ShapeView& v, CandidateList* list) {
    if (!v.level()) return v.u == '.' ? kMiddleDot : 0;
    const BoxRect& b = v.box();
    // 999 marks a neighbour that is missing or at least 1.5 reference heights away. Otherwise dp
    // and dn hold how far the neighbour's height is from the reference.
    int64_t dp = 999, dn = 999;
    if (v.prev != nullptr && v.p != 0 && (b.left - v.prev->box.right) * int64_t{10} < 15 * v.a)
        dp = std::abs(v.prevH - v.a);
    if (v.next != nullptr && v.n != 0 && (v.next->box.left - b.right) * int64_t{10} < 15 * v.a)
        dn = std::abs(v.nextH - v.a);
    // The next character must fit better by more than 5 to displace the previous one. At a = 40,
    // heights 30 and 38 give 10 and 2, so next is chosen; 30 and 34 give 10 and 6, so previous
    // stays.
    const cjk::SegmentHypothesis* ref = v.p == 0 || dn < dp - 5 ? (v.n != 0 ? v.next : nullptr) : v.prev;
    if (ref != nullptr && 2 * int64_t{SegHeight(ref->box)} < v.a) ref = nullptr;
    const bool dotBeside = v.p == '.' || v.n == '.';
    if (ref != nullptr) {
        const int32_t rh = SegHeight(ref->box);
        // Position is tested before shape: a flat stroke in the lowest third is an underscore,
        // while the same stroke near the top is examined as '~' or a quote.
        if (b.top < ref->box.bottom + rh / 3 && v.flat()) return '_';
        if (b.top > ref->box.top - rh / 4) {
            if (19 * v.T < 10 * v.L) return '~';
            if (v.T < 21 || 2 * v.a >= 3 * v.T) {
                // Among small marks near the top, one still more than 5 units under the
                // reference's top is a dot. A dot beside it suggests a row of points, so ・ is then
                // avoided.
                if (b.top + 5 < ref->box.top) return dotBeside ? '.' : LowDotAgainst(v, *ref);
                return v.L + 2 < v.T ? '\'' : '"';
            }
            // A large glyph high up: the first double-byte reading that is
            // not a dash.
            const int count = std::min<int>(list->count, kMaxCandidates);
            for (int k = 1; k < count; ++k) {
                const uint16_t c = list->codes[k];
                if (IsDouble(c) && c != kLongVowel && c != kKanjiOne) {
                    PutCandidateFirst(list, k);
                    // 0 is returned because the list has already been reordered; a code here would
                    // be inserted in front of the chosen one.
                    return 0;
                }
            }
        }
    }
    if (v.T + 2 < v.L) return '-';
    if (v.u == '\'' && v.n != 0) {
        const BoxRect& nb = v.next->box;
        const int32_t toTop = std::abs(nb.top - b.top), toMid = std::abs(Mid(nb) - b.top);
        // An apostrophe nearer to the next character's top than to its middle is a real one and
        // stays. Only lower marks go on to be split into ・ and '.'.
        if (!((v.mode == 2 && toTop < toMid) || (v.mode == 0 && toMid < toTop))) return 0;
        const int32_t footToFoot = std::abs(nb.bottom - b.bottom), footToMid = std::abs(Mid(nb) - b.bottom);
        const bool raised = (v.mode == 2 && footToFoot < footToMid) || (v.mode == 0 && footToMid < footToFoot);
        return !dotBeside && raised ? kMiddleDot : '.';
    }
    if (v.prev != nullptr && IsDouble(v.p) && v.state->charSize < 2.0f * static_cast<float>(v.prevH) &&
        (v.n == 0 || IsDouble(v.n)) && v.mode == 0 && b.top < v.prev->box.bottom + v.prevH / 3)
        return kFullStop;
    if (ref != nullptr && !dotBeside) return LowDotAgainst(v, *ref);
    return '.';
}

uint16_t MarkByShape(const ShapeView& v, CandidateList* list) {
    const BoxRect& b = v.box();
    const bool nSingle = v.n != 0 && !IsDouble(v.n);
    switch (v.u) {
        case '\'':
        case '-':
        case '.':
        case '_':
        case '~': return SmallMarkByShape(v, list);
        case '0':
        case 'O':
        case 'o':
            if (IsDigit(v.p) || IsDigit(v.n)) return v.a < 2 * v.T ? '0' : 0;
            if (IsDouble(v.p) && !nSingle) {
                // After a double-byte character size decides between four readings. At a = 36 a T
                // of 17 is 。, 29 is 'o' and 30 is 'O', while a shape narrower than two thirds of
                // its height is '0' instead of a letter.
                const bool narrow = 15 * v.L < 10 * v.T;
                // Without a reference height no size test is possible, so only the proportions
                // choose.
                if (v.a < 1) return narrow ? '0' : 'O';
                if (2 * v.T < v.a) return kFullStop;
                if (narrow) return '0';
                return 12 * v.T < 10 * v.a ? 'o' : 'O';
            }
            if (v.p < 256 && !IsDouble(v.n)) return v.tall() ? 'O' : 'o';
            return 0;
        case '5':
        case 'S':
        case 's':
            if (v.p < 256) {
                // With neither letters nor double-byte codes around it the glyph is a digit, with
                // no digits it is a letter. When both a letter and a digit are beside it the
                // reading is left alone.
                if (!IsLatin(v.p) && !IsLatin(v.n) && !IsDouble(v.n)) return v.tall() ? '5' : 0;
                if (!IsDigit(v.p) && !IsDigit(v.n) && !IsDouble(v.n)) return v.tall() ? 'S' : 's';
                return 0;
            }
            if (v.u == '5') return 0;
            return v.tall() ? 'S' : 's';
        case '9':
        case 'g':
            if (IsLatin(v.p) || IsLatin(v.n)) return IsDigit(v.p) || IsDigit(v.n) ? 0 : 'g';
            return '9';
        case 'C':
        case 'V':
        case 'W':
        case 'X':
        case 'Z':
        case 'c':
        case 'v':
        case 'w':
        case 'x':
        case 'z': {
            // The two cases of these letters have the same shape, so only height tells them apart;
            // the code is first brought to upper case and then lowered if the glyph is not tall.
            const uint16_t upper = IsUpper(v.u) ? v.u : static_cast<uint16_t>(v.u - 'a' + 'A');
            return v.tall() ? upper : static_cast<uint16_t>(upper - 'A' + 'a');
        }
        case 'P':
        case 'p': {
            if (v.state->lineNode == nullptr) return 0;
            const int64_t above = int64_t{v.state->lineNode->box.top} - b.top;
            // A p starts well under the line's top, a P near it. With T = 40 a glyph 10 units
            // below the top is still 'P' (40 >= 40), and one 11 below is 'p'.
            return v.T >= 4 * above ? 'P' : 'p';
        }
        case '|': {
            if (IsDigit(v.p) || IsDigit(v.n)) return '1';
            const int count = std::min<int>(list->count, kMaxCandidates);
            for (int k = 1; k < count; ++k) {
                const uint16_t c = list->codes[k];
                if (c == '1' || c == 'I' || c == 'l') return c;
            }
            return 0;
        }
        default: break;
    }
    if (v.u == kLongVowel || v.u == kKanjiOne) {
        if (v.level() && v.flat()) {
            const cjk::SegmentHypothesis* ref = nullptr;
            if (v.prev != nullptr && v.p != 0 && 2 * int64_t{v.prevH} > v.a)
                ref = v.prev;
            else if (v.next != nullptr && v.n != 0 && 2 * int64_t{v.nextH} > v.a)
                ref = v.next;
            // A long stroke ending in the lowest quarter of a full-sized neighbour is an
            // underscore. Higher ones are dashes in a single-byte run and stay as they are
            // elsewhere.
            if (ref != nullptr && b.top < ref->box.bottom + SegHeight(ref->box) / 4) return '_';
        }
        if (v.p < 256 && !IsDouble(v.n)) return v.flat() ? '-' : '.';
        return 0;
    }
    return 0;
}

void FixMarksByShapePass(JapaneseLineState* state) {
    if (state == nullptr || state->charCount == 0) return;
    const int mode = LineMode(*state);
    // Kanji and digits fill the line's height and are preferred; the Latin height serves only when
    // neither was measured. All heights may be 0, which makes a 0 and every glyph tall.
    const int64_t a = state->kanjiHeight != 0 || state->digitHeight != 0
                          ? std::max(state->kanjiHeight, state->digitHeight)
                          : state->latinHeight;
    uint16_t p = 0;
    for (int i = 0; i < state->charCount; ++i) {
        cjk::SegmentHypothesis& seg = state->hyp.at(state->charPath[static_cast<size_t>(i)]);
        ShapeView v{};
        v.state = state;
        v.seg = &seg;
        v.prev = i > 0 ? &state->hyp.at(state->charPath[static_cast<size_t>(i - 1)]) : nullptr;
        v.next = i + 1 < state->charCount ? &state->hyp.at(state->charPath[static_cast<size_t>(i + 1)]) : nullptr;
        v.mode = mode;
        v.u = SegCode(seg);
        v.p = p;
        v.n = v.next != nullptr ? SegCode(*v.next) : 0;
        const int64_t w = SegWidth(seg.box), h = SegHeight(seg.box);
        v.L = v.level() ? w : h;
        v.T = v.level() ? h : w;
        v.a = a;
        v.prevH = v.prev != nullptr ? SegHeight(v.prev->box) : 0;
        v.nextH = v.next != nullptr ? SegHeight(v.next->box) : 0;
        const uint16_t t = MarkByShape(v, &seg.cand);
        if (t != 0) InsertCandidateCode(&seg.cand, t, 0);
        p = SegCode(seg);
    }
}

void JoinDotsToEllipsisPass(JapaneseLineState* state) {
    if (state == nullptr) return;
    const int mode = LineMode(*state);
    // On sideways lines three points in a row are not joined.
    if (mode == 1 || mode == 3) return;
    // The bound and the codes are read again in each round because a merge changes the path under
    // the loop. i stays on the merged position, which then no longer reads '.'.
    for (int i = 0; i + 2 < state->charCount; ++i) {
        auto code = [&](int k) { return SegCode(state->hyp.at(state->charPath[static_cast<size_t>(k)])); };
        if (code(i) == '.' && code(i + 1) == '.' && code(i + 2) == '.')
            MergePathPositions(state, i, i + 2, Sjis(0x8163));
    }
}

void FixLatinCaseAndDashesPass(JapaneseLineState* state) {
    if (state == nullptr || state->charCount == 0) return;
    const int count = state->charCount;
    auto seg = [&](int k) -> cjk::SegmentHypothesis& { return state->hyp.at(state->charPath[static_cast<size_t>(k)]); };
    int32_t capH = 0;
    uint16_t p = 0;
    for (int i = 0; i < count; ++i) {
        cjk::SegmentHypothesis& s = seg(i);
        const uint16_t u = SegCode(s), n = i + 1 < count ? SegCode(seg(i + 1)) : 0;
        uint16_t f = 0;
        // A missing neighbour is 0 and passes, so a dash alone at either end of a single-byte run
        // becomes '-' too.
        if ((u == '-' || u == '~' || u == kKanjiOne || u == kLongVowel) && p <= 127 && n < 128) {
            f = '-';
        } else if (u == '-' || u == '~') {
            // 一 needs kanji on both sides, or the line's start and a kanji after it; anything else
            // gives the long vowel.
            f = (p == 0 || LowByte(p) >= 0x88) && LowByte(n) >= 0x88 ? kKanjiOne : kLongVowel;
        } else if (u == 'c' || u == 'o' || u == 'p' || u == 's') {
            if (IsUpper(p) || IsUpper(n)) f = LatinLowerToUpperLookAlike(u);
        } else if (u == 'i' || u == 'l' || u == '|') {
            if (p == kDai) f = '1';
        } else if (u == Sjis(0x836A) && (p == kDai || n == Sjis(0x9594) || n == Sjis(0x8EBA))) {
            f = Sjis(0x93F1);
        } else if (LowByte(u) >= 0x88 && IsPairKanji(u)) {
            auto rowMark = [](uint16_t c) { return LowByte(c) >= 0x81 && LowByte(c) <= 0x83; };
            // Handles kanji that are misread katakana in names: 社 before or 株 after may stand next
            // to a name, and otherwise symbols or kana must. One plain kanji on either side blocks
            // this test.
            const bool company = (p == Sjis(0x8ED0) || rowMark(p)) && (n == Sjis(0x8A94) || rowMark(n));
            const bool katakanaSide =
                (LowByte(p) == 0x83 || p <= 127) && (n < 128 || n == kKanjiOne || IsPairKanji(n) || LowByte(n) == 0x83);
            if (company || katakanaSide) f = MapKatakanaKanjiLookAlike(u, false);
        }
        if (f != 0) InsertCandidateCode(&s.cand, f, 0);
        p = SegCode(s);
        // Measured after the correction, so letters just raised to capitals also count towards the
        // line's capital height.
        if (IsUpper(p)) capH = std::max(capH, SegHeight(s.box));
    }
    if (capH == 0) {
        const int32_t base = state->kanjiHeight != 0 || state->digitHeight != 0
                                 ? std::max(state->kanjiHeight, state->digitHeight)
                                 : state->latinHeight;
        // Without a capital in the line its height is estimated as four fifths of the reference:
        // 40 gives 32.
        capH = base * 4 / 5;
    }
    // The second walk is separate because capH is only known once the whole line has been seen.
    p = 0;
    for (int i = 0; i < count; ++i) {
        cjk::SegmentHypothesis& s = seg(i);
        const uint16_t u = SegCode(s), n = i + 1 < count ? SegCode(seg(i + 1)) : 0;
        const int64_t h = SegHeight(s.box);
        uint16_t f = 0;
        bool decided = false;
        if (u < 0x80 && LatinLowerToUpperLookAlike(u) != u && IsLower(u)) {
            // Height or a capital beside the letter is enough. With capH 32 a glyph of 29 is
            // raised (290 > 288) and one of 28 only beside a capital.
            if (10 * h > 9 * int64_t{capH} || IsUpper(p) || IsUpper(n)) {
                f = LatinLowerToUpperLookAlike(u);
                decided = true;
            }
        } else if (u == 'l' || u == '|') {
            if (IsUpper(p) || IsUpper(n)) {
                f = 'I';
                decided = true;
            }
        }
        // Between two kanji a katakana with a kanji double is read as the kanji, the reverse of
        // the first walk.
        if (!decided && LowByte(p) >= 0x88 && LowByte(n) >= 0x88 && IsPairKatakana(u))
            f = MapKatakanaKanjiLookAlike(u, true);
        if (f != 0) InsertCandidateCode(&s.cand, f, 0);
        p = SegCode(s);
    }
}

void MakeSmallKanaBySizePass(JapaneseLineState* state) {
    if (state == nullptr) return;
    const int mode = LineMode(*state);
    // From mode 2 on, r is the previous position as well, so only that one neighbour is compared.
    const bool bothBefore = mode >= 2;
    bool previousMadeSmall = false;
    for (int i = 0; i < state->charCount; ++i) {
        cjk::SegmentHypothesis& seg = state->hyp.at(state->charPath[static_cast<size_t>(i)]);
        const uint16_t e = SegCode(seg);
        uint16_t form = 0;
        const int k = SmallKanaFormOf(e, &form);
        // form receives the small counterpart, and k is the class of the kana. 0 means that no
        // small form exists; the chain of small characters ends there.
        if (k == 0) {
            previousMadeSmall = false;
            continue;
        }
        const int qi = i - 1, ri = bothBefore ? i - 1 : i + 1;
        const cjk::SegmentHypothesis* sq = qi >= 0 ? &state->hyp.at(state->charPath[static_cast<size_t>(qi)]) : nullptr;
        const cjk::SegmentHypothesis* sr =
            ri >= 0 && ri < state->charCount ? &state->hyp.at(state->charPath[static_cast<size_t>(ri)]) : nullptr;
        const uint16_t q = sq != nullptr ? SegCode(*sq) : 0, r = sr != nullptr ? SegCode(*sr) : 0;
        const int64_t f = sq != nullptr ? SegSize(sq->box, mode) : 0;
        const int64_t hh = sr != nullptr ? SegSize(sr->box, mode) : 0;
        const int64_t g = SegSize(seg.box, mode);

        // Limits in percent of the neighbour's size: pm for the usual comparison, po a looser one
        // for classes 3 and 5 after katakana. Kana that are naturally low, such as エ, ユ and つ, get
        // stricter limits.
        int pm = 81, po = 83;
        const uint16_t en = Nat(e), qn = Nat(q);
        if (en == 0x8341) {  // ア
            pm = 73;
            po = 75;
        } else if (en == 0x8343) {  // イ
            // ウィ, ヴィ, ティ and ディ are common, so an イ after these may be larger and still count as
            // small.
            if (qn == 0x8345 || qn == 0x8394) {
                pm = 85;
                po = 90;
            } else if (qn == 0x8365 || qn == 0x8366) {
                pm = 85;
                po = 95;
            }
        } else if (en == 0x8347 || en == 0x8386) {  // エ ユ
            const bool soft = q > 0xFF && (qn == 0x8345 || qn == 0x8356 || qn == 0x8357);
            pm = soft ? 70 : 65;
            po = soft ? 75 : 70;
        } else if (en == 0x82A2 || en == 0x82C2) {  // い つ
            pm = 70;
            po = 75;
        }
        const int64_t aq = InKanaRows(q) ? KanaSizeAdjustOf(q) : 0, ar = InKanaRows(r) ? KanaSizeAdjustOf(r) : 0;
        // Neighbours with unusual proportions shift the limit, but never beyond 99, so a glyph of
        // equal size does not pass. With pm 81, no adjustment and a neighbour of 40, sizes up to
        // 32 are small and 33 is not.
        const int64_t lq = std::min<int64_t>(pm + aq, 99), lr = std::min<int64_t>(pm + ar, 99);
        const int64_t lo = std::min<int64_t>(po + aq, 99);
        // After a kana just made small the ratio is misleading, since both are small. A glyph at
        // most 5 percent larger than it follows suit, for example 21 after 20; ア is excepted.
        const bool followsSmall = previousMadeSmall && 100 * g <= 105 * f && en != 0x8341;
        bool small = false;
        // Any one of these conditions is enough. They run from direct size comparison through
        // known small-kana contexts to the line's start, つ after a kanji or other high-lead code,
        // and finally position alone.
        if (InKanaRows(q) && (100 * g <= f * lq || (InSymbolOrKanaRows(r) && 100 * g < hh * lr) || followsSmall))
            small = true;
        else if ((k == 3 || k == 5) && q > 0xFF && LowByte(q) == 0x83 && (100 * g <= f * lo || followsSmall))
            small = true;
        else if (IsSmallKanaContext(q, k) && g < f)
            small = true;
        else if (q == 0 && InSymbolOrKanaRows(r) && 100 * g < hh * lr)
            small = true;
        else if (en == 0x82C2 && q != 0 && LowByte(q) >= 0x84 &&
                 ((InSymbolOrKanaRows(r) && (100 * g < hh * lr || (r == Sjis(0x82C4) && 100 * g < 80 * hh))) ||
                  (r == 0 && 100 * g < 60 * f)))
            small = true;
        else if (mode == 0 && sq != nullptr && sr != nullptr && InKanaRows(q) && InKanaRows(r) &&
                 sq->box.top - seg.box.top >= 3 && sq->box.bottom > seg.box.bottom && sr->box.top - seg.box.top >= 3 &&
                 sr->box.bottom > seg.box.bottom)
            small = true;
        if (small) InsertCandidateCode(&seg.cand, form, 0);
        // Kept for the next round, where it feeds followsSmall.
        previousMadeSmall = small;
    }
}

}  // namespace jctxpass

// charSize, heightStat and the script heights must have been measured before this call; a script
// height of 0 is taken as not measured.
void FixCodesByNeighbours(JapaneseLineState* state) {
    jctxpass::FixCodesByNeighboursPass(state);
}
void FixMarksByShape(JapaneseLineState* state) {
    jctxpass::FixMarksByShapePass(state);
}
void JoinDotsToEllipsis(JapaneseLineState* state) {
    jctxpass::JoinDotsToEllipsisPass(state);
}
void FixLatinCaseAndDashes(JapaneseLineState* state) {
    jctxpass::FixLatinCaseAndDashesPass(state);
}
// Compares boxes only with their neighbours, so it needs the line mode but none of the measured
// heights.
void MakeSmallKanaBySize(JapaneseLineState* state) {
    jctxpass::MakeSmallKanaBySizePass(state);
}

}  // namespace engine::japanese
