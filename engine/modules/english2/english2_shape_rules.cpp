// The second English module's shape rules: each glyph's candidates are
// re-ranked by the kind (letter or digit) and the case of the text around
// it, then the confusable letters are settled: i and j, the strokes 1, I
// and l, O and 0 in numbers, and 1 and 7 by the bar at the top of a 7.
// Nodes hold class indexes throughout.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modules/common/glyph_profiles.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

using modules::line_support::CandidateCount;
using modules::line_support::EndsOnMemoryShortage;
using modules::line_support::IsSpaceOrMissing;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

// The letter a glyph reads (its first class); 0 for a missing node, a space
// or a glyph without candidates.
char Letter(const CharNode* n) {
    if (IsSpaceOrMissing(n) || CandidateCount(n) == 0 || n->classes[0] >= kClassCount) return 0;
    return static_cast<char>(kClassAlphabet[n->classes[0]]);
}
bool IsLetterChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigitChar(int c) {
    return c >= '0' && c <= '9';
}
bool IsVowelGlyph(const CharNode* n) {
    return !IsSpaceOrMissing(n) && CandidateCount(n) > 0 && ClassIn(n->classes[0], sets::kVowels);
}

uint8_t CategoryOf(const uint8_t* categories, uint16_t cls) {
    return cls < kClassCount ? categories[cls] : 0;
}
uint8_t NodeCategory(const uint8_t* categories, const CharNode* n) {
    return IsSpaceOrMissing(n) || CandidateCount(n) == 0 ? 0 : CategoryOf(categories, n->classes[0]);
}

bool Fits(const CharNode* n, uint16_t cls) {
    return SecondEnglishModule::ClassFitsPosition(cls, n->positionFlags);
}

// A neighbour that does not show the kind of the text: an ambiguous shape,
// a weak reading of a tall glyph whose runner-up is close, or a glyph no
// candidate of which fitted its position.
bool IsDoubtful(const CharNode* n) {
    if (CandidateCount(n) == 0) return false;
    if (ClassIn(n->classes[0], sets::kAmbiguous) || n->positionSource == 1) return true;
    const uint32_t d0 = n->distances[0];
    const bool closeRunnerUp = CandidateCount(n) > 1 && 10u * n->distances[1] < 12u * d0;
    return d0 > 1700 && closeRunnerUp && (n->positionFlags & 0x4) != 0;
}

// The first stage: the category of the first glyph from `start` on that is
// not doubtful, 0 at a space or the line's end.
uint8_t CertainCategory(const uint8_t* categories, const CharNode* start, bool leftward, bool* walked) {
    for (const CharNode* m = start; !IsSpaceOrMissing(m); m = leftward ? m->prev : m->next) {
        if (!IsDoubtful(m)) return NodeCategory(categories, m);
        *walked = true;
    }
    return 0;
}

// The second stage: only the ambiguous shapes are passed over; when nothing
// else stands before the space, the nearest ambiguous glyph counts.
uint8_t WeakCategory(const uint8_t* categories, const CharNode* start, bool leftward) {
    for (const CharNode* m = start; !IsSpaceOrMissing(m); m = leftward ? m->prev : m->next)
        if (CandidateCount(m) > 0 && !ClassIn(m->classes[0], sets::kAmbiguous)) return NodeCategory(categories, m);
    return NodeCategory(categories, start);
}

// Step 3: a glyph of the other kind than its context takes a candidate of
// the context's kind when that one is close enough.
void KindRule(CharNode* n, const uint8_t* categories, int kind, const SecondEnglishModule::Context& c) {
    const int a = c.left, b = c.right;
    const bool bothSides = a != 0 && b != 0;
    const uint16_t c0 = n->classes[0];
    const uint32_t d0 = n->distances[0];
    const int L = c.weak ? 105 : (a == 8 && b == 8 ? 115 : 110);
    int M;
    if (ClassIn(c0, sets::kShapeAlike))
        M = bothSides ? 4 * (L - 100) + 100 : 3 * L - 200;
    else
        M = d0 > 1399 && !bothSides ? L : L + 5;
    const bool c0Fits = Fits(n, c0);
    const uint32_t ratio = static_cast<uint32_t>(c0Fits ? M : M + 5);
    const int count = CandidateCount(n);
    for (int k = 1; k < count; ++k) {
        if ((CategoryOf(categories, n->classes[k]) & kind) == 0 || !Fits(n, n->classes[k])) continue;
        if (100u * n->distances[k] < d0 * ratio) modules::PromoteCandidate(n, k);
        return;
    }
    const uint32_t fallback = c.weak || (c0Fits && kind != 8) ? 100 : ratio;
    for (int k = 1; k < count; ++k) {
        if ((CategoryOf(categories, n->classes[k]) & kind) == 0) continue;
        if (100u * n->distances[k] < d0 * fallback) modules::PromoteCandidate(n, k);
        return;
    }
}

// Step 4: a small letter among capitals, or a capital among small letters,
// takes the fitting candidate of the context's case. `category` is that of
// the best class before the kind rule.
void CaseRule(CharNode* n, const uint8_t* categories, uint8_t category, int a, int b) {
    const bool smallAmongCapitals = category == 3 && (a == 0 || a == 5) && b == 5;
    const bool capitalAmongSmall = category == 5 && a == 3 && (b == 0 || b == 3);
    if (!smallAmongCapitals && !capitalAmongSmall) return;
    const uint8_t wanted = smallAmongCapitals ? 5 : 3;
    const int count = CandidateCount(n);
    int k = 1;
    while (k < count && !(CategoryOf(categories, n->classes[k]) == wanted && Fits(n, n->classes[k]))) ++k;
    if (k < count) {
        const int side = smallAmongCapitals ? a : b;
        uint32_t R = side != 0 ? 12 : 11;
        if (SecondEnglishModule::State().IsLookAlike(n->classes[0], n->classes[k]) || !Fits(n, n->classes[0])) ++R;
        if (10u * n->distances[k] < R * n->distances[0]) {
            modules::PromoteCandidate(n, k);
            return;
        }
    }
    if (capitalAmongSmall) n->keepMark = 0;
}

// The measures of the bar test over a glyph's row profile (ink per row in
// tenths of a pixel).
struct BarMeasures {
    int32_t low = 0;                 // mean ink of the lower part's rows
    int32_t top = 0;                 // mean ink of the bar rows at the top, 0 without any
    int32_t k = 0;                   // a sixth of the height: a thick stroke is wider
    int32_t slant = 0, upRight = 0;  // of the lower part
    bool barRows = false;
    bool heavy = false, light = false;  // the widest upper row against `low`
};

// The measures of a glyph; false when it gives none (too low, no ink in its
// lower part, or no memory for the profile).
bool MeasureBar(const CharNode* n, BarMeasures* out) {
    if (n->bitmap == nullptr) return false;
    const int w = Width(n), h = SpanHeight(n);
    std::vector<uint16_t> ink;
    if (!EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(h) + 1, 0); })) return false;
    modules::RowInkCounts(n->bitmap, w, h, ink.data());
    int t = 2 * h / 3;
    if (t == 0) return false;
    int64_t sum = 0;
    for (int r = 0; r < t; ++r) {
        if (!(ink[r + 1] < 3 * ink[r] || r < h / 2)) {
            t = r;
            break;
        }
        sum += ink[r];
    }
    if (t == 0 || sum == 0) return false;
    // The widest row above the lower part: the foot of a serif 1 is as wide
    // as the bar of a 7 and says nothing about a bar.
    const int64_t maxInk = *std::max_element(ink.begin() + t, ink.begin() + h);
    const int64_t low = 10 * sum / t;
    modules::MeasureSlant(n->bitmap, w, std::min(t + 1, h), &out->slant, &out->upRight);

    // From the top row down, the rows of the bar: counted from the first row
    // whose ink is not much more than the row above, until the ink falls off
    // by a tenth of the lower part's mean or the lower part is reached.
    int64_t U = ink[h - 1], topSum = 0, topRows = 0;
    bool counting = false;
    for (int j = h - 2; j >= 0; --j) {
        if (!counting && U > 3 && 4 * low >= 10 * (static_cast<int64_t>(ink[j]) - U)) counting = true;
        if (counting) {
            topSum += U;
            ++topRows;
        }
        if (j < t || 10 * (static_cast<int64_t>(ink[j + 1]) - ink[j]) >= low) break;
        U = ink[j];
    }
    out->barRows = topRows != 0;
    out->low = static_cast<int32_t>(low);
    out->top = topRows != 0 ? static_cast<int32_t>(10 * topSum / topRows) : 0;
    out->k = 5 * h / 3;
    out->heavy = 530 * maxInk >= 160 * low;
    out->light = 160 * low >= 530 * maxInk;
    return true;
}

// A "1" whose lower stroke leans and whose top carries a wide bar is a 7.
bool BarSaysSeven(const BarMeasures& m, bool slanted) {
    const int32_t limit = m.upRight < 20 ? 120 : 70;
    const int64_t low = m.low, top = m.top, k = m.k;
    if (m.slant > limit && !slanted) {
        if (m.heavy && k < low && top >= 2 * low) return true;
        return !(low >= k || 18 * top < 63 * low);
    }
    if (m.slant > 200 && slanted)
        return !((!m.heavy || k >= low || top < 2 * low) && (low >= k || 70 * low >= 21 * top));
    return false;
}

// A "7" whose lower stroke stands upright and whose top is no wider than
// its stem is a 1. A top without a row of more than three pixels carries no
// bar; a stem exactly a sixth of the height counts as thick.
bool BarSaysOne(const BarMeasures& m, bool slanted) {
    const int32_t limit = m.upRight < 20 ? 120 : 70;
    const int64_t low = m.low, top = m.top, k = m.k;
    if (m.slant >= limit || slanted) {
        if (m.slant > 199 || !slanted) return false;
        if (m.light && k < low && 2 * low >= top) return true;
        return !(low >= k || 21 * top >= 70 * low);
    }
    return (m.light && k <= low && 2 * low >= top) || (low < k && 63 * low >= 18 * top);
}

// One visit of the confusable-letter rules.
struct Confusables {
    CharNode* g;
    int kind;
    uint16_t flags;
    int a, b;
    int typicalHeight;
    bool slanted, walkedLeft;
    const modules::LangModule& module = SecondEnglishModule::State();
    const uint8_t* categories = ClassCategories();

    bool PromoteWithin(char letter, int ratio) {
        return modules::PromoteIfCloser(module, g, static_cast<uint8_t>(letter), ratio) != 0;
    }
    bool Promote(char letter) { return modules::PromoteIfPresent(module, g, static_cast<uint8_t>(letter)) != 0; }

    // What a neighbour looks like beside the glyph: a small flat glyph at
    // the glyph's middle height is a hyphen whatever it was read as; 32 for
    // a space, 0 for no glyph.
    int Apparent(const CharNode* m) const {
        if (m == nullptr) return 0;
        if (m->space) return ' ';
        const int mh = SpanHeight(m), mw = Width(m), gh = SpanHeight(g);
        if (2 * mh >= typicalHeight) return Letter(m);
        const bool flat = 15 * mh < 10 * mw;
        const bool middle = std::abs(m->top - (g->top - gh / 3)) < std::abs(g->top - m->top) &&
                            std::abs(m->bottom - (g->bottom + gh / 3)) < std::abs(g->bottom - m->bottom);
        return flat && middle ? '-' : Letter(m);
    }
    // The next glyph that is not a confusable letter (a space stops the
    // walk); null when none.
    const CharNode* NextPlain() const {
        const CharNode* m = g->next;
        while (m != nullptr && !m->space && CandidateCount(m) > 0 && ClassIn(m->classes[0], sets::kConfusable))
            m = m->next;
        return m;
    }
    static bool GlyphBeyond(const CharNode* m) { return !IsSpaceOrMissing(m); }

    // No letter on either side and a hyphen on one, with a glyph beyond it,
    // as in "3-O5" or "1O-2": the glyph is part of a number.
    bool HyphenedNumber() const {
        const CharNode* p = g->prev;
        const CharNode* m = NextPlain();
        const int before = Apparent(p), after = Apparent(m);
        if (IsLetterChar(before) || IsLetterChar(after)) return false;
        return (before == '-' && GlyphBeyond(p->prev)) || (after == '-' && GlyphBeyond(m->next));
    }
    // The glyph before p reads `l2` and the one before that `l1`, and so on.
    static bool ReadsBackwards(const CharNode* p, const char* letters) {
        for (const char* c = letters; *c != 0; ++c, p = p->prev)
            if (Letter(p) != *c) return false;
        return true;
    }

    void Run();
    void Strokes(char letter);
    void RoundO();
    void SevenToOne();
    void OneToSeven();
};

void Confusables::Run() {
    switch (Letter(g)) {
        case 'i':
            if (flags & 0x8) PromoteWithin('j', 15);
            return;
        case 'j':
            if (!(flags & 0x8)) PromoteWithin('i', (flags & 0x40) ? 14 : 11);
            return;
        case '1': Strokes('1'); return;
        case 'I': Strokes('I'); return;
        case 'l': Strokes('l'); return;
        case 'O': RoundO(); return;
        case '7': SevenToOne(); return;
        default: return;
    }
}

void Confusables::Strokes(char letter) {
    const CharNode* p = g->prev;
    const CharNode* n = g->next;
    const bool letterBeforeP = !IsSpaceOrMissing(p) && !IsSpaceOrMissing(p->prev) &&
                               (NodeCategory(categories, p->prev) == 3 || NodeCategory(categories, p->prev) == 5);
    // "fl" read as "f1" or "fI" at a word's end.
    if ((letter == '1' || letter == 'I') && (Letter(p) == 'f' || Letter(p) == 'F') && !letterBeforeP &&
        (IsSpaceOrMissing(n) || b == 0)) {
        Promote('l');
        return;
    }
    if (letter == '1') {
        if (a == 3 && b == 3) PromoteWithin('l', 25);
        const bool digitSide = a == 8 || b == 8;
        const bool letterSide = a == 3 || a == 5 || b == 3 || b == 5;
        if (digitSide && !letterSide && !(flags & 0x40)) OneToSeven();
        return;
    }
    if (letter == 'I') {
        if ((a == 3 && b != 5) || (a != 0 && b == 3))
            PromoteWithin('l', 30);
        else if (b == 3 && IsSpaceOrMissing(p) && IsVowelGlyph(n))
            PromoteWithin('l', 11);
    } else {
        const bool afterCapital = a == 5 && b != 3 && !(Letter(p) == 'F' && !letterBeforeP);
        if ((b == 5 && a != 3) || afterCapital) {
            const bool weakLeft =
                b == 0 && a != 0 && walkedLeft && NodeCategory(categories, p) != 5 && g->distances[0] <= 1399;
            PromoteWithin('I', weakLeft ? 9 : 15);
        } else if (IsSpaceOrMissing(p) && (b == 3 || b == 5) && !IsSpaceOrMissing(n) && !IsVowelGlyph(n)) {
            PromoteWithin('I', 11);
        } else if (a == 0 && b == 0) {
            const CharNode* near = p;
            while (near != nullptr && near->space) near = near->prev;
            if (near == nullptr)
                for (near = n; near != nullptr && near->space;) near = near->next;
            const uint8_t category = near != nullptr ? NodeCategory(categories, near) : 0;
            if (category == 3 || category == 5)
                PromoteWithin('I', 14);
            else if (category == 8)
                PromoteWithin('1', 14);
        }
    }

    // Both I and l: a digit context or an x-height box.
    bool promoted = false;
    if (kind == 8)
        promoted = PromoteWithin('1', 30);
    else if (a == 8 || b == 8)
        promoted = PromoteWithin('1', 10);
    else if (flags & 0x2)
        promoted = PromoteWithin('i', 15);
    if (promoted) return;
    const int before = Apparent(p);
    if (HyphenedNumber()) {
        Promote('1');
    } else if (!IsDigitChar(before) && before == 'N' && ReadsBackwards(p->prev, "BS") &&
               (IsDigitChar(Letter(n)) ||
                (CandidateCount(n) > 0 && !IsSpaceOrMissing(n) && ClassIn(n->classes[0], sets::kConfusable)))) {
        Promote('1');
    } else if (IsDigitChar(before) && Apparent(p->prev) == '-') {
        Promote('1');
    }
}

void Confusables::RoundO() {
    if (2 * SpanHeight(g) <= typicalHeight) return;
    if (HyphenedNumber()) {
        Promote('0');
        return;
    }
    const CharNode* p = g->prev;
    if (IsDigitChar(Apparent(p)) && (Apparent(p->prev) == '-' || ReadsBackwards(p->prev, "NBS"))) Promote('0');
}

void Confusables::OneToSeven() {
    const int k = modules::FindCandidate(module, g, '7');
    if (k < 0 || 13u * g->distances[0] < 10u * g->distances[k]) return;
    BarMeasures m;
    if (MeasureBar(g, &m) && m.barRows && BarSaysSeven(m, slanted)) modules::PromoteCandidate(g, k);
}

void Confusables::SevenToOne() {
    const int k = modules::FindCandidate(module, g, '1');
    if (k < 0) return;
    const uint32_t d0 = g->distances[0], dk = g->distances[k];
    if (!(13 * d0 >= 10 * dk || (dk <= 1599 && 10 * dk < 16 * d0))) return;
    BarMeasures m;
    if (MeasureBar(g, &m) && BarSaysOne(m, slanted)) modules::PromoteCandidate(g, k);
}

}  // namespace

SecondEnglishModule::Context SecondEnglishModule::ContextCategories(const CharNode* glyph, const CharNode* previous,
                                                                    const CharNode* next, const uint8_t* categories) {
    (void)glyph;
    if (categories == nullptr) categories = ClassCategories();
    Context c;
    bool walkedRight = false;
    c.left = CertainCategory(categories, previous, true, &c.walkedLeft);
    c.right = CertainCategory(categories, next, false, &walkedRight);
    if (c.left != 0 || c.right != 0) return c;
    c.weak = true;
    c.left = WeakCategory(categories, previous, true);
    c.right = WeakCategory(categories, next, false);
    return c;
}

void SecondEnglishModule::ConfusableRules(LineContext& /*context*/, LayoutTree* /*tree*/, CharNode* glyph, int kind,
                                          uint16_t positionFlags, uint8_t left, uint8_t right, int typicalHeight,
                                          int /*typicalWidth*/, bool slanted, bool walkedLeft) {
    if (glyph == nullptr || glyph->space || CandidateCount(glyph) == 0) return;
    Confusables rules{glyph, kind, positionFlags, left, right, typicalHeight, slanted, walkedLeft};
    rules.Run();
}

void SecondEnglishModule::ApplyShapeRules(LineContext& context, LayoutTree* tree, CharNode* line,
                                          const uint8_t* categories, int typicalHeight, int typicalWidth,
                                          bool slanted) {
    if (line == nullptr) return;
    if (categories == nullptr) categories = ClassCategories();
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space) continue;
        g->keepMark = 1;
        if (CandidateCount(g) == 0) continue;
        const Context c = ContextCategories(g, g->prev, g->next, categories);
        int kind = 0;
        if (c.left != 0 || c.right != 0) {
            const auto isLetter = [](int v) { return v == 3 || v == 5; };
            if (c.left != 8 && c.right != 8)
                kind = 1;
            else if (!isLetter(c.left) && !isLetter(c.right))
                kind = 8;
            const uint8_t category = CategoryOf(categories, g->classes[0]);
            if (kind != 0 && (category & kind) == 0) KindRule(g, categories, kind, c);
            CaseRule(g, categories, category, c.left, c.right);
        }
        ConfusableRules(context, tree, g, kind, g->positionFlags, c.left, c.right, typicalHeight, typicalWidth, slanted,
                        c.walkedLeft);
    }
}

}  // namespace engine::english2
