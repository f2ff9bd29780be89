/*
 * Compares two readings of one line, a CJK one and a Latin one, and picks the horizontal stretches
 * where the Latin reading wins. Two early checks drop lines that need no merge; after them the
 * Latin characters are copied into an array whose marks are set and cleared by successive passes.
 * Each pass reads the marks left by the ones before it, so their order matters. The last pass
 * turns unbroken stretches of marks into left/right ranges, which TransferLatinRanges applies to
 * the tree.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/line/mixed_latin.h"
#include "api/line/mixed_lookalikes.h"
#include "postproc/linepost/line_utils.h"

// The merge of a mixed line of another orientation (vertical or undecided):
// runs of sure Latin characters replace the CJK characters under them.
namespace engine {
namespace {

// Working copy of one Latin character. The passes change only `mark`, the current decision to take
// the character, and look at neighbours by index.
struct VmLatin {
    BoxRect box;
    uint16_t code;
    uint16_t dist;
    bool hasCandidates;
    bool mark;
};

bool VmStroke(uint16_t code) {
    return code == 'I' || code == '1' || code == 'l';
}
// Languages without a list give nullptr, so the result must be tested before it goes to
// InMixedList.
const uint16_t* VmOneOfSet(int16_t language) {
    switch (language) {
        case 1: return kMixBig5One;
        case 2: return kMixGbOne;
        case 3: return kMixSjisOne;
        default: return nullptr;
    }
}

}  // namespace

// Averages only codes above 0xFF with a distance below 2000 and a roughly square box. Either
// output may be null, and both means are 0 when no character qualifies.
void CjkGlyphMeanSize(const LayoutNode* line, int32_t* meanWidth, int32_t* meanHeight) {
    int32_t w = 0, h = 0, n = 0;
    if (line != nullptr) {
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
            const int32_t cw = MixBoxWidth(c->box), ch = MixBoxHeight(c->box);
            // The longer side must stay under one and a half times the shorter: 29 by 20 counts
            // (290 < 300), 30 by 20 does not.
            if (MixTopCode(c) <= 0xFF || MixTopDist(c) >= 2000 || 10 * cw >= 15 * ch || 10 * ch >= 15 * cw) continue;
            w += cw;
            h += ch;
            n += 1;
        }
    }
    if (meanWidth != nullptr) *meanWidth = n > 0 ? w / n : 0;
    if (meanHeight != nullptr) *meanHeight = n > 0 ? h / n : 0;
}

// A smaller distance means a surer reading throughout. The function returns without a transfer
// when the CJK reading already holds the Latin text, when the Latin reading has no convincing run,
// or when no range survives.
void MergeLatinReadingVertical(LayoutTree* tree, LayoutNode* cjkGroup, LayoutNode* latinGroup,
                               const RecogModeOptions* options) {
    LayoutNode* cjkLine = nullptr;
    LayoutNode* latinLine = nullptr;
    if (!MixReadingLines(tree, cjkGroup, latinGroup, options, &cjkLine, &latinLine)) return;
    const int16_t language = options->language;

    // The CJK recogniser already read the Latin text.
    int32_t latinInCjk = 0, sureInCjk = 0;
    for (const LayoutNode* c = cjkLine->child; c != nullptr; c = c->next) {
        if (!MixLetterOrDigit(MixTopCode(c))) continue;
        latinInCjk += 1;
        sureInCjk += MixTopDist(c) < 1500 ? 1 : 0;
    }
    // Three or four letters must all be sure; from five on, one may be unsure. With fewer than
    // three the merge goes on.
    if ((latinInCjk >= 3 && latinInCjk <= 4 && sureInCjk == latinInCjk) ||
        (latinInCjk >= 5 && sureInCjk >= latinInCjk - 1))
        return;

    // A run of at least three sure Latin characters is needed.
    int32_t withCandidates = 0, run = 0, longest = 0;
    for (const LayoutNode* c = latinLine->child; c != nullptr; c = c->next) {
        // Characters without candidates, like the spaces below, neither lengthen nor break the
        // run.
        if (c->cand.count == 0) continue;
        withCandidates += 1;
        const uint16_t code = MixTopCode(c), d = MixTopDist(c);
        if (code == ' ') continue;
        // Strokes are easily misread, so they count only when at least one and a half times as
        // high as wide, such as 12 by 8.
        const bool stroke = code == 'i' || VmStroke(code);
        if (d > 0 && d < 60 && (!stroke || 10 * MixBoxHeight(c->box) >= 15 * MixBoxWidth(c->box))) {
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    if (withCandidates == 0 || longest < 3) return;

    std::vector<MixedRange> ranges;
    {
        std::vector<VmLatin> lat;
        for (const LayoutNode* c = latinLine->child; c != nullptr; c = c->next)
            lat.push_back({c->box, MixTopCode(c), MixTopDist(c), c->cand.count > 0, false});
        std::vector<const LayoutNode*> cjk;
        for (const LayoutNode* c = cjkLine->child; c != nullptr; c = c->next) cjk.push_back(c);
        const auto k = static_cast<int32_t>(lat.size());
        const auto nc = static_cast<int32_t>(cjk.size());
        const uint16_t* one = VmOneOfSet(language);

        // Choosing.
        int32_t cursor = 0;
        for (int32_t i = 0; i < k; ++i) {
            VmLatin& e = lat[i];
            const uint16_t c = e.code, d = e.dist;
            const uint16_t cn = i + 1 < k ? lat[i + 1].code : 0;
            const uint16_t dn = i + 1 < k ? lat[i + 1].dist : 0;
            if (!e.hasCandidates || c == ' ' || d == 0 || d >= 60) continue;
            // Brackets are marked whatever CJK character lies under them; a mark here also lets
            // punctuation right after it pass the next test.
            if (c == '(' || c == ')') {
                e.mark = true;
                continue;
            }
            if (!MixLetterOrDigit(c) && !(MixLetterOrDigit(cn) && dn > 0 && dn < 60) && !(i > 0 && lat[i - 1].mark))
                continue;
            // Stops at the CJK box holding this character's left edge, or at the first one
            // starting beyond its right edge. The cursor never moves back, so this relies on both
            // lines running left to right.
            while (cursor < nc && !(cjk[cursor]->box.left <= e.box.left && e.box.left <= cjk[cursor]->box.right) &&
                   cjk[cursor]->box.left <= e.box.right)
                ++cursor;
            if (cursor >= nc || cjk[cursor]->box.left > e.box.right) {
                e.mark = true;
                continue;
            }
            const LayoutNode* m = cjk[cursor];
            // For a CJK code outside both lists, the distance decides: up to 999 the character
            // stays, 1000 to 1199 depends on all the Latin characters over it, and from 1200 it
            // gives way.
            const uint16_t p = MixTopCode(m), q = MixTopDist(m);
            if (p <= 0xFF) {
                if (c == '-' && (p == ',' || p == '\'' || VmStroke(p))) {
                    const bool thirdSure =
                        !(cn == '1' || cn == 'l' || cn == 'I') || i + 2 >= k || lat[i + 2].dist <= 60;
                    e.mark = MixBoxWidth(e.box) <= 20 && (i == 0 || lat[i - 1].mark) && dn <= 60 &&
                             (cn == 0 || IsLatinLetter(cn)) && thirdSure;
                } else {
                    e.mark = true;
                }
            } else if (one != nullptr && InMixedList(one, p)) {
                e.mark = true;
            } else if ((language == 3 && InMixedList(kMixSjisKo, p)) || q <= 999) {
                // kept
            } else if (q < 1200) {
                // Taken only when every Latin character on it is sure.
                int32_t back = i, forward = i + 1;
                bool unsure = false;
                // `back` ends one before the group and `forward` one past it. With distances 20,
                // 55 and 30 over one CJK character, the 55 exceeds 50 and all three lose their
                // marks.
                for (; back >= 0 && lat[back].box.right >= m->box.left; --back) unsure |= lat[back].dist > 50;
                for (; forward < k && lat[forward].box.left <= m->box.right; ++forward)
                    unsure |= lat[forward].dist > 50;
                if (unsure) {
                    for (int32_t t = back + 1; t < forward; ++t) lat[t].mark = false;
                    // Moves to the group's last character so that the loop does not judge the same
                    // group again.
                    i = forward - 1;
                } else {
                    e.mark = true;
                }
            } else {
                e.mark = true;
            }
        }

        // Stretches of strokes of uneven height are given back, also at the
        // end of the reading.
        for (int32_t i = 0; i < k;) {
            if (!lat[i].mark || !VmStroke(lat[i].code)) {
                ++i;
                continue;
            }
            int32_t end = i;
            while (end < k && lat[end].mark && VmStroke(lat[end].code)) ++end;
            if (end - i >= 2) {
                bool uneven = false;
                // Only neighbours are compared, so a slow drift passes: heights 20, 23 and 26 on
                // one bottom row are not uneven.
                for (int32_t t = i; t + 1 < end; ++t) {
                    const BoxRect& a = lat[t].box;
                    const BoxRect& b = lat[t + 1].box;
                    if (std::abs(MixBoxHeight(a) - MixBoxHeight(b)) > 3 || std::abs(a.top - b.top) > 3 ||
                        std::abs(a.bottom - b.bottom) > 3)
                        uneven = true;
                }
                if (uneven) {
                    for (int32_t t = i; t < end; ++t) lat[t].mark = false;
                }
            }
            i = end;
        }

        // Short characters inside a long taken stretch.
        int32_t meanW = 0, meanH = 0;
        CjkGlyphMeanSize(cjkLine, &meanW, &meanH);
        for (int32_t i = 1; i + 1 < k; ++i) {
            VmLatin& e = lat[i];
            // When no glyph gave a mean, meanH is 0 and this test skips every character.
            if (e.mark || e.code == '-' || !lat[i - 1].mark || !lat[i + 1].mark || MixBoxHeight(e.box) + 5 >= meanH)
                continue;
            int32_t first = i - 1, last = i + 1;
            while (first > 0 && lat[first - 1].mark) --first;
            while (last + 1 < k && lat[last + 1].mark) ++last;
            // A difference above 3 means at least five characters, this one included.
            if (last - first > 3 && e.hasCandidates) e.mark = true;
        }

        // Bracketed stretches of mostly good characters.
        int32_t open = -1, good = 0, total = 0;
        for (int32_t i = 0; i < k; ++i) {
            const VmLatin& e = lat[i];
            const bool counted = e.mark || e.dist < 80;
            if (counted && e.code == '(') {
                open = i;
            } else if (counted && e.code == ')') {
                // Four good characters allow a total of 6 (4 * 8 / 5 in whole numbers), so two
                // doubtful ones are tolerated but not three.
                if (open >= 0 && good > 3 && total <= good * 8 / 5) {
                    for (int32_t t = open; t <= i; ++t) lat[t].mark = lat[t].hasCandidates;
                }
                open = -1;
                good = total = 0;
            } else if (counted) {
                if (open >= 0 && e.code != ' ') {
                    good += 1;
                    total += 1;
                }
            } else if (open >= 0) {
                total += 1;
            }
        }

        // Spaces inside long taken stretches.
        for (int32_t i = 5; i + 4 < k; ++i) {
            if (lat[i].code != ' ' || lat[i].mark) continue;
            bool around = true;
            for (int32_t t = 1; t <= 4; ++t) around = around && lat[i - t].mark && lat[i + t].mark;
            if (around) lat[i].mark = true;
        }
        // Only the space pass marks without checking for candidates; a space that loses its mark
        // here splits the stretch below.
        for (VmLatin& e : lat) e.mark = e.mark && e.hasCandidates;

        // Ranges, their ends kept off CJK characters that stick out.
        int32_t length = 0, left = 0;
        int32_t cur = 0;
        auto close = [&](int32_t lastIndex, int32_t minimum) {
            int32_t right = lat[lastIndex].box.right;
            while (cur < nc && cjk[cur]->box.left < lat[lastIndex].box.left) ++cur;
            // If the last Latin box is 200 to 215 and a CJK box spans 205 to 235, the range would
            // cut that box, so it ends at the previous CJK box and counts one character less.
            if (cur < nc && cjk[cur]->box.left < right && right < cjk[cur]->box.right && cur > 0) {
                right = cjk[cur - 1]->box.right;
                length -= 1;
            }
            // The length is tested again because the step above may have shortened it. Ranges past
            // the hundredth are dropped.
            if (length >= minimum && ranges.size() < 100) ranges.push_back({left, right});
        };
        // The 0x80 test must precede the cast: otherwise 0x4E63 would shrink to 0x63 and pass as
        // 'c'.
        auto capitalLike = [](uint16_t c) {
            return (c >= 'A' && c <= 'Z') ||
                   (c < 0x80 && std::char_traits<char>::find("cklopsuvwxz", 11, static_cast<char>(c)));
        };
        for (int32_t i = 0; i < k; ++i) {
            if (lat[i].mark) {
                if (length == 0) {
                    left = lat[i].box.left;
                    while (cur < nc && cjk[cur]->box.right < left) ++cur;
                    if (cur < nc && cjk[cur]->box.left < left && cur + 1 < nc) {
                        left = cjk[cur + 1]->box.left;
                        length = -1;
                    }
                }
                length += 1;
                continue;
            }
            if (length >= 4) {
                close(i - 1, 4);
            } else if (length == 3) {
                // Three characters are weak evidence, so all must look like capitals and at least
                // one must not be l, I, o or O: "IBM" passes, "Ill" does not.
                int32_t lookAlikes = 0;
                bool plain = true;
                for (int32_t t = i - 3; t < i; ++t) {
                    const uint16_t c = lat[t].code;
                    plain = plain && lat[t].dist < 60 && capitalLike(c);
                    lookAlikes += (c == 'l' || c == 'I' || c == 'o' || c == 'O') ? 1 : 0;
                }
                if (plain && lookAlikes < 3) close(i - 1, 3);
            }
            length = 0;
        }
        // A stretch reaching the last character has no unmarked one after it to close it in the
        // loop.
        if (length >= 4) close(k - 1, 4);
    }
    // The passes work on copies and const pointers, so returning here leaves both lines as
    // MixReadingLines gave them.
    if (ranges.empty()) return;
    TransferLatinRanges(tree, cjkLine, latinLine, ranges.data(), static_cast<int32_t>(ranges.size()), language, true);
}

}  // namespace engine
