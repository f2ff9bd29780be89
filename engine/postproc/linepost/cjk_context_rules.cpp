/*
 * Settles look-alike characters of a recognised line, such as 0 against O or a dash against an
 * underline, from neighbouring codes and glyph size. ApplyCjkContextRules estimates a reference
 * height from the line's characters and picks the entry for the language, which fills a
 * RuleContext for RunRules. RunRules takes a Char snapshot of each node and hands it to a rule,
 * which writes its choice through Set. Changes land in the nodes at once, so a character sees
 * corrected codes before it and unprocessed codes after it.
 */
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "postproc/linepost/candidate_ops.h"
#include "postproc/linepost/cjk_line_rules.h"
#include "postproc/linepost/line_utils.h"

// The context rules of the CJK line rules: one pass per line over the
// characters in order, each character's code choosing at most one rule.
namespace engine {

namespace {

enum class CodeSet { Chinese, Japanese, Korean };

// Characters a forward scan must not rely on: the marks, and the zero and one look-alikes whose
// own rule has not run yet.
constexpr uint16_t kAmbiguous[] = {'0', 'o', 'O', '1', 'l', 'I', '.', '/', ',', '-'};

// A missing neighbour gives 0, so the rules read 0 as the edge of the line.
uint16_t FirstCode(const LayoutNode* n) {
    return n ? n->cand.codes[0] : 0;
}
int32_t Width(const LayoutNode* n) {
    return n->box.right - n->box.left + 1;
}
// Boxes include both edges and y grows upwards: top 29 and bottom 10 make a height of 20.
int32_t Height(const LayoutNode* n) {
    return n->box.top - n->box.bottom + 1;
}
bool IsCjk(uint16_t c) {
    return c > 255;
}
// Also true for 0, so the edge of the line counts as single-byte unless a rule excludes it.
bool IsSingleByte(uint16_t c) {
    return c <= 255;
}
bool IsMark(uint16_t c) {
    return c == '.' || c == '/' || c == ',' || c == '-';
}
bool IsAmbiguous(uint16_t c) {
    return std::find(std::begin(kAmbiguous), std::end(kAmbiguous), c) != std::end(kAmbiguous);
}
bool IsUpperLatin(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLowerLatin(uint16_t c) {
    return c >= 'a' && c <= 'z';
}

// What one pass knows about its line.
struct RuleContext {
    int16_t code;
    CodeSet set;
    // Held by reference, so the forms have to stay alive for the whole pass.
    const CjkCodeForms& forms;
    int32_t e;  // reference character height
    bool turned;
    // Read by the '^' rule of the Chinese rows; the Japanese and Korean entries pass 0.
    uint16_t classFlags;
};

// Snapshot taken before the character's rule runs: c is its code, s and r are the codes before and
// after it, w and h its size. After a Set, c still holds the old code, and FirstCode(p) gives the
// new one.
struct Char {
    LayoutNode* p;
    uint16_t c, s, r;
    int32_t w, h;
    bool latinPass;
};

// The replaced code is not simply lost: it changes places with the new one, or moves down the list
// when the new one is inserted.
void Set(LayoutNode* p, uint16_t code) {
    PlaceCandidateAt(p, code, 0);
}

// Taller than 10/12 of the reference: with e = 24 the height must exceed 20.
bool Tall(const RuleContext& x, const Char& ch) {
    return int64_t{ch.h} * 12 > int64_t{x.e} * 10;
}
// The same limit on width, which takes the part of height for glyphs on a turned line.
bool Wide(const RuleContext& x, const Char& ch) {
    return int64_t{ch.w} * 12 > int64_t{x.e} * 10;
}

// The neighbours seen past the marks (backwards) and the ambiguous
// characters (forwards).
uint16_t ScanBack(const LayoutNode* p) {
    // Look-alikes are not skipped here, because the characters before p have already been through
    // their rules.
    for (const LayoutNode* n = p->prev; n; n = n->prev) {
        if (!IsMark(FirstCode(n))) return FirstCode(n);
    }
    return 0;
}
uint16_t ScanForward(const LayoutNode* p) {
    for (const LayoutNode* n = p->next; n; n = n->next) {
        if (!IsAmbiguous(FirstCode(n))) return FirstCode(n);
    }
    return 0;
}

// Upper or lower look-alike by the glyph's size; on a turned line a glyph
// the Latin pass did not read is taken upper case when `turnedUpper`.
void CaseBySize(const RuleContext& x, const Char& ch, bool turnedUpper) {
    // Reads the node again rather than ch.c, since the calling rule may just have changed the
    // code.
    const auto low = static_cast<uint8_t>(FirstCode(ch.p) & 0xFF);
    if (turnedUpper && x.turned && !ch.latinPass) {
        Set(ch.p, ToUpperLookalike(low));
    } else {
        Set(ch.p, Tall(x, ch) ? ToUpperLookalike(low) : ToLowerLookalike(low));
    }
}

bool IsZeroLike(const RuleContext& x, uint16_t c) {
    return c == '0' || c == 'o' || c == 'O' || c == x.forms.fullStop || c == x.forms.zeroMark;
}

// The zero mark or '0' for a tall (or, on a turned line, wide) round glyph
// between CJK characters; 。 otherwise. Korean sets only '0'.
void ZeroBetweenCjk(const RuleContext& x, const Char& ch, uint16_t s1, uint16_t r1) {
    // A zero or numeral on either side favours the zero mark over '0' whatever the glyph's
    // proportions.
    const bool numeralBeside = IsZeroOrNumeral(x.code, s1) || IsZeroOrNumeral(x.code, r1);
    const int64_t w = ch.w, h = ch.h;
    // Upright case. With h = 22, a width of 20 is round enough for the zero mark (240 >= 220),
    // while 17 gives '0' (204 < 220) unless a numeral is beside it. Korean sets '0' for the narrow
    // shape and otherwise keeps the code.
    if ((!x.turned || ch.latinPass) && Tall(x, ch)) {
        if (x.set == CodeSet::Korean) {
            if (w * 12 < h * 10) Set(ch.p, '0');
        } else {
            Set(ch.p, numeralBeside || w * 12 >= h * 10 ? x.forms.zeroMark : '0');
        }
    } else if (x.turned && !ch.latinPass && (x.set != CodeSet::Korean || Wide(x, ch))) {
        // Width and height change roles here, because the glyph lies on its side.
        if (x.set == CodeSet::Korean) {
            if (h * 12 < w * 10) Set(ch.p, '0');
        } else if (Wide(x, ch)) {
            Set(ch.p, numeralBeside || h * 12 >= w * 10 ? x.forms.zeroMark : '0');
        } else {
            Set(ch.p, x.forms.fullStop);
        }
    } else if (x.set != CodeSet::Korean) {
        Set(ch.p, x.forms.fullStop);
    }
}

void ZeroLikeRule(const RuleContext& x, const Char& ch) {
    const uint16_t s1 = ScanBack(ch.p);
    // Korean reads its full stop in the place of the zero mark here.
    const uint16_t stopper = x.set == CodeSet::Korean ? x.forms.fullStop : x.forms.zeroMark;
    // After the stopper the forward scan is skipped, and r1 = 0 makes the place look like the end
    // of the line.
    const uint16_t r1 = s1 == stopper ? 0 : ScanForward(ch.p);
    // Needs CJK before, with CJK, a percent sign or nothing after, or else CJK after at the start
    // of the line.
    const bool cjkCondition = (IsCjk(s1) && (IsCjk(r1) || r1 == 0 || r1 == '%')) || (s1 == 0 && IsCjk(r1));
    const bool digitBeside = IsAsciiDigit(s1) || IsAsciiDigit(r1);
    const int64_t e = x.e, w = ch.w, h = ch.h;
    const bool japanese = x.set == CodeSet::Japanese;
    // Comes before the digit test, so a dot under half the reference both ways becomes a full stop
    // even beside a digit.
    if (x.set == CodeSet::Chinese && h * 2 < e && w * 2 < e && (x.code == 1 || x.code == 2)) {
        Set(ch.p, x.forms.fullStop);
    } else if (digitBeside) {
        // The height limit keeps dots from becoming zeros: with e = 24 the glyph must be higher
        // than 8, or 12 in Japanese. A smaller one keeps its code.
        if (h * (japanese ? 2 : 3) > e) Set(ch.p, '0');
    } else if (japanese ? IsSingleByte(s1) && IsSingleByte(r1) && h * 2 > e : !IsCjk(s1) && !IsCjk(r1)) {
        Set(ch.p, 'O');
    } else if (cjkCondition) {
        ZeroBetweenCjk(x, ch, s1, r1);
    }
    // The branches above may set 'O' without regard to size; this step then settles its case.
    // Codes above 255 are left as they are.
    if (IsSingleByte(FirstCode(ch.p))) CaseBySize(x, ch, true);
}

void OneLikeRule(const Char& ch) {
    const uint16_t s2 = ScanBack(ch.p), r2 = ScanForward(ch.p);
    if (IsAsciiDigit(s2) || IsAsciiDigit(r2) || ((IsCjk(s2) || s2 == 0) && (IsCjk(r2) || r2 == '%')) ||
        (IsCjk(s2) && r2 == 0) || (IsSingleByteSymbol(s2) && IsSingleByteSymbol(r2))) {
        Set(ch.p, '1');
    }
}

// The bar: true when the rules stop for the rest of the line.
bool BarRule(const RuleContext& x, const Char& ch) {
    if (IsAsciiDigit(ch.s & 0xFF) || IsAsciiDigit(ch.r & 0xFF)) {
        Set(ch.p, '1');
        // Beside a digit the bar ends the pass for Chinese and Korean; Japanese goes on with the
        // next character.
        return x.set != CodeSet::Japanese;
    }
    // The letters around the bar decide: after a small letter it is 'l', between capitals 'I',
    // between a capital and a small letter 'l', and after a capital with no letter following '1'.
    if (IsLowerLatin(ch.s & 0xFF)) {
        Set(ch.p, 'l');
    } else if (IsUpperLatin(ch.s) && !IsLatinLetter(ch.r)) {
        Set(ch.p, '1');
    } else if (IsUpperLatin(ch.s) && IsUpperLatin(ch.r)) {
        Set(ch.p, 'I');
    } else if (IsUpperLatin(ch.s) && IsLowerLatin(ch.r)) {
        Set(ch.p, 'l');
    } else {
        // For a bar alone on its line this puts 'l' first, so the search below finds it at
        // position 0 and keeps it.
        if (ch.s == 0 && ch.r == 0) Set(ch.p, 'l');
        const int n = std::min<int>(ch.p->cand.count, kMaxCandidates);
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i) {
            const uint16_t c = ch.p->cand.codes[i];
            if (c == 'I' || c == 'l' || c == '1') found = i;
        }
        // Otherwise the highest-ranked of I, l and 1 among the candidates moves to the front, with
        // '1' as the fallback when none is listed.
        if (found >= 0) {
            SwapCandidates(ch.p, 0, found);
        } else {
            Set(ch.p, '1');
        }
    }
    return false;
}

// Letters whose two cases share one shape, so that size is what tells them apart.
bool IsCaseShapeLetter(uint16_t c) {
    switch (c) {
        case 'C':
        case 'c':
        case 'z':
        case 'Z':
        case 'U':
        case 'u':
        case 'V':
        case 'v':
        case 'W':
        case 'w': return true;
        default: return false;
    }
}

void PRule(const RuleContext& x, const Char& ch) {
    // The test below compares box bottoms, which do not show the baseline when the glyph is
    // turned.
    if (x.turned && !ch.latinPass) {
        Set(ch.p, 'P');
        return;
    }
    // A usable neighbour is a Latin letter other than p, and higher than 6/10 of the reference:
    // with e = 30, more than 18. The one before is preferred.
    auto reference = [&](const LayoutNode* n, uint16_t code) {
        return n && IsLatinLetter(code) && code != 'p' && code != 'P' && int64_t{Height(n)} * 10 > int64_t{x.e} * 6;
    };
    const LayoutNode* ref = nullptr;
    if (reference(ch.p->prev, ch.s)) {
        ref = ch.p->prev;
    } else if (reference(ch.p->next, ch.r)) {
        ref = ch.p->next;
    }
    if (ref == nullptr) return;
    // Bottoms within 5 of each other count as level. Level with a letter taken to reach below the
    // baseline means 'p', level with another means 'P'.
    if (std::abs(ref->box.bottom - ch.p->box.bottom) <= 5) {
        const uint16_t rc = FirstCode(ref);
        Set(ch.p, rc == 'g' || rc == 'q' || rc == 'y' || rc == 'Q' ? 'p' : 'P');
    } else {
        // y grows upwards, so a neighbour's bottom of 100 against 90 here means that this glyph
        // hangs lower and is 'p'.
        Set(ch.p, ref->box.bottom >= ch.p->box.bottom ? 'p' : 'P');
    }
}

// '-', '_' and the one of the code set.
void DashRule(const RuleContext& x, const Char& ch) {
    const int64_t e = x.e, w = ch.w, h = ch.h;
    if (IsCjk(ch.s) || IsCjk(ch.r)) {
        const LayoutNode* next = ch.p->next;
        // Beside CJK a stroke wider than 7/10 of the reference is the one: with e = 30, wider than
        // 21. For code 2 a small mark above the middle of a following CJK glyph becomes the left
        // quote. Otherwise the code stays.
        if (w * 10 > e * 7) {
            Set(ch.p, x.forms.one);
        } else if (x.code == 2 && 2 * w < e && 2 * h < e && IsCjk(ch.r) && next && int64_t{Height(next)} * 10 > e * 7 &&
                   ch.p->box.bottom > (next->box.bottom + next->box.top) / 2) {
            Set(ch.p, x.forms.leftQuote);
        }
        return;
    }
    if (ch.s == '(' && ch.r == ')' && w * 10 > e * 7) {
        Set(ch.p, x.forms.one);
        return;
    }
    const LayoutNode* prev = ch.p->prev;
    bool underline = false;
    if (prev) {
        const uint16_t s = ch.s;
        // The line's edge and small marks do not show where the baseline lies, so after them the
        // stroke is a dash.
        const bool plainBefore =
            !(s == 0 || s == '-' || s == '~' || s == '`' || s == '.' || s == '^' || s == '_' || s == '"' || s == '\'');
        const int32_t m = (prev->box.bottom + prev->box.top) / 2;
        // Compares the stroke's bottom with the neighbour's bottom, and its top with the
        // neighbour's middle. After a letter from 100 to 130, a stroke from 101 to 104 is an
        // underline (1 < 11), while one from 113 to 116 is a dash (13 against 1).
        underline = plainBefore && std::abs(ch.p->box.bottom - prev->box.bottom) < std::abs(ch.p->box.top - m);
    }
    Set(ch.p, underline ? '_' : '-');
}

void FiveRule(const RuleContext& x, const Char& ch) {
    const uint16_t s = ch.s, r = ch.r;
    auto sOrS = [&] {
        if (x.turned && !ch.latinPass) {
            Set(ch.p, 'S');
        } else {
            Set(ch.p, Tall(x, ch) ? 'S' : 's');
        }
    };
    // A tall glyph with neither letters nor CJK beside it is '5'. The edge of the line passes this
    // test, so a tall glyph alone becomes '5' too.
    if (!IsCjk(s) && !IsLatinLetter(s) && !IsCjk(r) && !IsLatinLetter(r) && Tall(x, ch)) {
        Set(ch.p, '5');
    } else if (!IsCjk(s) && !IsAsciiDigit(s) && !IsCjk(r) && !IsAsciiDigit(r)) {
        sOrS();
    } else if ((s == '.' && IsCjk(r)) || (r == '.' && IsCjk(s))) {
        Set(ch.p, '5');
    } else if (ch.c == 's' || ch.c == 'S') {
        // In the remaining contexts an s or S has its case settled, and a '5' is left alone.
        sOrS();
    }
}

void CommaRule(const Char& ch) {
    const LayoutNode* prev = ch.p->prev;
    Set(ch.p, ',');
    if (ch.s == 0 || prev == nullptr) return;
    // A glyph rising above the top of the one before it is an apostrophe. After another
    // apostrophe, which itself sits high, it is enough to rise above that one's bottom.
    if ((ch.s == '\'' && ch.p->box.top > prev->box.bottom) || ch.p->box.top > prev->box.top) Set(ch.p, '\'');
}

// Chinese rows; true when the rules stop for the rest of the line.
bool ChineseRow(const RuleContext& x, const Char& ch) {
    const uint16_t c = ch.c, s = ch.s, r = ch.r;
    const CjkCodeForms& f = x.forms;
    const bool bigFive = x.code == 0 || x.code == 1;
    if (c == 'g' || c == '9') {
        if (IsLatinLetter(s) && IsLatinLetter(r)) {
            Set(ch.p, 'g');
        } else if ((IsAsciiDigit(s) && IsAsciiDigit(r)) || (s == '.' && IsCjk(r)) || (r == '.' && IsCjk(s))) {
            Set(ch.p, '9');
        }
    } else if (c == '5' || c == 's' || c == 'S') {
        FiveRule(x, ch);
    } else if (IsCaseShapeLetter(c)) {
        if (x.turned && !ch.latinPass) {
            Set(ch.p, ToUpperLookalike(static_cast<uint8_t>(c)));
        } else if ((c == 'C' || c == 'c') && s == '(' && r == ')') {
            // Between parentheses the letter is taken as the capital of "(C)", whatever its size.
            Set(ch.p, 'C');
        } else {
            CaseBySize(x, ch, false);
        }
    } else if (c == 'P' || c == 'p') {
        PRule(x, ch);
    } else if (c == 'r' && x.code == 2) {
        if ((IsCjk(s) && (IsCjk(r) || r == 0 || IsSingleByteSymbol(r))) ||
            ((IsCjk(s) || IsSingleByteSymbol(s)) && IsCjk(r))) {
            Set(ch.p, f.le);
        }
    } else if (c == '.' || c == f.fullStop) {
        // The two edges differ: the start of the line counts as single-byte, the end does not. A
        // dot that ends the line after a CJK character therefore goes on to the full stop test.
        if (IsSingleByte(s) || (IsSingleByte(r) && r != 0)) {
            // A dot more than twice as wide as it is high is a dash: 20 by 6 gives 12 < 20.
            Set(ch.p, 2 * ch.h < ch.w ? '-' : '.');
        } else if (!(IsZeroOrNumeral(x.code, s) && IsZeroOrNumeral(x.code, r))) {
            Set(ch.p, f.fullStop);
        }
    } else if (c == ',' || c == '\'' || c == f.fullComma) {
        // Both sides must be single-byte, line edges included, for the plain comma or apostrophe;
        // one CJK neighbour is enough for the full-width comma.
        if (IsSingleByte(s) && IsSingleByte(r)) {
            CommaRule(ch);
        } else {
            Set(ch.p, f.fullComma);
        }
    } else if (c == '-' || c == '_' || c == f.one) {
        DashRule(x, ch);
    } else if (c == '+') {
        if (Tall(x, ch)) Set(ch.p, f.ten);
    } else if (c == '"') {
        if (IsCjk(s) || IsCjk(r)) Set(ch.p, f.rightQuote);
    } else if (c == '`' || c == f.graveMark) {
        Set(ch.p, f.ideoComma);
    } else if (c == '|') {
        return BarRule(x, ch);
    } else if (bigFive && c == f.ke) {
        if (IsSingleByte(s) || IsSingleByte(r)) Set(ch.p, 'i');
    } else if (c == f.romanOne) {
        Set(ch.p, 'I');
    } else if (c == f.romanFive) {
        Set(ch.p, 'V');
    } else if ((c == '(' || c == ')') && x.turned) {
        Set(ch.p, c == '(' ? f.turnedLeftParen : f.turnedRightParen);
    } else if (bigFive && x.turned && (c == DbcsCode(0xA175) || c == DbcsCode(0xA176))) {
        Set(ch.p, c == DbcsCode(0xA175) ? DbcsCode(0xA177) : DbcsCode(0xA178));
    } else if ((c == '^' || (bigFive && c == DbcsCode(0xA173))) && !x.turned) {
        if (x.classFlags & 0x40) Set(ch.p, 'A');
    }
    return false;
}

// Japanese and Korean rows; true when the rules stop for the rest of the line.
bool JapaneseKoreanRow(const RuleContext& x, const Char& ch) {
    const uint16_t c = ch.c, s = ch.s, r = ch.r;
    const CjkCodeForms& f = x.forms;
    if (IsCaseShapeLetter(c)) {
        CaseBySize(x, ch, false);
    } else if (c == ',' || c == f.fullComma) {
        Set(ch.p, IsCjk(s) || IsCjk(r) ? f.fullComma : uint16_t(','));
    } else if (c == '`') {
        Set(ch.p, f.ideoComma);
    } else if (c == '|') {
        return BarRule(x, ch);
    } else if (c == f.one) {
        if (IsSingleByte(s) && IsSingleByte(r) && !(s == 0 && r == 0)) {
            Set(ch.p, int64_t{ch.w} * 10 > int64_t{ch.h} * 15 ? '.' : '-');
        }
    } else if (x.set == CodeSet::Korean && x.turned && (c == '(' || c == ')')) {
        Set(ch.p, c == '(' ? f.turnedLeftParen : f.turnedRightParen);
    }
    return false;
}

void RunRules(const RuleContext& x, LayoutNode* line) {
    for (LayoutNode* p = line->child; p; p = p->next) {
        const Char ch{p,        FirstCode(p), FirstCode(p->prev),       FirstCode(p->next),
                      Width(p), Height(p),    p->attr == kLatinPassAttr};
        bool stop = false;
        // Zero-like and one-like codes are tested before the rows, so forms.fullStop goes to
        // ZeroLikeRule in every code set.
        if (IsZeroLike(x, ch.c)) {
            ZeroLikeRule(x, ch);
        } else if (ch.c == 'l' || ch.c == 'I') {
            OneLikeRule(ch);
        } else if (x.set == CodeSet::Chinese) {
            stop = ChineseRow(x, ch);
        } else {
            stop = JapaneseKoreanRow(x, ch);
        }
        // Characters after the stop keep the codes they came with.
        if (stop) return;
    }
}

}  // namespace

void ApplyChineseRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation, uint16_t classFlags) {
    // Rotations 1 and 3 are the turned ones. The forms follow the code here, while the Japanese
    // and Korean entries use those of 3 and 4.
    RunRules({code, CodeSet::Chinese, CjkFormsFor(code), e, rotation == 1 || rotation == 3, classFlags}, line);
}

void ApplyJapaneseRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation) {
    RunRules({code, CodeSet::Japanese, CjkFormsFor(3), e, rotation == 1 || rotation == 3, 0}, line);
}

void ApplyKoreanRules(int16_t code, LayoutNode* line, int32_t e, int32_t rotation) {
    RunRules({code, CodeSet::Korean, CjkFormsFor(4), e, rotation == 1 || rotation == 3, 0}, line);
}

void ApplyCjkContextRules(int16_t code, LayoutTree* /*tree*/, LayoutNode* line, int32_t rotation, uint16_t classFlags) {
    if (line->child == nullptr) return;
    const bool turned = rotation == 1 || rotation == 3;
    int32_t tallest = 0;
    int64_t xSum = 0, xCount = 0, cjkSum = 0, cjkCount = 0;
    for (const LayoutNode* p = line->child; p; p = p->next) {
        const uint16_t c = FirstCode(p), s = FirstCode(p->prev), r = FirstCode(p->next);
        const int32_t w = Width(p), h = Height(p);
        // On a turned line a Latin letter's height is used only when the Latin pass read the
        // glyph.
        const bool counts = !turned || p->attr == kLatinPassAttr;
        if (c > 255) {
            // Leaves out flat strokes and small marks, which would pull the average down.
            if (w < 2 * h && h > 20) {
                cjkSum += h;
                cjkCount += 1;
            }
            continue;
        }
        const char ch = static_cast<char>(c);
        if (c < 128 && std::string_view("ABDEFGHKLMNPRTYbdghkpqy").find(ch) != std::string_view::npos) {
            // Capitals and letters with a long stroke give the full height directly. One must
            // stand beside another Latin letter, so that a stray misreading does not set the
            // reference.
            if (counts && (IsLatinLetter(s) || IsLatinLetter(r))) tallest = std::max(tallest, h);
        } else if (c < 128 && std::string_view("aefmnr").find(ch) != std::string_view::npos) {
            if (counts) {
                xSum += h;
                xCount += 1;
            }
        }
    }
    // Sources in order of preference: the tallest full-height letter, 9/10 of the mean CJK height,
    // 1.5 times the mean height of small letters, then the line box. CJK heights of 30 and 34 give
    // 57 / 2 = 28; small letters of 14 and 16 give 45 / 2 = 22.
    int32_t e = line->box.top - line->box.bottom + 1;
    if (tallest != 0) {
        e = tallest;
    } else if (cjkCount != 0) {
        e = static_cast<int32_t>((cjkSum * 9 / 10) / cjkCount);
    } else if (xCount != 0) {
        e = static_cast<int32_t>((xSum * 15 / 10) / xCount);
    }
    // Any code other than 3 and 4 is handled by the Chinese rules.
    if (code == 3) {
        ApplyJapaneseRules(code, line, e, rotation);
    } else if (code == 4) {
        ApplyKoreanRules(code, line, e, rotation);
    } else {
        ApplyChineseRules(code, line, e, rotation, classFlags);
    }
}

}  // namespace engine
