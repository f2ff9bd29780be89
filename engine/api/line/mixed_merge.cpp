/*
 * Rewrites a CJK line in place wherever a second, Latin reading of the same line is the more
 * believable one. MergeLatinReadingHorizontal copies both readings into tables, first settles
 * lines that are clear as a whole, then marks single Latin characters. The passes over those marks
 * rely on their order: alignment, choosing, trimming, review of runs, then filling of gaps,
 * brackets and web addresses. The final marks become x ranges, and TransferLatinRanges releases
 * the CJK nodes in them and inserts copies of the Latin ones. Both readings must be in
 * left-to-right order, because the walks over them rarely step back.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/line/mixed_latin.h"
#include "api/line/mixed_lookalikes.h"
#include "postproc/linepost/cjk_line_rules.h"
#include "postproc/linepost/line_utils.h"

// The merge of a horizontal mixed line's CJK reading with its Latin reading:
// a chain of rules about look-alike glyphs decides per Latin character
// whether it replaces the CJK characters under it.
namespace engine {
namespace {

// Most passes ask only whether a mark is set. The weak one differs in two places: it does not
// vouch for the next character in MrgDistanceBlock, and the review of runs tests it against the
// distance limits even when its distance is 64 or less.
constexpr uint16_t kMrgNoMark = 0, kMrgTake = 1, kMrgTakeWeak = 2;
constexpr int32_t kMrgNone = -1;

// One CJK character, copied from its node with its top candidate. A smaller dist means a surer
// reading; the limits used for it run from 999 to 2000, while those for Latin characters run from
// 40 to 80, so the two scales are never compared with each other.
struct MrgCjk {
    BoxRect box;
    uint16_t code;
    uint16_t dist;
};

struct MrgLatin {
    BoxRect box;
    uint16_t code;
    uint16_t dist;
    uint16_t mark;
    // Cleared marks for characters without candidates depend on this, since several passes set
    // marks without looking at it.
    bool hasCandidates;
    // Index of the CJK character it lies on and the number of consecutive
    // Latin characters on that one; full words, so that long lines align.
    int32_t match;
    // Measured once at the alignment and not updated when marks change, so it counts untaken
    // neighbours on the same CJK character too.
    int32_t group;
};

bool MrgDouble(uint16_t code) {
    return code > 0xFF;
}
// Codes hold the lead byte in the low half, so they do not sort in code order. Swapping the halves
// makes ranges comparable: 0x9F82 becomes 0x829F.
int32_t MrgLeadTrail(uint16_t code) {
    return ((code & 0xFF) << 8) | (code >> 8);
}
uint16_t MrgLower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}

// The first two results set a full or a weak mark and, like kKeep, end the choice for the
// character. Only kGoOn passes it on to MrgDistanceBlock, where its own distance decides.
enum class MrgRule { kMark1, kMark2, kKeep, kGoOn };

struct MrgContext {
    int16_t language;
    bool gb;
    // Filled in only for simplified Chinese, just before the choosing; 0 means that no sure small
    // letter was found to measure.
    int32_t xHeight;
};

// The look-alike rules of the language for Latin character j on CJK
// character k.
MrgRule MrgLanguageRule(const MrgContext& ctx, const std::vector<MrgCjk>& cjk, const std::vector<MrgLatin>& lat,
                        size_t j, int32_t k) {
    const MrgCjk& m = cjk[static_cast<size_t>(k)];
    const uint16_t p = m.code, q = m.dist;
    // At either end of the line the missing neighbour reads as 0, which counts as single-byte in
    // the tests below.
    const uint16_t pm = k > 0 ? cjk[static_cast<size_t>(k) - 1].code : 0;
    const uint16_t pp = static_cast<size_t>(k) + 1 < cjk.size() ? cjk[static_cast<size_t>(k) + 1].code : 0;
    const uint16_t c = lat[j].code, d = lat[j].dist;
    const uint16_t cn = j + 1 < lat.size() ? lat[j + 1].code : 0;
    const bool wide = 2 * MixBoxHeight(m.box) < MixBoxWidth(m.box);
    if (ctx.language == 3) {
        // This must come before the test for a sure double-byte character: after a Latin letter
        // the long mark gives way however small its distance is.
        if (InMixedList(kMixSjisLongMark, p) && IsLatinLetter(pm)) return MrgRule::kMark2;
        if (InMixedList(kMixSjisWa, p) && q > 1800 && (c == 'f' || c == 't') && d < 70 && MixLetterOrDigit(pm))
            return MrgRule::kMark1;
        // A double-byte reading below 1200 is trusted over any Latin one. The rules after it
        // therefore deal only with doubtful characters, for which the look-alike lists raise the
        // limit, for example to 1500 or 1800.
        if (MrgDouble(p) && q < 1200) return MrgRule::kKeep;
        if (SjisKindOfCode(p) == 2 && !InMixedList(kMixSjisKanaTakenBelow1500, p) && q < 1500) return MrgRule::kKeep;
        if (InMixedList(kMixSjisMaAHa, p) && (MrgDouble(pm) || MrgDouble(pp))) return MrgRule::kKeep;
        if (InMixedList(kMixSjisAlwaysKept, p)) return MrgRule::kKeep;
        const bool latinBeside = MixLetterOrDigit(pm) || MixLetterOrDigit(pp);
        if (InMixedList(kMixSjisRi, p) && !latinBeside) return MrgRule::kKeep;
        if (InMixedList(kMixSjisStrokeKana, p) && (q < 1800 || !latinBeside)) return MrgRule::kKeep;
        if (InMixedList(kMixSjisTsuYama, p) && q < 1800) return MrgRule::kKeep;
        if (InMixedList(kMixSjisKawa, p) && !IsLatinLetter(pp) && q < 1500) return MrgRule::kKeep;
        if (InMixedList(kMixSjisShi, p)) {
            // A letter or '0' before the character, or no double-byte neighbour at all, lets it go
            // on at any distance. The 1500 limit matters when only the following neighbour is a
            // letter or '0' and the preceding one is double-byte: at 1400 the character is kept,
            // at 1600 it goes on.
            const bool taken = (q >= 1500 && (IsLatinLetter(pm) || IsLatinLetter(pp) || pp == '0')) ||
                               (!MrgDouble(pm) && !MrgDouble(pp)) || IsLatinLetter(pm) || pm == '0';
            if (!taken) return MrgRule::kKeep;
        }
        if (InMixedList(kMixSjisBrackets, p)) return MrgRule::kKeep;
        // The Latin reader can split this one glyph into the pair '/' and 'J', so the pair is
        // taken as evidence for the CJK character.
        if (InMixedList(kMixSjisSmall, p) && c == '/' && cn == 'J') return MrgRule::kKeep;
        // A dash over a box more than twice as wide as tall does not displace the CJK character:
        // 50 wide and 20 tall is kept, 40 wide is not.
        if (InMixedList(kMixSjisOne, p) && c == '-' && wide) return MrgRule::kKeep;
        return MrgRule::kGoOn;
    }
    if (ctx.language == 4) {
        if (MrgDouble(p) && q < 1200) return MrgRule::kKeep;
        if (InMixedList(kMixKscKaeBa, p) && q < 1500) return MrgRule::kKeep;
        if (InMixedList(kMixKscGeu, p) && q < 1900) return MrgRule::kKeep;
        if (InMixedList(kMixKscGiGaINi, p) && q < 1700) return MrgRule::kKeep;
        if (InMixedList(kMixKscA, p)) return MrgRule::kKeep;
        return MrgRule::kGoOn;
    }
    if (MrgDouble(p) && q < 1200) return MrgRule::kKeep;
    if (!ctx.gb) {
        if (InMixedList(kMixBig5AlwaysKept, p)) return MrgRule::kKeep;
        if (InMixedList(kMixBig5One, p) && c == '-' && wide) return MrgRule::kKeep;
        // Two 't' in a row are what the strokes of this glyph look like to the Latin reader; from
        // 1500 on the CJK reading is too weak to rely on that.
        if (InMixedList(kMixBig5Bi, p) && c == 't' && cn == 't' && q < 1500) return MrgRule::kKeep;
        if (InMixedList(kMixBig5BaGong, p) && MrgDouble(pm) && MrgDouble(pp)) return MrgRule::kKeep;
        return MrgRule::kGoOn;
    }
    if (InMixedList(kMixGbBrackets, p)) return MrgRule::kKeep;
    // A mark clearly lower than the small letters stays the CJK full stop. With an xHeight of 20,
    // a box 15 tall is kept and one 16 tall goes on; without a measured height it is kept in
    // either case.
    if (InMixedList(kMixGbFullStop, p) && (ctx.xHeight == 0 || MixBoxHeight(lat[j].box) <= ctx.xHeight - 5))
        return MrgRule::kKeep;
    if (InMixedList(kMixGbSmall, p) && c == '/' && cn == 'J') return MrgRule::kKeep;
    if (InMixedList(kMixGbOne, p) && c == '-' && wide) return MrgRule::kKeep;
    if (InMixedList(kMixGbMoon, p) && q < 1500) return MrgRule::kKeep;
    return MrgRule::kGoOn;
}

// The mark of a sure or, in context, a fairly sure Latin character.
void MrgDistanceBlock(std::vector<MrgLatin>& lat, size_t j) {
    MrgLatin& e = lat[j];
    const uint16_t c = e.code, d = e.dist;
    // Returning here leaves a mark set earlier by the caller in place; this function adds or
    // regrades marks but does not clear them.
    if (d >= 66) return;
    if (d < 45) {
        // This can also lower a full mark to a weak one, as for a symbol at distance 40 that was
        // already taken over a single-byte CJK character.
        e.mark = MixLetterOrDigit(c) ? kMrgTake : kMrgTakeWeak;
        return;
    }
    if (c == '(' || c == ')') {
        e.mark = kMrgTake;
        return;
    }
    const uint16_t cn = j + 1 < lat.size() ? lat[j + 1].code : 0;
    const uint16_t dn = j + 1 < lat.size() ? lat[j + 1].dist : 0;
    // From 45 to 65 a symbol needs support: a letter or digit behind it at a distance of 1 to 59,
    // or a fully taken character before it. The last test works because the caller goes from left
    // to right, so the mark of j - 1 is already chosen.
    const bool inContext =
        MixLetterOrDigit(c) || (MixLetterOrDigit(cn) && dn > 0 && dn < 60) || (j > 0 && lat[j - 1].mark == kMrgTake);
    if (!inContext) return;
    // Sharing a CJK character with a Latin neighbour is enough for the whole span up to 65. A
    // character alone on its CJK character must be below 60, or below 65 if it is 'g'.
    if (e.group >= 2 || d < (c == 'g' ? 65 : 60)) e.mark = kMrgTakeWeak;
}

// A round bracket whose mirror image stands in the same taken run (from s
// to before e), the two as tall and set as high within an eighth: brackets
// come in pairs around what they hold, and the pair's shape vouches for a
// reading the distance alone leaves unsure.
bool MrgPairedBracket(const std::vector<MrgLatin>& lat, int32_t i, int32_t s, int32_t e) {
    const uint16_t c = lat[static_cast<size_t>(i)].code;
    if (c != '(' && c != ')') return false;
    const uint16_t mirror = c == '(' ? ')' : '(';
    const BoxRect& b = lat[static_cast<size_t>(i)].box;
    const int32_t h = MixBoxHeight(b);
    // For a bracket 40 tall, the height, top and bottom of its partner may each differ by 5 at
    // most.
    const auto near = [h](int32_t x, int32_t y) { return 8 * std::abs(x - y) <= h; };
    // An opening bracket looks to the right of itself, a closing one to the left. The partner may
    // carry a weak mark, but one that has lost its mark during the review no longer vouches.
    for (int32_t t = c == '(' ? i + 1 : s; t < (c == '(' ? e : i); ++t) {
        const MrgLatin& o = lat[static_cast<size_t>(t)];
        if (o.code == mirror && o.mark != kMrgNoMark && near(MixBoxHeight(o.box), h) && near(o.box.top, b.top) &&
            near(o.box.bottom, b.bottom))
            return true;
    }
    return false;
}

// Both edges count as inside, but a box that only partly overlaps the range does not.
bool MrgWithin(const BoxRect& b, const MixedRange& r) {
    return b.left >= r.left && b.right <= r.right;
}

}  // namespace

// Sorts a Shift_JIS code into 2 for kana and the listed marks, 3 for other double-byte codes, 0
// for single-byte ones and -1 for no code. The list is tested first, so a mark in it gives 2
// whatever its size.
int16_t SjisKindOfCode(uint16_t code) {
    const int32_t v = MrgLeadTrail(code);
    if (InMixedList(kMixSjisKindMarks, code) ||
        (code > 0xFF && v >= MrgLeadTrail(kMixSjisKanaBounds[0]) && v <= MrgLeadTrail(kMixSjisKanaBounds[1])))
        return 2;
    if (code == 0) return -1;
    if (code <= 0xFF) return 0;
    return 3;
}

// Measures letter heights from characters with a distance below 60. The capital height is the
// tallest capital below 50 if there is one, otherwise the larger mean of the capitals and of the
// small letters with long strokes. Capitals 30 tall at distance 45 and 34 tall at 55 thus give 30.
// A height without any sample is 0, also for a null line, and either output may be null.
void LatinLetterHeights(const LayoutNode* line, int32_t* capHeight, int32_t* xHeight) {
    int32_t capSum = 0, capCount = 0, tallSum = 0, tallCount = 0, xSum = 0, xCount = 0, capSure = 0;
    bool sureCap = false;
    if (line != nullptr) {
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
            const uint16_t code = MixTopCode(c), d = MixTopDist(c);
            if (d >= 60 || code > 0x7F) continue;
            const auto ch = static_cast<char>(code);
            const int32_t h = MixBoxHeight(c->box);
            if (std::char_traits<char>::find("ABDEFGHKLMNPRTY", 15, ch) != nullptr) {
                capSum += h;
                capCount += 1;
                if (d < 50) {
                    sureCap = true;
                    capSure = std::max(capSure, h);
                }
            } else if (std::char_traits<char>::find("bdfghkpqy", 9, ch) != nullptr) {
                tallSum += h;
                tallCount += 1;
            } else if (std::char_traits<char>::find("aemnr", 5, ch) != nullptr) {
                // Only letters without long strokes enter this mean, so that it gives the height
                // of the small letters' body.
                xSum += h;
                xCount += 1;
            }
        }
    }
    const int32_t capMean = capCount > 0 ? capSum / capCount : 0;
    const int32_t tallMean = tallCount > 0 ? tallSum / tallCount : 0;
    if (capHeight != nullptr) *capHeight = sureCap ? capSure : std::max(capMean, tallMean);
    if (xHeight != nullptr) *xHeight = xCount > 0 ? xSum / xCount : 0;
}

// Both passes below walk the characters and the ranges together and do not restart, so the ranges
// must be in ascending order like the characters. Only what lies wholly inside a range is released
// or inserted.
void TransferLatinRanges(LayoutTree* tree, LayoutNode* cjkLine, const LayoutNode* latinLine, const MixedRange* ranges,
                         int32_t count, int16_t language, bool vertical) {
    if (tree == nullptr || cjkLine == nullptr || latinLine == nullptr || ranges == nullptr || count <= 0) return;

    // Removal of the CJK characters under Latin text of a range.
    int32_t r = 0;
    const LayoutNode* lc = latinLine->child;
    for (LayoutNode* c = cjkLine->child; c != nullptr && r < count;) {
        // Read before c can be released, because the link cannot be relied on afterwards.
        LayoutNode* next = c->next;
        if (MrgWithin(c->box, ranges[r])) {
            // On a horizontal line a CJK space inside a range goes without further proof; any
            // other character needs a non-space Latin one touching it, so that nothing is removed
            // without a replacement.
            bool release = !vertical && MixTopCode(c) == ' ';
            if (!release) {
                while (lc != nullptr && lc->box.left <= c->box.right) {
                    if (MixTopCode(lc) != ' ' && MrgWithin(lc->box, ranges[r]) && lc->box.right >= c->box.left) {
                        // The Latin cursor stays on the character that matched, since a wide Latin
                        // character may also touch the next CJK one.
                        release = true;
                        break;
                    }
                    lc = lc->next;
                }
            }
            if (release) LayoutTree::ReleaseChar(tree, c);
        }
        while (next != nullptr && r < count && next->box.left > ranges[r].right) ++r;
        c = next;
    }

    // Insertion of the Latin characters that no remaining CJK character
    // overlaps; collected first, so the walk sees only the CJK characters.
    std::vector<const LayoutNode*> inserts;
    r = 0;
    const LayoutNode* cc = cjkLine->child;
    for (const LayoutNode* l = latinLine->child; l != nullptr && r < count; l = l->next) {
        if (MrgWithin(l->box, ranges[r])) {
            bool overlap = false;
            while (cc != nullptr) {
                if (cc->box.left > l->box.right) {
                    // One step back, because the CJK character before this one may reach under the
                    // next Latin character as well.
                    if (!vertical && cc->prev != nullptr) cc = cc->prev;
                    break;
                }
                const int32_t lo = std::max(cc->box.left, l->box.left), hi = std::min(cc->box.right, l->box.right);
                // Language 4 tolerates an overlap of one unit on horizontal lines. With a CJK
                // character ending at 100 and a Latin one starting at 99, 99 + 1 < 100 fails and
                // the Latin one is inserted; in the other languages 99 < 100 counts as overlap and
                // it is left out.
                if (!vertical && language == 4 ? lo + 1 < hi : lo < hi) {
                    overlap = true;
                    break;
                }
                cc = cc->next;
            }
            if (!overlap) inserts.push_back(l);
        }
        while (l->next != nullptr && r < count && l->next->box.left > ranges[r].right) ++r;
    }
    for (const LayoutNode* l : inserts) {
        LayoutNode* node = LayoutTree::InsertChar(tree, cjkLine, nullptr, cjkLine->child, l->box, l->boxValue);
        if (node == nullptr) continue;  // the pool is out of nodes: this one is left out
        CopyNodeCandidates(node, l);
        node->flag = l->flag;
        if (vertical) node->attr = kLatinPassAttr;
    }
    // Each insertion above names the same place whatever the box, so the sort is what brings the
    // new characters into reading order.
    LayoutTree::SortChildrenByX(cjkLine, 1);
}

void MergeLatinReadingHorizontal(LayoutTree* tree, LayoutNode* cjkGroup, LayoutNode* latinGroup,
                                 const RecogModeOptions* options) {
    LayoutNode* cjkLine = nullptr;
    LayoutNode* latinLine = nullptr;
    if (!MixReadingLines(tree, cjkGroup, latinGroup, options, &cjkLine, &latinLine)) return;
    const int16_t language = options->language;
    const MrgContext ctx{language, (options->classFlags & kClassCjkSimplified) != 0, 0};

    // Declared outside the block so that the ranges outlive the working tables, which are gone
    // before the nodes are changed.
    std::vector<MixedRange> ranges;
    {
        // Working tables, one entry for every character of either reading.
        std::vector<MrgCjk> cjk;
        std::vector<MrgLatin> lat;
        for (const LayoutNode* c = cjkLine->child; c != nullptr; c = c->next)
            cjk.push_back({c->box, MixTopCode(c), MixTopDist(c)});
        for (const LayoutNode* c = latinLine->child; c != nullptr; c = c->next)
            lat.push_back({c->box, MixTopCode(c), MixTopDist(c), kMrgNoMark, c->cand.count > 0, kMrgNone, 0});
        const auto nc = static_cast<int32_t>(cjk.size());
        const auto nl = static_cast<int32_t>(lat.size());

        // Digit runs the CJK recogniser read surely veto the merge.
        {
            struct DigitRun {
                int32_t left, right, length, sure;
            };
            DigitRun runs[32];
            int32_t count = 0;
            for (int32_t i = 0; i < nc && count < 32;) {
                if (!IsAsciiDigit(cjk[i].code)) {
                    ++i;
                    continue;
                }
                int32_t j = i, sure = 0;
                // A CJK digit counts as sure up to 1700, a Latin character in the comparison below
                // up to 65.
                for (; j < nc && IsAsciiDigit(cjk[j].code); ++j) sure += cjk[j].dist <= 1700 ? 1 : 0;
                const int32_t length = j - i;
                if (length >= 3) runs[count++] = {cjk[i].box.left, cjk[j - 1].box.right, length, sure};
                i = length >= 2 ? j : i + 1;
            }
            for (int32_t r = 0; r < count; ++r) {
                int32_t within = 0, sureLatin = 0;
                for (const MrgLatin& e : lat) {
                    if (!e.hasCandidates || e.box.left < runs[r].left || e.box.right > runs[r].right) continue;
                    within += 1;
                    sureLatin += e.dist <= 65 ? 1 : 0;
                }
                // Without Latin characters inside the run there is nothing to compare, and the
                // division below would be by zero.
                if (within == 0) break;
                // Compares the shares of sure characters in whole numbers. If 3 of 4 CJK digits
                // are sure, that is 75000; 3 sure of 5 Latin characters give 60000, so the CJK
                // line stays untouched.
                if (sureLatin * 100000 / within < runs[r].sure * 100000 / runs[r].length) return;
            }
        }

        // The CJK reading.
        int32_t singleByte = 0, sureDouble = 0, firstBeyond = kMrgNone, firstReaching = kMrgNone;
        bool japanese = false;
        for (int32_t i = 0; i < nc; ++i) {
            const uint16_t p = cjk[i].code, q = cjk[i].dist;
            if (!MrgDouble(p)) singleByte += 1;
            if (MrgDouble(p) && q < 1500) sureDouble += 1;
            if (language != 3) continue;
            if (firstBeyond == kMrgNone && cjk[i].box.left > latinLine->box.right) firstBeyond = i;
            if (firstReaching == kMrgNone && cjk[i].box.right >= latinLine->box.left) firstReaching = i;
            const int16_t kind = SjisKindOfCode(p);
            // A single well-read character of these kinds is proof enough of Japanese text. The
            // plain symbols and plain kana are left out because they do not count as such proof.
            if ((MrgDouble(p) && kind == 3 && !InMixedList(kMixSjisPlainSymbols, p) && q <= 999) ||
                (kind == 2 && !InMixedList(kMixSjisPlainKana, p) && q < 1500) || (p == '\\' && q < 2000))
                japanese = true;
        }
        // With no double-byte character and no sign of Japanese there is nothing worth keeping in
        // the CJK reading. An empty one also meets this test.
        if (singleByte == nc && !japanese) {
            MoveLineReading(tree, cjkLine, latinLine);
            return;
        }

        // The Latin reading.
        int32_t all = 0, nonSpace = 0, sure = 0, good = 0, goodDigits = 0, bad = 0;
        int32_t cursor = 0;
        for (int32_t j = 0; j < nl; ++j) {
            const MrgLatin& e = lat[j];
            if (!e.hasCandidates) continue;
            all += 1;
            if (e.code == ' ') continue;
            nonSpace += 1;
            if (e.dist < 60) sure += 1;
            const bool stroke = e.code == 'i' || e.code == 'I' || e.code == '1' || e.code == 'l';
            // A thin stroke wider than two thirds of its height is misread, however small its
            // distance. At a height of 30, a width of 20 passes and 21 counts as bad.
            if (stroke && 15 * MixBoxWidth(e.box) > 10 * MixBoxHeight(e.box)) {
                bad += 1;
            } else if (e.dist < 70) {
                good += 1;
                goodDigits += IsAsciiDigit(e.code) ? 1 : 0;
            } else {
                while (cursor < nc && cjk[cursor].box.right < e.box.left) ++cursor;
                // A doubtful Latin character is bad if every CJK character under it is read at
                // 1500 or better. With none under it the flag stays true, so it is bad then too.
                bool allSure = true;
                int32_t lastUnder = kMrgNone;
                for (; cursor < nc && cjk[cursor].box.left < e.box.right; ++cursor) {
                    if (cjk[cursor].dist > 1500) allSure = false;
                    lastUnder = cursor;
                }
                if (allSure) bad += 1;
                // Steps back when the next Latin character starts on the same CJK character, which
                // the loop above has already passed.
                if (cursor < nc && lastUnder != kMrgNone && j + 1 < nl &&
                    lat[j + 1].box.left >= cjk[lastUnder].box.left && lat[j + 1].box.left <= cjk[lastUnder].box.right)
                    cursor = lastUnder;
            }
        }
        if (nonSpace == 0) return;

        // The whole line replaced by the Latin reading.
        const int32_t cjkWidth = MixBoxWidth(cjkLine->box), latinWidth = MixBoxWidth(latinLine->box);
        bool candidate = 100 * latinWidth >= 90 * cjkWidth;
        // For language 3 a Latin line that is too narrow may still qualify if the difference is a
        // tail of at most two CJK characters on its right. With a letter height of 20, the first
        // of them must be over 30 tall or more than 30 away. What precedes the Latin text must be
        // no wider than one letter height or hold no well-read double-byte character.
        if (!candidate && language == 3 && 10 * (cjkLine->box.right - latinLine->box.right) > cjkWidth) {
            int32_t cap = 0, x = 0;
            LatinLetterHeights(latinLine, &cap, &x);
            // Without capitals, one and a half times the small letters' height stands in for the
            // capital height.
            const int32_t rh = cap != 0 ? cap : 15 * x / 10;
            if (rh > 0 && firstBeyond != kMrgNone && nc - firstBeyond <= 2) {
                const MrgCjk& fb = cjk[firstBeyond];
                const bool apart =
                    10 * MixBoxHeight(fb.box) > 15 * rh || 10 * (fb.box.left - latinLine->box.right) > 15 * rh;
                bool clearBefore = true;
                for (int32_t i = (firstReaching == kMrgNone ? nc : firstReaching) - 1; i >= 0; --i) {
                    if (MrgDouble(cjk[i].code) && cjk[i].dist < 1600) clearBefore = false;
                }
                candidate = apart && (latinLine->box.left - cjkLine->box.left <= rh || clearBefore);
            }
        }
        if (candidate && sureDouble < 2) {
            const int32_t badLimit = language == 3 ? 1 : 0;
            const bool allSureLatin = sure == nonSpace && !japanese;
            // More than 85 percent must be good. The count of bad characters matters only for
            // lines under 40 characters or with over 40 percent digits among the good ones. With
            // 18 good and 1 bad of 20, language 3 still passes and the others do not.
            const bool mostlyGood = 100 * good > 85 * nonSpace && (language != 3 || !japanese) &&
                                    !((nonSpace < 40 || 10 * goodDigits > 4 * good) && bad > badLimit);
            if (allSureLatin || mostlyGood) {
                MoveLineReading(tree, cjkLine, latinLine);
                return;
            }
        }
        (void)all;

        // Alignment: the CJK character each Latin character lies on.
        int32_t from = 0;
        for (MrgLatin& e : lat) {
            // Both lists run from left to right, so the search resumes at the last match and not
            // behind it: several Latin characters may lie on one CJK character. A Latin character
            // over two of them gets the left one, and edges that merely meet are no match.
            for (int32_t k = from; k < nc && cjk[k].box.left <= e.box.right; ++k) {
                if (std::max(cjk[k].box.left, e.box.left) < std::min(cjk[k].box.right, e.box.right)) {
                    e.match = k;
                    from = k;
                    break;
                }
            }
        }
        for (int32_t j = 0; j < nl;) {
            int32_t end = j + 1;
            while (end < nl && lat[end].match == lat[j].match) ++end;
            for (int32_t i = j; i < end; ++i) lat[i].group = end - j;
            j = end;
        }
        // A copy, because ctx is constant and the letter height is measured only now.
        MrgContext c2 = ctx;
        if (ctx.gb) {
            int32_t cap = 0;
            LatinLetterHeights(latinLine, &cap, &c2.xHeight);
        }

        // Choosing.
        for (int32_t j = 0; j < nl; ++j) {
            MrgLatin& e = lat[j];
            if (!e.hasCandidates || e.code == ' ') continue;
            const uint16_t c = e.code, d = e.dist;
            const uint16_t cn = j + 1 < nl ? lat[j + 1].code : 0;
            if (e.match == kMrgNone) {
                // Nothing competes for this place, so a fair distance is enough.
                if (d < 70) e.mark = kMrgTake;
                continue;
            }
            const int32_t k = e.match;
            const uint16_t p = cjk[k].code, q = cjk[k].dist;
            const uint16_t pm = k > 0 ? cjk[k - 1].code : 0;
            bool block = false;
            if (!MrgDouble(p) && p != ',' && p != '`') {
                bool high = false;
                if (j + 1 < nl) {
                    const BoxRect& nb = lat[j + 1].box;
                    // Despite the name, this is true for a character that hangs low: it ends below
                    // the next one by more than a third of that one's height and starts at most 3
                    // above its top. Beside a box from 10 to 40 it must end beyond 50 and start at
                    // 7 or later.
                    high = e.box.bottom > nb.bottom + MixBoxHeight(nb) / 3 && e.box.top + 3 >= nb.top;
                }
                const bool exception =
                    (p == '\'' && c == '`') ||
                    (p == '~' && 13 * MixBoxHeight(cjk[k].box) > 10 * MixBoxWidth(cjk[k].box)) ||
                    (language == 3 && (c == '1' || c == ',' || c == '.') && p == '\'' && IsAsciiDigit(cn) && high);
                // Over a single-byte CJK reading the Latin one wins by default. The exceptions are
                // not refused, but get a mark only if MrgDistanceBlock gives them one.
                if (!exception) {
                    // Leaves the loop step altogether, so that the distance test cannot take the
                    // character either.
                    if (language == 3 && p == '\\' && q < 2000) continue;
                    if (language != 4 || d < 71) e.mark = kMrgTake;
                }
                block = true;
            } else if (MrgDouble(pm) && (p == ',' || (p == '`' && cjk[k - 1].box.top > cjk[k].box.top + 5))) {
                // Punctuation after a double-byte character skips the look-alike rules and is
                // judged by distance alone. The first character has 0 as its predecessor, which is
                // not double-byte, so the access to k - 1 stays within the table.
                block = true;
            } else {
                switch (MrgLanguageRule(c2, cjk, lat, static_cast<size_t>(j), k)) {
                    case MrgRule::kMark1: e.mark = kMrgTake; break;
                    case MrgRule::kMark2: e.mark = kMrgTakeWeak; break;
                    case MrgRule::kKeep: break;
                    case MrgRule::kGoOn: block = true; break;
                }
            }
            if (block) MrgDistanceBlock(lat, static_cast<size_t>(j));
        }

        // Taken runs trimmed where they end inside a CJK character.
        for (int32_t j = 0; j < nl; ++j) {
            // Half a CJK character cannot be replaced, so a run gives up the characters on one it
            // covers only partly. Clearing moves the end of the run, and the next steps of this
            // loop then test the new end.
            if (lat[j].mark == kMrgNoMark || lat[j].match == kMrgNone) continue;
            const bool begins = j == 0 || lat[j - 1].mark == kMrgNoMark;
            const bool ends = j == nl - 1 || lat[j + 1].mark == kMrgNoMark;
            if (!begins && !ends) continue;
            const int32_t k = lat[j].match;
            const MrgCjk& m = cjk[k];
            if (language == 4) {
                if (ends && !begins) {
                    // Finds the CJK character that reaches past the end of the run. If it starts
                    // before that end, every Latin character back to its left edge loses its mark.
                    int32_t mi = k;
                    while (mi < nc && cjk[mi].box.right <= lat[j].box.right) ++mi;
                    if (mi < nc && cjk[mi].box.left <= lat[j].box.right && MrgDouble(cjk[mi].code)) {
                        for (int32_t i = j; i >= 0 && lat[i].box.right >= cjk[mi].box.left; --i)
                            lat[i].mark = kMrgNoMark;
                    }
                }
                if (begins && m.box.left < lat[j].box.left && MrgDouble(m.code)) {
                    for (int32_t i = j; i < nl && lat[i].box.left <= m.box.right; ++i) lat[i].mark = kMrgNoMark;
                }
                continue;
            }
            if (!MrgDouble(m.code)) continue;
            // A part sticking out on the left counts if an untaken Latin character lies on it or
            // if it is wider than 5. With the CJK box starting at 100 and no such neighbour, a run
            // starting at 105 stays and one at 106 is trimmed. The right end mirrors this.
            if (begins && m.box.left < lat[j].box.left &&
                ((j > 0 && lat[j - 1].match == k) || m.box.left + 5 < lat[j].box.left)) {
                for (int32_t i = j; i < nl && lat[i].match == k; ++i) lat[i].mark = kMrgNoMark;
            } else if (ends && lat[j].box.right < m.box.right &&
                       ((j + 1 < nl && lat[j + 1].match == k) || lat[j].box.right + 5 < m.box.right)) {
                for (int32_t i = j; i >= 0 && lat[i].match == k; --i) lat[i].mark = kMrgNoMark;
            }
        }

        // Spaces between taken characters.
        for (int32_t j = 1; j + 1 < nl; ++j) {
            // Choosing skips spaces, so they get their marks here, where they would otherwise
            // split a run. Two spaces in a row stay unmarked, since each sees an unmarked
            // neighbour.
            if (lat[j].code == ' ' && lat[j - 1].mark != kMrgNoMark && lat[j + 1].mark != kMrgNoMark)
                lat[j].mark = kMrgTake;
        }

        // Review of the taken runs.
        auto symbol = [](uint16_t code) { return IsSingleByteSymbol(code); };
        for (int32_t pos = 0; pos <= nl;) {
            if (pos == nl || lat[pos].mark == kMrgNoMark) {
                ++pos;
                continue;
            }
            const int32_t s = pos;
            while (pos < nl && lat[pos].mark != kMrgNoMark) ++pos;
            const int32_t e = pos;
            int32_t n = 0;
            for (int32_t i = s; i < e; ++i) n += lat[i].code != ' ' ? 1 : 0;
            // Runs this short are not reviewed; unless a later pass joins them to others, they
            // yield no range.
            if (n < 2) continue;
            const int32_t first = lat[s].match, last = lat[e - 1].match;
            for (int32_t i = s; i < e;) {
                const uint16_t ci = lat[i].code;
                const uint16_t cn = i + 1 < e ? lat[i + 1].code : 0;
                const uint16_t c2n = i + 2 < e ? lat[i + 2].code : 0;
                const int32_t k = lat[i].match;
                // The value -2 keeps the last character of a run from looking as if it shared a
                // place with a missing successor, since kMrgNone is itself a possible match.
                const int32_t kn = i + 1 < e ? lat[i + 1].match : -2;
                const bool same = k == kn;
                const bool doubleK = k != kMrgNone && MrgDouble(cjk[k].code);
                if (!doubleK && !(n < 4 && same)) {
                    ++i;
                    continue;
                }
                // Counts the characters from i on that lose their marks. The first branch that
                // fits decides, so the special short shapes come before the general distance test.
                int32_t clear = 0;
                if (n == 2 && cn == 'J' && same) {
                    clear = 2;
                } else if (n == 2 && i == s && symbol(ci) && same) {
                    clear = 2;
                } else if (n == 2 && i == s && symbol(cn) && cn != '.' && same) {
                    // A full stop is exempt, so that a letter or digit followed by one can stay.
                    clear = 2;
                } else if (n == 3 && ci == '.' && cn == '.' && c2n == '.') {
                    clear = 0;
                } else if (n == 3 && i == s && symbol(ci) && ci != '(' && same) {
                    clear = 2;
                } else if (n == 3 && i == s + 1 && symbol(ci) && symbol(cn) && same) {
                    clear = 2;
                } else if (n == 3 && i == s && (ci == 'I' || ci == 'J' || ci == 'i') &&
                           (c2n == 'I' || c2n == 'J' || c2n == 'i') && same) {
                    // A middle character between two mere strokes on one CJK character is more
                    // likely the parts of a single glyph than three letters.
                    clear = 3;
                } else if (n == 3 && i == s && IsLatinLetter(ci) && symbol(cn) && IsLatinLetter(c2n) && same) {
                    clear = 3;
                } else if (language == 4 && (ci == 'c' || ci == 'E') && cn == 'f' && same) {
                    clear = 2;
                } else if (ci == 'J' && cn == 'L' && same) {
                    clear = 2;
                } else if ((ci == 'U' || ci == 'J') && cn == 'J' && same) {
                    clear = 2;
                } else if (k != kMrgNone && (lat[i].mark != kMrgTake || lat[i].dist > 64) &&
                           100 * MixBoxWidth(cjk[k].box) < 135 * MixBoxHeight(cjk[k].box)) {
                    const int32_t g = lat[i].group;
                    // The end of a run that is not also the end of the line borders on CJK text,
                    // so a stricter limit applies there.
                    const bool edge = (k == first && k != 0) || (k == last && k != nc - 1);
                    int32_t limit = 0;
                    if (g == 1) {
                        limit = edge ? 40 : 60;
                    } else if (g <= 3) {
                        const uint16_t before = k > 0 ? cjk[k - 1].code : 0;
                        const uint16_t after = k + 1 < nc ? cjk[k + 1].code : 0;
                        const bool numberSign =
                            (language == 1 &&
                             (InMixedList(kMixBig5NumberSign, before) || InMixedList(kMixBig5NumberSign, after))) ||
                            (language == 3 &&
                             (InMixedList(kMixSjisNumberSign, before) || InMixedList(kMixSjisNumberSign, after)));
                        // A number sign beside the CJK character makes Latin text likely, hence
                        // 65. If the whole run of two or three characters sits on a single CJK
                        // character, 45 is required; otherwise 50 at an edge and 65 inside.
                        limit = numberSign ? 65 : (n < 4 && n <= g) ? 45 : edge ? 50 : 65;
                    }
                    int32_t end = i;
                    // Four or more Latin characters on one CJK character of ordinary width are
                    // rejected whatever their distances.
                    bool unsure = g >= 4;
                    for (; end < e && lat[end].match == k; ++end) {
                        // In runs of more than three characters 'g' has its own limit of 65, even
                        // where the others must be below 40 or 50.
                        const bool gRule = lat[end].code == 'g' && n > 3;
                        if ((gRule && lat[end].dist > 65) || (!gRule && lat[end].dist > limit)) unsure = true;
                    }
                    if (unsure && g == 1 && MrgPairedBracket(lat, i, s, e)) unsure = false;
                    if (unsure) {
                        for (int32_t t = s; t < e; ++t) {
                            // Clears the whole CJK character's share of the run, including
                            // characters before i, so that it is not left half replaced.
                            if (lat[t].match == k) lat[t].mark = kMrgNoMark;
                        }
                        i = end;
                        continue;
                    }
                }
                if (clear > 0) {
                    for (int32_t t = i; t < i + clear && t < e; ++t) lat[t].mark = kMrgNoMark;
                    i += clear;
                } else {
                    ++i;
                }
            }
        }

        // Gaps inside taken text filled.
        for (int32_t j = 0; j < nl;) {
            MrgLatin& e = lat[j];
            if (e.mark != kMrgNoMark || e.match == kMrgNone || !e.hasCandidates) {
                ++j;
                continue;
            }
            const uint16_t q = cjk[e.match].dist;
            const int32_t g = e.group;
            if (g < 2) {
                // A single gap needs taken text before it and taken text or a space behind it. At
                // a CJK distance of 1600 a Latin distance of 75 is filled and 90 is not; at 2000
                // the CJK reading is so poor that 90 is filled as well.
                if (j > 0 && j + 1 < nl && lat[j - 1].mark != kMrgNoMark &&
                    (lat[j + 1].mark != kMrgNoMark || lat[j + 1].code == ' ') &&
                    ((e.dist <= 80 && q > 1500) || q > 1900))
                    e.mark = kMrgTake;
                ++j;
                continue;
            }
            const int32_t behind = j + g;
            for (int32_t i = j; i < behind && i < nl; ++i) {
                // Each character needs a marked predecessor, and one filled here serves for the
                // next. A character that fails therefore stops the filling of the unmarked ones
                // after it in the group.
                if (i <= 0 || i >= nl - 2 || lat[i - 1].mark == kMrgNoMark || !lat[i].hasCandidates) continue;
                if (behind < nl && (lat[behind].mark != kMrgNoMark || lat[behind].code == ' ') && lat[i].dist <= 80 &&
                    cjk[e.match].dist > 1500)
                    lat[i].mark = kMrgTake;
            }
            j = behind;
        }

        // Bracketed stretches.
        {
            int32_t pairs = 0;
            // Round brackets are looked up in the Latin reading itself, the other kind in the CJK
            // character under the Latin one.
            auto opener = [&](int32_t i, bool round) {
                return round ? lat[i].code == '('
                             : lat[i].match != kMrgNone && InMixedList(kMixBig5Open, cjk[lat[i].match].code);
            };
            auto closer = [&](int32_t i, bool round) {
                return round ? lat[i].code == ')'
                             : lat[i].match != kMrgNone && InMixedList(kMixBig5Close, cjk[lat[i].match].code);
            };
            for (int32_t pos = 0; pos < nl && pairs < 16;) {
                const bool round = lat[pos].code == '(';
                if (!round && !opener(pos, false)) {
                    ++pos;
                    continue;
                }
                int32_t open = pos, close = kMrgNone;
                for (int32_t t = pos + 1; t < nl; ++t) {
                    if (opener(t, round)) {
                        // A later opener replaces the earlier one, so that the innermost pair is
                        // judged.
                        open = t;
                    } else if (closer(t, round)) {
                        close = t;
                        break;
                    }
                }
                if (close == kMrgNone) break;
                pairs += 1;
                bool doubtful = false;
                for (int32_t t = open + 1; t < close; ++t) {
                    const MrgLatin& x = lat[t];
                    if (x.code == ' ' || x.mark != kMrgNoMark || x.match == kMrgNone) continue;
                    const uint16_t q = cjk[x.match].dist;
                    // One unmarked character failing both tests leaves the whole stretch as it
                    // was. A Latin distance of 65 passes from a CJK distance of 1101 on, one of 75
                    // only from 1501 on.
                    if (!((x.dist <= 80 && q > 1500) || (x.dist < 70 && q > 1100))) doubtful = true;
                }
                if (!doubtful) {
                    for (int32_t t = open + 1; t < close; ++t) {
                        if (lat[t].mark == kMrgNoMark) lat[t].mark = kMrgTake;
                    }
                }
                pos = close + 1;
            }
        }

        // Web addresses.
        for (int32_t i = 0; i + 2 < nl; ++i) {
            if (MrgLower(lat[i].code) != 'w' || MrgLower(lat[i + 1].code) != 'w' || MrgLower(lat[i + 2].code) != 'w')
                continue;
            for (int32_t t = i + 2; t <= nl - 3; ++t) {
                const uint16_t a = MrgLower(lat[t].code), b = MrgLower(lat[t + 1].code), c = MrgLower(lat[t + 2].code);
                const bool suffix = (a == 'c' && b == 'o' && c == 'm') || (a == 'n' && b == 'e' && c == 't') ||
                                    (a == '.' && b == 't' && c == 'w');
                if (!suffix) continue;
                if (t - i >= 8 && t - i <= 18) {
                    for (int32_t x = i; x <= t + 2; ++x) {
                        if (lat[x].mark == kMrgNoMark) lat[x].mark = kMrgTake;
                    }
                }
                break;
            }
        }

        // A character without candidates is never taken.
        for (MrgLatin& e : lat) {
            // Has to follow the passes for spaces, brackets and addresses, which set marks without
            // asking for candidates.
            if (!e.hasCandidates) e.mark = kMrgNoMark;
        }

        // Ranges of taken text with two or more non-space characters.
        for (int32_t pos = 0; pos < nl && ranges.size() < 100;) {
            if (lat[pos].mark == kMrgNoMark) {
                ++pos;
                continue;
            }
            const int32_t s = pos;
            while (pos < nl && lat[pos].mark != kMrgNoMark) ++pos;
            int32_t firstNonSpace = kMrgNone, n = 0;
            for (int32_t i = s; i < pos; ++i) {
                if (lat[i].code == ' ') continue;
                if (firstNonSpace == kMrgNone) firstNonSpace = i;
                n += 1;
            }
            // A lone Latin character is too little evidence to replace CJK text.
            if (n < 2) continue;
            int32_t lastIndex = pos - 1;
            // The range should end at a visible character, so a closing space is dropped; leading
            // spaces are skipped through firstNonSpace.
            if (lat[lastIndex].code == ' ' && lastIndex > s) lastIndex -= 1;
            // The table is in reading order, so the ranges come out in the ascending order that
            // TransferLatinRanges needs.
            ranges.push_back({lat[firstNonSpace].box.left, lat[lastIndex].box.right});
        }
    }
    if (ranges.empty()) return;
    TransferLatinRanges(tree, cjkLine, latinLine, ranges.data(), static_cast<int32_t>(ranges.size()), language, false);
}

}  // namespace engine
