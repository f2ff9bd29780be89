/*
 * Rereads the parts of a recognised Japanese line where a character looks wrongly joined or
 * divided, in two separate passes over the line's charPath. The first walks the path, chooses a
 * window of neighbours from shapes, code types and first distances, has the lattice divide that
 * window's boxes anew and splices the answer into the path. The second keeps the number of
 * characters and moves the boundary between two neighbours by whole boxes. Both rely on one
 * numbering: a hypothesis index below boxCount is that single box, a higher one a merged run. A
 * lower distance is a better reading.
 */
#include "modules/japanese/japanese_resegment.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_segment.h"

namespace engine::japanese {
namespace {

// Both tables are in ascending order for FindSortedCode, and their lengths are repeated as
// literals in IsSplitProneCode, so a code added here must go in at its sorted place and the count
// there must follow. The values are plain lead-byte-first codes, the form NationalOfCode gives,
// unlike the constants below, which pass through Sjis() to compare directly with hypothesis codes.
constexpr uint16_t kSideBySide[18] = {0x82A2, 0x836E, 0x836F, 0x8370, 0x838A, 0x838B, 0x88F8, 0x89BB, 0x8B8C,
                                      0x8BA9, 0x8C50, 0x8F42, 0x8FAC, 0x9053, 0x90EC, 0x9240, 0x94AA, 0x966B};
constexpr uint16_t kStacked[5] = {0x81A7, 0x836A, 0x837E, 0x8E4F, 0x93F1};

constexpr uint16_t kNo = Sjis(0x82CC);            // の
constexpr uint16_t kI = Sjis(0x82A2);             // い
constexpr uint16_t kShi = Sjis(0x82B5);           // し
constexpr uint16_t kDen = Sjis(0x9364);           // 電
constexpr uint16_t kOpenBracket = Sjis(0x8175);   // 「
constexpr uint16_t kCloseBracket = Sjis(0x8176);  // 」
constexpr uint16_t kKanjiOne = Sjis(0x88EA);      // 一
constexpr uint16_t kNumberSign = Sjis(0x8D86);    // 号
constexpr uint16_t kPostalMark = Sjis(0x81A7);    // 〒

// A letter or digit type.
bool IsLetterOrDigitType(uint16_t type) {
    return (type & 0x600) != 0;
}

// What the walk needs of one path position.
struct Position {
    // The defaults stand for "no such position": h of -1 with code and type 0, so tests on a
    // neighbour's code or type also work at the ends of the line.
    int h = -1;
    uint16_t code = 0, type = 0;
    int32_t dist = 0xFFFF;
    BoxRect box{};
    int32_t width = 0, height = 0;
};

// Takes any k, including k - 2 at the start of a line or k + 2 at its end; outside the path, or on
// an invalid hypothesis, h is -1. The result is a copy, so it still describes the old path after
// entries are replaced.
Position At(const JapaneseLineState& state, int k, int count) {
    Position p;
    if (k < 0 || k >= count) return p;
    p.h = state.charPath[static_cast<size_t>(k)];
    if (!state.hyp.Valid(p.h)) {
        p.h = -1;
        return p;
    }
    const cjk::SegmentHypothesis& rec = state.hyp.at(p.h);
    p.code = rec.cand.count > 0 ? rec.cand.codes[0] : 0;
    // A hypothesis without candidates gets the largest distance, so the distance tests below count
    // it as doubtful.
    p.dist = rec.cand.count > 0 ? rec.cand.dist[0] : 0xFFFF;
    p.type = CodeTypeOf(p.code);
    p.box = rec.box;
    p.width = rec.box.right - rec.box.left + 1;
    // The absolute difference makes the height independent of which way the vertical coordinate
    // runs.
    p.height = std::abs(rec.box.top - rec.box.bottom) + 1;
    return p;
}

// Neither side may exceed the other by more than a fifth: 24 x 20 passes (240 <= 240), 25 x 20
// does not (250 > 240).
bool RoughlySquare(const Position& p) {
    return 10 * p.width <= 12 * p.height && 10 * p.height <= 12 * p.width;
}

bool IsSidewaysMark(uint16_t code) {
    return code == Sjis(0x81C7) || code == Sjis(0x81CA) || code == Sjis(0x81DC) || code == Sjis(0x81DD);
}

bool KeepsWindowShut(uint16_t code) {
    return code == kNumberSign || code == kPostalMark || code == Sjis(0x81DC) || code == Sjis(0x81DD);
}

// The check of a doubtful merged character.
bool CheckMerged(const JapaneseLineState& state, const Position& cur, const Position& prev, const Position& next,
                 ResegmentWindow* window) {
    if (cur.dist < 2000) return false;
    if (cur.code == kOpenBracket || cur.code == kCloseBracket) {
        // The gap after the bracket's first box decides: up to 7 the bracket stays as it is,
        // however poor its distance.
        if (state.boxGaps[static_cast<size_t>(state.hyp.StartOf(cur.h))] <= 7) return false;
        *window = {0, 0};
        return true;
    }
    // Vertical coordinates grow upwards here, so this holds when the character's top lies below
    // the middle of the one before it. Its boxes are then reread without the neighbours.
    if (prev.h >= 0 && 2 * cur.box.top < prev.box.top + prev.box.bottom) {
        *window = {0, 0};
        return true;
    }
    // A missing neighbour does not spoil the test. When all that exist are about square, their own
    // division is trusted and just this character is reread; otherwise both neighbours join the
    // window.
    const bool square =
        RoughlySquare(cur) && (prev.h < 0 || RoughlySquare(prev)) && (next.h < 0 || RoughlySquare(next));
    *window = square ? ResegmentWindow{0, 0} : ResegmentWindow{1, 1};
    return true;
}

// A doubtful single box: its window when its distance is poor.
bool DoubtTest(const Position& cur, ResegmentWindow* window) {
    if (cur.dist < 2000) return false;
    *window = {1, 1};
    return true;
}

// The new path entries of a lattice over boxes first..last, in box order;
// false when it gave none.
bool LatticeEntries(JapaneseLineState* state, int first, int last, std::vector<uint16_t>* entries) {
    // The entries are hypothesis indices ready for charPath; the path itself is not touched until
    // ReplacePositions.
    return LatticeBoxEntries(state, first, last, 0, entries);
}

// Positions from .. from + replaced - 1 of charPath become `entries`; false
// (nothing changed) when the path would outgrow its slots.
bool ReplacePositions(JapaneseLineState* state, int* count, int from, int replaced,
                      const std::vector<uint16_t>& entries) {
    const int m = static_cast<int>(entries.size());
    const int newCount = *count - replaced + m;
    // A path can hold no more characters than the line has boxes, and the check comes before the
    // first write so that a refusal leaves path and count intact.
    if (newCount > static_cast<int>(state->charPath.size()) || newCount > state->boxCount) return false;
    auto& path = state->charPath;
    // The tail moves to its new place first (from its end when it moves
    // right), then the entries go in.
    if (m > replaced) {
        // With count 10, from 4, one position replaced by three, positions 5..9 move to 7..11.
        // Source and target overlap, so copying from the front would overwrite entries not yet
        // moved.
        std::copy_backward(path.begin() + from + replaced, path.begin() + *count, path.begin() + newCount);
    } else if (m < replaced) {
        std::copy(path.begin() + from + replaced, path.begin() + *count, path.begin() + from + m);
    }
    std::copy(entries.begin(), entries.end(), path.begin() + from);
    *count = newCount;
    return true;
}

}  // namespace

// Expects the lead-byte-first form of the code, so callers convert with NationalOfCode first.
bool IsSplitProneCode(uint16_t leadFirst, bool stacked) {
    return stacked ? cjk::FindSortedCode(kStacked, 5, leadFirst) >= 0
                   : cjk::FindSortedCode(kSideBySide, 18, leadFirst) >= 0;
}

// Decides whether position k deserves a reread and with which neighbours. The tests run in order
// and the first match wins, so moving one changes the outcome. Many of them open a window on shape
// or context alone, whatever the distance; the fallbacks DoubtTest and CheckMerged need a distance
// of 2000 or more. A window of {0, 0} with a true result still means a reread, of the character's
// own boxes.
bool DoubtfulCharacterWindow(const JapaneseLineState& state, int k, int count, bool sideways, ResegmentWindow* window) {
    const Position cur = At(state, k, count);
    if (cur.h < 0 || window == nullptr) return false;
    const Position prev = At(state, k - 1, count);
    const Position prev2 = At(state, k - 2, count);
    Position next = At(state, k + 1, count);
    // From here a next type of 0 means either the end of the line or a neighbour without a
    // reading.
    if (next.code == 0) next.type = 0;
    const uint16_t c = cur.code, t = cur.type;
    const uint16_t pc = prev.code, pt = prev.type, p2c = prev2.code, nc = next.code, nt = next.type;
    const int n = state.boxCount;
    const int32_t w = cur.width, hh = cur.height;

    // Below boxCount the hypothesis index is also the box index, which is why boxShapes can be
    // indexed with it.
    if (cur.h < n) {
        // A single box.
        if (100 * w < 65 * hh) {
            if (pc == kDen) {
                *window = {0, 1};
                return true;
            }
            if ((c == kShi || c == 'L') && nc != 0 && next.h >= n) {
                *window = {1, 1};
                return true;
            }
        }
        if (c < 256) {
            const uint16_t shape = state.boxShapes[static_cast<size_t>(cur.h)];
            const Position next2 = At(state, k + 2, count);
            auto veryTallSingle = [&](const Position& p) {
                return p.h >= 0 && p.h < n && (state.boxShapes[static_cast<size_t>(p.h)] & 0x7F) == kShapeVeryTall;
            };
            if (k < count - 2 && ((shape & 0x7F) == kShapeVeryTall || (shape & 0x7F) == kShapeTall52) &&
                veryTallSingle(next) && veryTallSingle(next2)) {
                *window = {1, 2};
                return true;
            }
            // An unread box has distance 0xFFFF and so passes DoubtTest.
            if (c == 0 || c == '/') return DoubtTest(cur, window);
            // A narrow single-byte reading between types with the 0x100 bit. The start of the line
            // is accepted in place of the left neighbour, but the end of the line is not accepted
            // for the right one.
            if (10 * w < 8 * hh && pt != 0x101 && nt != 0x101 && ((pt & 0x100) != 0 || pt == 0) && (nt & 0x100) != 0) {
                *window = {1, 1};
                return true;
            }
            if (IsLetterOrDigitType(nt) && p2c >= 256 && next2.h >= 0 && next2.code >= 256) {
                // Tests whether this box and the next together fill about one character cell: a
                // span of 22 over a joint height of 20 passes (220 < 240), a span of 24 does not.
                const int32_t span = next.box.right - cur.box.left + 1;
                const int32_t top = std::max(cur.box.top, next.box.top);
                const int32_t bottom = std::min(cur.box.bottom, next.box.bottom);
                if (10 * span < 12 * (top - bottom + 1)) {
                    *window = {0, 1};
                    return true;
                }
            }
            return DoubtTest(cur, window);
        }
        if (2 * hh > 3 * w && c != kOpenBracket && c != kCloseBracket && !(sideways && IsSidewaysMark(c))) {
            *window = {1, 1};
            return true;
        }
        return DoubtTest(cur, window);
    }

    // A merged hypothesis.
    if ((t & 0x100) != 0) {
        if (pt == 0x101 || nt == 0x101) {
            *window = {0, 0};
            return true;
        }
        if (t == 0x100 && IsLetterOrDigitType(pt) && (IsLetterOrDigitType(nt) || nt == 0)) {
            *window = {0, 0};
            return true;
        }
        if (t == 0x100 && (pc == kKanjiOne || pc == '-') && (nc == kKanjiOne || nc == '-')) {
            *window = {0, 0};
            return true;
        }
        // Both limits must be passed: with height 20 and charSize 24, a width of 30 does (300 >
        // 280 and 300 > 288), while 28 fails both. The codes listed next are exempt and go on to
        // CheckMerged.
        if (10 * w > 14 * hh && 10.0 * w > 12.0 * state.charSize) {
            const bool flatKana =
                c == Sjis(0x8347) || c == Sjis(0x9053) || c == Sjis(0x815B) || c == Sjis(0x836A) || c == kKanjiOne;
            if (!flatKana) {
                *window = {1, 1};
                return true;
            }
        }
        return CheckMerged(state, cur, prev, next, window);
    }
    if (IsLetterOrDigitType(t) && c != '/') {
        // One side must have the 0x100 bit, and the other must have it too or have type 0, as at
        // the end of a line.
        const bool besideKanji = ((pt & 0x100) != 0 && ((nt & 0x100) != 0 || nt == 0)) ||
                                 ((nt & 0x100) != 0 && ((pt & 0x100) != 0 || pt == 0));
        if (besideKanji) {
            const bool low = k > 0 && prev.h >= 0 && 2 * cur.box.top < prev.box.top + prev.box.bottom;
            *window = low ? ResegmentWindow{0, 0} : ResegmentWindow{1, 1};
            return true;
        }
        return CheckMerged(state, cur, prev, next, window);
    }
    const int s = state.hyp.StartOf(cur.h), e = state.hyp.LastOf(cur.h);
    int maxGap = 0;
    // boxGaps[b] is the gap between box b and the next, so the last box of the run is left out. At
    // width 40 an inner gap of 6 opens the window (48 > 40) and one of 5 does not, unless the code
    // is listed as having such gaps.
    for (int b = s; b < e; ++b) maxGap = std::max<int>(maxGap, state.boxGaps[static_cast<size_t>(b)]);
    if (8 * maxGap > w && !IsSplitProneCode(cjk::NationalOfCode(c), sideways)) {
        *window = {1, 1};
        return true;
    }
    return CheckMerged(state, cur, prev, next, window);
}

// Works on a local count while charPath changes in place; state->charCount is brought up to date
// after the walk. LatticeEntries may add readings to the hypotheses even when the path is then
// left alone.
void ResegmentDoubtfulCharacters(JapaneseLineState* state) {
    if (state == nullptr || state->boxCount < 1) return;
    const bool sideways = state->flow == 0 && (state->rotation == 1 || state->rotation == 3);
    if (state->widthStat.second > state->charSize) state->charSize = state->widthStat.second;
    int count = std::min<int>(state->charCount, state->boxCount);
    // Each window either leaves the path or rereads hypotheses that then
    // keep their readings; the bound only guards against a walk that keeps
    // stepping back.
    int steps = 8 * state->boxCount + 8;
    for (int k = 0; k < count && steps > 0; ++k, --steps) {
        ResegmentWindow window{};
        if (!DoubtfulCharacterWindow(*state, k, count, sideways, &window)) continue;
        const Position cur = At(*state, k, count);
        const uint16_t pc = At(*state, k - 1, count).code;
        const uint16_t nc = k + 1 < count ? At(*state, k + 1, count).code : 0;
        if (!sideways) {
            // These codes close one side of the window so that the neighbour on that side keeps
            // its boxes; the character itself is still reread.
            if (pc == kNo || cur.code == kI) window.back = 0;
            if (nc == kNo) window.forward = 0;
        } else {
            if (KeepsWindowShut(pc)) window.back = 0;
            if (KeepsWindowShut(nc)) window.forward = 0;
        }
        const int first = std::max(0, k - window.back);
        const int last = std::min(k + window.forward, count - 1);
        // The window is turned from path positions into boxes, from the first box of its first
        // character to the last box of its last.
        const int fromBox = state->hyp.StartOf(state->charPath[static_cast<size_t>(first)]);
        const int toBox = state->hyp.LastOf(state->charPath[static_cast<size_t>(last)]);
        // Read before the path is changed, since the test after the replacement needs the types as
        // they stood.
        const uint16_t pt = At(*state, k - 1, count).type;
        const uint16_t p2t = At(*state, k - 2, count).type;
        std::vector<uint16_t> entries;
        if (!LatticeEntries(state, fromBox, toBox, &entries)) continue;
        const int replaced = last - first + 1;
        const int m = static_cast<int>(entries.size());
        // As many characters as before with the current one among them counts as the same
        // division, and the path stays.
        if (m == replaced && std::find(entries.begin(), entries.end(), static_cast<uint16_t>(cur.h)) != entries.end())
            continue;
        if (!ReplacePositions(state, &count, first, replaced, entries)) continue;
        // Keeps k aligned with the tail. With k = 5, positions 4..6 replaced by four entries, k
        // becomes 6 and the loop goes on at 7, the last new entry; with nothing taken from the
        // right, it goes on at the first position after the new ones.
        k += m - replaced;
        if (last == first) {
            const Position now = At(*state, first, count);
            const int before = first - 1;
            const int prevH = before >= 0 ? state->charPath[static_cast<size_t>(before)] : -1;
            // A character reread alone that now starts with a single-byte code casts doubt on a
            // merged one before it. That one's boxes are divided again too, and the result is used
            // if it gives other than one character.
            if (now.code >= 1 && now.code <= 255 && (IsLetterOrDigitType(p2t) || p2t == 0) && (pt & 0x103) == 0x100 &&
                prevH >= state->boxCount) {
                std::vector<uint16_t> again;
                if (LatticeEntries(state, state->hyp.StartOf(prevH), state->hyp.LastOf(prevH), &again) &&
                    again.size() != 1 && ReplacePositions(state, &count, before, 1, again))
                    k += static_cast<int>(again.size()) - 1;
            }
        }
        // A window that ends before the walk's start goes on from there.
        k = std::max(k, -1);
    }
    state->charCount = static_cast<uint16_t>(count);
}

// Runs on upright horizontal lines. Fewer than three boxes leave no other boundary to try, and the
// store must cover the same number of boxes, since runs are looked up in it by box number.
void ShiftDoubtfulBoundaries(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || state->rotation != 0 || state->boxCount < 3) return;
    if (state->hyp.boxCount() != state->boxCount) return;
    const int32_t size = static_cast<int32_t>(state->charSize);
    const int32_t widest = 3 * std::max<int32_t>(state->kanjiWidth, size) / 2;
    cjk::HypothesisStore& store = state->hyp;
    // The run of boxes first..last read as one character (at the line's
    // pitch, without context, as the lattice reads); -1 when it is wider
    // than a character can be.
    auto readRun = [&](int first, int last) {
        const int h = store.IndexOfRange(first, last);
        if (h < 0) return -1;
        // A run is recognised at most once: overlapping pairs and repeated cuts find it marked as
        // recognised and reuse the reading. A run that proves too wide is turned away before the
        // costly recognition.
        if (store.state(h) == cjk::kHypUntouched || store.state(h) == cjk::kHypBoxSet) {
            store.SetUnionBox(h);
            if (WidthOf(store.at(h).box) > widest) return -1;
            RecognizeSegment(state, h, size, 0, true);
            store.state(h) = cjk::kHypRecognised;
        }
        // Repeated for runs recognised earlier, which did not pass the width test above.
        return WidthOf(store.at(h).box) > widest ? -1 : h;
    };
    const int count = std::min<int>(state->charCount, state->boxCount);
    for (int i = 0; i + 1 < count; ++i) {
        const int a = state->charPath[static_cast<size_t>(i)], b = state->charPath[static_cast<size_t>(i + 1)];
        if (!store.Valid(a) || !store.Valid(b)) continue;
        const int32_t da = BestDistance(store.at(a)), db = BestDistance(store.at(b));
        const int32_t worstOld = std::max(da, db);
        if (worstOld < kDoubtfulShiftDistance) continue;
        const int first = store.StartOf(a), last = store.LastOf(b), boundary = store.StartOf(b);
        int bestLeft = -1, bestRight = -1;
        int32_t bestSum = da + db;
        // k is the first box of the right-hand character, so neither side is ever empty. For boxes
        // 4..7 with the boundary at 6, the cuts tried are 4 | 5-7 and 4-6 | 7.
        for (int k = first + 1; k <= last; ++k) {
            if (k == boundary || k - first > cjk::kMaxSegmentBoxes || last - k + 1 > cjk::kMaxSegmentBoxes) continue;
            const int left = readRun(first, k - 1);
            const int right = left < 0 ? -1 : readRun(k, last);
            if (right < 0) continue;
            const int32_t dl = BestDistance(store.at(left)), dr = BestDistance(store.at(right));
            // Both readings must improve and the sum must fall by at least a sixth: from 1800 +
            // 1200 = 3000, a pair of 1400 + 1000 is accepted (14400 <= 15000), one of 1500 + 1100
            // is not (15600). Among accepted cuts the smallest sum wins, the leftmost on a tie.
            if (dl < da && dr < db && dl + dr < bestSum && 6 * (dl + dr) <= 5 * (da + db)) {
                bestSum = dl + dr;
                bestLeft = left;
                bestRight = right;
            }
        }
        if (bestLeft < 0) continue;
        // Two entries replace two, so nothing moves and the count holds. The next step pairs the
        // new right-hand character with its successor, so a shift can carry on along the line.
        state->charPath[static_cast<size_t>(i)] = static_cast<uint16_t>(bestLeft);
        state->charPath[static_cast<size_t>(i + 1)] = static_cast<uint16_t>(bestRight);
    }
}

}  // namespace engine::japanese
