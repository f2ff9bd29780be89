// Component grouping and word spaces of the West European module: rule
// lines go, the parts of one glyph (the dot of an i, an accent over its
// letter, the pieces of a broken stroke) become one node, specks go; after
// the first recognition the gaps between glyphs give a letter-gap and a
// word-gap threshold and space nodes go into the word gaps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/word_gaps.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {

using modules::line_support::Height;
using modules::line_support::NewNodeBitmap;
using modules::line_support::SetNodeBitmap;
using modules::line_support::Width;

namespace {

// The letter-gap threshold of the last line whose word spaces were set.
uint16_t g_wordGapThreshold = 0;

// The boxes share at least one row.
bool OverlapVertically(const CharNode* a, const CharNode* b) {
    return std::min(a->top, b->top) >= std::max(a->bottom, b->bottom);
}

// Per-mille slant of the labelled pixels inside a box's interior rows:
// up-right minus down-right neighbours per pixel. False when the box has no
// interior row or no labelled pixel in it.
bool LabelSlant(const CharNode* c, const uint16_t* labels, int stride, int* slant) {
    if (Height(c) <= 2) return false;
    auto labelled = [&](int x, int y) { return labels[static_cast<size_t>(y) * stride + x] != 0; };
    int64_t pixels = 0, up = 0, down = 0;
    for (int y = c->bottom + 1; y <= c->top - 1; ++y) {
        for (int x = c->left; x < c->right; ++x) {
            if (!labelled(x, y)) continue;
            ++pixels;
            up += labelled(x + 1, y + 1);
            down += labelled(x + 1, y - 1);
        }
    }
    if (pixels == 0) return false;
    *slant = static_cast<int>((up - down) * 1000 / pixels);
    return true;
}

enum class Verdict { kJoin, kKeep, kEndPass };

struct PartGrouping {
    CharNode* line;
    LayoutTree* tree;
    bool s0;  // the label image leans
    uint16_t* labels;
    int stride;
    int W, H;
    int minInk;

    void DropRuleLines() {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            if (Width(c) > 7 * W || (Width(c) > 2 * W && 10 * Height(c) < Width(c))) LayoutTree::ReleaseChar(tree, c);
            c = next;
        }
    }

    // The highest row under `mark`, down to row `floor`, with ink in one of
    // its columns; floor - 1 without.
    int InkTopBelow(const CharNode* mark, int floor) const {
        for (int y = mark->bottom - 1; y >= floor; --y)
            for (int x = mark->left; x <= mark->right; ++x)
                if (labels[static_cast<size_t>(y) * stride + x] != 0) return y;
        return floor - 1;
    }

    // Side by side with shared columns and rows.
    Verdict Overlapping(const CharNode* s, const CharNode* p, int ov) const {
        const int ws = Width(s), wp = Width(p), hs = Height(s), hp = Height(p);
        const int nw = std::min(ws, wp), ww = std::max(ws, wp);
        if (4 * ov < 3 * nw && !(ww < 4 * nw && 3 * ov >= 2 * nw) && nw >= 3) {
            if (7 * ov < 3 * nw || s0) return Verdict::kKeep;
            if (ws >= 3 * wp && H >= 2 * hp && H >= 4 * (p->bottom - s->bottom)) return Verdict::kKeep;
        }
        // A small part to the right at the bottom (a broken-off piece or the
        // next letter): joined only when it nearly touches s's ink.
        if ((28 * wp < 10 * ws || (IsDot(p) && 2 * wp <= ws)) && 3 * (hp - 1) < H &&
            4 * std::abs(p->bottom - s->bottom) < H && p->left > s->left + W / 2 && p->right > s->right - W / 4 &&
            4 * modules::LangModule::InkGapLeftOf(s, p, labels, stride) >= W)
            return Verdict::kKeep;
        // A short upright mark in the upper half that reaches out past a
        // tall glyph's right edge, far from its ink in the mark's rows and
        // farther above the ink under it than it is tall: an apostrophe
        // kerned over the foot of an "L" ("L'île"), not a part of the
        // letter. Not the dot of an "i" or "j" beside a "t" or "f" (no
        // taller than wide, or close over its stem, which a ligature may
        // join to the "t").
        if (2 * hp < H && 2 * wp <= W && 2 * hp >= 3 * wp && hs >= H && p->right > s->right &&
            2 * (p->bottom - s->bottom) > hs && 4 * modules::LangModule::InkGapLeftOf(s, p, labels, stride) >= W &&
            p->bottom - InkTopBelow(p, s->bottom) > hp)
            return Verdict::kKeep;
        // Two letters of full height side by side: not when both lean.
        if (hs >= H && hp >= H && 7 * std::abs(hs - hp) < H && 6 * std::abs(ws - wp) < W) {
            int slantS = 0, slantP = 0;
            if (!LabelSlant(s, labels, stride, &slantS)) return Verdict::kEndPass;
            if (slantS > 150) {
                if (!LabelSlant(p, labels, stride, &slantP)) return Verdict::kEndPass;
                if (slantP >= 151) return Verdict::kKeep;
            }
        }
        return Verdict::kJoin;
    }

    // One above the other (or apart): a dot, an accent, a broken stroke.
    Verdict Stacked(const CharNode* s, const CharNode* p) const {
        if (OverlapVertically(s, p) || s->pixelCount <= minInk) return Verdict::kKeep;
        if (p->pixelCount <= minInk && (2 * p->pixelCount <= minInk || 2 * Width(p) < Width(s) || p->right > s->right))
            return Verdict::kKeep;
        const CharNode* U = p->top > s->top ? p : s;
        const CharNode* D = U == p ? s : p;
        const int K = std::max(s->left, p->left) - std::min(s->right, p->right);
        if (K >= 1 || (K == 0 && U->left < D->left && U->right < D->right)) {
            if (5 * K >= W || !s0 || D->right >= U->right || 2 * Width(D) >= W) return Verdict::kKeep;
        }
        const int wider = std::max(Width(s), Width(p));
        int G = H / 2;
        if (3 * wider > 2 * W) G = (U->top == line->top || D->bottom == line->bottom) ? H / 4 : H / 3;
        if (p->left < s->left || p->right > s->right) {
            if (D->left - U->left >= W / 3 || std::abs(U->right - D->right) >= W / 2) return Verdict::kKeep;
        }
        if (U->bottom - D->top >= G) {
            const int areaS = Width(s) * Height(s), areaP = Width(p) * Height(p);
            if (8 * std::abs(areaS - areaP) >= W * H || std::abs(s->top - p->top) > H || 4 * areaS >= W * H ||
                3 * wider >= 2 * W)
                return Verdict::kKeep;
        }
        return Verdict::kJoin;
    }

    // p becomes part of s (the label image holds the line's rows).
    void Join(CharNode* s, CharNode* p) { modules::JoinComponentInto(tree, labels, stride, line->top + 1, s, p); }

    // A small, roughly square part: one dot of a diaeresis (or of an i).
    bool IsDot(const CharNode* c) const {
        const int w = Width(c), h = Height(c);
        return c->pixelCount > minInk && 3 * w <= H && 3 * h <= H && w <= 2 * h && h <= 2 * w;
    }

    // The body below a mark: wholly under it, within half a glyph height,
    // and at least twice as tall.
    bool IsBodyBelow(const CharNode* b, const CharNode* mark) const {
        return !IsDot(b) && b->top < mark->bottom && 2 * (mark->bottom - b->top) <= H && Height(b) >= 2 * Height(mark);
    }

    // A narrow stroke right under a dot's middle: the dot is an i's or a j's
    // ("ij", "ii"), not half of a diaeresis.
    bool StandsOnStroke(const CharNode* dot) const {
        const int middle = (dot->left + dot->right) / 2;
        for (const CharNode* b = line->firstChild; b; b = b->next)
            if (IsBodyBelow(b, dot) && 2 * Width(b) < W && b->left <= middle && middle <= b->right) return true;
        return false;
    }

    // Two dots side by side, of one size and one height, are a diaeresis:
    // both become part of the body under their middle, however high they
    // stand over it and whichever neighbour reaches under one of them
    // ("maïs" in a tight face, "coëfficiënt" with high dots), so a mark
    // above a letter is read with it.
    void JoinDiaeresisPairs() {
        for (CharNode* a = line->firstChild; a; a = a->next) {
            if (!IsDot(a)) continue;
            CharNode* twin = nullptr;
            for (CharNode* t = a->next; t && t->left <= a->right + W; t = t->next) {
                if (t == a || !IsDot(t) || t->left <= a->right || !OverlapVertically(a, t)) continue;
                const int gap = t->left - a->right - 1;
                if (gap > 2 * std::max(Width(a), Width(t)) + 1) continue;
                if (2 * std::abs(Height(a) - Height(t)) > std::max(Height(a), Height(t)) ||
                    2 * std::max(a->pixelCount, t->pixelCount) > 5 * std::min(a->pixelCount, t->pixelCount))
                    continue;
                twin = t;
                break;
            }
            if (twin == nullptr || StandsOnStroke(a) || StandsOnStroke(twin)) continue;
            const int middle = (a->left + twin->right) / 2;
            CharNode* body = nullptr;
            int best = 0;
            for (CharNode* b = line->firstChild; b; b = b->next) {
                if (b == a || b == twin || !IsBodyBelow(b, a) || !IsBodyBelow(b, twin)) continue;
                if (middle < b->left || middle > b->right) continue;
                const int off = std::abs(2 * middle - b->left - b->right);
                if (body == nullptr || off < best) body = b, best = off;
            }
            if (body == nullptr) continue;
            Join(body, a);
            Join(body, twin);
            body->joined = 1;
            a = body;  // the pass goes on after the body
        }
    }

    // A small mark over the middle half of one body, within a quarter of a glyph
    // height of it, is that letter's accent however large the gap looks
    // beside the letter (the ring of a small a at screen sizes).
    void JoinMarksOverBodies() {
        for (CharNode* m = line->firstChild; m;) {
            CharNode* next = m->next;
            const int w = Width(m), h = Height(m);
            if (m->pixelCount > minInk && 2 * h <= H && 3 * w <= 2 * W) {
                CharNode* body = nullptr;
                for (CharNode* b = line->firstChild; b; b = b->next) {
                    if (b == m || !IsBodyBelow(b, m) || m->left < b->left || m->right > b->right) continue;
                    if (4 * (m->bottom - b->top - 1) > H) continue;
                    if (std::abs(m->left + m->right - b->left - b->right) > Width(b) / 2) continue;
                    if (4 * w * h > Width(b) * Height(b)) continue;
                    body = b;
                    break;
                }
                if (body != nullptr) {
                    if (next == body) next = body->next;
                    Join(body, m);
                    body->joined = 1;
                }
            }
            m = next;
        }
    }

    // False when a measure ended the pass.
    bool JoinParts() {
        JoinDiaeresisPairs();
        JoinMarksOverBodies();
        CharNode* s = line->firstChild;
        while (s) {
            bool joined = false;
            for (CharNode* p = s->next; p; p = p->next) {
                if (std::max(s->left, p->left) > std::min(s->right, p->right) + W) break;
                const int ov = std::min(s->right, p->right) - std::max(s->left, p->left) + 1;
                const bool vertical = OverlapVertically(s, p);
                Verdict verdict;
                bool stacked = false;
                if (ov >= 0 && vertical) {
                    verdict = Overlapping(s, p, ov);
                } else if (ov == -1 && vertical &&
                           3 * (std::max(s->top, p->top) - std::min(s->bottom, p->bottom) + 1) <= H) {
                    verdict = Verdict::kJoin;
                } else {
                    verdict = Stacked(s, p);
                    stacked = true;
                }
                if (verdict == Verdict::kEndPass) return false;
                if (verdict == Verdict::kKeep) continue;
                if (stacked) s->joined = 1;
                Join(s, p);
                joined = true;
                break;
            }
            if (!joined) s = s->next;
        }
        return true;
    }

    void DropSpecks() {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            bool release = c->pixelCount <= minInk;
            if (!release && c->pixelCount <= 3 * minInk) {
                const bool besideSomething =
                    (c->prev && OverlapVertically(c, c->prev)) || (c->next && OverlapVertically(c, c->next));
                release = c->top == line->top || !besideSomething;
            }
            if (release) LayoutTree::ReleaseChar(tree, c);
            c = next;
        }
    }
};

// The glyph is a lone upright stroke (l, I, 1, |, a narrow 7; on a slanted
// line also a narrow J) that may stand apart from its neighbours.
bool IsStroke(const CharNode* c, int W, bool slanted) {
    const uint16_t cls = c->classes[0];
    if (cls >= kClassCount) return false;
    const uint16_t code = kClassAlphabet[cls];
    if (Width(c) < W && Height(c) > W && kGapClassKind[cls] == 2) return true;
    return (code == '7' || (slanted && code == 'J')) && 3 * Width(c) < Height(c);
}

bool IsDigit(const CharNode* c) {
    return c->classes[0] < kClassCount && kClassAlphabet[c->classes[0]] >= '0' && kClassAlphabet[c->classes[0]] <= '9';
}

int GapKind(const CharNode* c) {
    return c->classes[0] < kClassCount ? kGapClassKind[c->classes[0]] : 0;
}

// The letter-gap threshold e and the word-gap threshold u of a line.
struct GapThresholds {
    int letter = 0, word = 0;
    int meanGap = 0;  // o
    // Where an empty valley of small text's gaps lowered the letter-gap
    // threshold: the threshold from the means, else 0.
    int fromMeans = 0;
    // The mean gap up to the first word-gap guess and a column (v); 0 when
    // the line's gaps do not fall into two groups that way.
    int inWord = 0;
};

// A clear step in the sorted gaps up to `limit`: the upper gap at least
// twice the one below it, three columns wider and a fifth of a glyph W wide,
// with three or more gaps from it up; the widest such step. `above` counts
// the gaps from the upper one up, 0 without a step.
struct GapStep {
    int below = 0, upper = 0, above = 0;
};

GapStep ClearStep(const std::vector<int>& gaps, int limit, int W) {
    std::vector<int> sorted;
    for (int g : gaps)
        if (g <= limit) sorted.push_back(g);
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    GapStep step;
    for (int i = 0; i + 3 < n; ++i) {
        const int a = sorted[static_cast<size_t>(i)], b = sorted[static_cast<size_t>(i) + 1];
        if (b >= 2 * a && b >= a + 3 && 5 * b >= W && (step.above == 0 || b - a > step.upper - step.below))
            step = {a, b, n - i - 1};
    }
    return step;
}

// The gaps letters that touch leave, one or two columns, below the word
// gaps of a poor print set tight, which may be narrower than a fifth of a
// glyph (4-5 columns): a step from such a gap to one at least twice as wide,
// two columns wider and four wide, with three or more gaps and at least half
// of them from it up. Only where a third of the neighbours or more leave no
// gap (touching or overlapping): the letter gaps of a word set apart have
// such steps too ("sch\xF6n", "www.beispiel.de").
GapStep StepAboveTouchingGaps(const std::vector<int>& gaps, int limit) {
    std::vector<int> sorted;
    for (int g : gaps)
        if (g <= limit) sorted.push_back(g);
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    for (int i = 0; i + 3 < n; ++i) {
        const int a = sorted[static_cast<size_t>(i)], b = sorted[static_cast<size_t>(i) + 1];
        if (a <= 2 && b >= 2 * a && b >= a + 2 && b >= 4 && 2 * (n - i - 1) >= n) return {a, b, n - i - 1};
    }
    return {};
}

// Letters a poor print sets so close that most of them touch leave gaps of
// one to three columns, and word gaps narrowed as much (four to nine) that
// fall under the threshold the means give when they are many. In the sorted
// gaps such a line shows an empty valley: from a gap of one to three columns
// to one at least two columns and two thirds wider, at or below the letter
// threshold `e`. The gaps above it are one group, with every step among them
// narrower than the valley (a valley no wider than a step above it may part
// a narrow letter's side bearings from the rest, "I m", "brø d"), at least
// three of them, no more than the gaps below it and no more than one for three
// glyphs, as word gaps are. The valley of the widest ratio; `above` is 0
// without one. A line of well-spaced letters has its few narrow gaps (kerned
// pairs) below many letter gaps and no such valley.
GapStep ValleyAboveTouchingGaps(const std::vector<int>& gaps, int glyphs, int e) {
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int n = static_cast<int>(sorted.size());
    GapStep step;
    for (int i = 0; i + 1 < n; ++i) {
        const int a = sorted[static_cast<size_t>(i)], b = sorted[static_cast<size_t>(i) + 1];
        const int above = n - i - 1;
        if (a < 1 || a > 3 || b < a + 2 || 3 * b < 5 * a || b > e) continue;
        if (above < 3 || above > i + 1 || 3 * above > glyphs) continue;
        bool oneGroup = true;
        for (int k = i + 1; k + 1 < n && oneGroup; ++k)
            oneGroup = sorted[static_cast<size_t>(k) + 1] - sorted[static_cast<size_t>(k)] < b - a;
        if (oneGroup && (step.above == 0 || b * step.below > step.upper * a)) step = {a, b, above};
    }
    return step;
}

// The runs of blank columns between the glyphs of the line (space nodes
// left out), from the first glyph's column to the last; the glyph count
// into `glyphs`.
std::vector<int> ColumnGaps(const CharNode* line, int* glyphs) {
    const int X = line->right - line->left + 1;
    std::vector<int> occupied(static_cast<size_t>(std::max(X, 0)), 0);
    *glyphs = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space) continue;
        ++*glyphs;
        if (c->left < line->left || c->right > line->right) continue;
        for (int x = c->left; x < c->right; ++x) ++occupied[x - line->left];
    }
    std::vector<int> gaps;
    int x = 0;
    while (x < X && occupied[x] == 0) ++x;
    while (x < X && gaps.size() < 256) {
        while (x < X && occupied[x] != 0) ++x;
        const int start = x;
        while (x < X && occupied[x] == 0) ++x;
        if (x < X) gaps.push_back(x - start);
    }
    return gaps;
}

GapThresholds MeasureGaps(const CharNode* line, int W, bool slanted) {
    int glyphs = 0;
    const std::vector<int> gaps = ColumnGaps(line, &glyphs);
    const int count = static_cast<int>(gaps.size());
    int64_t total = 0;
    for (int g : gaps) total += g;
    const int o = count ? static_cast<int>(total / count) : 0;
    int u = (5 * o + 1) / 3;
    if (4 * u < W) u = W / 4;
    const int guess = u;
    int e = u;
    int fromMeans = 0;
    int inWord = 0;
    if (glyphs < 2 * count || !slanted) {
        int64_t smallSum = 0, smallCount = 0, middleSum = 0, middleCount = 0;
        for (int g : gaps) {
            if (g <= u)
                smallSum += g, ++smallCount;
            else if (g <= 3 * u)
                middleSum += g, ++middleCount;
        }
        if (smallCount > 0 && middleCount > 0) {
            const int v = static_cast<int>(smallSum / smallCount) + 1;
            inWord = v;
            const int w = static_cast<int>(middleSum / middleCount);
            // The threshold stays two columns above the letter gaps: small
            // screen text, read doubled, has letter gaps of 3-4 columns and
            // word gaps of 6-10, and a floor of three columns took its
            // narrower word gaps ("Uhr früh" read "Uhrfruh" at 11 px).
            e = 3 * v < (v + w) / 2 ? 3 * v : std::max(std::max((v + w) / 2, v + 2), 3 * v / 2);
            const int C = middleCount >= 2 ? (v + 2 * w) / 3 + 1 : 3 * v;
            u = 2 * C < W ? W / 2 : std::clamp(C, 2 * v, 4 * v);
            // Small text whose gaps part at an empty valley: the mean of
            // the wider gaps lies above its narrowest word gaps.
            const int end = W < modules::kSmallTextWidth ? modules::LetterGapsEnd(gaps) : 0;
            if (end > 0 && end < e) fromMeans = e, e = end;
            // Letters that touch but for a few wider word gaps: the gaps up
            // to the guess are then mostly word gaps, which pull the mean v
            // of the letter gaps up to them, and only one or two gaps lie
            // above the guess. A clear step among the gaps up to the guess
            // with at least twice as many gaps above it as above the guess
            // parts the word gaps from the letter gaps instead, when the
            // gaps above the step are few beside the glyphs, as word gaps
            // are (at most one for three glyphs: most letters touch).
            const GapStep step = ClearStep(gaps, guess, W);
            const int middle = (step.below + step.upper) / 2;
            if (step.above >= 2 * middleCount && 3 * step.above <= glyphs && middle < e) {
                inWord = step.below + 1;
                e = u = middle;
                fromMeans = 0;
            }
        } else if (middleCount == 0 && smallCount >= 4) {
            // Letters that touch (a poor print, tight setting) leave few
            // letter gaps: the gaps are mostly word gaps, their mean lies
            // among them, and no gap stands out above it. The word gaps are
            // then the upper group of a clear step in the sorted gaps (at
            // least twice the gap below it and three columns wider), at
            // least a fifth of a glyph wide, three of them and at least half
            // of the gaps (a word whose narrow letters leave a few wider gaps
            // keeps its letters).
            GapStep step = ClearStep(gaps, u, W);
            if (step.above == 0 && 3 * count <= 2 * glyphs) step = StepAboveTouchingGaps(gaps, u);
            if (step.above > 0) {
                inWord = step.below + 1;
                e = u = (step.below + step.upper) / 2;
            }
        }
    } else {
        e = 5 * (u / 2) < W ? (W + 2) / 5 : u / 2;
        u = 9 * e / 8;
        if (u == e) ++u;
    }
    // Small screen text (glyphs up to two thirds of small text's width) has
    // letter gaps of one to three columns as its own hinted spacing, not as
    // touching letters: its valleys are the small-text measure's.
    const GapStep valley = 3 * W > 2 * modules::kSmallTextWidth ? ValleyAboveTouchingGaps(gaps, glyphs, e) : GapStep{};
    if (valley.above > 0) {
        inWord = valley.below + 1;
        e = u = (valley.below + valley.upper) / 2;
        fromMeans = 0;
    }
    return {e, u, o, fromMeans, inWord};
}

// The columns from p's last ink to q's first ink over the rows where both
// have ink (p's rightmost ink column in those rows, q's leftmost), counted
// as the walk below counts a gap (q's left minus p's right); -1 without a
// shared row with ink on both sides or without a bitmap.
int SharedRowsGap(const CharNode* p, const CharNode* q) {
    if (p->bitmap == nullptr || q->bitmap == nullptr) return -1;
    const int pw = Width(p), qw = Width(q);
    int pRight = -1, qLeft = qw;
    for (int r = std::max<int>(p->bottom, q->bottom); r <= std::min<int>(p->top, q->top); ++r) {
        const uint8_t* pRow = p->bitmap + static_cast<size_t>(r - p->bottom) * pw;
        const uint8_t* qRow = q->bitmap + static_cast<size_t>(r - q->bottom) * qw;
        for (int x = pw - 1; x > pRight; --x)
            if (pRow[x] == 0) pRight = x;
        for (int x = 0; x < qLeft; ++x)
            if (qRow[x] == 0) qLeft = x;
    }
    if (pRight < 0 || qLeft == qw) return -1;
    return (q->left + qLeft) - (p->left + pRight);
}

// A word gap that a hook hides: the arm of an "f" reaching out above the
// next glyph's rows ("Fünf Kinder", "groff place"), the hook of a "j" under
// the glyph before it ("niet je", "inte justeras"). The boxes come nearly
// as close as the letter-gap threshold e there, but the ink the two glyphs
// have in their shared rows lies beyond the word-gap threshold u apart: that
// distance is the gap. A box gap `d` below three quarters of e is kerning
// (the arm of an "f" over its neighbour inside a word), and a part that
// reaches out more than 0.4 glyph widths W is a bar or a foot ("Tr", "L'"),
// not a hook: then `d` as it is.
int GapBesideHook(const CharNode* p, const CharNode* q, int d, int e, int u, int W) {
    if (4 * d < 3 * e) return d;
    const int shared = SharedRowsGap(p, q);
    return shared > u && 5 * (shared - d) <= 2 * W ? shared : d;
}

}  // namespace

void WestEuropeanModule::GroupComponentParts(CharNode* line, LayoutTree* tree, bool s0, uint16_t* labels, int stride,
                                             int W, int H, int n) {
    if (line == nullptr || labels == nullptr) return;
    PartGrouping grouping{line, tree, s0, labels, stride, W, H, std::max(W * H / 100, 3)};
    if (n > 2) grouping.DropRuleLines();
    if (grouping.JoinParts()) grouping.DropSpecks();
}

namespace {

// A consonant letter (not "y"), which is no word on its own.
bool IsConsonantGlyph(const CharNode* c) {
    if (c->space || c->classes[0] >= kClassCount) return false;
    const uint16_t code = kClassAlphabet[c->classes[0]];
    const uint16_t lower = code >= 'A' && code <= 'Z' ? code + 32 : code;
    return lower >= 'a' && lower <= 'z' && std::strchr("aeiouy", static_cast<char>(lower)) == nullptr;
}

bool GlyphIn(const CharNode* c, const char* codes) {
    if (c->space || c->classes[0] >= kClassCount) return false;
    const uint16_t code = kClassAlphabet[c->classes[0]];
    return code < 0x80 && code != 0 && std::strchr(codes, static_cast<char>(code)) != nullptr;
}

// On a line of touching letters whose word gaps were measured again, a gap
// is refused where the space would leave a capital consonant alone before a
// small letter (the side bearing of a capital at a word's start: "S
// \xF8steren"), a consonant alone after it, or part a closing mark from its
// word or an opening one from the next. A small consonant alone before a
// word is mostly a pair misread as one glyph ("Il" read "n"): its space
// stays.
bool RefusedTouchingGap(const CharNode* p, const CharNode* q) {
    const bool pAlone = (p->prev == nullptr || p->prev->space) && IsConsonantGlyph(p) &&
                        GlyphIn(p, "BCDFGHJKLMNPQRSTVWXZ") && !GlyphIn(q, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const bool qAlone = (q->next == nullptr || q->next->space) && IsConsonantGlyph(q);
    return pAlone || qAlone || GlyphIn(q, ")].,;:!?") || GlyphIn(p, "([");
}

// Space nodes into the gaps between glyphs that the thresholds `t` take for
// word gaps; a gap beside a space node already there is left as it is. False
// when the node block is exhausted.
// `touching`: the thresholds are a line of touching letters' step, whose
// gaps RefusedTouchingGap may refuse.
bool InsertSpacesAtGaps(CharNode* line, LayoutTree* tree, int W, bool slanted, const GapThresholds& t,
                        bool touching = false) {
    const int e = t.letter, u = t.word, o = t.meanGap;

    // A gap of the upper half of the band between the two thresholds is as
    // wide as the line's word gaps: a glyph between two such gaps is a word
    // of one letter ("a", "y", "i", "å") and keeps both of its spaces.
    const int wordLike = (e + u + 1) / 2;
    const uint8_t* categories = ClassCategories();
    const modules::GlyphCategory category = [&](const CharNode* c) {
        return c->space || c->classes[0] >= kClassCount ? 0 : static_cast<int>(categories[c->classes[0]]);
    };
    const modules::GlyphCode code = [&](const CharNode* c) -> uint16_t {
        return c->space || c->classes[0] >= kClassCount ? 0 : kClassAlphabet[c->classes[0]];
    };
    const bool smallText = W < modules::kSmallTextWidth && !slanted;
    const int inkWordGap = smallText ? modules::LineInkWordGap(line, e, category) : 0;
    int R = 0, B = 0, k = 0, lastGap = 0;
    CharNode* lastSpace = nullptr;
    bool afterStop = false;      // lastSpace ends a word at a comma, colon or semicolon
    bool measuredSpace = false;  // lastSpace was put in by the stop rule or the ink measure
    for (CharNode* q = line->firstChild; q; q = q->next) {
        CharNode* p = q->prev;
        // A node already a space (a glyph that could not be classified)
        // takes no second space beside it.
        if (p != nullptr && !p->space && !q->space) {
            // The ink in the rows both glyphs share, where no earlier glyph
            // reaches past p.
            const int d =
                R <= p->right ? GapBesideHook(p, q, std::max(q->left - R, 0), e, u, W) : std::max(q->left - R, 0);
            const bool spaceBeforeP = lastSpace != nullptr && p->prev == lastSpace;
            // A lone digit after a space that stays ("from 7 until").
            const bool loneDigitSpaceStays =
                spaceBeforeP && category(p) == 8 &&
                (lastGap > u || afterStop ||
                 modules::LoneDigitKeepsSpace(category(p), IsStroke(p, W, slanted), measuredSpace));
            // Small text: a gap within the letter-gap threshold whose width
            // (box gap and mean ink gap) is as wide as the line's word gaps,
            // its boxes farther apart than the mean gap inside words, after
            // a small letter or digit before a letter or digit, neither a
            // stroke, leaving no lone glyph after a space unless that is a
            // digit whose space stays.
            const bool inkWordSpace = inkWordGap > 0 && d > t.inWord && (!spaceBeforeP || loneDigitSpaceStays) &&
                                      modules::InkWidthPair(p, q, category) && !IsStroke(p, W, slanted) &&
                                      !IsStroke(q, W, slanted) && modules::InkGapWidth(p, q) >= inkWordGap;
            const bool stopSpace = smallText && modules::SmallTextGapAfterStop(p, q, d, t.inWord, code, category);
            if (d > e || inkWordSpace || stopSpace) {
                const bool pStroke =
                    IsStroke(p, W, slanted) && (GapKind(q) != 0 || (q->distances[0] > 1900 && k >= B / 2));
                const bool qStroke =
                    IsStroke(q, W, slanted) && (GapKind(p) != 0 || (k >= B / 2 && p->distances[0] > 2100));
                // The space before it may have been measured on the ink of
                // small text rather than on the boxes ("empieza a las").
                const bool oneLetterWord = spaceBeforeP && (lastGap >= wordLike || measuredSpace) && d >= wordLike;
                // A gap that only the valley of small text's gaps takes for a
                // word gap: not beside a narrow glyph ("i", "l", "í", whose
                // side bearings widen its gaps) nor between two digits. Nor,
                // where small text's ink measure parts the line's gaps, one
                // beside a narrow letter whose width (InkGapWidth) stays
                // below the line's word gaps: the side bearings of an "i"
                // widen its box gaps up to the word-gap threshold ("opi
                // skelee" at 14 px: 6 columns after the "i", letter gaps of
                // 3 at most, word gaps from 10).
                const int narrowest = std::min(Width(p), Width(q));
                const int inkWidth = inkWordGap > 0 ? modules::InkGapWidth(p, q) : -1;
                const bool valleyOnly = (d <= t.fromMeans && (3 * narrowest < W || (IsDigit(p) && IsDigit(q)))) ||
                                        (2 * narrowest < W && (category(Width(p) == narrowest ? p : q) & 1) != 0 &&
                                         inkWidth >= 0 && inkWidth < inkWordGap);
                const bool insert = d > u || inkWordSpace || stopSpace ||
                                    ((!spaceBeforeP || Width(lastSpace) < d || oneLetterWord) && !pStroke && !qStroke &&
                                     !valleyOnly && (q->next != nullptr || 5 * d >= 14 * o));
                // A space needs at least one blank column between p and q.
                if (insert && q->left - p->right - 1 >= 1 && !(touching && RefusedTouchingGap(p, q))) {
                    const BoxRect box{static_cast<int16_t>(p->right + 1), q->top, static_cast<int16_t>(q->left - 1),
                                      q->bottom};
                    CharNode* space = LayoutTree::InsertChar(tree, line, p, q, box, q->value);
                    if (space == nullptr) break;
                    space->space = 1;
                    space->candidateCount = 1;
                    space->classes[0] = modules::kSpaceCode;
                    space->distances[0] = 1;
                    space->status = 1;
                    if (!EndsOnMemoryShortage([&] {
                            SetNodeBitmap(space, NewNodeBitmap(static_cast<size_t>(Width(space)) * Height(space), 0));
                        }))
                        return false;
                    // The space before a lone glyph goes again unless the
                    // glyph is a word of one letter, the space ends a word
                    // at a comma, colon or semicolon, or a lone digit's
                    // space was measured.
                    if (spaceBeforeP && Width(lastSpace) <= u && !oneLetterWord && !afterStop &&
                        !modules::LoneDigitKeepsSpace(category(p), IsStroke(p, W, slanted), measuredSpace))
                        LayoutTree::ReleaseChar(tree, lastSpace);
                    lastSpace = space;
                    lastGap = d;
                    afterStop = stopSpace;
                    measuredSpace = stopSpace || inkWordSpace;
                    B = k = 0;
                }
            }
        }
        R = std::max<int>(R, q->right);
        ++B;
        if (!q->space && GapKind(q) != 0) ++k;
    }
    return true;
}

int GlyphCount(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) n += !c->space;
    return n;
}

// The glyph count of the last line whose word spaces were set, before any
// glyph was cut.
int g_glyphsMeasured = 0;

// A line whose letters mostly touch, with words of nine glyphs or more on
// average between the spaces it holds, and at least twelve glyphs: the
// step in its sorted column gaps from the gaps touching letters leave to
// the narrowest word gap, of the widest ratio, the word gap three columns
// or more, with at least two gaps above it and at most one for three glyphs
// (as word gaps are). `above` is 0 on other lines or without such a step.
// A poor print set tight narrows its word gaps to 2-4 columns, which the
// measure by the line's means takes for letter gaps.
GapStep TouchingLetterStep(const CharNode* line) {
    int glyphs = 0, spaces = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) spaces += c->space;
    const std::vector<int> gaps = ColumnGaps(line, &glyphs);
    const int n = static_cast<int>(gaps.size());
    if (glyphs < 12 || 2 * n > glyphs || glyphs < 9 * (spaces + 1)) return {};
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    GapStep step;
    for (int i = 0; i + 1 < n; ++i) {
        const int a = sorted[static_cast<size_t>(i)], b = sorted[static_cast<size_t>(i) + 1];
        const int above = n - i - 1;
        if (a < 1 || b <= a || b < 3 || above < 2 || 3 * above > glyphs) continue;
        if (step.above == 0 || b * step.below > step.upper * a) step = {a, b, above};
    }
    return step;
}

}  // namespace

bool WestEuropeanModule::InsertWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted) {
    if (line == nullptr) return true;
    const GapThresholds t = MeasureGaps(line, W, slanted);
    g_wordGapThreshold = static_cast<uint16_t>(std::clamp(t.letter, 0, 0xFFFF));
    g_glyphsMeasured = GlyphCount(line);
    return InsertSpacesAtGaps(line, tree, W, slanted, t);
}

bool WestEuropeanModule::RemeasureWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted) {
    if (line == nullptr) return true;
    // A line of touching letters whose word gaps the first measure missed.
    const GapStep step = slanted ? GapStep{} : TouchingLetterStep(line);
    const GapThresholds t = MeasureGaps(line, W, slanted);
    if (step.above > 0) {
        GapThresholds touching = t;
        touching.letter = step.below;
        touching.word = step.upper;
        touching.inWord = step.below + 1;
        touching.fromMeans = 0;
        g_wordGapThreshold = static_cast<uint16_t>(step.below);
        return InsertSpacesAtGaps(line, tree, W, slanted, touching, true);
    }
    // Cuts that made a quarter more glyphs or more: the gaps measured over
    // the glyphs the line now holds (their count weighs in the measure)
    // take the place of the first measure where they part words from a
    // lower threshold.
    const int grown = GlyphCount(line) - g_glyphsMeasured;
    if (t.letter >= g_wordGapThreshold || grown < 3 || 4 * grown < g_glyphsMeasured) return true;
    g_wordGapThreshold = static_cast<uint16_t>(std::clamp(t.letter, 0, 0xFFFF));
    return InsertSpacesAtGaps(line, tree, W, slanted, t);
}

uint16_t WestEuropeanModule::WordGapThreshold() {
    return g_wordGapThreshold;
}

}  // namespace engine::westeuro
