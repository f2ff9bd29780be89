// The stroke flag of a Thai line (do its strokes lean?), the second reading
// of unsure glyphs of a leaning line against the second prototype set, and
// the pruning of false spaces inside numbers and beside hyphens.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

using modules::line_support::CandidateCount;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

// Adds up the edge pixels of glyph bitmaps to decide whether a line leans, then corrects a line's
// glyphs and spaces in place. CountBoundary adds into one Boundary across glyphs, so
// MeasureStrokeContinuity judges the line as a whole. ReclassifyWithSecondSet does nothing unless
// state.stroke is already set, so that flag must be settled before it runs. PruneSpaces stands
// apart from the flag: it goes by widths, first classes and their categories, as earlier passes
// left them.
struct Boundary {
    int64_t B = 0, U = 0, D = 0;
};

// Boundary pixels of a bitmap (0 ink, row 0 the lowest) and, among those of
// the inner columns, the ones with ink up-right and down-right.
void CountBoundary(const CharNode* n, Boundary* out) {
    const int W = Width(n), H = SpanHeight(n);
    if (n->bitmap == nullptr || W < 1 || H < 1) return;
    // Positions outside the bitmap count as blank, so the tests below need no range checks of
    // their own.
    auto ink = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < W && y < H && n->bitmap[static_cast<size_t>(y) * W + x] == 0;
    };
    for (int k = 0; k < H; ++k) {
        // Ink in the outer columns goes straight to B and never to U or D. The width test keeps a
        // bitmap of one column from being counted twice.
        out->B += ink(0, k);
        if (W >= 2) out->B += ink(W - 1, k);
        for (int x = 1; x <= W - 2; ++x) {
            if (!ink(x, k)) continue;
            bool edge = k == 0 || k == H - 1;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    if ((dx != 0 || dy != 0) && !ink(x + dx, k + dy)) edge = true;
            if (!edge) continue;
            ++out->B;
            // Row k + 1 is the upper one. Along the left side of an upright stroke both diagonals
            // hold ink, so U and D grow together and cancel; a stroke leaning right leaves U
            // ahead.
            if (k < H - 1 && ink(x + 1, k + 1)) ++out->U;
            if (k > 0 && ink(x + 1, k - 1)) ++out->D;
        }
    }
}

uint16_t FirstClass(const CharNode* n) {
    return n->candidateCount > 0 ? n->classes[0] : kNoCodeClass;
}

// Gives 0 for a node without candidates or with a first class beyond the table, so callers may
// compare categories without checking the list.
uint8_t Category(const CharNode* n) {
    return n->candidateCount > 0 && n->classes[0] < kClassCount ? kClassCategoryTable[n->classes[0]] : 0;
}

}  // namespace

bool ThaiModule::MeasureStrokeContinuity(const CharNode* line) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    Boundary sum;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && FirstClass(c) < kOutputClassCount && kStrokeMeasureClassTable[FirstClass(c)] &&
            c->distances[0] <= 1799)
            CountBoundary(c, &sum);
    if (sum.B > 0) {
        // The lead of U over D in thousandths of the boundary. With B = 2000, U = 160 and D = 100
        // it is 30: under 71, but U is over 100 and 30 over 20, so the line leans. With U = 90 and
        // D = 30 it is 30 again, yet the answer is no.
        const int64_t r = (sum.U - sum.D) * 1000 / sum.B;
        return r >= 71 || (sum.U > 100 && r > 20);
    }
    // Reached only when the chosen glyphs gave no boundary pixel, so sum is still zero. Now every
    // glyph but the spaces counts, and the ratio must exceed 100.
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space) CountBoundary(c, &sum);
    return sum.B > 0 && (sum.U - sum.D) * 1000 / sum.B > 100;
}

bool ThaiModule::ReclassifyWithSecondSet(ThaiLine& state) {
    if (!state.stroke || state.context->second == nullptr) return false;
    const modules::LangModule& module = State();
    std::vector<uint16_t> classes(kClassCount);
    bool changed = false;
    uint16_t word[kThaiWordMax + 1] = {};
    CharNode* wordFirst = nullptr;
    CharNode* nextWord = state.line->firstChild;
    int16_t lookup = kThaiWordNotFound;
    const uint16_t slash = ClassOfCode('/');
    for (CharNode* g = state.line->firstChild; g;) {
        CharNode* next = g->next;
        if (g == nextWord) {
            CharNode* after = nullptr;
            if (NextWord(g, &wordFirst, &after, word, true) > 0) lookup = LookupWord(word);
            nextWord = after;
        }
        if (g->space) {
            g = next;
            continue;
        }
        // Glyphs with a gap ratio below the bar are read again. A ratio of 110 is reread in a word
        // the lookup did not find and skipped in one it found, unless the glyph is of category 16
        // and not the slash.
        const int bar = lookup < 0 ? 120 : (Category(g) == 16 && FirstClass(g) != slash) ? 120 : 100;
        if (module.CandidateGapRatio(*g) >= bar) {
            g = next;
            continue;
        }
        const int count = CandidateCount(g);
        int listed = 0;
        // When the last distance is more than 1.2 times the first, the glyph's own candidates are
        // compared again: 1000 and 1300 give 12000 < 13000. With 1000 and 1150, or a single
        // candidate, all classes of the allowed kinds compete.
        if (count > 0 && 12 * g->distances[0] < 10 * g->distances[count - 1]) {
            for (int i = 0; i < count; ++i) classes[static_cast<size_t>(listed++)] = g->classes[i];
        } else {
            for (uint16_t c = 0; c < kClassCount; ++c)
                if ((state.kinds[c] & state.kindMask) != 0) classes[static_cast<size_t>(listed++)] = c;
        }
        // The list is compacted in place; kept never passes i, so no class is overwritten before
        // it is tested.
        if (g->positionSource >= 2) {
            int kept = 0;
            for (int i = 0; i < listed; ++i)
                if (ClassMatchesPosition(classes[static_cast<size_t>(i)], g->positionFlags))
                    classes[static_cast<size_t>(kept++)] = classes[static_cast<size_t>(i)];
            listed = kept;
        }
        if (listed < 2 || g->bitmap == nullptr) {
            g = next;
            continue;
        }
        uint8_t norm[modules::kNormPixels];
        if (modules::NormalizeGlyph64(Width(g), SpanHeight(g), g->bitmap, norm)) {
            uint8_t features[modules::kFeatureLength];
            modules::ComputeGlyphFeatures(norm, Width(g), SpanHeight(g), features);
            modules::ClassifierParams& params = *state.context->second;
            const int16_t found =
                modules::ClassifyClassSubset(params, features, classes.data(), listed, kClassifierSets[1]);
            // A failure ends the pass for the whole line, but glyphs already rewritten keep their
            // new lists and are still reported.
            if (found < 0) return changed;
            if (found > 0 && params.candidates[0].cls != g->classes[0]) {
                // The new candidates join the list by their distances; the
                // count stays.
                for (int k = 0; k < std::min<int>(found, modules::kCandidateSlots); ++k) {
                    const uint16_t c = params.candidates[k].cls;
                    const uint16_t e = static_cast<uint16_t>(std::min<uint32_t>(params.candidates[k].distance, 0xFFFF));
                    // A class listed with a larger distance moves up from its old slot. Otherwise
                    // the search starts past the end and the last entry may drop out: 550 joining
                    // 500, 600, 700 leaves 500, 550, 600, while 800 is not stored.
                    int at = count;
                    for (int i = 0; i < count; ++i)
                        if (g->classes[i] == c && g->distances[i] > e) at = i;
                    int place = std::min(at, count - 1);
                    if (at == count) {
                        // Not listed (or listed nearer): from the end.
                        place = count;
                    }
                    // Entries in front with a larger distance move back.
                    while (place > 0 && g->distances[place - 1] > e) {
                        if (place < count) {
                            g->classes[place] = g->classes[place - 1];
                            g->distances[place] = g->distances[place - 1];
                        }
                        --place;
                    }
                    if (place < count) {
                        g->classes[place] = c;
                        g->distances[place] = e;
                    }
                }
                changed = true;
            }
        }
        if (g->candidateCount == 0) LayoutTree::ReleaseChar(state.tree, g);
        g = next;
    }
    return changed;
}

void ThaiModule::PruneSpaces(LayoutTree* tree, CharNode* line, int th) {
    if (line == nullptr) return;
    const uint16_t one = ClassOfCode('1'), dot = ClassOfCode('.'), hyphen = ClassOfCode('-');
    for (CharNode* p = line->firstChild; p;) {
        CharNode* next = p->next;
        CharNode* q = p->prev;
        CharNode* n = p->next;
        if (!p->space || q == nullptr || n == nullptr) {
            p = next;
            continue;
        }
        // With th = 30, a space of 14 columns is narrow and one of 15 is not. The rules around the
        // digit one need a narrow space; beside a hyphen any width up to 29 goes.
        const bool narrow = 2 * Width(p) < th;
        bool release = false;
        if (((Category(q) == 8 && FirstClass(n) == one) || (Category(n) == 8 && FirstClass(q) == one)) && narrow) {
            release = true;
        } else if (((q->prev && Category(q->prev) == 8 && FirstClass(q) == dot && FirstClass(n) == one) ||
                    (n->next && Category(n->next) == 8 && FirstClass(n) == dot && FirstClass(q) == one)) &&
                   narrow) {
            release = true;
        } else if ((FirstClass(q) == hyphen || FirstClass(n) == hyphen) && Width(p) < th) {
            release = true;
        }
        if (release) LayoutTree::ReleaseChar(tree, p);
        p = next;
    }
}

}  // namespace engine::thai
