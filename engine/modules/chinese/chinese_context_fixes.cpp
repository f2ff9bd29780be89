/*
 * Walks the characters of a read line once, first to last, and replaces a look-alike with the code
 * its surroundings support. FindRow picks the table row whose x holds the entry's code, the switch
 * tests that row's condition, and the chosen code goes to the front of the candidates. Two values
 * pass from entry to entry: the code settled for the one before, and the place of the last opening
 * corner bracket. The left neighbour is therefore seen as corrected and the right one still as
 * read, so the direction of the walk matters.
 */
#include "modules/chinese/chinese_context_fixes.h"

#include <algorithm>
#include <cstdlib>

#include "modules/chinese/chinese_line.h"
#include "modules/chinese/chinese_line_rules_detail.h"
#include "modules/chinese/chinese_segment.h"

namespace engine::chinese {
using namespace rules_detail;
namespace {

// A table code as an engine code.
uint16_t Engine(uint16_t tableCode) {
    // Codes below 256 stand in the table as they are, so 'r' passes unchanged while 0xA175 goes
    // through N. The filler 0 also stays 0.
    return tableCode < 256 ? tableCode : N(tableCode);
}

const ContextFixRow* FindRow(uint16_t x, int set) {
    if (x == 0) return nullptr;
    // The first row that lists x for this set wins: a second row with the same x further down
    // would not be reached.
    for (const ContextFixRow& r : kContextFixRows) {
        if ((r.sets & (set == 0 ? kFixBig5 : kFixGb)) == 0) continue;
        for (uint16_t c : r.x[set])
            if (c != 0 && Engine(c) == x) return &r;
    }
    return nullptr;
}

bool InContext(const ContextFixRow& r, int set, int from, int to, uint16_t code) {
    if (code == 0) return false;
    // from is inclusive and to exclusive: row 15 tests slots 0 and 1 against the left neighbour
    // and slot 2 against the right one. Empty slots are 0 and match nothing.
    for (int k = from; k < to; ++k)
        if (r.context[set][k] != 0 && Engine(r.context[set][k]) == code) return true;
    return false;
}

bool IsLowerInRange(uint16_t c, char first, char last) {
    return c >= static_cast<uint16_t>(first) && c <= static_cast<uint16_t>(last);
}

}  // namespace

void FixCharactersByContext(ChineseLineState* state) {
    if (state == nullptr) return;
    ChineseLineState* s = state;
    const int set = s->simplified ? 1 : 0;
    const bool vertical =
        (s->flow == 0 && (s->rotation == 1 || s->rotation == 3)) || (s->flow == 1 && s->rotation == 0);
    const int n = s->charCount;
    uint16_t p = 0;
    // The last opening bracket with no closing one yet, -1 for none; only row 2 asks for it.
    int open = -1;
    for (int i = 0; i < n; ++i) {
        cjk::SegmentHypothesis& hyp = EntryHyp(s, i);
        CandidateList& cand = hyp.cand;
        const uint16_t x = EntryCode(s, i);
        const uint16_t y = i + 1 < n ? EntryCode(s, i + 1) : 0;
        const BoxRect& b = hyp.box;
        const int32_t w = WidthOf(b), h = HeightOf(b);
        uint16_t fixed = 0;   // the code put in front
        bool second = false;  // the second candidate put in front
        const ContextFixRow* r = FindRow(x, set);
        // The reference of a mark: the entry before, else the entry after.
        const int ref = p != 0 ? i - 1 : (y != 0 ? i + 1 : -1);
        // Box coordinates grow upwards. With a reference from 0 to 40 the middle is 20: a mark
        // with its top at 38 is 2 from the top and 18 from the middle, so true; at 10 it is false.
        // Needs ref >= 0.
        auto nearerTop = [&]() {
            const BoxRect& rb = EntryBox(s, ref);
            const int32_t mid = (rb.top + rb.bottom) / 2;
            return std::abs(b.top - rb.top) < std::abs(b.top - mid);
        };
        auto fartherFromTop = [&]() {
            const BoxRect& rb = EntryBox(s, ref);
            const int32_t mid = (rb.top + rb.bottom) / 2;
            return std::abs(b.top - rb.top) > std::abs(b.top - mid);
        };
        const uint16_t result = r != nullptr ? Engine(r->result[set]) : 0;
        switch (r != nullptr ? r->row : 0) {
            case 1: {
                bool bracket = (p == 0 || p == ',' || p == ':' || p > 255) && y > 255;
                if (!bracket && s->cjkHeight > 0 && i + 1 < n) {
                    const BoxRect& nb = EntryBox(s, i + 1);
                    const bool lowY =
                        IsLowerInRange(y, 'g', 'y') && !IsLowerInRange(y, 'h', 'o') && !IsLowerInRange(y, 'r', 'x');
                    // The box must stand higher than its right neighbour, by more than 5 at the
                    // bottom. lowY picks g, p, q and y, whose descender lowers their own bottom
                    // and would make a plain r look raised, so for these the top must be at least
                    // 5 higher too.
                    bracket = nb.top < b.top && h <= HeightOf(nb) && b.bottom - nb.bottom > 5 &&
                              (b.top - nb.top >= 5 || !lowY);
                }
                if (bracket) {
                    fixed = result;
                    open = i;
                }
                break;
            }
            case 2: {
                bool bracket = (p > 255 || p == '!' || p == ',' || p == '?') && (y > 255 || y == 0 || y == '`');
                if (!bracket && open >= 0) {
                    // With a bracket open, weaker evidence will do: a double-byte neighbour, or a
                    // mark that ends the line or has a double-byte character after it.
                    const uint16_t after = i + 2 < n ? EntryCode(s, i + 2) : 0;
                    bracket = y > 255 || ((y == ',' || y == '.' || y == '?') && (i + 2 >= n || after > 255));
                }
                if (!bracket && s->cjkHeight > 0 && i > 0) {
                    const BoxRect& pb = EntryBox(s, i - 1);
                    bracket = b.bottom < pb.bottom &&
                              (3.0 * h < 2.0 * s->charSize || (HeightOf(pb) >= h && pb.bottom - b.bottom > 5));
                }
                if (bracket) {
                    fixed = result;
                    open = -1;
                }
                break;
            }
            case 3: open = i; break;
            case 4: open = -1; break;
            case 5:
                if (!vertical) fixed = result;
                break;
            case 6:
                if (ref >= 0 && fartherFromTop()) fixed = result;
                break;
            case 7:
                if (ref >= 0) fixed = nearerTop() ? '\'' : ',';
                break;
            case 8: {
                const bool wide = vertical ? 5 * h > 4 * w : 5 * w > 4 * h;
                bool listed = false;
                for (int k = 0; k < cand.count && k < kMaxCandidates; ++k) listed = listed || cand.codes[k] == result;
                if (wide && listed) fixed = result;
                break;
            }
            case 9:
                if (2.0 * h < s->charSize) fixed = result;
                break;
            case 10:
                if ((p == 0 || p > 255) && (y == 0 || y > 255)) fixed = result;
                break;
            case 11:
                if (y == '.' || p == '.') fixed = result;
                break;
            case 12:
                if (10 * h < 12 * w) fixed = result;
                break;
            case 13:
                if (s->flow == 0 && s->rotation == 0 && (IsAsciiLetter(p) || IsAsciiLetter(y))) fixed = result;
                break;
            case 14: second = true; break;
            case 15:
                if (InContext(*r, set, 0, 2, p) || InContext(*r, set, 2, 3, y)) fixed = result;
                break;
            case 16:
            case 17:
                if (InContext(*r, set, 0, 1, y)) fixed = result;
                break;
            case 18:
                if (vertical ? w > h : h > w) fixed = result;
                break;
            case 19:
                // When not vertical, a box at least 1.5 times as wide as high stays a stroke; one
                // of 20 by 4 after a digit, with cjkHeight 40, then becomes '-' because 200 < 240.
                if (vertical ? 10 * h < 15 * w : 10 * w < 15 * h) {
                    second = true;
                } else if (!vertical && 10 * w < 6 * s->cjkHeight && w <= 29 && p != 0 && p < 256) {
                    fixed = result;
                }
                break;
            case 20:
                if (!vertical && 2 * h < s->cjkHeight) fixed = result;
                break;
            case 21: {
                bool listed = false;
                for (int k = 1; k < 5 && k < cand.count; ++k) listed = listed || cand.codes[k] == result;
                if (cand.count > 0 && cand.dist[0] >= 2001 && listed) fixed = result;
                break;
            }
            case 22:
                // The reverse of the other context rows: a listed neighbour keeps the reading. A
                // missing neighbour counts as not listed.
                if (!InContext(*r, set, 0, 3, p) && !InContext(*r, set, 3, 8, y)) fixed = result;
                break;
            case 23:
                if (InContext(*r, set, 0, 2, y)) fixed = result;
                break;
            case 24: fixed = result; break;
            case 25:
                if (!IsAsciiLetter(p) && y > 255) fixed = result;
                break;
            case 26:
                if (5 * h > 4 * std::max(s->cjkWidth, s->cjkHeight)) fixed = result;
                break;
            case 27:
                if (vertical ? 10 * h < 15 * w : 10 * w < 15 * h) {
                    second = true;
                } else if ((vertical ? h : w) > 30 && (p > 255 || y > 255)) {
                    fixed = result;
                }
                break;
            default: break;
        }
        // Without a second candidate fixed stays 0 and the entry is left as read.
        if (second && cand.count >= 2 && cand.codes[1] != 0) fixed = cand.codes[1];
        if (fixed != 0) InsertCandidateCode(&cand, fixed, 0);
        // An 'I' just turned into 工 thus counts as a double-byte left neighbour for the next
        // entry.
        p = fixed != 0 ? fixed : x;
    }
}

}  // namespace engine::chinese
