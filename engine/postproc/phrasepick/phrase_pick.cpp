/*
 * Turns a pen point or a range on a recognised line into a packed list of phrase readings.
 * SelectPhraseWindow first picks the characters to search, because the search is initialised from
 * that window; the path builder and the rule passes then fill and reorder the candidate paths, and
 * WritePhraseRecords decodes the first span of each path into text and a box. The stages
 * communicate through one PhraseSearch, which stays alive until the records are written. Window
 * selection can change the line itself, since Thai nodes sharing a box are merged before positions
 * are counted.
 */
#include "postproc/phrasepick/phrase_pick.h"

#include <algorithm>
#include <cstdlib>

#include "base/code_table.h"
#include "base/engine_status.h"
#include "postproc/phrasepick/phrase_rules.h"

namespace engine {
namespace {

constexpr int kMaxRecordPaths = 10;
// A span text: up to 20 characters of up to 10 codes each.
constexpr int kRecordTextUnits = 256;

int CharCount(const LayoutNode* line) {
    int n = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) ++n;
    return n;
}

LayoutNode* CharAt(LayoutNode* line, int index) {
    LayoutNode* c = line->child;
    for (int k = 0; k < index && c != nullptr; ++k) c = c->next;
    return c;
}

bool SameBox(const BoxRect& a, const BoxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Thai marks stacked on a letter come out of the recogniser with the
// letter's box: they join the letter's node, up to its 10 codes.
void MergeThaiClusters(LayoutTree* tree, LayoutNode* line) {
    LayoutNode* previous = nullptr;
    for (LayoutNode* c = line->child; c != nullptr;) {
        LayoutNode* next = c->next;
        if (previous != nullptr && SameBox(previous->box, c->box) && previous->cand.count < kMaxCandidates &&
            c->cand.count > 0) {
            // Only the mark's first candidate is kept. After a merge the node's codes are the
            // parts of one cluster, no longer alternatives for one character, and later Thai steps
            // read them that way.
            previous->cand.codes[previous->cand.count] = c->cand.codes[0];
            previous->cand.dist[previous->cand.count] = c->cand.dist[0];
            ++previous->cand.count;
            LayoutTree::ReleaseChar(tree, c);
        } else {
            previous = c;
        }
        // The next pointer was taken before the release because c may be gone by now. After a
        // merge, previous stays on the letter, so several marks in a row join the same node.
        c = next;
    }
}

// Overlap of a character with the range pos..end, and the narrower width.
void RangeOverlap(const LayoutNode* c, int32_t pos, int32_t end, int32_t* ov, int32_t* w) {
    *ov = std::min<int32_t>(end, c->box.right) - std::max<int32_t>(c->box.left, pos) + 1;
    *w = std::min<int32_t>(end - pos + 1, c->box.right - c->box.left + 1);
}

int FindAnchor(LayoutNode* line, bool range, int32_t pos, int32_t end, int32_t h) {
    int a = 0;
    const LayoutNode* previous = nullptr;
    for (const LayoutNode* c = line->child; c != nullptr; previous = c, c = c->next, ++a) {
        const int32_t left = c->box.left;
        const int32_t right = c->box.right;
        if (range) {
            int32_t ov = 0;
            int32_t w = 0;
            RangeOverlap(c, pos, end, &ov, &w);
            // The overlap must exceed half the narrower width. For a character at 100 to 119, a
            // range starting at 110 overlaps by 10 of 20 and is refused, while one starting at 109
            // overlaps by 11 and is accepted.
            if (w < 2 * ov) return a;
            if (end < left) return kNoIndex;
            continue;
        }
        if (left <= pos && pos <= right) return a;
        // The point lies in the gap before this character. A single point snaps to the nearer
        // neighbour if that is closer than h: with h 30, a previous right edge of 100, this left
        // edge at 120 and pos 105, the distances are 5 and 15, so the previous character wins. A
        // tie goes to the current one.
        if (pos < left) {
            if (end != -2) return kNoIndex;
            const int32_t dPrev = previous != nullptr ? std::abs(pos - previous->box.right) : 9999;
            const int32_t dCur = std::abs(pos - left);
            if (std::min(dPrev, dCur) >= h) return kNoIndex;
            return dPrev < dCur ? a - 1 : a;
        }
        // A point beyond the last character still selects it when it is less than h past the right
        // edge.
        if (c->next == nullptr && end == -2 && pos < right + h) return a;
    }
    return kNoIndex;
}

int32_t GapAfter(LayoutNode* line, int a) {
    const LayoutNode* c = CharAt(line, a);
    if (c == nullptr || c->next == nullptr) return 0;
    return c->next->box.left - c->box.right;
}

void KoreanWindow(PhraseSearch* s, LayoutNode* line, int count) {
    const int first = s->first;
    // A character without candidates reads as code 0, so it is not taken for a space.
    auto code = [&](int k) { return CharAt(line, k)->cand.count > 0 ? CharAt(line, k)->cand.codes[0] : 0; };
    bool spaced = false;
    int s1 = count;
    for (int k = first; k < count; ++k) {
        if (code(k) == 0x20) {
            s1 = k;
            spaced = true;
            break;
        }
    }
    int s0 = -1;
    for (int k = first - 1; k >= 0; --k) {
        if (code(k) == 0x20) {
            s0 = k;
            spaced = true;
            break;
        }
    }
    auto inside = [&](int k) { return IsOutsidePhraseScripts(CodeToUnicode(code(k), 4, 0)) == 0; };
    // The word grows both ways from the anchor until a space or a character outside the phrase
    // scripts. On the left, t stops on the first excluded position, so the word begins at t + 1.
    int last = first;
    for (int k = first + 1; k <= s1 - 1 && inside(k); ++k) last = k;
    int t = first - 1;
    while (t > s0 && inside(t)) --t;
    int newFirst = first;
    // The start moves back to the word's beginning only if the whole word fits in 12 characters. A
    // word at 3 to 10 with anchor 5 gives the window 3 to 10; a word at 3 to 18 keeps its start at
    // 5 and is cut to end at 16.
    if (last - t <= 12) newFirst = t + 1;
    if (last - newFirst + 1 > 12) last = newFirst + 11;
    s->first = static_cast<int16_t>(newFirst);
    s->last = static_cast<int16_t>(last);
    // A space on either side marks the window as a range, which later makes CollapsePathsToRange
    // join the paths into whole-window readings.
    s->rangeMode = spaced ? 1 : 0;
}

void BoxForOutput(const PhraseSearch* s, BoxRect box, int32_t doubled, int32_t* out) {
    const int32_t height =
        s->image != nullptr && s->image->header != nullptr ? std::abs(s->image->header->biHeight) : 0;
    // In a vertical line the box's left and right run along the line, so the axes are exchanged
    // here. Otherwise the rows are flipped to count from the top: with height 100, a top of 80
    // becomes 19.
    if (s->flow == 32) {
        out[0] = box.bottom;
        out[1] = box.left;
        out[2] = box.top;
        out[3] = box.right;
    } else {
        out[0] = box.left;
        out[1] = height - 1 - box.top;
        out[2] = box.right;
        out[3] = height - 1 - box.bottom;
    }
    if (doubled > 0) {
        for (int k = 0; k < 4; ++k) out[k] /= 2;
    }
}

// The text of one window position under candidate `index` (Thai: the whole
// cluster).
int AppendCellText(const PhraseSearch* s, const PhraseCell& cell, int index, uint16_t* text, int used) {
    // A Thai cell's codes together form one cluster, so all are written and index is ignored.
    if (s->codeType == 32) {
        for (int k = 0; k < cell.count && used < kRecordTextUnits; ++k)
            text[used++] = static_cast<uint16_t>(cell.codes[k]);
    } else if (used < kRecordTextUnits && index < cell.count) {
        text[used++] = static_cast<uint16_t>(cell.codes[index]);
    }
    return used;
}

}  // namespace

int SelectPhraseWindow(PhraseSearch* s, LayoutTree* tree, LayoutNode* line, int16_t codeType, int32_t flow, int32_t x,
                       int32_t end, int32_t y) {
    s->first = s->last = -1;
    s->rangeMode = 0;
    if (line == nullptr) return 0;
    const int32_t pos = flow == 32 ? y : x;
    // The usual single-point value of -2 lies below any position that is not negative, so it does
    // not count as a range.
    const bool range = end >= pos;
    if (range) s->rangeMode = 1;
    const int32_t h = line->box.top - line->box.bottom + 1;
    // Merging must come before counting and anchoring, since it removes nodes and shifts the
    // positions after them.
    if (codeType == 32 && tree != nullptr) MergeThaiClusters(tree, line);
    const int count = CharCount(line);
    const int anchor = FindAnchor(line, range, pos, end, h);
    if (anchor < 0 || anchor >= count) return 0;
    s->first = static_cast<int16_t>(anchor);

    if (range) {
        const int M = codeType <= 4 ? 12 : 20;
        int taken = 0;
        for (const LayoutNode* c = CharAt(line, anchor); c != nullptr; c = c->next) {
            int32_t ov = 0;
            int32_t w = 0;
            RangeOverlap(c, pos, end, &ov, &w);
            // Exactly half an overlap continues the window here, although FindAnchor would not
            // start one on it.
            if (2 * ov < w) break;
            ++taken;
        }
        // The clamp keeps at least the anchor and at most M characters: anchor 4 with 15 taken and
        // M 12 ends at 15.
        s->last = static_cast<int16_t>(std::clamp(anchor + taken - 1, anchor, anchor + M - 1));
        return 1;
    }
    if (codeType == 32) {
        int taken = 0;
        int characters = 0;
        for (const LayoutNode* c = CharAt(line, anchor); c != nullptr; c = c->next) {
            if (c->cand.count > 0 && c->cand.codes[0] == 0x20) break;
            characters += c->cand.count;
            // The limit counts codes, not nodes, so a cluster that would pass 20 is left out
            // whole.
            if (characters > 20) break;
            ++taken;
        }
        s->last = static_cast<int16_t>(anchor - 1 + taken);
        return 1;
    }
    if (codeType == 4) {
        KoreanWindow(s, line, count);
        return 1;
    }
    int last = std::min(anchor + 11, count - 1);
    if (last - anchor >= 2) {
        const int32_t g1 = GapAfter(line, anchor);
        const int32_t t = 3 * h / 4;
        // A wide first gap isolates the anchor unless the next gap is at least three times as
        // wide. With h 40 the threshold is 30, so gaps of 32 and 50 leave a one-character window.
        if (g1 >= t && GapAfter(line, anchor + 1) < 3 * g1) {
            s->last = static_cast<int16_t>(anchor);
            return 1;
        }
        // The window then runs to the first wide gap after the anchor's own. With threshold 30 and
        // gaps 5, 6, 35 it ends at anchor + 2. A gap of at most a third of the first does not stop
        // it.
        int a = anchor;
        while (a < last && (GapAfter(line, a) < t || a <= anchor || 3 * GapAfter(line, a) <= g1)) ++a;
        last = a;
    }
    s->last = static_cast<int16_t>(last);
    return 1;
}

int WritePhraseRecords(PhraseSearch* s, int32_t doubled, int32_t end, uint16_t* out, int32_t capacity, int32_t* rect) {
    if (out == nullptr || capacity < 1) return 0;
    // Written first so that every early exit below leaves a valid empty list.
    out[0] = kPhraseListEnd;
    int written = 0;
    int32_t used = 0;
    for (int p = 0; p < std::min<int>(s->pathCount, kMaxRecordPaths); ++p) {
        const PhrasePath& path = s->paths[p];
        if (path.spanCount == 0) continue;
        // A span number packs start and length: with a stride of 12, span 26 starts at 2 and
        // covers 3 characters. Later spans of the path are not written.
        const int span = path.spans[0];
        const int start = span % s->stride;
        const int length = span / s->stride + 1;
        uint16_t text[kRecordTextUnits];
        int used16 = 0;
        BoxRect box = PhraseCellAt(s, start, 1)->box;
        if (length == 1) {
            used16 = AppendCellText(s, *PhraseCellAt(s, start, 1), path.entries[0], text, 0);
            if (end != -2 && used16 > 0 && text[0] <= 255) continue;
        } else {
            uint8_t digits[kPhraseMaxWindow];
            // A longer reading is a decimal number with one candidate index per character. For
            // three characters 102 unpacks to 1, 0, 2 and 7 to 0, 0, 7; the known length restores
            // the leading zeros.
            uint64_t v = s->cells[span].codes[path.entries[0]];
            for (int m = length - 1; m >= 0; --m) {
                digits[m] = static_cast<uint8_t>(v % 10);
                v /= 10;
            }
            for (int m = 0; m < length; ++m) {
                const PhraseCell& cell = *PhraseCellAt(s, start + m, 1);
                used16 = AppendCellText(s, cell, digits[m], text, used16);
                box.left = std::min(box.left, cell.box.left);
                box.bottom = std::min(box.bottom, cell.box.bottom);
                box.top = std::max(box.top, cell.box.top);
                box.right = std::max(box.right, cell.box.right);
            }
        }
        if (used16 == 0) continue;
        int32_t outBox[4];
        BoxForOutput(s, box, doubled, outBox);
        if (end != -2 && IsOutsidePhraseScripts(text[0])) continue;
        // A record takes its text plus 6 units, and one more is needed for the list end. With
        // capacity 20, a first four-character record uses 10; a second gives 21 and stops the
        // loop, keeping the first.
        if (used + 7 + used16 >= capacity) break;
        for (int k = 0; k < 4; ++k) out[used + k] = static_cast<uint16_t>(outBox[k]);
        std::copy(text, text + used16, out + used + 4);
        out[used + 4 + used16] = 0;
        out[used + 5 + used16] = kPhraseRecordEnd;
        used += used16 + 6;
        ++written;
        // The caller's rectangle comes from the first record written. For Korean it covers the
        // whole phrase, for other scripts just the first character.
        if (written == 1 && rect != nullptr) {
            if (s->codeType == 4 || length == 1) {
                std::copy(outBox, outBox + 4, rect);
            } else {
                BoxForOutput(s, PhraseCellAt(s, start, 1)->box, doubled, rect);
            }
        }
    }
    if (written == 0) return 0;
    out[used] = kPhraseListEnd;
    return 1;
}

int PhraseCorrectLine(const BITMAPPTR* image, LayoutTree* tree, LayoutNode* line, uint32_t modeMask, int32_t x,
                      int32_t end, int32_t y, int32_t doubled, uint16_t* out, int32_t capacity, int32_t* rect) {
    if (out == nullptr || capacity < 1) return 0;
    out[0] = kPhraseListEnd;
    if (line == nullptr || image == nullptr || image->header == nullptr) return 0;
    const auto codeType = static_cast<int16_t>(modeMask & 0x7F);
    const int32_t flow = NodeFlowOrient(line) == kFlowVertical ? 32 : 16;
    // The anchor search walks the children in order of their left edges, so a vertical line must
    // be sorted before the window is chosen.
    if (flow == 32) LayoutTree::SortChildrenByX(line, 1);
    PhraseSearch search;
    if (SelectPhraseWindow(&search, tree, line, codeType, flow, x, end, y) == 0) return 0;
    if (InitPhraseSearch(&search, image, line, codeType, flow) == 0) return 0;
    // The order matters: Korean words are added first so that collapsing finds them already
    // spanning the window, and the next word is tried only when the surname rule added nothing.
    BuildPhrasePaths(&search);
    AddKoreanWordPaths(&search);
    CollapsePathsToRange(&search);
    if (ApplySurnameRule(&search) == 0) AddNextWordPath(&search);
    const int r = WritePhraseRecords(&search, doubled, end, out, capacity, rect);
    FreePhraseSearch(&search);
    return r;
}

int16_t EstimateSpacingThreshold(const int16_t* values, int16_t count) {
    if (values == nullptr || count <= 0) return 1;
    int16_t total = 0;
    for (int k = 0; k < count; ++k) total = static_cast<int16_t>(total + values[k]);
    // Splits the gaps at their mean into small ones and medium ones up to three times the mean;
    // larger gaps are left out of both averages.
    const int m = total / count;
    int cs = 0;
    int cm = 0;
    int16_t ss = 0;
    int16_t sm = 0;
    for (int k = 0; k < count; ++k) {
        if (values[k] <= m) {
            ++cs;
            ss = static_cast<int16_t>(ss + values[k]);
        } else if (values[k] <= 3 * m) {
            ++cm;
            sm = static_cast<int16_t>(sm + values[k]);
        }
    }
    const int s = cs > 0 ? ss / cs + 1 : 0;
    const int md = cm > 0 ? sm / cm : 0;
    if (s <= 0 || md <= 0) return static_cast<int16_t>(m);
    // For 2, 2, 2, 10, 12 the mean is 5, s is 3 and md is 11, giving 25 / 3 + 1 = 9, which lies
    // within the limits 6 to 12. A lone medium gap is not trusted as an average, and 3 * s is
    // used.
    int result = cm > 1 ? (s + 2 * md) / 3 + 1 : 3 * s;
    if (result < 2 * s) result = 2 * s;
    if (result > 4 * s) result = 4 * s;
    return static_cast<int16_t>(result);
}

}  // namespace engine
