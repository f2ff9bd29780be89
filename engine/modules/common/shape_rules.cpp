// The candidate shape rules: marks judged by their geometry, the category
// and case rules from the neighbours' categories, the module's class rules,
// and the address-line pass.
#include "modules/common/shape_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/engine_status.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

// Distances of look-alikes below this are one reading (seven eighths of the
// calibrated median distance of a right reading): the classifier pools a
// look-alike group's spread, so where a glyph lies nearer one member's
// prototypes than another's says which training faces it resembles, not
// which letter it is. Tables trained on many faces place a group's members
// a few hundred apart on either side of a glyph.
constexpr uint32_t kLookAlikeTieDistance = 1000;

int BoxHeight(const CharNode* n) {
    return static_cast<uint16_t>(std::abs(n->top - n->bottom)) + 1;
}

bool Fits(const LangModule& module, const CharNode* n, uint16_t cls) {
    return FitsPosition(PropsOf(module, cls), CodeOf(module, cls), n->positionFlags);
}

bool IsStop(const LangModule& module, const CharNode* n) {
    return HasRuleClass(module, n->classes[0], kStopMarkClass);
}
bool IsAmbiguous(const LangModule& module, const CharNode* n) {
    return HasRuleClass(module, n->classes[0], kAmbiguousClass);
}

// A glyph whose first two readings are a letter and a figure a hair apart
// ("S" and "5", "O" and "0") tells a neighbour sure of its own reading
// neither category. Two such glyphs side by side ("l0" for "10") still read
// each other by their first readings.
bool LetterOrFigureTie(const LangModule& module, const CharNode* u) {
    if (CandidateCount(u) < 2) return false;
    const int c0 = ClassCategory(module.description, u->classes[0]);
    const int c1 = ClassCategory(module.description, u->classes[1]);
    const bool letter0 = c0 == 3 || c0 == 5, letter1 = c1 == 3 || c1 == 5;
    if (!((letter0 && c1 == 8) || (c0 == 8 && letter1))) return false;
    return static_cast<uint32_t>(u->distances[1]) * 100 <= static_cast<uint32_t>(u->distances[0]) * 103;
}

bool IsUncertain(const LangModule& module, const CharNode* u, bool tiesTellNothing) {
    if (IsAmbiguous(module, u) || u->positionSource == 1) return true;
    if (tiesTellNothing && LetterOrFigureTie(module, u)) return true;
    const uint32_t d0 = u->distances[0], d1 = u->distances[1];
    return d0 > 1700 && d1 * 10 < d0 * 12 && (u->positionFlags & 4) != 0;
}

// The category seen from `start` going one way, walking past uncertain nodes.
uint8_t CertainCategory(const LangModule& module, const CharNode* start, bool leftward, bool* walked,
                        bool tiesTellNothing) {
    if (start == nullptr || start->space || IsStop(module, start)) return 0;
    const CharNode* cur = start;
    while (IsUncertain(module, cur, tiesTellNothing)) {
        *walked = true;
        cur = leftward ? cur->prev : cur->next;
        if (cur == nullptr || cur->space) return 0;
    }
    return IsStop(module, cur) ? 0 : static_cast<uint8_t>(Category(module, cur));
}

// The simpler test of the fallback: only the ambiguous classes are walked
// past, and the first of them with a category other than a mark counts when
// nothing better is found.
uint8_t FallbackCategory(const LangModule& module, const CharNode* start, bool leftward, bool tiesTellNothing) {
    if (start == nullptr || start->space || IsStop(module, start)) return 0;
    const auto tie = [&](const CharNode* x) { return tiesTellNothing && LetterOrFigureTie(module, x); };
    if (!IsAmbiguous(module, start) && !tie(start)) return static_cast<uint8_t>(Category(module, start));
    uint8_t remembered = 0;
    const CharNode* cur = start;
    while (cur != nullptr && !cur->space && (IsAmbiguous(module, cur) || tie(cur))) {
        const int cat = Category(module, cur);
        if (remembered == 0 && cat != 16 && !tie(cur)) remembered = static_cast<uint8_t>(cat);
        cur = leftward ? cur->prev : cur->next;
    }
    if (cur == nullptr || cur->space) return remembered;
    return IsStop(module, cur) ? remembered : static_cast<uint8_t>(Category(module, cur));
}

// Ink count of every row of a node bitmap (row 0 the bottom).
std::vector<int> RowInk(const CharNode* n) {
    const int w = Width(n), h = BoxHeight(n);
    std::vector<int> ink(static_cast<size_t>(h), 0);
    if (n->bitmap == nullptr) return ink;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) ink[r] += n->bitmap[static_cast<size_t>(r) * w + c] == 0;
    return ink;
}

int SlantOf(const CharNode* n) {
    int32_t slant = 0, up = 0;
    if (n->bitmap != nullptr) MeasureSlant(n->bitmap, Width(n), BoxHeight(n), &slant, &up);
    return slant;
}

// An address's "@" joins a name to a host: a glyph stands right before it
// and a letter after it, at most a narrow space between after a letter
// (narrower than four fifths of a glyph, which the address rules take out).
// One with a space before it, a figure after it, or a space after it and a
// figure before it is no address ("@80", "1@ Maple"): a dollar sign, or
// figures, the classifier took for one.
bool IsAddressStart(const LangModule& module, const CharNode* n, int glyphWidth) {
    if (NodeCode(module, n) == '@') {
        const CharNode* before = n->prev;
        const CharNode* after = n->next;
        if (before == nullptr || before->space || after == nullptr) return false;
        if (after->space) {
            const uint16_t b = NodeCode(module, before);
            const bool letterBefore = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
            if (!letterBefore || Width(after) * 10 >= glyphWidth * 8) return false;
            after = after->next;
            if (after == nullptr || after->space) return false;
        }
        const uint16_t c = NodeCode(module, after);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    const CharNode* m = n;
    for (int i = 0; i < 3; ++i, m = m->next)
        if (m == nullptr || m->space || !CodeIn(NodeCode(module, m), "wW")) return false;
    return true;
}

const CharNode* FirstAddressMark(const LangModule& module, const CharNode* line, int glyphWidth) {
    for (const CharNode* n = line->firstChild; n; n = n->next)
        if (!n->space && IsAddressStart(module, n, glyphWidth)) return n;
    return nullptr;
}

// The slash of an italic line: an i whose dot stands apart, else a stroke
// read from its neighbours.
void SlashRule(const LangModule& module, CharNode* n, const CharNode* p) {
    const int h = BoxHeight(n), w = Width(n);
    const int iPos = FindCandidate(module, n, 'i', 0);
    const int slant = SlantOf(n);
    bool promoted = false;
    if (slant <= 199 && iPos >= 0) {
        std::vector<int> ink;
        if (!EndsOnMemoryShortage([&] { ink = RowInk(n); })) return;
        int r = 0;
        while (r < h && ink[r] == 0) ++r;
        int run1End = r;
        while (run1End < h && ink[run1End] > 0) ++run1End;  // first empty row above run 1
        int run2Start = run1End;
        while (run2Start < h && ink[run2Start] == 0) ++run2Start;
        if (r < h && run1End < h && run2Start < h) {
            int run2End = run2Start;
            while (run2End < h && ink[run2End] > 0) ++run2End;
            const int run2Height = run2End - run2Start;
            const int gap = run2Start - run1End;
            if (run2End == h && run2Height * 10 > h && gap >= 2) {
                PromoteCandidate(n, iPos);
                promoted = true;
            }
        }
    }
    if (promoted || slant > 189 || h * 10 <= w * 19) return;
    if (p != nullptr && !p->space && Category(module, p) == 16) {
        if (slant > 150 || (p->distances[0] <= 999 && slant >= 121)) return;
    }
    const NeighbourInfo info = NeighbourCategories(module, n, n->prev, n->next);
    const int L = info.left, R = info.right;
    uint16_t want = 'l';
    if (((L == 0 || L == 5) && R == 5) || (L == 5 && R == 0))
        want = 'I';
    else if ((R == 8 && (L == 0 || L == 8)) || (L == 8 && R == 0))
        want = '1';
    const int k = FindCandidate(module, n, want, 0);
    if (k > 0) PromoteCandidate(n, k);
}

// A dot whose foot reaches a row below the baseline and below the letter or
// figure before it, followed by a word in small letters or a number, is a
// comma whose thin tail the threshold took: a sentence goes on in small
// letters after a comma ("cool, dry"), a date or a list of numbers after it
// ("March 3, 2021"), and a full stop stands there only after an abbreviation
// ("a.m. and", "No. 48"), which the word before shows.
bool TaillessCommaBeforeWord(const LineContext& context, const CharNode* n, const CharNode* p) {
    const LangModule& module = *context.module;
    const LineMetrics& rows = context.metrics;
    if (rows.xHeight <= rows.baseline || p == nullptr || p->space || p->candidateCount == 0 ||
        p->classes[0] >= module.description.classCount)
        return false;
    const uint16_t before = NodeCode(module, p);
    const bool figureBefore = before >= '0' && before <= '9';
    if (!figureBefore && !IsLetterClass(module.description, p->classes[0])) return false;
    if (n->bottom >= rows.baseline || n->bottom >= p->bottom || p->bottom < rows.baseline - 1 ||
        2 * n->top >= rows.baseline + rows.xHeight)
        return false;
    const CharNode* after = n->next != nullptr && n->next->space ? n->next->next : nullptr;
    if (after == nullptr || after->space || after->candidateCount == 0) return false;
    const uint16_t next = NodeCode(module, after);
    if (!(next >= 'a' && next <= 'z') && !(next >= '0' && next <= '9')) return false;
    if (figureBefore) return true;
    int letters = 0;
    const CharNode* first = p;
    for (const CharNode* x = p; x != nullptr && !x->space; x = x->prev) {
        if (x->candidateCount == 0) return false;
        const uint16_t c = NodeCode(module, x);
        if (c == '.') return false;
        ++letters;
        first = x;
    }
    const uint16_t initial = NodeCode(module, first);
    return !(letters <= 3 && initial >= 'A' && initial <= 'Z');
}

// The height of the tallest dot over an "i" or "j" of the line, 0 without
// one: the rows of ink above the first empty row from the glyph's top, no
// more than half the small letters' height. Most faces draw their full stop
// no taller than that dot, and a threshold or blur treats both alike.
int TallestDotOverStem(const LineContext& context) {
    const LangModule& module = *context.module;
    const int smallLetters = context.metrics.xHeight - context.metrics.baseline;
    int tallest = 0;
    for (const CharNode* s = context.line->firstChild; s != nullptr; s = s->next) {
        if (s->space || s->candidateCount == 0 || s->bitmap == nullptr) continue;
        const uint16_t code = NodeCode(module, s);
        if (code != 'i' && code != 'j') continue;
        const int w = Width(s), h = BoxHeight(s);
        int top = -1, r = h - 1;
        for (; r >= 0; --r) {
            int ink = 0;
            for (int c = 0; c < w; ++c) ink += s->bitmap[static_cast<size_t>(r) * w + c] == 0;
            if (ink > 0 && top < 0) top = r;
            if (ink == 0 && top >= 0) break;
        }
        if (top < 0 || r < 0 || 2 * (top - r) > smallLetters) continue;
        tallest = std::max(tallest, top - r);
    }
    return tallest;
}

// The marks of one line share their face, size and degradation: its full
// stops stand alike on the baseline. A dot whose foot reaches below the
// baseline, lower than the line's clear full stops (read as stops, standing
// on the baseline, no taller than wide by more than a row) and taller than
// the tallest of them, and whose lowest row still holds a quarter of its
// widest (the root of a tail, not the single pixel a blur adds under a round
// dot), is a comma that lost its tail, before a capital or a figure as at
// the line's end. It ends a word or number: a stop after a closing quote or
// bracket, or before a letter or figure of its word or number ("a.m.",
// "27.16"), stays, and so does an abbreviation's. A line without such a
// stop measures the dot by the dots over its "i" and "j" instead.
// The ink of a glyph's lowest row and of its widest row.
struct InkRows {
    int foot = 0, widest = 0;
};
InkRows FootAndWidestRow(const CharNode* n) {
    const int w = Width(n);
    InkRows rows;
    for (int r = 0; r < BoxHeight(n); ++r) {
        int ink = 0;
        for (int c = 0; c < w; ++c) ink += n->bitmap[static_cast<size_t>(r) * w + c] == 0;
        if (r == 0) rows.foot = ink;
        rows.widest = std::max(rows.widest, ink);
    }
    return rows;
}

bool DeeperThanTheLinesStops(const LineContext& context, const CharNode* n) {
    const LangModule& module = *context.module;
    const LineMetrics& rows = context.metrics;
    if (rows.xHeight <= rows.baseline || n->bottom >= rows.baseline || n->bitmap == nullptr ||
        2 * n->top >= rows.baseline + rows.xHeight)
        return false;
    const CharNode* next = n->next;
    if (next != nullptr && !next->space && next->candidateCount > 0 &&
        (IsLetterClass(module.description, next->classes[0]) ||
         (NodeCode(module, next) >= '0' && NodeCode(module, next) <= '9')))
        return false;
    // An abbreviation: an initial, a title ("Mr", "Mrs"), a word holding a
    // stop.
    const CharNode* before = n->prev;
    if (before == nullptr || before->space || before->candidateCount == 0) return false;
    const uint16_t beforeCode = NodeCode(module, before);
    const bool closingMark = CodeIn(beforeCode, ")]}\"'") || beforeCode == 0x2019 || beforeCode == 0x201D;
    if (!closingMark && !IsLetterClass(module.description, before->classes[0]) &&
        !(beforeCode >= '0' && beforeCode <= '9'))
        return false;
    // A word or number follows past a space, not a speck after the last word.
    const CharNode* after = n->next;
    while (after != nullptr && after->space) after = after->next;
    const bool inside = after != nullptr && after != n->next && after->candidateCount > 0 &&
                        (IsLetterClass(module.description, after->classes[0]) ||
                         (NodeCode(module, after) >= '0' && NodeCode(module, after) <= '9'));
    int letters = 0;
    const CharNode* first = nullptr;
    for (const CharNode* x = n->prev; x != nullptr && !x->space; x = x->prev) {
        if (x->candidateCount == 0 || NodeCode(module, x) == '.') return false;
        ++letters;
        first = x;
    }
    if (first != nullptr) {
        const uint16_t initial = NodeCode(module, first);
        const bool capitalised = initial >= 'A' && initial <= 'Z';
        const uint16_t last = NodeCode(module, n->prev);
        if (capitalised && (letters == 1 || (letters <= 3 && last >= 'a' && last <= 'z'))) return false;
    }
    int tallest = 0;
    for (const CharNode* s = context.line->firstChild; s != nullptr; s = s->next) {
        if (s == n || s->space || s->candidateCount == 0 || NodeCode(module, s) != '.') continue;
        const int h = BoxHeight(s);
        if (s->bottom != rows.baseline || 2 * s->top >= rows.baseline + rows.xHeight || h > Width(s) + 1) continue;
        tallest = std::max(tallest, h);
    }
    const bool measuredByStops = tallest > 0;
    if (tallest == 0) {
        // Measured by the dots over the "i", a full stop of a face that
        // draws it larger than those dots and a blur that sets it a row
        // deeper pass for a comma: only a mark inside the line is judged so
        // (the line's last ends a sentence far more often than not).
        // Nor after a lone letter, an initial whatever its case reads. A
        // word or number must follow.
        const bool loneLetter = letters == 1 && IsLetterClass(module.description, n->prev->classes[0]);
        if (inside && !loneLetter) tallest = TallestDotOverStem(context);
    }
    const InkRows ink = FootAndWidestRow(n);
    // As tall as the line's stops but set a row or more lower, its foot
    // narrowed to a tail's root: a comma whose head stands where the stops
    // stand and whose tail kept only its first row ("###" over ".#.", or the
    // root off to one side as serif faces curl it). A stop set lower by the
    // threshold keeps its round foot as wide as its top. Only inside the
    // line, where its own shape tells it after a closing bracket or quote
    // as well ("(chair), L. Wong").
    if (measuredByStops && BoxHeight(n) == tallest && tallest >= 3 && ink.foot > 0 && 2 * ink.foot <= ink.widest)
        return inside;
    if (closingMark || tallest == 0 || BoxHeight(n) <= tallest) return false;
    return 4 * ink.foot >= ink.widest;
}

// The least ink under a dot (TailInkUnder, hundredths of a pixel) that
// makes it a comma.
constexpr int kCommaTailInk = 20;
// The most grey under the line's feet (GreyUnderFeet) that leaves the row
// under them clean.
constexpr int kCleanFootRow = 6;
// The tallest small letters, in picture pixels, whose commas may lose their
// tail to the threshold (type of about 14 pixels to the em and less). From
// 16 px on, a full stop's round foot reaches far enough under the baseline
// to leave a comma tail's share of grey there.
constexpr int kSmallTypeXHeight = 7;
// A letter beside a squat mark at the small letters' middle read below this
// makes the mark a hyphen joining a compound; on a clean line whose glyphs
// read well, one read below the fair limit.
constexpr uint16_t kSureHyphenNeighbour = 1200;
constexpr uint16_t kFairHyphenNeighbour = 2600;

// The median first-reading distance of the line's glyphs (kUnrecognisedDistance
// without any).
uint16_t MedianLineDistance(const CharNode* line) {
    std::vector<uint16_t> distances;
    for (const CharNode* c = line->firstChild; c != nullptr; c = c->next)
        if (!c->space && c->candidateCount > 0) distances.push_back(c->distances[0]);
    if (distances.empty()) return kUnrecognisedDistance;
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    return distances[distances.size() / 2];
}

// The ink under a small mark that the threshold dropped: over the two
// picture rows below its foot, from half its width left of it to half its
// width right of it (no farther than its neighbours' boxes), the grey's
// darkness against the paper beside the mark, in picture pixels of the
// mark's own darkest ink. A comma whose light tail the cut took keeps it
// there (a curled hairline of a third to two thirds of a pixel's ink); a
// full stop standing on the baseline leaves only its rounded edge, a tenth
// of a pixel or less. -1 when the line has no grey.
int TailInkUnder(const LineContext& context, const CharNode* n) {
    const LineGrey& grey = context.grey;
    if (grey.pixels == nullptr || n->bitmap == nullptr) return -1;
    const int scale = context.conditions.doubled ? 2 : 1;
    const int w = Width(n), h = BoxHeight(n);
    int left = n->left - w / 2, right = n->right + w / 2;
    if (n->prev != nullptr && !n->prev->space) left = std::max<int>(left, n->prev->right + 1);
    if (n->next != nullptr && !n->next->space) right = std::min<int>(right, n->next->left - 1);
    left = std::max(left, 0);
    right = std::min(right, grey.width - 1);
    const int low = std::max(-grey.below, n->bottom - 2 * scale), high = n->bottom - 1;
    if (left > right || low > high || n->top >= grey.height) return -1;
    const auto at = [&](int x, int y) {
        return static_cast<int>(grey.pixels[static_cast<size_t>(y + grey.below) * grey.width + x]);
    };
    // The paper: the lightest grey about the mark; the ink: the darkest of
    // the mark's own pixels.
    int paper = 0, ink = 255;
    for (int y = std::max(-grey.below, n->bottom - h); y <= std::min(grey.height - 1, n->top + h); ++y)
        for (int x = std::max(0, n->left - w); x <= std::min(grey.width - 1, n->right + w); ++x)
            paper = std::max(paper, at(x, y));
    for (int y = n->bottom; y <= n->top; ++y)
        for (int x = n->left; x <= n->right; ++x)
            if (n->bitmap[static_cast<size_t>(y - n->bottom) * w + (x - n->left)] == 0) ink = std::min(ink, at(x, y));
    if (paper - ink < 64) return -1;
    // Ink there as dark as half the mark's is a glyph's the threshold kept
    // (a neighbour's descender, a broken letter's other piece), no tail.
    int sum = 0;
    for (int y = low; y <= high; ++y)
        for (int x = left; x <= right; ++x) {
            if (2 * at(x, y) <= paper + ink) return -1;
            sum += std::max(0, paper - at(x, y));
        }
    // In hundredths of a picture pixel of full ink.
    return sum * 100 / ((paper - ink) * scale * scale);
}

// The grey in the picture row under the feet of the line's letters that
// stand on the baseline, in hundredths of full ink, over the columns their
// lowest row inks; -1 without such a letter. Where the baseline falls
// between two rows of pixels the row under the feet is paper, but for the
// overshoot of round letters; where it falls inside a row, every foot, and
// a full stop's too, leaves part of its ink in the row under it.
int GreyUnderFeet(const LineContext& context) {
    const LangModule& module = *context.module;
    const LineGrey& grey = context.grey;
    const int baseline = context.metrics.baseline;
    const int scale = context.conditions.doubled ? 2 : 1;
    if (grey.pixels == nullptr || baseline - scale < -grey.below) return -1;
    int paper = 0, ink = 255;
    for (size_t i = 0; i < static_cast<size_t>(grey.width) * (grey.height + grey.below); ++i) {
        paper = std::max<int>(paper, grey.pixels[i]);
        ink = std::min<int>(ink, grey.pixels[i]);
    }
    if (paper - ink < 64) return -1;
    int64_t sum = 0;
    int columns = 0;
    for (const CharNode* s = context.line->firstChild; s != nullptr; s = s->next) {
        if (s->space || s->candidateCount == 0 || s->bitmap == nullptr || s->bottom != baseline ||
            !IsLetterClass(module.description, s->classes[0]) || s->right >= grey.width)
            continue;
        for (int x = std::max<int>(s->left, 0); x <= s->right; ++x) {
            if (s->bitmap[x - s->left] != 0) continue;
            ++columns;
            for (int y = baseline - scale; y < baseline; ++y)
                sum += std::max(0, paper - grey.pixels[static_cast<size_t>(y + grey.below) * grey.width + x]);
        }
    }
    if (columns == 0) return -1;
    return static_cast<int>(sum * 100 / (static_cast<int64_t>(paper - ink) * scale * columns));
}

// A dot in the lower half of the small letters, its foot on the baseline or
// below it, over a comma's tail that the threshold dropped (TailInkUnder):
// at small sizes the threshold keeps only the comma's head, a square like
// the line's full stops, while the grey still shows the tail. Judged on
// crisp lines only, whose letters leave the row under their feet clean
// (GreyUnderFeet): a blur, noise or a baseline inside a row of pixels puts
// grey under a full stop as well. Only small type (small letters at most
// kSmallTypeXHeight picture pixels tall) loses a comma's tail to the
// threshold; larger type keeps it in its cut, while a stop there leaves its
// anti-aliased edge in the row below it.
bool GreyTailUnderDot(const LineContext& context, const CharNode* n) {
    const LineMetrics& rows = context.metrics;
    const int scale = context.conditions.doubled ? 2 : 1;
    if (context.conditions.noisy || context.conditions.blurred || rows.xHeight <= rows.baseline ||
        rows.xHeight - rows.baseline > kSmallTypeXHeight * scale)
        return false;
    if (n->bottom > rows.baseline + scale || 2 * n->top >= rows.baseline + rows.xHeight) return false;
    if (TailInkUnder(context, n) < kCommaTailInk) return false;
    const int feet = GreyUnderFeet(context);
    return feet >= 0 && feet < kCleanFootRow;
}

// The mark rules; true when the node was united with its neighbour and is
// to be visited again.
bool MarkRule(LineContext& context, CharNode* n, const CharNode* p, bool* addressFlag) {
    const LangModule& module = *context.module;
    const uint16_t code = NodeCode(module, n);
    const int w = Width(n), h = BoxHeight(n);
    const int fill = w * h > 0 ? static_cast<int>(static_cast<int64_t>(n->pixelCount) * 100 / (w * h)) : 0;
    switch (code) {
        case '.': {
            // A dot whose foot hangs clearly below the baseline is the tail
            // of a comma. So is one at least as tall as wide whose foot
            // reaches two rows below the baseline and that reads nearly as
            // well as a comma: a blur or a threshold that took a light
            // comma's tail leaves its head and the tail's root. When the
            // root reaches a twelfth of the small letters' height below the
            // baseline, farther than a round full stop's overshoot in large
            // type, a comma reading within about twice the full stop
            // reading will do (the classifier takes the head for a round
            // dot, its comma reading 1.3-2 times farther).
            const bool hangs = HangsBelowBaseline(context.metrics, n, h);
            const int drop = context.metrics.baseline - n->bottom;
            const int smallLetters = context.metrics.xHeight - context.metrics.baseline;
            const bool tailRoot = h >= w && smallLetters > 0 && drop >= 2;
            const bool deepRoot = tailRoot && 12 * drop >= smallLetters;
            if (2 * h >= 5 * w)
                PromoteIfPresent(module, n, ',');
            else if (DipsBelowGlyphBefore(context, n, p) || DeeperThanTheLinesStops(context, n) ||
                     GreyTailUnderDot(context, n))
                ForceCode(module, n, ',', 1);
            else if (TaillessCommaBeforeWord(context, n, p))
                PromoteIfCloser(module, n, ',', 20);
            else if (3 * h > 5 * w || hangs)
                PromoteIfCloser(module, n, ',', 15);
            else if (tailRoot)
                PromoteIfCloser(module, n, ',', deepRoot ? 21 : 12);
            break;
        }
        case ',': {
            // A comma's tail hangs below the baseline; a mark no taller than
            // a dot whose foot stands on the baseline and whose top stays in
            // the lower half of the small letters is a dot, however few
            // pixels of its round corners the threshold kept.
            // Small hinted commas are squat, solid blocks (3 by 5 doubled);
            // one that hangs below the baseline stays a comma.
            // Such a dot the classifier gave no full stop reading at all (a
            // blurred round dot read "," and "-") is a full stop still where
            // a sentence may end: at the line's end or before a capital (a
            // comma that lost its tail goes on in small letters).
            const bool footOnBaseline = SitsLowOnBaseline(context.metrics, n);
            const bool hangs = HangsBelowBaseline(context.metrics, n, h);
            const CharNode* after = n->next != nullptr && n->next->space ? n->next->next : n->next;
            const bool sentenceEnd =
                n->next == nullptr || (n->next->space && after != nullptr && after->candidateCount > 0 &&
                                       NodeCode(module, after) >= 'A' && NodeCode(module, after) <= 'Z');
            if (DipsBelowGlyphBefore(context, n, p) || TaillessCommaBeforeWord(context, n, p) ||
                DeeperThanTheLinesStops(context, n) || GreyTailUnderDot(context, n))
                break;
            if (3 * h <= 5 * w && footOnBaseline && !hangs && sentenceEnd && FindCandidate(module, n, '.', 1) < 0)
                ForceCode(module, n, '.', 1, false);
            else if (w >= h && fill > 65)
                PromoteIfCloser(module, n, '.', 15);
            else if (3 * h <= 5 * w && (fill >= 86 || footOnBaseline) && !hangs)
                PromoteIfCloser(module, n, '.', 15);
            else if (n->positionFlags & 128)
                ForceCode(module, n, '\'', 1, false);
            break;
        }
        case '-': {
            // A squat "-" is a full stop's dot, unless it joins two figures
            // standing clear of the baseline at the small letters' middle,
            // where the hyphens of old-style faces, short and thick, stand
            // ("3-1", "14-18"; inside words a speck of a poor scan stands
            // there as well).
            const auto figure = [&](const CharNode* m) {
                if (m == nullptr || m->space || m->candidateCount == 0) return false;
                const uint16_t c = NodeCode(module, m);
                return c >= '0' && c <= '9';
            };
            if (w * 10 / h > 11) break;
            // Between letters read well it joins a compound or a range
            // ("user-serviceable", "Mon-Fri", "AX-207", and an old-style "1"
            // read "I": "48-1190"); a poor scan's speck has poorly read
            // letters about it. On a line without grain whose glyphs read
            // well, letters read fairly will do: a face never seen reads
            // its capitals and wide letters only so ("XR-200"), and such a
            // line has no specks.
            const bool cleanLine = !context.conditions.noisy && MedianLineDistance(context.line) < kPoorLineDistance;
            const uint16_t letterLimit = cleanLine ? kFairHyphenNeighbour : kSureHyphenNeighbour;
            const auto sureLetter = [&](const CharNode* m) {
                if (m == nullptr || m->space || m->candidateCount == 0 || m->distances[0] >= letterLimit) return false;
                return IsLetterClass(module.description, m->classes[0]);
            };
            const bool between = (figure(n->prev) || sureLetter(n->prev)) && (figure(n->next) || sureLetter(n->next));
            // Its foot must stand clear of the line's baseline, by a quarter
            // of the small letters at least: a full stop's dot sits on it,
            // and a decimal point between old-style figures, whose rows the
            // figures move, may still be judged raised ("3.50").
            const int smallLetters = context.metrics.xHeight - context.metrics.baseline;
            const bool clearOfBaseline = smallLetters > 0 && 4 * (n->bottom - context.metrics.baseline) >= smallLetters;
            if ((n->positionFlags & 512) != 0 && between && clearOfBaseline) {
                // As sure as the dot the rule would make of it: a poorly read
                // line keeps it.
                n->distances[0] = 1;
                break;
            }
            if (!*addressFlag && FirstAddressMark(module, context.line, context.glyphWidth) != nullptr)
                *addressFlag = true;
            if (!*addressFlag) ForceCode(module, n, '.', 1, false);
            break;
        }
        case '/':
            // A solidus reaches from the baseline to the capitals' top; a
            // stroke at the line's top only, its foot at the small letters'
            // top or above, is an apostrophe drawn as a straight wedge.
            if ((n->positionFlags & 128) != 0 && context.metrics.xHeight > context.metrics.baseline &&
                8 * (n->bottom - context.metrics.xHeight) >= context.metrics.baseline - context.metrics.xHeight)
                ForceCode(module, n, '\'', 1);
            else if (context.slant)
                SlashRule(module, n, p);
            break;
        case ')':
            // A bracket reaches at least the small letters' top; a curved
            // mark whose top stays in their lower half and whose foot hangs
            // below the baseline is a comma drawn with a thin curled tail.
            if (2 * n->top < context.metrics.baseline + context.metrics.xHeight &&
                HangsBelowBaseline(context.metrics, n, h))
                ForceCode(module, n, ',', 1);
            break;
        case '(': {
            CharNode* m = n->next;
            const int Q = context.glyphHeight / 4;
            if (m != nullptr && !m->space && NodeCode(module, m) == ')' && m->left - n->right < Q) {
                static constexpr uint16_t kRound[] = {'0', 'O', 'o'};
                return TryMergeWithNext(context, n, m, kRound, 3, m->left - n->right < 2) == 1;
            }
            for (const CharNode* r = n; r; r = r->next)
                if (!r->space && NodeCode(module, r) == ')') return false;
            const CharNode* b1 = n->prev;
            const CharNode* b2 = b1 ? b1->prev : nullptr;
            if (NodeCode(module, b1) == 'e' && CodeIn(NodeCode(module, b2), "Tt"))
                ForceCode(module, n, 'l', 1);
            else if (BracketStandsAsT(module, context.metrics, n))
                ForceCode(module, n, 't', 1);
            break;
        }
        default: break;
    }
    return false;
}

// A letter with a stem down its left side ("B", "D", "E") has square
// corners there: its two top and two bottom rows start within an eighth of
// its width (a column at least) of its left edge. The round figures it
// stands for beside numbers ("8", "0", "3", "6", "9") curve away from the
// left edge at their top and foot.
bool SquareLeftCorners(const CharNode* n) {
    const int w = n->right - n->left + 1, h = n->top - n->bottom + 1;
    if (n->bitmap == nullptr || w < 6 || h < 8) return false;
    const int reach = std::max(1, w / 8);
    for (int y : {0, 1, h - 2, h - 1}) {
        const uint8_t* row = n->bitmap + static_cast<size_t>(y) * w;
        int x = 0;
        while (x < w && row[x] != 0) ++x;
        if (x > reach) return false;
    }
    return true;
}

bool IsRoundFigure(uint16_t code) {
    return code == '0' || code == '3' || code == '6' || code == '8' || code == '9';
}

// The category rule: a glyph whose category disagrees with its context
// takes a candidate of the context's category when it is close enough. A
// letter standing on a stem at its left takes no round figure.
void CategoryRule(const LangModule& module, CharNode* n, int mask, const NeighbourInfo& info) {
    const int L = info.left, R = info.right;
    const uint16_t c0 = n->classes[0];
    const int count = CandidateCount(n);
    int f = 110;
    if (CodeOf(module, c0) == '"') {
        const auto letter = [&](const CharNode* x) {
            const uint16_t c = NodeCode(module, x);
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        };
        if (n->prev == nullptr || n->next == nullptr || !letter(n->prev) || !letter(n->next)) f = 100;
    }
    if (L == 8 && R == 8) f += 5;
    if (info.fallbackUsed) f = 105;
    if (HasRuleClass(module, c0, kContextClass))
        f = 100 + (f - 100) * (L != 0 && R != 0 ? 4 : 3);
    else if (n->distances[0] < 1400 || (L != 0 && R != 0))
        f += 5;
    const bool c0Fits = Fits(module, n, c0);
    if (!c0Fits) f += 5;
    const uint32_t d0 = n->distances[0];
    const bool letter = ClassCategory(module.description, c0) == 3 || ClassCategory(module.description, c0) == 5;
    const auto stemLetter = [&](uint16_t cls) {
        return letter && IsRoundFigure(CodeOf(module, cls)) && SquareLeftCorners(n);
    };
    for (int k = 1; k < count; ++k) {
        const uint16_t cls = n->classes[k];
        if (((ClassCategory(module.description, cls) & mask) || HasRuleClass(module, cls, kGeometryMarkClass)) &&
            Fits(module, n, cls)) {
            if (n->distances[k] * 100u < f * d0 && !stemLetter(cls)) PromoteCandidate(n, k);
            return;
        }
    }
    if (info.fallbackUsed || (c0Fits && mask != 8)) f = 100;
    for (int k = 1; k < count; ++k) {
        if (ClassCategory(module.description, n->classes[k]) & mask) {
            if (n->distances[k] * 100u < f * d0 && !stemLetter(n->classes[k])) PromoteCandidate(n, k);
            return;
        }
    }
}

// The case rules: a lower-case letter between capitals, a capital between
// lower-case letters.
void CaseRules(const LangModule& module, CharNode* n, int category, const NeighbourInfo& info) {
    const int L = info.left, R = info.right;
    const int count = CandidateCount(n);
    const bool lowerAmongCapitals = category == 3 && (L == 0 || L == 5) && R == 5;
    const bool capitalAmongLower = category == 5 && L == 3 && (R == 0 || R == 3);
    if (!lowerAmongCapitals && !capitalAmongLower) return;
    const int wanted = lowerAmongCapitals ? 5 : 3;
    int k = 1;
    for (; k < count; ++k) {
        const uint16_t cls = n->classes[k];
        if (!(ClassCategory(module.description, cls) == wanted || HasRuleClass(module, cls, kGeometryMarkClass)))
            continue;
        if (!Fits(module, n, cls)) continue;
        if (capitalAmongLower && CodeOf(module, cls) == '/' && SlantOf(n) < 100) continue;
        break;
    }
    const bool found = k < count;
    int g = 11 + ((lowerAmongCapitals ? L : R) != 0 ? 1 : 0);
    if ((found && module.IsLookAlike(n->classes[0], n->classes[k])) || !Fits(module, n, n->classes[0])) ++g;
    if (found && static_cast<uint32_t>(n->distances[k]) * 10 < static_cast<uint32_t>(n->distances[0]) * g) {
        PromoteCandidate(n, k);
        return;
    }
    if (capitalAmongLower) n->keepMark = 0;
}

// Letters drawn alike in both cases differ in size alone: against the
// line's small letters (`smallHeight`) a glyph a fifth taller or more is
// the capital, one at most a tenth taller the small letter. Capitals stand
// a quarter to a half above the small letters in common faces; a round
// small letter overshoots by a few per cent. Where the glyph has both
// among its candidates, the one of its size goes before the other in the
// other's place (a "0" read first keeps its place, and a later rule that
// reads it as a letter takes the right case); where it reads as one with
// the other missing, it reads as the other.
void CaseBySize(const LangModule& module, CharNode* n, int smallHeight) {
    static constexpr char kSmall[] = "cosvwxz", kCapital[] = "COSVWXZ";
    if (smallHeight <= 0) return;
    const int h = BoxHeight(n);
    const bool capital = h * 10 >= smallHeight * 12, small = h * 10 <= smallHeight * 11;
    if (!capital && !small) return;
    for (size_t p = 0; kSmall[p] != 0; ++p) {
        const int i = FindCandidate(module, n, static_cast<uint16_t>(kSmall[p]), 0);
        const int j = FindCandidate(module, n, static_cast<uint16_t>(kCapital[p]), 0);
        const int wrong = capital ? i : j, right = capital ? j : i;
        if (wrong < 0) continue;
        if (right >= 0) {
            if (wrong < right) std::swap(n->classes[wrong], n->classes[right]);
        } else if (wrong == 0) {
            const uint16_t cls =
                ClassWithCode(module.description, static_cast<uint16_t>(capital ? kCapital[p] : kSmall[p]));
            if (cls < module.description.classCount) n->classes[0] = cls;
        }
    }
}

// A capital whose small letter is drawn otherwise ("M" and "m") but that
// stands no taller than the small letters, on a line whose capitals or
// ascenders rise a fifth above them (`tallest`), is that small letter
// where the classifier offers it: thin strokes of a light face make an
// "m" read "M" as often as not. The letters drawn alike in both cases and
// the strokes ("I", "J") are left to the rules for them.
void SmallCapitalIsSmallLetter(const LangModule& module, CharNode* n, int smallHeight, int tallest) {
    if (smallHeight <= 0 || tallest * 10 < smallHeight * 12) return;
    const uint16_t code = NodeCode(module, n);
    if (code < 'A' || code > 'Z' || CodeIn(code, "COSVWXZIJ")) return;
    if (BoxHeight(n) * 10 > smallHeight * 11) return;
    const int k = FindCandidate(module, n, static_cast<uint16_t>(code - 'A' + 'a'));
    if (k > 0) PromoteCandidate(n, k);
}

// The height of the small letters in the glyph's own word: the median
// height of its other glyphs read as small letters that have no capital of
// their shape; 0 when it has none. Where the line has small letters enough
// to measure, a word set in another face or size than the rest of its line
// (a code word, a link) is judged by its own letters.
int WordSmallLetterHeight(const LangModule& module, const CharNode* n) {
    std::vector<int> heights;
    auto take = [&](const CharNode* x) {
        if (CodeIn(CodeOf(module, x->classes[0]), "aemnr")) heights.push_back(BoxHeight(x));
    };
    for (const CharNode* x = n->prev; x != nullptr && !x->space; x = x->prev) take(x);
    for (const CharNode* x = n->next; x != nullptr && !x->space; x = x->next) take(x);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

}  // namespace

bool DipsBelowGlyphBefore(const LineContext& context, const CharNode* n, const CharNode* p) {
    const LangModule& module = *context.module;
    const LineMetrics& rows = context.metrics;
    // Glyph heights (work rows) of small text: the glyph width alone also
    // takes in 20 px type, whose full stops may reach a grey row lower.
    constexpr int kSmallTextHeight = 18;
    if (context.glyphHeight > kSmallTextHeight || rows.xHeight <= rows.baseline || p == nullptr || p->space ||
        p->candidateCount == 0 || p->classes[0] >= module.description.classCount ||
        module.description.categories[p->classes[0]] == 16)
        return false;
    if (!(n->bottom < rows.baseline && n->bottom < p->bottom && p->bottom >= rows.baseline - 1 &&
          2 * n->top < rows.baseline + rows.xHeight))
        return false;
    // The line's last mark ends a sentence far more often than not, and a
    // blur sets a round full stop a row deeper, its foot drawn to a point:
    // there a dot a row deep must keep more than half its widest row in its
    // lowest (the root of a tail), or reach two rows below the baseline.
    const CharNode* after = n->next;
    while (after != nullptr && after->space) after = after->next;
    if (after != nullptr || rows.baseline - n->bottom >= 2) return true;
    if (n->bitmap == nullptr) return false;
    const InkRows ink = FootAndWidestRow(n);
    return 2 * ink.foot > ink.widest;
}

// A letter or digit that floats above the x-height line without reaching
// the baseline (the raised position flag) is a mark read as a letter, the
// apostrophe of a serif face read as "f" for one: the first small mark among
// its candidates takes its place when it is close enough, and the mark rules
// then judge it. True when a mark was promoted.
bool RaisedLetterRule(const LangModule& module, CharNode* n) {
    const uint16_t c0 = n->classes[0];
    if (!(n->positionFlags & 128) || (PropsOf(module, c0) & 128) != 0) return false;
    const int category = ClassCategory(module.description, c0);
    if (category != 3 && category != 5 && category != 8) return false;
    for (int k = 1; k < CandidateCount(n); ++k) {
        const uint16_t cls = n->classes[k];
        if (ClassCategory(module.description, cls) != 16 || !(PropsOf(module, cls) & 16) || CodeOf(module, cls) == '-')
            continue;
        const uint32_t d0 = n->distances[0];
        const uint32_t ratio = d0 < 1400 ? 16 : 15;
        if (static_cast<uint32_t>(n->distances[k]) * 10 >= d0 * ratio) return false;
        PromoteCandidate(n, k);
        return true;
    }
    return false;
}

bool BetweenLettersOrFigures(const LangModule& module, const CharNode* n) {
    const auto letterOrFigure = [&](const CharNode* x) {
        if (x == nullptr || x->space || x->candidateCount == 0) return false;
        const int category = ClassCategory(module.description, x->classes[0]);
        return (category & 1) != 0 || category == 8;
    };
    return letterOrFigure(n->prev) && letterOrFigure(n->next);
}

// The height of the line's small letters: the median height of the glyphs
// read as letters without ascenders or descenders; 0 with fewer than three.
int SmallLetterHeight(const LangModule& module, const CharNode* first) {
    std::vector<int> heights;
    for (const CharNode* x = first; x != nullptr; x = x->next)
        if (!x->space && CodeIn(CodeOf(module, x->classes[0]), "acemnorsuvwxz")) heights.push_back(BoxHeight(x));
    if (heights.size() < 3) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

bool HangsBelowBaseline(const LineMetrics& rows, const CharNode* n, int height) {
    return rows.xHeight > rows.baseline && rows.baseline - n->bottom >= std::max(2, (height + 2) / 3);
}

bool SitsLowOnBaseline(const LineMetrics& rows, const CharNode* n) {
    return rows.xHeight > rows.baseline && std::abs(n->bottom - rows.baseline) <= 1 &&
           2 * n->top < rows.baseline + rows.xHeight;
}

bool BracketStandsAsT(const LangModule& module, const LineMetrics& rows, const CharNode* n) {
    const auto letter = [&](const CharNode* x) {
        return x != nullptr && !x->space && x->candidateCount > 0 && IsLetterClass(module.description, x->classes[0]);
    };
    if (!letter(n->prev) && !letter(n->next)) return false;
    const int ascenders = rows.top - rows.xHeight;
    if (rows.xHeight <= rows.baseline || ascenders <= 0) return false;
    return n->bottom >= rows.baseline - 1 && n->top > rows.xHeight && 4 * (rows.top - n->top) >= ascenders;
}

namespace {

// A stem read "l", "L" or "f" that stands on the baseline but stops in the
// lower half of the band between the x-height and the line's tallest letters
// is a "t" (a blurred "t" whose bar the threshold thinned): an "l", an "f"
// and a capital reach the top of that band in every face. The "t" must be
// among its candidates, and not much farther than the first. In small text
// (a band under eight rows) the bar is a pixel or two and the stem's foot
// reads as an "L"'s arm, so the "t" is allowed farther, but the stem must
// stop within a third of the band (at least four rows) above the x-height.
void ShortStemIsT(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    const uint16_t code = NodeCode(module, n);
    if (code != 'l' && code != 'f' && code != 'L') return;
    const int band = rows.top - rows.xHeight;
    const bool small = band < 8;
    if (rows.xHeight <= rows.baseline || band < 4) return;
    if (n->bottom > rows.baseline + 1 || n->top <= rows.xHeight) return;
    if (small ? 3 * (n->top - rows.xHeight) > band : 2 * (n->top - rows.xHeight) >= band) return;
    const int k = FindCandidate(module, n, 't');
    if (k < 0) return;
    const uint32_t far = small ? 3 : 5, near = small ? 2 : 4;
    if (near * static_cast<uint32_t>(n->distances[k]) > far * static_cast<uint32_t>(n->distances[0])) return;
    PromoteCandidate(n, k);
}

// A "j" whose dot the cut set apart or lost is a hooked stroke from the
// x-height down below the baseline, and the classifier reads it "J". A
// capital rises to the capitals' height whether its hook descends or not:
// a "J" whose top stays within a quarter of the band above the x-height (on
// a line whose tall letters rise three rows or more above the small ones)
// and whose foot hangs a third of the small letters' height below the
// baseline is the small letter, where the classifier offers it.
void DotlessJIsSmall(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    if (NodeCode(module, n) != 'J') return;
    const int band = rows.top - rows.xHeight, small = rows.xHeight - rows.baseline;
    if (small <= 0 || band < 3) return;
    if (4 * (n->top - rows.xHeight) > band) return;
    if (rows.baseline - n->bottom < std::max(2, small / 3)) return;
    const int k = FindCandidate(module, n, 'j');
    if (k < 0 || 2 * static_cast<uint32_t>(n->distances[k]) > 5 * static_cast<uint32_t>(n->distances[0])) return;
    PromoteCandidate(n, k);
}

// Small old-style type draws the bowl of an "a" or the hook of a "z" so
// tight that the classifier reads a figure. A figure from 3 to 9 never
// stands within the small letters' band: lining figures rise to the
// capitals, old-style ones reach above the x-height or below the baseline.
// Such a glyph beside a small letter of its word is the first small letter
// without ascender or descender among its candidates, within one and a half
// times the figure's distance. Old-style 0, 1 and 2 do stand in the band,
// so they are read as letters only between two small letters. The letters
// beside it must not be look-alikes of figures ("o", "i", "l"), and the
// word must hold no other figure but such glyphs in the band: a number
// whose figures the cut misread stays a number.
void FigureInTheSmallLettersBandIsALetter(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    const auto figure = [&](const CharNode* x) {
        const uint16_t c = NodeCode(module, x);
        return c >= '0' && c <= '9';
    };
    const auto inBand = [&](const CharNode* x) { return x->top <= rows.xHeight + 1 && x->bottom >= rows.baseline - 1; };
    if (!figure(n) || rows.xHeight - rows.baseline < 3 || !inBand(n)) return;
    const auto plainLetter = [&](const CharNode* x) {
        const uint16_t c = NodeCode(module, x);
        return x != nullptr && c >= 'a' && c <= 'z' && !CodeIn(c, "oil");
    };
    const bool oldStyle = NodeCode(module, n) <= '2';
    if (oldStyle ? !(plainLetter(n->prev) && plainLetter(n->next)) : !(plainLetter(n->prev) || plainLetter(n->next)))
        return;
    const auto otherFigure = [&](const CharNode* x) { return figure(x) && (NodeCode(module, x) <= '2' || !inBand(x)); };
    for (const CharNode* x = n->prev; x != nullptr && !x->space; x = x->prev)
        if (otherFigure(x)) return;
    for (const CharNode* x = n->next; x != nullptr && !x->space; x = x->next)
        if (otherFigure(x)) return;
    for (int k = 1; k < CandidateCount(n); ++k) {
        if (!CodeIn(CodeOf(module, n->classes[k]), "acemnorsuvwxz")) continue;
        if (2 * static_cast<uint32_t>(n->distances[k]) < 3 * static_cast<uint32_t>(n->distances[0]))
            PromoteCandidate(n, k);
        return;
    }
}

// The runs of ink in row `y` of a glyph's bitmap (row 0 its foot): the
// first and last column of each, left to right.
std::vector<std::pair<int, int>> InkRuns(const CharNode* n, int y) {
    const int w = Width(n);
    const uint8_t* row = n->bitmap + static_cast<size_t>(y) * w;
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < w; ++x) {
        if (row[x] != 0) continue;
        const int start = x;
        while (x + 1 < w && row[x + 1] == 0) ++x;
        runs.emplace_back(start, x);
    }
    return runs;
}

// A capital "A" drawn as an arch over a bar (geometric faces round its
// top) is a shape the classifier never saw: it reads an "R", "O" or "0".
// Of the capitals only an "A" stands on two legs set well apart, crossed by
// a bar that spans the glyph, with a closed counter over the bar and a top
// set in from both sides, its sides straight from its feet past the bar:
// an "R", "P", "B" or "D" rises from a straight stem at its left edge (and
// an "R" rounded there shows a notch on its right where the bowl meets the
// leg), an "H" or "M" keeps its two stems up to its top
// corners, an "O" or "0" has no legs. Such a glyph, as tall as the
// capitals, is an "A", whatever it was read.
bool ArchOverBarIsA(const CharNode* n) {
    const int w = Width(n), h = BoxHeight(n);
    if (n->bitmap == nullptr || w < 8 || h < 12) return false;
    // Two legs, a third of the width apart, through the lowest sixth.
    int legsTop = 0;
    for (int y = 0; y < h / 2; ++y) {
        const auto runs = InkRuns(n, y);
        if (runs.size() != 2 || 3 * (runs[1].first - runs[0].second - 1) < w) break;
        legsTop = y + 1;
    }
    if (6 * legsTop < h) return false;
    // The bar over them: a row inked across four fifths of the width, below
    // two thirds of the height.
    int bar = -1;
    for (int y = legsTop; y < 2 * h / 3 && bar < 0; ++y) {
        const auto runs = InkRuns(n, y);
        if (runs.size() == 1 && 5 * (runs[0].second - runs[0].first + 1) >= 4 * w) bar = y;
    }
    if (bar < 0) return false;
    // Its sides straight from the feet past the bar: no row up to two thirds
    // of the height ends short of the line of the legs' outer edges by more
    // than an eighth of the width. An "R" whose bowl is round at its top
    // left too is notched on its right where the bowl meets the leg.
    std::vector<int> lefts, rights;
    for (int y = 0; y < 2 * h / 3; ++y) {
        const auto runs = InkRuns(n, y);
        if (runs.empty()) return false;
        lefts.push_back(runs.front().first);
        rights.push_back(runs.back().second);
    }
    const int slack = std::max(1, w / 8);
    std::vector<int> sortedLefts = lefts, sortedRights = rights;
    std::nth_element(sortedLefts.begin(), sortedLefts.begin() + sortedLefts.size() / 2, sortedLefts.end());
    std::nth_element(sortedRights.begin(), sortedRights.begin() + sortedRights.size() / 2, sortedRights.end());
    const int leftLine = sortedLefts[sortedLefts.size() / 2], rightLine = sortedRights[sortedRights.size() / 2];
    for (size_t y = 0; y < lefts.size(); ++y)
        if (lefts[y] > leftLine + slack || rights[y] < rightLine - slack) return false;
    // A counter over the bar: a row of two runs between the bar and the top.
    int counter = -1;
    for (int y = bar + 1; y < h && counter < 0; ++y)
        if (InkRuns(n, y).size() == 2) counter = y;
    if (counter < 0) return false;
    // The top row one run, set in a fifth of the width from each side, the
    // row under it an eighth.
    for (const int y : {h - 1, h - 2}) {
        const int part = y == h - 1 ? 5 : 8;
        const auto runs = InkRuns(n, y);
        if (runs.size() != 1 || part * runs[0].first < w || part * (w - 1 - runs[0].second) < w) return false;
    }
    return true;
}

void ArchedCapitalIsA(const LangModule& module, const LineContext& context, CharNode* n) {
    if (context.slant || (n->positionFlags & 4) == 0 || CandidateCount(n) == 0) return;
    const uint16_t code = NodeCode(module, n);
    if (code == 'A' || !((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))) return;
    if (!ArchOverBarIsA(n)) return;
    const uint16_t distance = n->distances[0];
    ForceCode(module, n, 'A', 1, true);
    n->distances[0] = distance;
}

// The middle top of the line's capitals that stand on the baseline with a
// flat top (round and pointed ones overshoot it); "F" left out, and "I"
// and "J", which an ascender's stem and a "j" are often read as; 0 when the
// line has none.
int FlatCapitalTop(const LangModule& module, const LineMetrics& rows, const CharNode* first) {
    std::vector<int> tops;
    for (const CharNode* x = first; x != nullptr; x = x->next) {
        const uint16_t c = NodeCode(module, x);
        if (x->space || c < 'A' || c > 'Z' || CodeIn(c, "ACFGIJOQS")) continue;
        if (std::abs(x->bottom - rows.baseline) <= 1) tops.push_back(x->top);
    }
    if (tops.empty()) return 0;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    return tops[tops.size() / 2];
}

// Old-style faces raise their ascenders above their capitals, and their
// small "f", its hook over a short bar, reads "F". A glyph read "F" whose
// top rises above the line's flat capitals (`capitalTop`, a row or more,
// on a line whose capitals stand two rows or more above the x-height) is
// the small letter where the classifier offers it within twice the
// distance: no capital rises above the others.
void AscenderFIsSmall(const LangModule& module, const LineMetrics& rows, int capitalTop, CharNode* n) {
    if (NodeCode(module, n) != 'F' || capitalTop <= 0 || capitalTop - rows.xHeight < 2) return;
    if (n->top <= capitalTop || std::abs(n->bottom - rows.baseline) > 1) return;
    const int k = FindCandidate(module, n, 'f');
    if (k < 0 || static_cast<uint32_t>(n->distances[k]) > 2 * static_cast<uint32_t>(n->distances[0])) return;
    PromoteCandidate(n, k);
}

// A straight comma (a slanted stroke, as humanist sans faces draw it) is
// read as the stem of an "i", "l", "1" or "t", or in small screen type as an
// apostrophe, or as an "r" where hinting leaves its head a step at the
// stroke's upper right; a face whose comma is a long straight wedge has it
// read as a solidus. No letter or figure keeps its top in the lower half
// of the small letters and hangs below the baseline, nor does an
// apostrophe, which stands as high as the capitals, nor a solidus, which
// reaches from the baseline to the capitals' top: such a stroke right
// after a glyph of its word is a comma, whatever distance the classifier
// gave it (the checks at the line's end would drop a poorly read one).
void LowStrokeIsComma(const LangModule& module, const LineMetrics& rows, CharNode* n, const CharNode* p) {
    if (p == nullptr || p->space || !CodeIn(NodeCode(module, n), "iIl1tjr|'/")) return;
    const int h = BoxHeight(n);
    if (h <= Width(n) || rows.xHeight <= rows.baseline) return;
    if (2 * n->top >= rows.baseline + rows.xHeight || !HangsBelowBaseline(rows, n, h)) return;
    ForceCode(module, n, ',', 1);
    n->distances[0] = 1;
}

// Small screen type sets the two ticks of a double quote a pixel apart or
// side by side, and the threshold makes one blob of them that reads as an
// apostrophe, a backquote or a tilde. A single tick is a stroke, taller
// than wide; a mark at the top of the line at least as wide as tall, not
// between two letters or figures (where an apostrophe or a letter's broken
// arm stands, never a double quote), is the pair, where the classifier
// offers the double quote within half again the distance of its first
// reading. It keeps that distance: the checks after the rules judge the
// blob as they judged the tick.
void WideTickIsDoubleQuote(const LangModule& module, CharNode* n) {
    if (!CodeIn(NodeCode(module, n), "'`~") || !(n->positionFlags & 128) || Width(n) < BoxHeight(n)) return;
    if (BetweenLettersOrFigures(module, n)) return;
    const int k = FindCandidate(module, n, '"');
    if (k < 0 || 2 * static_cast<uint32_t>(n->distances[k]) > 3 * static_cast<uint32_t>(n->distances[0])) return;
    PromoteCandidate(n, k, PromoteMove::kSwapClasses);
}

// A small mark inside a word or number at the middle of the small letters,
// where of the marks only a hyphen stands, is one: a short, thick or
// slanted hyphen the classifier took for the comma, apostrophe or backquote
// its shape recalls. Not one level with the top of the glyph before it: the
// arm of an "r" broken off its stem.
void MidLineMarkIsHyphen(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    if (!CodeIn(NodeCode(module, n), ",'`") || n->prev == nullptr || n->prev->space || n->next == nullptr ||
        n->next->space || n->top >= n->prev->top - 1 || !SmallMarkAtMidLine(*n, rows))
        return;
    ForceCode(module, n, '-', 1);
}

// A backquote stands as high as the capitals. A mark read as one whose top
// stays in the lower half of the small letters and whose foot stands on the
// baseline is a full stop, and one whose foot reaches below it a comma (a
// small comma drawn as a wedge whose short tail leans right).
void LowBackquoteIsCommaOrStop(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    if (NodeCode(module, n) != '`' || rows.xHeight <= rows.baseline) return;
    if (2 * n->top >= rows.baseline + rows.xHeight || n->bottom > rows.baseline + 1) return;
    ForceCode(module, n, n->bottom < rows.baseline ? ',' : '.', 1);
    n->distances[0] = 1;
}

// A plus sign floats at the middle of the small letters, its foot clear of
// the baseline and its top about as high as theirs or a little above. A
// glyph read "+" that stands on the baseline (within a row) and rises to
// seven eighths of the line's height above it is a "4" whose diagonal does
// not meet its upright at the top (an open "4" of a geometric sans: "20+"
// for "204", "+.2" for "4.2").
void TallPlusOnTheBaselineIsFour(const LangModule& module, const LineMetrics& rows, CharNode* n) {
    if (NodeCode(module, n) != '+' || rows.xHeight <= rows.baseline || rows.top <= rows.xHeight) return;
    if (std::abs(n->bottom - rows.baseline) > 1 || 8 * (n->top - rows.baseline) < 7 * (rows.top - rows.baseline))
        return;
    ForceCode(module, n, '4', 1);
}

}  // namespace

void PromoteCandidate(CharNode* node, int index, PromoteMove move) {
    if (index <= 0 || index >= kCandidateSlots) return;
    if (move == PromoteMove::kSwapClasses)
        std::swap(node->classes[0], node->classes[index]);
    else
        MoveCandidateToFront(node->classes, node->distances, index);
}

uint16_t NodeCode(const LangModule& module, const CharNode* node) {
    if (node == nullptr) return 0;
    if (node->space) return 32;
    return CodeOf(module, node->classes[0]);
}

bool HasRuleClass(const LangModule& module, uint16_t cls, RuleClass set) {
    const ModuleDescription& description = module.description;
    return description.ruleClasses != nullptr && cls < description.classCount &&
           (description.ruleClasses[cls] & set) != 0;
}

int FindCandidate(const LangModule& module, const CharNode* node, uint16_t code, int from) {
    for (int k = from; k < CandidateCount(node); ++k)
        if (CodeOf(module, node->classes[k]) == code) return k;
    return kNoIndex;
}

int PromoteIfPresent(const LangModule& module, CharNode* node, uint16_t code, PromoteMove move) {
    const int k = FindCandidate(module, node, code);
    if (k < 0) return 0;
    PromoteCandidate(node, k, move);
    return 1;
}

int PromoteIfCloser(const LangModule& module, CharNode* node, uint16_t code, int ratio) {
    uint32_t d0 = node->distances[0];
    const uint32_t f = d0 < 1400 ? ratio + 1 : ratio;
    const int k = FindCandidate(module, node, code);
    if (k < 0) return 0;
    // Look-alikes (l and I, o and O) are one shape to the classifier: when
    // the glyph lies almost on a prototype, the few points between their
    // distances are no evidence, and a ratio of two such small distances
    // would decide at random what the rule's context should decide.
    if (module.IsLookAlike(node->classes[0], node->classes[k])) d0 = std::max(d0, kLookAlikeTieDistance);
    if (static_cast<uint32_t>(node->distances[k]) * 10 >= d0 * f) return 0;
    PromoteCandidate(node, k);
    return 1;
}

void ForceCode(const LangModule& module, CharNode* node, uint16_t code, int from, bool searchFirst) {
    const int count = CandidateCount(node);
    if (count == 0) return;
    const uint16_t cls = ClassWithCode(module.description, code);
    if (cls >= module.description.classCount) return;
    int k = searchFirst ? FindCandidate(module, node, code, from) : -1;
    if (k < 0) {
        k = count - 1;
        node->classes[k] = cls;
        node->distances[k] = 1;
    }
    if (k > 0) PromoteCandidate(node, k);
}

NeighbourInfo NeighbourCategories(const LangModule& module, const CharNode* node, const CharNode* previous,
                                  const CharNode* next) {
    NeighbourInfo info;
    const bool tiesTellNothing = !LetterOrFigureTie(module, node);
    info.left = CertainCategory(module, previous, true, &info.walkedLeft, tiesTellNothing);
    info.right = CertainCategory(module, next, false, &info.walkedRight, tiesTellNothing);
    if (info.left != 0 || info.right != 0) return info;
    info.fallbackUsed = true;
    info.left = FallbackCategory(module, node->prev, true, tiesTellNothing);
    info.right = FallbackCategory(module, node->next, false, tiesTellNothing);
    return info;
}

void MeasureSlant(const uint8_t* bitmap, int width, int height, int32_t* slant, int32_t* upRight) {
    if (bitmap == nullptr || height < 3 || width < 3) return;
    int64_t n = 0, up = 0, down = 0;
    const auto ink = [&](int r, int c) { return bitmap[static_cast<size_t>(r) * width + c] == 0; };
    for (int r = 1; r <= height - 2; ++r)
        for (int c = 1; c <= width - 2; ++c) {
            if (!ink(r, c)) continue;
            ++n;
            up += ink(r + 1, c + 1);
            down += ink(r - 1, c + 1);
        }
    if (n == 0) return;
    *slant = static_cast<int32_t>((up - down) * 1000 / n);
    *upRight += static_cast<int32_t>(up);
}

int TryMergeWithNext(LineContext& context, CharNode* node, CharNode* next, const uint16_t* allowedCodes,
                     int allowedCount, bool force, bool capitalFOnly) {
    const LangModule& module = *context.module;
    BoxRect box{};
    NodeBitmap united;
    if (!EndsOnMemoryShortage(
            [&] { united = UniteGlyphBitmaps(&box, BoxOf(node), BoxOf(next), node->bitmap, next->bitmap); }))
        return 0;
    const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    CandidateList list;
    const int W = context.glyphWidth, H = context.glyphHeight;
    // The union is read as a letter or a digit whatever the caller asked for.
    const uint8_t callerFlags = context.classFlags;
    context.classFlags = 3;
    const bool recognised = RecognizeBitmap(context, united.get(), left, top, right, bottom, &list, W, H);
    context.classFlags = callerFlags;
    if (!recognised) return 0;
    const uint16_t P = ComputePositionClass(module, left, top, right, bottom, node->prev, next->next, context.metrics,
                                            W, H, context.slant);
    const int count = std::min<int>(list.count, kCandidateSlots);
    const uint16_t s = FittingCandidateDistance(module, list.classes, list.distances, count, P);
    if (!(s < 2100 || force || (list.distances[0] <= 1899 && next->left - node->right <= 2))) return 0;
    if (capitalFOnly && CodeOf(module, list.classes[0]) != 'F') return 0;
    const auto allowed = [&](uint16_t cls) {
        const uint16_t code = CodeOf(module, cls);
        for (int i = 0; i < allowedCount; ++i)
            if (allowedCodes[i] == code) return true;
        return false;
    };
    if (!allowed(list.classes[0]) && count >= 2 && allowedCount != 0) {
        int handled = 0;
        for (int k = 1; k < count && handled < allowedCount; ++k) {
            if (!allowed(list.classes[k])) continue;
            ++handled;
            const uint16_t cls = list.classes[k];
            const uint16_t d = static_cast<uint16_t>(list.distances[k] * 9u / 10);
            int to = 0;
            while (to < k && list.distances[to] <= d) ++to;
            for (int j = k; j > to; --j) {
                list.classes[j] = list.classes[j - 1];
                list.distances[j] = list.distances[j - 1];
            }
            list.classes[to] = cls;
            list.distances[to] = d;
        }
    }
    const int w = right - left + 1, h = top - bottom + 1;
    int32_t ink = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) ink += united[i] == 0;
    node->joined = static_cast<uint8_t>(node->joined || next->joined);
    node->merged = 1;
    node->ligaturePiece = 0;
    LayoutTree::ReleaseChar(context.tree, next);
    SetNodeBitmap(node, std::move(united));
    node->left = static_cast<int16_t>(left);
    node->right = static_cast<int16_t>(right);
    node->top = static_cast<int16_t>(top);
    node->bottom = static_cast<int16_t>(bottom);
    node->candidateCount = static_cast<uint16_t>(count);
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    std::memcpy(node->distances, list.distances, sizeof node->distances);
    node->status = list.status;
    node->positionFlags = P;
    node->positionSource = P != 0 ? 128 : 0;
    node->pixelCount = ink;
    return 1;
}

void LangModule::ApplyShapeRules(LineContext& context, int /*round*/) {
    CharNode* line = context.line;
    if (line == nullptr || line->firstChild == nullptr) return;
    context.module = this;
    bool addressFlag = false;
    const LineHooks* hooks = description.lineHooks;
    const int smallHeight = SmallLetterHeight(*this, line->firstChild);
    int tallest = 0;
    for (const CharNode* x = line->firstChild; x != nullptr; x = x->next)
        if (!x->space) tallest = std::max(tallest, BoxHeight(x));
    const int capitalTop = FlatCapitalTop(*this, context.metrics, line->firstChild);
    CharNode* p = nullptr;
    for (CharNode* n = line->firstChild; n != nullptr; p = n, n = n->next) {
        if (n->space) continue;
        const int wordSmallHeight = WordSmallLetterHeight(*this, n);
        const int caseHeight = wordSmallHeight > 0 && smallHeight > 0 ? wordSmallHeight : smallHeight;
        CaseBySize(*this, n, caseHeight);
        SmallCapitalIsSmallLetter(*this, n, caseHeight, tallest);
        ShortStemIsT(*this, context.metrics, n);
        ArchedCapitalIsA(*this, context, n);
        DotlessJIsSmall(*this, context.metrics, n);
        FigureInTheSmallLettersBandIsALetter(*this, context.metrics, n);
        AscenderFIsSmall(*this, context.metrics, capitalTop, n);
        MidLineMarkIsHyphen(*this, context.metrics, n);
        LowStrokeIsComma(*this, context.metrics, n, p);
        LowBackquoteIsCommaOrStop(*this, context.metrics, n);
        TallPlusOnTheBaselineIsFour(*this, context.metrics, n);
        for (;;) {
            n->keepMark = 1;
            if (RaisedLetterRule(*this, n)) continue;
            const uint16_t c0 = n->classes[0];
            if (HasRuleClass(*this, c0, kGeometryMarkClass)) {
                if (MarkRule(context, n, p, &addressFlag)) continue;
                break;
            }
            const NeighbourInfo info = NeighbourCategories(*this, n, p, n->next);
            const int L = info.left, R = info.right;
            uint8_t mask = 0;
            if (L != 0 || R != 0) {
                if ((L == 0 || (L & 1)) && (R == 0 || (R & 1)))
                    mask = 1;
                else if ((L == 0 || L == 8) && (R == 0 || R == 8))
                    mask = 8;
                const int category = ClassCategory(description, c0);
                if (mask != 0 && (category & mask) == 0) CategoryRule(*this, n, mask, info);
                CaseRules(*this, n, category, info);
            }
            const int width = Width(n);
            if (hooks != nullptr && hooks->applyClassRules != nullptr) {
                ClassRuleInput input;
                input.mask = mask;
                input.positionFlags = n->positionFlags;
                input.left = static_cast<uint16_t>(L);
                input.right = static_cast<uint16_t>(R);
                input.glyphHeight = context.glyphHeight;
                input.glyphWidth = context.glyphWidth;
                input.slant = context.slant;
                input.walkedLeft = info.walkedLeft;
                hooks->applyClassRules(context, n, input);
            }
            if (Width(n) == width) break;
        }
        WideTickIsDoubleQuote(*this, n);
    }
}

void LangModule::ApplyAddressRules(LineContext& context) {
    CharNode* line = context.line;
    if (line == nullptr) return;
    const CharNode* mark = FirstAddressMark(*this, line, context.glyphWidth);
    if (mark == nullptr) return;
    const bool atSign = NodeCode(*this, mark) == '@';
    if (!atSign) {
        CharNode* b1 = mark->prev;
        CharNode* b2 = b1 ? b1->prev : nullptr;
        if (b1 && b2 && !b1->space && !b2->space) {
            const uint16_t t = NodeCode(*this, b1), u = NodeCode(*this, b2);
            bool second = true;
            if (CodeIn(t, "1Il|")) {
                if (CodeIn(u, "/1Il|"))
                    ForceCode(*this, b1, '/', 0);
                else
                    second = false;
            }
            if (second && CodeIn(u, "1Il|") && CodeIn(t, "/1Il|")) ForceCode(*this, b2, '/', 0);
        }
    }
    for (CharNode* n = line->firstChild; n != nullptr;) {
        CharNode* next = n->next;
        if (n->space) {
            const bool besideMark = CodeIn(NodeCode(*this, n->prev), ".@") || CodeIn(NodeCode(*this, n->next), ".@");
            if (besideMark && atSign && Width(n) * 10 < context.glyphWidth * 8)
                LayoutTree::ReleaseChar(context.tree, n);
        } else if (NodeCode(*this, n) == ',') {
            ForceCode(*this, n, '.', 1);
        }
        n = next;
    }
}

namespace {

// Two hinted copies of one letter differ by at most this (ShapeDifference).
constexpr int kLoneShapeDifference = 4;
// The longest word the "e" pass looks up.
constexpr size_t kLongestShapeWord = 253;

}  // namespace

int ShapeDifference(const CharNode* a, const CharNode* b) {
    if (a->bitmap == nullptr || b->bitmap == nullptr) return -1;
    const int wa = Width(a), ha = Height(a), wb = Width(b), hb = Height(b);
    if (std::abs(wa - wb) > 2 || std::abs(ha - hb) > 2) return -1;
    const int ink = CountInk(a->bitmap, wa, ha) + CountInk(b->bitmap, wb, hb);
    if (ink == 0) return -1;
    const auto inkAt = [](const CharNode* n, int w, int h, int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && n->bitmap[static_cast<size_t>(y) * w + x] == 0;
    };
    int best = ink;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int differ = 0;
            for (int y = std::min(0, dy); y < std::max(ha, hb + dy); ++y)
                for (int x = std::min(0, dx); x < std::max(wa, wb + dx); ++x)
                    differ += inkAt(a, wa, ha, x, y) != inkAt(b, wb, hb, x - dx, y - dy);
            best = std::min(best, differ);
        }
    }
    return 100 * best / ink;
}

namespace {

// The least ShapeDifference of `n` from the glyphs of `set` other than
// itself; -1 when none can be compared.
int NearestShapeDifference(const CharNode* n, const std::vector<const CharNode*>& set) {
    int best = -1;
    for (const CharNode* m : set) {
        if (m == n) continue;
        const int d = ShapeDifference(n, m);
        if (d >= 0 && (best < 0 || d < best)) best = d;
    }
    return best;
}

// Whether "e" is among a glyph's candidates after its first.
bool HasECandidate(const CharNode* n) {
    for (int k = 1; k < n->candidateCount && k < kCandidateSlots; ++k)
        if (n->classes[k] == 'e') return true;
    return false;
}

}  // namespace

void SameShapeAsTheLinesE(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                          const std::function<bool(const std::string& word)>& listed) {
    if (line == nullptr) return;
    std::vector<const CharNode*> es;
    for (const CharNode* n = line->firstChild; n; n = n->next)
        if (!n->space && n->bitmap != nullptr && n->classes[0] == 'e') es.push_back(n);
    if (es.empty()) return;
    // How unlike each other the line's "e" are drawn: the largest of their
    // nearest differences.
    int spread = kLoneShapeDifference;
    if (es.size() >= 2) {
        spread = 0;
        for (const CharNode* e : es) {
            const int d = NearestShapeDifference(e, es);
            if (d < 0) return;
            spread = std::max(spread, d);
        }
    }
    std::vector<CharNode*> flips;
    std::vector<const CharNode*> listedAsE;  // of flips: the word is listed with the "e"
    std::vector<const CharNode*> cs;         // "c" the word check confirms
    const auto treat = [&](const std::vector<CharNode*>& word) {
        std::string text;
        for (const CharNode* n : word) text.push_back(static_cast<char>(n->classes[0] & 0xFF));
        const bool wordListed = listed(text);
        // Letters beside a digit may be the tail of a misread word ("1hc").
        const auto digit = [](const CharNode* n) {
            return n != nullptr && !n->space && n->classes[0] >= '0' && n->classes[0] <= '9';
        };
        const bool besideDigit = digit(word.front()->prev) || digit(word.back()->next);
        for (size_t i = 0; i < word.size(); ++i) {
            if (text[i] != 'c' || word[i]->bitmap == nullptr) continue;
            std::string other = text;
            other[i] = 'e';
            const bool otherListed = listed(other);
            if (wordListed && !otherListed) {
                cs.push_back(word[i]);
                continue;
            }
            if (!wordListed || es.size() >= 2) {
                flips.push_back(word[i]);
                if (otherListed && !besideDigit) listedAsE.push_back(word[i]);
            }
        }
    };
    std::vector<CharNode*> word;
    for (CharNode* n = line->firstChild; n; n = n->next) {
        if (!n->space && isLetter(n->classes[0])) {
            if (word.size() < kLongestShapeWord) word.push_back(n);
            continue;
        }
        if (!word.empty()) treat(word);
        word.clear();
    }
    if (!word.empty()) treat(word);
    for (CharNode* n : flips) {
        const int toE = NearestShapeDifference(n, es), toC = NearestShapeDifference(n, cs);
        if (toE < 0 || (toC >= 0 && toC <= toE)) continue;
        // The line's "e" may be drawn all alike, and a copy set a row higher
        // or a column over is a few pixels off them: it is an "e" too when
        // the classifier also takes it for one and the word check agrees.
        const bool offByAFewPixels = toE <= kLoneShapeDifference && HasECandidate(n) &&
                                     std::find(listedAsE.begin(), listedAsE.end(), n) != listedAsE.end();
        if (toE > spread && !offByAFewPixels) continue;
        n->classes[0] = 'e';
    }
}

void DoubtfulCOfAPoorLineAsItsE(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                                const std::function<bool(const std::string& word)>& listed) {
    std::vector<const CharNode*> es, cs;
    std::vector<std::vector<CharNode*>> words;
    std::vector<CharNode*> word;
    for (CharNode* n = line->firstChild;; n = n->next) {
        if (n != nullptr && !n->space && isLetter(n->classes[0])) {
            word.push_back(n);
            if (n->classes[0] == 'e' && n->bitmap != nullptr) es.push_back(n);
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (n == nullptr) break;
    }
    if (es.empty()) return;
    const auto text = [](const std::vector<CharNode*>& w) {
        std::string t;
        for (const CharNode* n : w) t.push_back(static_cast<char>(n->classes[0] & 0xFF));
        return t;
    };
    for (const auto& w : words) {
        const std::string t = text(w);
        if (!listed(t)) continue;
        for (size_t i = 0; i < w.size(); ++i) {
            if (t[i] != 'c' || w[i]->bitmap == nullptr) continue;
            std::string other = t;
            other[i] = 'e';
            if (!listed(other)) cs.push_back(w[i]);
        }
    }
    for (const auto& w : words) {
        std::string t = text(w);
        if (t.size() < 2 || listed(t)) continue;
        std::vector<CharNode*> flips;
        for (size_t i = 0; i < w.size(); ++i) {
            if (t[i] != 'c' || w[i]->bitmap == nullptr || !HasECandidate(w[i])) continue;
            const int toE = NearestShapeDifference(w[i], es), toC = NearestShapeDifference(w[i], cs);
            if (toE < 0 || (toC >= 0 && toC <= toE)) continue;
            flips.push_back(w[i]);
            t[i] = 'e';
        }
        if (flips.empty() || !listed(t)) continue;
        for (CharNode* n : flips) n->classes[0] = 'e';
    }
}

}  // namespace engine::modules
