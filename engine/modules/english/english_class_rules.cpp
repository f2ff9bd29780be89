// The English class rules: the confusions of the vertical strokes (1, I, J,
// l, |), the round O, o and 0, i and j, 1 and 7, the brackets, stroke
// pieces that form one letter with their right neighbour (F, K), and
// readings the glyph's shape and place rule out (a flagged "1" read "<",
// a straight-tailed "9" read "q", a tailed "l" read "L").
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/english/english_module.h"

namespace engine::english {

using modules::CharNode;
using modules::ClassRuleInput;
using modules::FindCandidate;
using modules::ForceCode;
using modules::LangModule;
using modules::LineContext;
using modules::NodeCode;
using modules::PromoteCandidate;
using modules::PromoteIfCloser;
using modules::PromoteIfPresent;

namespace {

constexpr const char* kConfusable = "lI1Oo0";
constexpr const char* kConsonants = "bcdfghjklmnpqrstvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsLetterCode(uint16_t code) {
    return (code >= 0x41 && code <= 0x5A) || (code >= 0x61 && code <= 0x7A);
}
bool IsDigitCode(uint16_t code) {
    return code >= 0x30 && code <= 0x39;
}
bool In(uint16_t code, const char* set) {
    return modules::line_support::CodeIn(code, set);
}
bool IsSpaceOrMissing(const CharNode* n) {
    return n == nullptr || n->space;
}
int Height(const CharNode* n) {
    return static_cast<uint16_t>(std::abs(n->top - n->bottom)) + 1;
}
int Width(const CharNode* n) {
    return n->right - n->left + 1;
}
int Count(const CharNode* n) {
    return std::min<int>(n->candidateCount, modules::kCandidateSlots);
}

// One pass of the rules over one glyph.
struct ClassRules {
    LineContext& context;
    const LangModule& module;
    CharNode* n;
    const ClassRuleInput& in;

    int L() const { return in.left; }
    int R() const { return in.right; }
    int Q() const { return in.glyphHeight / 4; }
    uint16_t Code(const CharNode* x) const { return NodeCode(module, x); }
    int CategoryOf(const CharNode* x) const { return modules::ClassCategory(module.description, x->classes[0]); }
    bool Consonant(const CharNode* x) const { return x != nullptr && !x->space && In(Code(x), kConsonants); }
    // Whether a word starts after `p`: a space or the line's start, or an
    // opening quote standing there ("Is this" read "ls this" after a quote).
    bool OpensWord(const CharNode* p) const {
        return IsSpaceOrMissing(p) || (In(Code(p), "\"'`") && IsSpaceOrMissing(p->prev));
    }
    int Slant() const {
        int32_t slant = 0, up = 0;
        if (n->bitmap) modules::MeasureSlant(n->bitmap, Width(n), Height(n), &slant, &up);
        return slant;
    }

    void Run();
    bool TallerThanCapitals() const;
    uint16_t StrokeByItsSerifs() const;
    uint16_t StrokeByItsHeight() const;
    uint16_t StrokeByItsShape() const;
    bool SlashTest();
    bool FlaggedStem() const;
    void FlaggedStemIsOne();
    void TakeByShape(uint16_t code);
    bool ShortFoot() const;
    bool FollowsLoneF() const;
    bool InSmallLetterRun() const;
    void Tail();
    void StrokeChecks();
    bool NumberContext(uint16_t wanted);
    void WordEnds(uint16_t* c, uint16_t* d, const CharNode** M) const;
    bool StrokeTop(bool oneToSeven, bool* decision) const;
    int Merge(CharNode* m, const uint16_t* allowed, int count, bool force, bool fOnly = false) {
        return modules::TryMergeWithNext(context, n, m, allowed, count, force, fOnly);
    }
};

// A stroke leaning right with an empty upper left is a slash.
bool ClassRules::SlashTest() {
    const int k = FindCandidate(module, n, '/');
    if (k < 0 || in.slant || n->distances[k] * 10u > n->distances[0] * 13u || n->bitmap == nullptr) return false;
    if (Slant() < 75) return false;
    const int w = Width(n), h = Height(n);
    for (int c = 0; c < std::max(1, w / 4); ++c) {
        int empty = 0;
        for (int r = h - 1; r >= 0 && n->bitmap[static_cast<size_t>(r) * w + c] != 0; --r) ++empty;
        if (empty < h / 3) return false;
    }
    PromoteCandidate(n, k);
    return true;
}

// Whether the glyph is a figure one drawn without a foot: an upright stem
// on its right, alone from the foot to past the middle (no bar of a "4",
// no hook of a "J"), nothing right of it, and above the middle a flag
// hanging left from the stem's top, narrower at the top than at its end
// (not the bar of a "7"). A "1" whose flag is long for the classifier's
// faces reads "<" or "4".
bool ClassRules::FlaggedStem() const {
    if (n->bitmap == nullptr || in.slant) return false;
    const int w = Width(n), h = Height(n);
    if (h < 12 || w < 4 || 3 * w > 2 * h) return false;
    std::vector<int> lo, hi, runs;
    if (!modules::line_support::EndsOnMemoryShortage([&] {
            lo.assign(static_cast<size_t>(h), -1);
            hi.assign(static_cast<size_t>(h), -1);
            runs.assign(static_cast<size_t>(h), 0);
        }))
        return false;
    for (int r = 0; r < h; ++r) {
        bool before = false;
        for (int c = 0; c < w; ++c) {
            const bool ink = n->bitmap[static_cast<size_t>(r) * w + c] == 0;
            if (ink && !before) ++runs[r];
            before = ink;
            if (!ink) continue;
            if (lo[r] < 0) lo[r] = c;
            hi[r] = c;
        }
    }
    // The stem: the median edges of the rows between the foot and the middle.
    const int foot = std::max(1, h / 10), middle = 9 * h / 20;
    std::vector<int> left, right;
    for (int r = foot; r < middle; ++r) {
        if (runs[r] != 1) return false;
        left.push_back(lo[r]);
        right.push_back(hi[r]);
    }
    if (left.size() < 3) return false;
    std::nth_element(left.begin(), left.begin() + left.size() / 2, left.end());
    std::nth_element(right.begin(), right.begin() + right.size() / 2, right.end());
    const int stemLeft = left[left.size() / 2], stemRight = right[right.size() / 2];
    const int stem = stemRight - stemLeft + 1;
    if (5 * stem > h || 3 * stemLeft < w) return false;
    for (int r = foot; r < middle; ++r)
        if (std::abs(lo[r] - stemLeft) > 1 || std::abs(hi[r] - stemRight) > 1) return false;
    for (int r = 0; r < foot; ++r)
        if (lo[r] >= 0 && (lo[r] < stemLeft - stem || hi[r] > stemRight + stem)) return false;
    // Above the middle: the stem goes on, with nothing right of it.
    const int slack = std::max(1, stem / 2), top = std::max(1, h / 10);
    int reach = stemLeft, lowestReach = -1;
    for (int r = middle; r < h; ++r) {
        if (lo[r] < 0 || hi[r] > stemRight + slack) return false;
        if (r < h - top && hi[r] < stemLeft) return false;
        if (lo[r] < reach) reach = lo[r], lowestReach = r;
    }
    const int flag = stemLeft - reach;
    if (lowestReach < 0 || flag < std::max(2, stem)) return false;
    // The flag ends below the top, where the glyph is narrower.
    for (int r = h - top; r < h; ++r)
        if (2 * (lo[r] - reach) < flag) return false;
    return true;
}

// The glyph is `code` by its shape and place, whatever the classifier's
// first reading: the code comes first with that reading's distance (how
// well the glyph matched at all), and the position conflict the reading
// made is settled.
void ClassRules::TakeByShape(uint16_t code) {
    if (Count(n) == 0) return;
    const uint16_t d0 = n->distances[0];
    if (!PromoteIfPresent(module, n, code)) {
        const uint16_t cls = modules::ClassWithCode(module.description, code);
        if (cls >= module.description.classCount) return;
        const int last = Count(n) - 1;
        n->classes[last] = cls;
        n->distances[last] = d0;
        PromoteCandidate(n, last);
    }
    n->distances[0] = std::min(n->distances[0], d0);
    if (n->positionSource == 1) n->positionSource = 128;
}

// Whether a glyph read "L" is a stem whose foot turns right only a little:
// a capital's foot reaches past its stem by two fifths of its height and
// more, an "l" drawn with a tail by a quarter and less.
bool ClassRules::ShortFoot() const {
    if (n->bitmap == nullptr || in.slant) return false;
    const int w = Width(n), h = Height(n);
    if (h < 12 || w < 3) return false;
    // The stem: the median right edge of the rows between a quarter and
    // three quarters of the height (row 0 is the foot).
    std::vector<int> right;
    for (int r = h / 4; r < h - h / 4; ++r) {
        int hi = -1;
        for (int c = 0; c < w; ++c)
            if (n->bitmap[static_cast<size_t>(r) * w + c] == 0) hi = c;
        if (hi < 0) return false;
        right.push_back(hi);
    }
    std::nth_element(right.begin(), right.begin() + right.size() / 2, right.end());
    const int stemRight = right[right.size() / 2];
    return 4 * (w - 1 - stemRight) <= h;
}

// A glyph standing from the baseline to the line's top and drawn as a
// flagged stem is a "1".
void ClassRules::FlaggedStemIsOne() {
    if ((in.positionFlags & (4 | 8)) == 4 && FlaggedStem()) TakeByShape('1');
}

// Whether the stroke rises clearly above a capital of its word (the nearest
// glyph on either side that is not a stroke): it is then an ascender, an l,
// not the capital I, in every face whose ascenders stand above its capitals.
// A face whose ascenders and capitals are of one height gives no answer.
bool ClassRules::TallerThanCapitals() const {
    const auto capitalTop = [&](const CharNode* x, bool leftward) -> const CharNode* {
        while (x != nullptr && !x->space && In(Code(x), "lI1|")) x = leftward ? x->prev : x->next;
        if (IsSpaceOrMissing(x) || CategoryOf(x) != 5 || In(Code(x), "J")) return nullptr;
        return x;
    };
    for (const CharNode* cap : {capitalTop(n->prev, true), capitalTop(n->next, false)}) {
        if (cap == nullptr) continue;
        const int capHeight = Height(cap);
        const int tolerance = std::max(2, (capHeight + 19) / 20);
        const bool sameBaseline = std::abs(std::min(n->top, n->bottom) - std::min(cap->top, cap->bottom)) <= tolerance;
        if (sameBaseline && std::max(n->top, n->bottom) - std::max(cap->top, cap->bottom) >= tolerance) return true;
    }
    return false;
}

// What the serifs at the ends of an upright stroke say: a capital I
// carries them on both sides at its top and at its foot; an l has a flag
// on the left of its top and none on the right. 'I', 'l', or 0 when the
// stroke shows neither (a sans face, a small or leaning stroke).
uint16_t ClassRules::StrokeByItsSerifs() const {
    if (n->bitmap == nullptr || in.slant) return 0;
    const int w = Width(n), h = Height(n);
    if (h < 12 || w < 3) return 0;
    std::vector<int> lo, hi;
    if (!modules::line_support::EndsOnMemoryShortage([&] {
            lo.assign(static_cast<size_t>(h), -1);
            hi.assign(static_cast<size_t>(h), -1);
        }))
        return 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (n->bitmap[static_cast<size_t>(r) * w + c] != 0) continue;
            if (lo[r] < 0) lo[r] = c;
            hi[r] = c;
        }
    // The stem: the median edges of the middle third (row 0 is the foot).
    std::vector<int> left, right;
    for (int r = h / 3; r < h - h / 3; ++r) {
        if (lo[r] < 0) return 0;
        left.push_back(lo[r]);
        right.push_back(hi[r]);
    }
    if (left.empty()) return 0;
    std::nth_element(left.begin(), left.begin() + left.size() / 2, left.end());
    std::nth_element(right.begin(), right.begin() + right.size() / 2, right.end());
    const int stemLeft = left[left.size() / 2], stemRight = right[right.size() / 2];
    const int reach = std::max(2, (stemRight - stemLeft + 2) / 2);
    const int band = std::max(2, h / 8);
    const auto overhang = [&](int from, int to, int* outLeft, int* outRight) {
        *outLeft = *outRight = 0;
        for (int r = from; r < to; ++r) {
            if (lo[r] < 0) continue;
            *outLeft = std::max(*outLeft, stemLeft - lo[r]);
            *outRight = std::max(*outRight, hi[r] - stemRight);
        }
    };
    int topLeft = 0, topRight = 0, footLeft = 0, footRight = 0;
    overhang(h - band, h, &topLeft, &topRight);
    overhang(0, band, &footLeft, &footRight);
    if (topLeft >= reach && topRight >= reach && footLeft >= reach && footRight >= reach) return 'I';
    if (topLeft >= reach && topRight * 2 < reach) return 'l';
    return 0;
}

// What the stroke's height says against the line's other letters: the
// height of the flat capitals ('I') or of the ascenders ('l'), 0 when the
// line has not both or the face draws them alike.
uint16_t ClassRules::StrokeByItsHeight() const {
    if (context.line == nullptr) return 0;
    std::vector<int> capitals, ascenders;
    for (const CharNode* x = context.line->firstChild; x != nullptr; x = x->next) {
        if (x == n || x->space) continue;
        const uint16_t code = Code(x);
        if (In(code, "BDEFHKLMNPRTXZ"))
            capitals.push_back(Height(x));
        else if (In(code, "bdhk"))
            ascenders.push_back(Height(x));
    }
    if (capitals.empty() || ascenders.empty()) return 0;
    const auto median = [](std::vector<int>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const int capital = median(capitals), ascender = median(ascenders), h = Height(n);
    if (std::abs(ascender - capital) < std::max(2, (capital + 12) / 25)) return 0;
    const int toCapital = std::abs(h - capital), toAscender = std::abs(h - ascender);
    if (std::min(toCapital, toAscender) > std::abs(ascender - capital)) return 0;
    if (toCapital < toAscender) return 'I';
    if (toAscender < toCapital) return 'l';
    return 0;
}

uint16_t ClassRules::StrokeByItsShape() const {
    const uint16_t serifs = StrokeByItsSerifs();
    return serifs != 0 ? serifs : StrokeByItsHeight();
}

// A stroke that only small letters can follow or stand beside: the strokes
// after a word's opening capital, as alike as twins and followed by a small
// letter ("Alice", "Lloyd") or, two of them at least, by the word's end
// ("All", "Bill"), or after an apostrophe that follows a letter ("I'll",
// "we'll"). A capital I is neither: all-capital words have capitals after
// their strokes ("BILL"), and Roman numerals open with a numeral letter
// ("XII", "VIII").
bool ClassRules::InSmallLetterRun() const {
    // A stroke at the small letters' height is an i's or a broken letter's.
    if (n->positionFlags & 2) return false;
    const auto stroke = [&](const CharNode* x) { return !IsSpaceOrMissing(x) && In(Code(x), "lI1|"); };
    const int h = Height(n), tolerance = std::max(1, (h + 6) / 12);
    const auto alike = [&](const CharNode* x) { return std::abs(Height(x) - h) <= tolerance; };
    const CharNode* before = n->prev;
    int run = 1;
    for (; stroke(before); before = before->prev, ++run)
        if (!alike(before)) return false;
    if (IsSpaceOrMissing(before)) return false;
    if (Code(before) == '\'') {
        const CharNode* letter = before->prev;
        return !IsSpaceOrMissing(letter) && (CategoryOf(letter) & 1) != 0;
    }
    if (CategoryOf(before) != 5) return false;
    const CharNode* opening = before->prev;
    if (!IsSpaceOrMissing(opening) && CategoryOf(opening) != 16) return false;
    const CharNode* after = n->next;
    bool figure = Code(n) == '1';
    for (const CharNode* x = before->next; x != n; x = x->next) figure = figure || Code(x) == '1';
    for (; stroke(after); after = after->next, ++run) {
        if (!alike(after)) return false;
        figure = figure || Code(after) == '1';
    }
    // At the word's end a figure keeps the run a code ("A11", "B12").
    if (IsSpaceOrMissing(after) || CategoryOf(after) == 16) return run >= 2 && !figure && !In(Code(before), "IVXLCDM");
    return CategoryOf(after) == 3;
}

// A stroke after a lone f or F at a word's end is the l of "fl".
bool ClassRules::FollowsLoneF() const {
    const CharNode* p = n->prev;
    if (p == nullptr || !In(Code(p), "fF")) return false;
    if (!(IsSpaceOrMissing(n->next) || R() == 0 || R() == 16)) return false;
    const CharNode* pp = p->prev;
    return IsSpaceOrMissing(pp) || !IsLetterCode(Code(pp));
}

void ClassRules::WordEnds(uint16_t* c, uint16_t* d, const CharNode** M) const {
    *c = Code(n->prev);
    const CharNode* m = n->next;
    while (m != nullptr && In(Code(m), kConfusable) && m->next != nullptr) m = m->next;
    *M = m;
    *d = Code(m);
}

// A digit-like glyph in a number: after a dash, between dashes, after a
// digit that follows a dash, or in a number after "SBN".
bool ClassRules::NumberContext(uint16_t wanted) {
    uint16_t c = 0, d = 0;
    const CharNode* M = nullptr;
    WordEnds(&c, &d, &M);
    const CharNode* p = n->prev;
    const CharNode* pp = p ? p->prev : nullptr;
    if (!IsLetterCode(c) && !IsLetterCode(d) &&
        ((In(c, "-_") && pp != nullptr) || (In(d, "-_") && M != nullptr && M->next != nullptr))) {
        PromoteIfPresent(module, n, wanted);
        return true;
    }
    if (wanted == '0') {
        if (!IsDigitCode(c)) return true;
        const CharNode* p3 = pp ? pp->prev : nullptr;
        const CharNode* p4 = p3 ? p3->prev : nullptr;
        if (pp != nullptr && In(Code(pp), "-_"))
            PromoteIfPresent(module, n, '0');
        else if (Code(pp) == 'N' && Code(p3) == 'B' && Code(p4) == 'S')
            PromoteIfPresent(module, n, '0');
        return true;
    }
    if (IsDigitCode(c) && pp != nullptr && In(Code(pp), "-_")) {
        PromoteIfPresent(module, n, '1');
    } else if (c == 'N' && Code(pp) == 'B' && pp && Code(pp->prev) == 'S' && n->next != nullptr) {
        const uint16_t next = Code(n->next);
        if (next != 0 && (IsDigitCode(next) || In(next, kConfusable))) PromoteIfPresent(module, n, '1');
    }
    return false;
}

void ClassRules::StrokeChecks() {
    int promoted = 0;
    if (in.mask == 8)
        promoted = PromoteIfCloser(module, n, '1', 30);
    else if (R() == 8 || L() == 8)
        promoted = PromoteIfCloser(module, n, '1', 10);
    else if (in.positionFlags & 2)
        promoted = PromoteIfCloser(module, n, 'i', 15);
    if (!promoted) NumberContext('1');
}

// Unites the stroke with a right neighbour that completes it: "()" as a
// round letter, "<" as K, ":" as F.
void ClassRules::Tail() {
    CharNode* m = n->next;
    if (IsSpaceOrMissing(m)) return;
    const int gap = m->left - n->right;
    if (Count(n) > 1 && modules::ClassCode(module.description, n->classes[1]) == '(' && Code(m) == ')' && gap < Q()) {
        static constexpr uint16_t kRound[] = {'0', 'O', 'o', 'D'};
        if (Merge(m, kRound, 4, gap < 2)) return;
    }
    if (Code(m) == '<' && gap < Q()) {
        static constexpr uint16_t kK[] = {'K', 'k'};
        Merge(m, kK, 2, gap * 14 <= in.glyphHeight || gap < 4, false);
    } else if (Code(m) == ':' && gap < Q()) {
        static constexpr uint16_t kF[] = {'F'};
        Merge(m, kF, 1, false, true);
    }
}

// The ink profile of the top of a stroke: a 7 carries a bar. False when the
// measure ends early; otherwise *decision tells whether to swap.
bool ClassRules::StrokeTop(bool oneToSeven, bool* decision) const {
    if (n->bitmap == nullptr) return false;
    const int w = Width(n), h = Height(n);
    std::vector<int64_t> ink;
    if (!modules::line_support::EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(h), 0); })) return false;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) ink[r] += n->bitmap[static_cast<size_t>(r) * w + c] == 0;
    int lim = 2 * h / 3;
    if (lim == 0) return false;
    int64_t Sl = 0;
    for (int r = 0; r < lim; ++r) {
        if (r >= h / 2 && ink[r + 1] >= 3 * ink[r]) {
            lim = r;
            break;
        }
        Sl += ink[r];
    }
    if (lim == 0) return false;
    const int64_t maxInk = *std::max_element(ink.begin(), ink.end());
    const int64_t A = Sl * 10 / lim, X = maxInk * 530;
    int32_t slantLow = 0, UR = 0;
    modules::MeasureSlant(n->bitmap, w, lim + 1, &slantLow, &UR);
    int64_t V = ink[h - 1], T = 0, J = 0;
    bool taken = false;
    for (int i = h - 2; i >= 0;) {
        if ((V >= 4 && (ink[i] - V) * 10 <= 4 * A) || taken) {
            T += V;
            ++J;
            taken = true;
        }
        if (i < lim) break;
        if ((ink[i + 1] - ink[i]) * 10 >= A) break;
        V = ink[i];
        --i;
    }
    if (J == 0) return false;
    const int64_t Ta = T * 10 / J, thr = UR < 20 ? 120 : 70, F5 = 5 * h / 3;
    const bool S = in.slant;
    if (oneToSeven) {
        const bool bar = X >= 160 * A && A > F5 && Ta >= 2 * A;
        if (slantLow > thr && !S)
            *decision = bar || (A < F5 && 18 * Ta >= 63 * A);
        else if (slantLow >= 201 && S)
            *decision = bar || (A < F5 && 21 * Ta > 70 * A);
        else
            *decision = false;
    } else {
        const bool plain = X <= 160 * A && A > F5 && Ta <= 2 * A;
        if (slantLow < thr && !S)
            *decision = plain || (A < F5 && 18 * Ta <= 63 * A);
        else if (slantLow <= 199 && S)
            *decision = plain || (A < F5 && 21 * Ta < 70 * A);
        else
            *decision = false;
    }
    return true;
}

void ClassRules::Run() {
    const uint16_t code = Code(n);
    const uint32_t d0 = n->distances[0];
    const uint16_t PF = in.positionFlags;
    switch (code) {
        case '1':
        case 'I':
        case 'J':
        case 'l':
        case '|': break;
        case 'O':
            if (L() == 0 && R() == 0 && Code(n->prev) == '(' && Code(n->next) == ')') {
                PromoteIfPresent(module, n, '0');
                return;
            }
            NumberContext('0');
            return;
        case 'o': {
            const uint16_t c = Code(n->prev), d = Code(n->next);
            if ((c == '-' && (d == 0 || d == 32 || d == '-')) || ((c == 0 || c == 32) && d == '-'))
                PromoteIfPresent(module, n, '0');
            return;
        }
        case '^':
            if (!(PF & 16)) PromoteIfCloser(module, n, 'A', 20);
            return;
        case 'i':
            if (PF & 8) PromoteIfCloser(module, n, 'j', 15);
            return;
        case 'j':
            if (!(PF & 8)) PromoteIfCloser(module, n, 'i', (PF & 64) ? 14 : 11);
            return;
        case '=':
            if (Height(n) > Width(n)) PromoteIfCloser(module, n, ':', 20);
            return;
        case '[': {
            for (const CharNode* r = n; r != nullptr && !r->space; r = r->next)
                if (Code(r) == ']') return;
            int promoted = 0;
            // A "t" stops below the line's tallest letters; a stem that
            // reaches their top is an "l" or a bracket, which the word
            // checks tell apart ("fa[t" for "fall").
            const modules::LineMetrics& rows = context.metrics;
            const int ascenders = rows.top - rows.xHeight;
            const bool reachesTop =
                rows.xHeight > rows.baseline && ascenders > 0 && 4 * (rows.top - n->top) < ascenders;
            if (!(PF & 64))
                promoted = PromoteIfCloser(module, n, 'E', 15);
            else if (!(PF & 8) && !reachesTop && (IsSpaceOrMissing(n->next) || ((L() & 1) && (R() & 1))))
                promoted = PromoteIfCloser(module, n, 't', 78);
            CharNode* m = n->next;
            if (!promoted && !IsSpaceOrMissing(m) && Code(m) == ')' && m->left - n->right < Q()) {
                static constexpr uint16_t kRound[] = {'0', 'O', 'o', 'D'};
                Merge(m, kRound, 4, m->left - n->right < 2, false);
            }
            return;
        }
        case ']': {
            if (PF & 8) return;
            for (const CharNode* r = n->prev; r != nullptr; r = r->prev)
                if (!r->space && Code(r) == '[') return;
            if (in.mask == 8) {
                PromoteIfCloser(module, n, '1', 19);
            } else if (in.mask == 1) {
                const CharNode* pp = n->prev ? n->prev->prev : nullptr;
                if ((L() == 3 && R() == 3) ||
                    (L() == 5 && IsSpaceOrMissing(pp) && (R() == 3 || IsSpaceOrMissing(n->next))))
                    PromoteIfPresent(module, n, 'l');
                else
                    PromoteIfCloser(module, n, 'l', 19);
            } else {
                int k = 1;
                while (k < Count(n) && !In(modules::ClassCode(module.description, n->classes[k]), "l1")) ++k;
                if (k < Count(n) && n->distances[k] * 10u < d0 * 13u) PromoteCandidate(n, k);
            }
            return;
        }
        case 'L':
            // A tailed "l" at the ascenders' height.
            if ((PF & (4 | 8)) == 4 && ShortFoot()) TakeByShape('l');
            return;
        case '<':
        case '4':
        case '(': FlaggedStemIsOne(); return;
        case 'q':
        case 'g': {
            // Standing on the baseline and as tall as the figures: a "9"
            // whose tail is a straight stem. Beside a figure the "9" may
            // lie farther behind, within twice the letter's distance: a
            // monospaced face's wide "9" reads "q" through a whole number
            // ("1qq8", "201q").
            const auto figure = [&](const CharNode* x) { return !IsSpaceOrMissing(x) && IsDigitCode(Code(x)); };
            const uint32_t reach = figure(n->prev) || figure(n->next) ? 20u : 15u;
            const int k = FindCandidate(module, n, '9');
            if ((PF & (4 | 8)) == 4 && k > 0 && n->distances[k] * 10u < d0 * reach) TakeByShape('9');
            return;
        }
        case '7': {
            const int k = FindCandidate(module, n, '1');
            if (k < 0) return;
            const uint32_t dk = n->distances[k];
            if (dk * 10 > d0 * 13 && (dk > 1599 || dk * 10 >= d0 * 16)) return;
            bool promote = false;
            if (StrokeTop(false, &promote) && promote) PromoteCandidate(n, k);
            return;
        }
        default: return;
    }

    // The stroke family.
    if (SlashTest()) return;
    switch (code) {
        case '1': {
            if (FollowsLoneF() || InSmallLetterRun()) {
                PromoteIfPresent(module, n, 'l');
                return;
            }
            // Between lower-case letters, or ending a word of two letters or
            // more ("wil1", "Al1"), a stroke is an l.
            const CharNode* p = n->prev;
            const auto letter = [&](const CharNode* x) { return !IsSpaceOrMissing(x) && (CategoryOf(x) & 1); };
            const bool wordEnd = IsSpaceOrMissing(n->next) || CategoryOf(n->next) == 16;
            const bool endsLetters = wordEnd && letter(p) && letter(p->prev);
            if ((L() == 3 && R() == 3) || endsLetters) PromoteIfCloser(module, n, 'l', 25);
            const int k = FindCandidate(module, n, '7');
            if (k < 0 || n->distances[k] * 10u > n->distances[0] * 13u) return;
            if (!(PF & 64) && ((L() == 8 && R() != 3 && R() != 5) || (R() == 8 && L() != 3 && L() != 5))) {
                bool promote = false;
                if (!StrokeTop(true, &promote)) return;
                if (promote) PromoteCandidate(n, k);
            }
            break;
        }
        case 'I': {
            if (FollowsLoneF() || InSmallLetterRun()) {
                PromoteIfPresent(module, n, 'l');
                return;
            }
            const CharNode* p = n->prev;
            if ((L() == 3 && R() != 5) || (L() != 0 && R() == 3))
                PromoteIfCloser(module, n, 'l', 30);
            else if (R() == 3 &&
                     (IsSpaceOrMissing(p) || modules::HasRuleClass(module, p->classes[0], modules::kStopMarkClass)) &&
                     !Consonant(n->next)) {
                // Starting a word before a vowel: the glyph decides when it
                // can, the distances when it shows nothing.
                const uint16_t shape = StrokeByItsShape();
                if (shape == 'l')
                    PromoteIfPresent(module, n, 'l');
                else if (shape == 0)
                    PromoteIfCloser(module, n, 'l', 11);
            }
            if (Code(n) == 'I' && TallerThanCapitals()) PromoteIfCloser(module, n, 'l', 15);
            StrokeChecks();
            break;
        }
        case 'l': {
            const CharNode* p = n->prev;
            const CharNode* pp = p ? p->prev : nullptr;
            const bool afterCapital =
                L() == 5 && R() != 3 && (Code(p) != 'F' || (!IsSpaceOrMissing(pp) && IsLetterCode(Code(pp))));
            if (InSmallLetterRun()) return;
            if (((R() == 5 && L() != 3) || afterCapital) && !TallerThanCapitals() && StrokeByItsShape() != 'l') {
                const bool weak = R() == 0 && L() != 0 && in.walkedLeft && p != nullptr && !p->space &&
                                  CategoryOf(p) != 5 && d0 <= 1399;
                PromoteIfCloser(module, n, 'I', weak ? 9 : 15);
            } else if (OpensWord(p) && (R() == 3 || R() == 5) && Consonant(n->next)) {
                // Starting a word before a consonant ("It", "In"): as above.
                const uint16_t shape = StrokeByItsShape();
                if (shape == 'I')
                    PromoteIfPresent(module, n, 'I');
                else if (shape == 0)
                    PromoteIfCloser(module, n, 'I', 11);
            } else if (L() == 0 && R() == 0) {
                const CharNode* near = nullptr;
                for (const CharNode* x = p; x && !near; x = x->prev)
                    if (!x->space && CategoryOf(x) != 16) near = x;
                for (const CharNode* x = n->next; x && !near; x = x->next)
                    if (!x->space && CategoryOf(x) != 16) near = x;
                if (near != nullptr && (CategoryOf(near) & 1))
                    PromoteIfCloser(module, n, 'I', 14);
                else if (near != nullptr && CategoryOf(near) == 8)
                    PromoteIfCloser(module, n, '1', 14);
            }
            StrokeChecks();
            break;
        }
        case '|':
            if (in.mask == 8) {
                const int k = FindCandidate(module, n, '1');
                if (k >= 0) {
                    PromoteCandidate(n, k);
                } else if (Count(n) > 0) {
                    const uint16_t one = modules::ClassWithCode(module.description, '1');
                    if (one < module.description.classCount) {
                        n->classes[0] = one;
                        n->distances[0] = static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 2u * n->distances[0]));
                    }
                }
            } else {
                int k = 1;
                while (k < Count(n) && !In(modules::ClassCode(module.description, n->classes[k]), "lI")) ++k;
                if (k < Count(n)) PromoteCandidate(n, k);
            }
            break;
        default:  // J
            break;
    }
    Tail();
}

}  // namespace

void EnglishModule::ApplyClassRules(LineContext& context, CharNode* node, const ClassRuleInput& input) {
    if (node == nullptr || context.module == nullptr) return;
    ClassRules rules{context, *context.module, node, input};
    rules.Run();
}

}  // namespace engine::english
