/*
 * Joins neighbouring segments of a recognised line that are really parts of one character, such as
 * 田 beside 丁. A table lists, for each line mode, the codes the pieces must read as and the code of
 * the whole, and small helpers decode those code strings. ComposePairs walks the path, copies the
 * pair at hand and its follower into Seg records, and filters the rows by mode and codes. TryRow
 * then tests the geometry, sometimes recognising a trial merge, and hands back a range and a code.
 * ComposePairs makes the actual merge on the path, so the order of the rows decides between
 * rivals.
 */
#include "modules/japanese/japanese_compose.h"

#include <algorithm>
#include <cstdlib>

#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

namespace engine::japanese {

namespace {

// One bit for each line mode, tested as 1 << mode in ComposePairs; M0 | M2 lets a row apply in
// modes 0 and 2.
constexpr uint8_t M0 = 1, M1 = 2, M2 = 4, M3 = 8;

}  // namespace

// 丶 98A4, 丿 98A6, ノ 836D, ソ 835C, ツ 8363, 一 88EA, 口 8CFB, ロ 838D; "`" is
// the grave accent.
extern constexpr CompositionRow kCompositionRows[] = {
    {1, false, M0, "82AA 834A", "98A4 `", "", ""},  // が カ + raised mark: own reading
    {2, false, M0, "9363", "929A", "", "92AC"},     // 田丁 町
    {2, true, M2, "929A", "9363", "", "92AC"},
    {3, false, M0, "98A4 , . ` ~", "y 835C", "", "8363"},  // ツ
    {4, false, M0, "98A4 , `", "*", "836D 98A6", "8363"},  // 丶 丶 ノ ツ
    {5, false, M0, "98A4 ` ~", "98A6 836D", "", "835C"},   // ソ
    {6, false, M0, "1 I l", "98A6", "", "82E8"},           // り
    {7, false, M0, ":", "98A6 836D", "", "8393"},          // ン
    {8, false, M0, "836A", "98A6 836D", "", "8393"},       // ニ + ノ ン
    {9, false, M0, "8142", "*", "", "8176"},               // 。 + stroke 」
    {10, false, M1, "- .", ".", "", ":"},
    {10, true, M3, ".", "- .", "", ":"},
    {11, false, M1, "98A6 '", "98A4 `", "", "82AD"},  // く
    {11, true, M3, "98A4 `", "98A6 '", "", "82AD"},
    {12, false, M0, ",", "H", "", "9770"},  // 用
    {13, false, M0, ",", "t", "", ""},
    {14, false, M0 | M2, "V v", "V v", "", "w"},
    {15, false, M0 | M2, "r", "n", "", "m"},
    {16, false, M0 | M2, "[ {", "] }", "", ""},
    {17, false, M1 | M3, "*", "*", "", "837E"},        // ミ (one of the two a colon)
    {18, false, M1, "8380", "838D 8CFB", "", "91E4"},  // ム ロ 台
    {18, true, M3, "838D 8CFB", "8380", "", "91E4"},
    {19, false, M1, "88EA -", "8374", "", "8389"},  // 一 フ ラ
    {19, true, M3, "8374", "88EA -", "", "8389"},
    {20, false, M1, "838D 8CFB", "8A4C", "", "88F5"},  // ロ 貝 員
    {20, true, M3, "8A4C", "838D 8CFB", "", "88F5"},
    {21, false, M1, "88EA -", "T", "", "81A7"},  // 〒
    {21, true, M3, "T", "88EA -", "", "81A7"},
    {22, false, M1, ", - 88EA", "929A", "", "81A7"},  // 号 (8D86) when the stroke is taller, else 〒
    {22, true, M3, "929A", ", - 88EA", "", "81A7"},
    {23, false, M1, "93F1 836A", "94AA 836E", "", ""},  // 二 八
    {23, true, M3, "94AA 836E", "93F1 836A", "", ""},
    {24, false, M0, "1 I l", "98A4 `", "", "8367"},         // ト
    {25, false, M0, "98A4 82B5", "98A4 \\ `", "", "82A2"},  // い
    {26, false, M0, "L \\ t", "98A4 \\ `", "", "82A2"},     // い, read so
    {27, false, M0, "*", "82B1 93F1 836A", "", "82C9"},     // に or は
    {27, true, M2, "82B1 93F1 836A", "*", "", "82C9"},
    {28, false, M0, "*", "82E6 3 9379", "", "82CD"},  // は, read so
    {29, false, M0, ",", "838C 82B5", "", "838B"},    // ル, read so
    {30, false, M0, "836D 98A6 /", "838C 82B5", "", "838B"},
    {30, true, M2, "838C 82B5", "836D 98A6 , /", "", "838B"},
    {31, false, M0, ", /", "*", "", "836F 8370"},                  // バ パ, as read
    {32, false, M0, "98A6 836D", "*", "", "836E 836F 8370 94AA"},  // ハ バ パ 八, as read
    {33, false, M0, "98A6 / 836D", "98A4 \\ `", "", "836E"},
    {34, false, M0 | M2, "T", "M", "", "99"},                        // the trademark sign
    {35, false, M1, "938C 91A9", "93F1 836A", "837A 8EA6", "8B9E"},  // 東 + 二 ホ: 京
    {35, true, M3, "8EA6 837A", "93F1 836A", "938C 91A9", "8B9E"},
    {36, false, M1, ", - .", "88EA", "836E 94AA 81DC", ""},
    {36, true, M3, "836E 94AA 81DC", "88EA", ", - .", ""},
    {37, false, M1, ", .", "*", "", ""},
    {37, true, M3, "*", ", .", "", ""},
    {38, false, M1, ":", "88EA -", "", ""},
    {38, true, M3, "88EA -", ":", "", ""},
    {39, false, M0, "*", "*", "", "838A 82E8"},  // リ り, as read
};
// Counted from the array itself, so a new row needs no second edit. The extern matters: a
// constexpr at namespace scope would otherwise be private to this source file.
extern constexpr int kCompositionRowCount = static_cast<int>(sizeof(kCompositionRows) / sizeof(kCompositionRows[0]));

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The k-th token: its start and length.
bool FindToken(const char* s, int k, const char** start, int* length) {
    // A null string has no tokens, so its count is 0, its values are 0 and it holds no code.
    if (s == nullptr) return false;
    int index = 0;
    while (*s != '\0') {
        while (*s == ' ') ++s;
        // Trailing spaces end the scan here instead of counting as an empty token.
        if (*s == '\0') break;
        const char* t = s;
        while (*s != '\0' && *s != ' ') ++s;
        if (index == k) {
            *start = t;
            *length = static_cast<int>(s - t);
            return true;
        }
        ++index;
    }
    return false;
}

}  // namespace

// Asks for token 0, 1, 2 and so on until one is missing, each time from the string's start; "98A4
// , . ` ~" gives 5.
int CodeTokenCount(const char* codes) {
    int n = 0;
    const char* t = nullptr;
    int len = 0;
    while (FindToken(codes, n, &t, &len)) ++n;
    return n;
}

uint16_t CodeTokenValue(const char* codes, int k) {
    const char* t = nullptr;
    int len = 0;
    if (!FindToken(codes, k, &t, &len)) return 0;
    // A single character stands for itself, digits included: "3" is the character 3, not the
    // number. The cast to uint8_t keeps a char above 0x7F from turning into a large code by sign
    // extension.
    if (len == 1) return t[0] == '*' ? 0 : static_cast<uint8_t>(t[0]);
    // Longer tokens are hexadecimal: "82E8" grows through 0x8, 0x82 and 0x82E to 0x82E8, and "99"
    // gives 0x99. Another length or a non-hex character makes the whole token 0.
    if (len != 2 && len != 4) return 0;
    uint16_t v = 0;
    for (int i = 0; i < len; ++i) {
        const int d = HexDigit(t[i]);
        if (d < 0) return 0;
        v = static_cast<uint16_t>(v * 16 + d);
    }
    return v;
}

uint16_t CodeTokenAt(const char* codes, int k) {
    // Goes through Sjis like the constants below, so the result can be compared directly with a
    // segment's code.
    return Sjis(CodeTokenValue(codes, k));
}

bool CodeStringHolds(const char* codes, uint16_t code) {
    const int n = CodeTokenCount(codes);
    for (int k = 0; k < n; ++k) {
        const char* t = nullptr;
        int len = 0;
        FindToken(codes, k, &t, &len);
        // The star accepts whatever the segment reads, even code 0; a listed code never matches 0.
        if (len == 1 && t[0] == '*') return true;
        if (CodeTokenAt(codes, k) == code && code != 0) return true;
    }
    return false;
}

namespace {

// A copy of one path segment's box and reading, with h = -1 for none. Vertical values grow
// upwards, so T is the larger one and a greater B means a piece that sits higher.
struct Seg {
    int h = -1;
    int32_t L = 0, T = 0, R = 0, B = 0, ht = 0, wd = 0, mid = 0, boxes = 0;
    uint16_t code = 0;
};

Seg SegAt(const JapaneseLineState& s, int pos) {
    Seg g;
    // Positions outside the path give an empty Seg, so callers may ask for d - 1 or d + 2 at the
    // ends of a line and test h alone.
    if (pos < 0 || pos >= s.charCount) return g;
    g.h = s.charPath[static_cast<size_t>(pos)];
    if (!s.hyp.Valid(g.h)) {
        g.h = -1;
        return g;
    }
    const cjk::SegmentHypothesis& r = s.hyp.at(g.h);
    g.L = r.box.left;
    g.T = r.box.top;
    g.R = r.box.right;
    g.B = r.box.bottom;
    g.ht = SegHeight(r.box);
    g.wd = SegWidth(r.box);
    g.mid = (g.T + g.B) / 2;
    g.boxes = s.hyp.LengthOf(g.h);
    g.code = SegCode(r);
    return g;
}

const uint16_t kDot = Sjis(0x98A4);  // 丶
const uint16_t kMe = Sjis(0x96DA);   // 目
const uint16_t kColon = ':';
const uint16_t kNi = Sjis(0x82C9);  // に
const uint16_t kHa = Sjis(0x82CD);  // は
const uint16_t kGo = Sjis(0x8D86);  // 号
const uint16_t kParen = '(';

// True when the middle of b lies nearer to the middle of a than to either edge of a. With a from 0
// to 40, a middle of 28 passes (8 against 12), while 30 fails because the tie of 10 is not less.
bool AtMiddle(const Seg& a, const Seg& b) {
    const int32_t d = std::abs(b.mid - a.mid);
    return d < std::abs(b.mid - a.T) && d < std::abs(b.mid - a.B);
}

// What a row does when it applies.
struct Composition {
    int first = 0, last = 0;  // path offsets from d merged
    uint16_t code = 0;        // forced; 0 own reading
    bool applies = false;
};

// The merged reading of positions d..d+1 when it is one of `codes` (below
// distance 2000 when asked); 0 otherwise.
uint16_t CheckMerge(JapaneseLineState* s, int d, const char* codes, bool confident) {
    const int h = MakeMergedSegment(s, d, d + 1, 0);
    if (h < 0) return 0;
    const cjk::SegmentHypothesis& m = s->hyp.at(h);
    const uint16_t code = SegCode(m);
    // Code 0 is refused on its own, since a star in the list would accept it.
    if (code == 0 || !CodeStringHolds(codes, code)) return 0;
    if (confident && SegDistance(m) >= 2000) return 0;
    return code;
}

// Row `row` at path position d (its codes already matched).
Composition TryRow(JapaneseLineState* s, const CompositionRow& row, int d, const Seg& a, const Seg& b, const Seg& c) {
    // The defaults are a merge of the pair under the first result code, or its own reading where
    // the row names none. The applies flag is set only at the end, so each early return below
    // rejects the row.
    Composition out;
    out.first = 0;
    out.last = 1;
    out.code = CodeTokenAt(row.result, 0);
    // Width and height of the pair's joint box. Ratios are kept in integers: 12 * H > 10 * W means
    // a width below 1.2 heights, so with H = 30 a W of 35 passes (360 > 350) and 36 does not.
    const int32_t W = b.R - a.L + 1;
    const int32_t H = std::max(a.T, b.T) - std::min(a.B, b.B) + 1;
    const int32_t kH = s->kanjiHeight, kW = s->kanjiWidth;
    const float size = s->charSize;
    bool ok = false;
    switch (row.number) {
        // The mark must be under half the height of a, with its top above the middle of a.
        case 1: ok = 2 * b.ht < a.ht && 2 * b.T > a.T + a.B && 12 * H > 10 * W; break;
        case 2: ok = 14 * H > 10 * W; break;
        case 3:
            // The small piece must hang high: its bottom lies more than 0.4 of b's height above
            // b's bottom. With b.ht = 40 and b.B = 10, a.B must exceed 26.
            ok = a.ht <= b.ht / 2 + 2 && b.L <= a.R + 4 && 10 * (b.R - a.L) < 12 * b.ht && b.B + 4 * b.ht / 10 < a.B;
            break;
        case 4:
            if (c.h < 0) return out;
            // The row's second list is a star, so b is checked here: unless a is 丶, b has to be a
            // comma or a grave accent.
            if (a.code != kDot && !(b.code == ',' || b.code == '`')) return out;
            ok = a.ht <= c.ht / 2 + 2 && b.ht <= c.ht / 2 + 2 && b.L <= a.R + 4 && c.L <= b.R + 4 &&
                 std::abs(a.T - c.T) < std::abs(a.T - c.mid) && std::abs(b.T - c.T) < std::abs(b.T - c.mid);
            // All three pieces go into the merge.
            out.last = 2;
            break;
        case 5: ok = a.ht <= b.ht / 2 + 2 && b.L <= a.R + 4 && std::abs(a.T - b.T) < std::abs(a.T - b.mid); break;
        case 6: ok = b.B + 5 < a.B && b.R - a.L < H - 1; break;
        case 7: ok = b.ht <= a.ht && b.L <= a.R + 1; break;
        case 8: ok = b.L == a.R && b.T + 10 < a.T; break;
        case 9: ok = a.R >= b.L && b.B > a.T && 2 * b.wd < b.ht && 2 * (b.R - a.L) < b.T - a.B; break;
        case 10: ok = a.boxes == 1 && b.boxes == 1; break;
        case 11:
        case 16:
        case 18:
        case 20: ok = true; break;
        case 12:
        case 13: ok = 3 * b.ht < 4 * a.ht && 10 * (b.R - a.L) + 10 < 14 * kW; break;
        case 14:
        case 15: ok = b.L - a.R < 2; break;
        case 17:
            // Both code lists of this row are stars, so the demand for a colon is made here.
            ok = (a.code == kColon || b.code == kColon) && 10 * a.ht < 6 * kH && 10 * b.ht < 6 * kH &&
                 10 * (b.R - a.L) + 10 < 14 * kW;
            break;
        case 19: ok = row.primed ? a.ht < 2 * b.ht : b.ht < 2 * a.ht; break;
        case 21: ok = 10 * (b.R - a.L) + 10 < 15 * H; break;
        case 22: {
            // A 目 beside the pair rejects it: the segment after it in the plain form, the one
            // before it in the primed form. The primed form also needs that earlier segment to
            // exist.
            if (!row.primed && c.h >= 0 && c.code == kMe) return out;
            if (row.primed) {
                const Seg prev = SegAt(*s, d - 1);
                if (prev.h < 0 || prev.code == kMe) return out;
            }
            ok = 10 * (b.R - a.L) + 10 < 15 * H;
            // The taller piece is the stroke of 号.
            const int32_t stroke = row.primed ? a.ht : b.ht;
            const int32_t bar = row.primed ? b.ht : a.ht;
            // A stroke of 20 against a bar of 14 gives 号; at 19 the difference is only 5 and the
            // row's 〒 stays.
            if (stroke > bar + 5) out.code = kGo;
            break;
        }
        case 23: {
            const Seg& wide = row.primed ? b : a;
            const Seg& other = row.primed ? a : b;
            ok = (wide.ht <= other.ht + 3 && wide.boxes >= 2) || 10 * (b.R - a.L) + 10 < 14 * H;
            break;
        }
        case 24: ok = AtMiddle(a, b) && b.L - a.R < 5 && 2 * (b.R - a.L) < 10 * a.ht; break;
        case 25: ok = AtMiddle(a, b) && 2 * (b.L - a.R) < a.ht; break;
        case 26:
            // Both lists contain the backslash, so a pair of them would match and is turned away
            // before the trial merge.
            if (a.code == '\\' && b.code == '\\') return out;
            ok = CheckMerge(s, d, row.result, false) != 0;
            break;
        case 27: {
            const Seg& stroke = row.primed ? b : a;
            const Seg& ko = row.primed ? a : b;
            // The stroke may be at most 0.4 as wide as high: at height 40, width 16 passes and 17
            // does not.
            if (25 * stroke.wd > 10 * stroke.ht) return out;
            // Keeps the other piece between 0.8 and 1.5 of the stroke's height, so 32 to 60 for a
            // stroke of 40.
            if (!(2 * ko.ht <= 3 * stroke.ht && 4 * stroke.ht <= 5 * ko.ht)) return out;
            if (!row.primed && a.code == kParen && b.ht + 5 < a.ht) return out;
            if (row.primed && b.code == kParen && b.ht >= a.ht + 5) return out;
            if (!row.primed && !(10 * (b.R - a.L) + 10 < 15 * H)) return out;
            const int h = MakeMergedSegment(s, d, d + 1, 0);
            if (h < 0) return out;
            out.code = kNi;
            const CandidateList& cand = s->hyp.at(h).cand;
            // Whichever of に and は comes first among the merged segment's candidates wins; こ, は, に
            // gives は. With neither present the code stays に.
            for (int k = 0; k < cand.count && k < kMaxCandidates; ++k) {
                if (cand.codes[k] == kNi) break;
                if (cand.codes[k] == kHa) {
                    out.code = kHa;
                    break;
                }
            }
            ok = true;
            break;
        }
        case 28:
            ok = 25 * a.wd <= 10 * a.ht && 2 * b.ht <= 3 * a.ht && 10 * W <= 12 * H &&
                 CheckMerge(s, d, row.result, true) != 0;
            break;
        case 29: ok = a.ht <= b.ht + 3 && 15 * a.wd <= 10 * a.ht && CheckMerge(s, d, row.result, false) != 0; break;
        case 30:
            // A comma in second place is a short mark, so it gets row 29's test with the roles
            // swapped instead of the near-equal heights asked of a full stroke.
            if (row.primed && b.code == ',') {
                ok = b.ht <= a.ht + 3 && 15 * b.wd <= 10 * b.ht;
            } else {
                // In the primed form the width is measured from b's left edge to a's right edge,
                // the reverse of W.
                const int32_t w = row.primed ? a.R - b.L + 1 : W;
                ok = 4 * std::abs(a.ht - b.ht) < std::min(a.ht, b.ht) && 100 * w < 165 * H;
            }
            ok = ok && CheckMerge(s, d, row.result, false) != 0;
            break;
        case 31:
            // The result column lists accepted readings here, not one forced code. The default is
            // cleared so that only what the trial merge really read can be used.
            out.code = 0;
            if (b.ht <= 2 * a.ht && b.wd < b.ht && a.ht < b.ht) out.code = CheckMerge(s, d, row.result, true);
            ok = out.code != 0;
            break;
        case 32:
            out.code = 0;
            if (b.wd < b.ht && 10 * W < 16 * H) out.code = CheckMerge(s, d, row.result, false);
            ok = out.code != 0;
            break;
        case 33: ok = AtMiddle(a, b); break;
        case 34: {
            if (!(b.L - a.R < 4 && a.ht < size && b.ht < size)) return out;
            const Seg prev = SegAt(*s, d - 1);
            // The first piece must be raised: its bottom lies nearer the middle than the bottom of
            // a neighbour taller than half the character size. The segment before the pair or b
            // itself can serve as that neighbour.
            ok = (prev.h >= 0 && 2.0f * prev.ht > size && std::abs(a.B - prev.mid) < std::abs(a.B - prev.B)) ||
                 (2.0f * b.ht > size && std::abs(a.B - b.mid) < std::abs(a.B - b.B));
            break;
        }
        case 35:
            if (c.h < 0) return out;
            if (row.primed) {
                ok = 10 * W < 12 * b.ht;
            } else {
                ok = 10 * (c.R - b.L) + 10 < 12 * b.ht;
                // The plain form has 東 or 束 first and leaves it alone: only the second and third
                // pieces become 京. In the primed form that context comes last, so the default
                // range already fits.
                out.first = 1;
                out.last = 2;
            }
            break;
        case 36: {
            if (c.h < 0) return out;
            const Seg& p = row.primed ? a : b;
            const Seg& q = row.primed ? b : c;
            // The height comes from the two main pieces without the small mark, while the width
            // spans all three.
            const int32_t unionH = std::max(p.T, q.T) - std::min(p.B, q.B) + 1;
            ok = 10 * (c.R - a.L + 1) < 12 * unionH;
            out.last = 2;
            break;
        }
        case 37: {
            const uint16_t kBar = Sjis(0x88EA);
            const Seg& mark = row.primed ? b : a;
            const Seg& other = row.primed ? a : b;
            // The star in the row also lets 一 through, so it is excluded here.
            if (other.code == kBar) return out;
            ok = b.L - a.R < 3 && 3 * mark.ht < other.ht && 2 * mark.wd < other.wd;
            break;
        }
        case 38: {
            const Seg& colon = row.primed ? b : a;
            const Seg& dash = row.primed ? a : b;
            // Exactly two boxes are required, which makes the entry at first + 1 the colon's own
            // second dot. Each dot must be at least twice as high as wide.
            if (colon.boxes != 2) return out;
            const int first = s->hyp.StartOf(colon.h);
            const BoxSize& b0 = s->boxSizes[static_cast<size_t>(first)];
            const BoxSize& b1 = s->boxSizes[static_cast<size_t>(first + 1)];
            ok = 10 * dash.ht > 6 * kH && 2 * b0.width <= b0.height && 2 * b1.width <= b1.height &&
                 b.R - a.L + 1 < dash.ht;
            break;
        }
        case 39:
            out.code = 0;
            // Both strokes are narrower than 0.4 of their height, and the second reaches more than
            // 5 below the first; the confident reading then picks リ or り.
            if (25 * a.wd < 10 * a.ht && 25 * b.wd < 10 * b.ht && b.B + 5 < a.B)
                out.code = CheckMerge(s, d, row.result, true);
            ok = out.code != 0;
            break;
        default: break;
    }
    out.applies = ok;
    return out;
}

}  // namespace

// Merges neighbouring pieces that compose one character (the catalogue of
// japanese_compose.h), the first row that applies at each position.
void ComposePairs(JapaneseLineState* state) {
    if (state == nullptr || state->charCount < 2) return;
    const int mode = LineMode(*state);
    // The mode becomes a shift count below, so values outside 0 to 3 stop here.
    if (mode < 0 || mode > 3) return;
    // The count is read again at each step because a merge can change it. After a merge the walk
    // moves on, so the new segment is not tried as the first piece at the same position.
    for (int d = 0; d + 1 < state->charCount; ++d) {
        const Seg a = SegAt(*state, d);
        const Seg b = SegAt(*state, d + 1);
        const Seg c = SegAt(*state, d + 2);
        if (a.h < 0 || b.h < 0) continue;
        for (int r = 0; r < kCompositionRowCount; ++r) {
            const CompositionRow& row = kCompositionRows[r];
            if ((row.modes & (1u << mode)) == 0) continue;
            if (!CodeStringHolds(row.first, a.code) || !CodeStringHolds(row.second, b.code)) continue;
            // A row with an empty third list ignores the follower, even a missing one. The field
            // is read without a null check, so a row must give a string here.
            if (row.third[0] != '\0' && (c.h < 0 || !CodeStringHolds(row.third, c.code))) continue;
            const Composition comp = TryRow(state, row, d, a, b, c);
            if (!comp.applies) continue;
            // A merge that fails returns a negative value, and the later rows still get their turn
            // at this position.
            if (MergePathPositions(state, d + comp.first, d + comp.last, comp.code) >= 0) break;
        }
    }
}

}  // namespace engine::japanese
