/*
 * Finishes a recognised line by letting dictionary phrases choose among each character's
 * candidates. OutputLineResult sorts the nodes into reading order, maps the dictionary, and passes
 * the whole line or each suitable run to RunsOneWindow. There the lattice is filled, its
 * segmentations are ranked, and the first reading is written back by moving candidates to the
 * front of their nodes. Cells refer to characters by position under the line node, and to
 * candidates by their place in the node, so neither order may change between filling the cells and
 * the write-back.
 */
#include "modules/cjk/cjk_phrase_step.h"

#include <algorithm>

#include "base/code_table.h"
#include "base/resource_path.h"
#include "modules/cjk/cjk_code_promotion.h"
#include "modules/cjk/cjk_korean_word.h"

namespace engine::cjk {
namespace {

// Also sizes the digit buffer of the write-back; twelve decimal digits fit easily in its 64-bit
// value.
constexpr int kMaxPhraseLength = 12;
constexpr int kMinRun = 2;

// Cells are grouped by span length, one stride per length: with a stride of 80, cells 0..79 are
// single characters and 80..159 are spans of two.
int SpanLength(const PhraseSearch* s, uint16_t cell) {
    return cell / s->stride + 1;
}

LayoutNode* ChildAt(LayoutNode* line, int index) {
    LayoutNode* node = line->child;
    for (int k = 0; k < index && node != nullptr; ++k) node = node->next;
    return node;
}

int CountChildren(const LayoutNode* line) {
    int n = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) ++n;
    return n;
}

// A code no dictionary phrase holds: a candidate kept in its place (the
// reading's entries are the nodes' candidate places) but offered to none.
constexpr uint16_t kNotOffered = 0xFFFF;

// Fills the cells of length 1, which must be ready before the dictionary is matched against them.
// Entry j of a cell is candidate j of its node, and the write-back relies on that equality. The
// allOutside mark starts at 1 and is cleared by the first candidate that belongs to the phrase
// scripts, so a node without candidates keeps it.
void FillSingleCells(PhraseSearch* s, int16_t scriptForm, uint16_t alternativePercent, AlternativeKeep keeps) {
    LayoutNode* node = ChildAt(s->line, s->first);
    for (int i = 0; i < s->n && node != nullptr; ++i, node = node->next) {
        PhraseCell* cell = PhraseCellAt(s, i, 1);
        cell->box = node->box;
        cell->allOutside = 1;
        cell->count = std::min<uint16_t>(node->cand.count, kPhraseCellEntries);
        for (int j = 0; j < cell->count; ++j) {
            const uint16_t u = ModuleCodeToUnicode(node->cand.codes[j], s->codeType, scriptForm);
            if (cell->allOutside == 1 && IsOutsidePhraseScripts(u) == 0) cell->allOutside = 0;
            cell->codes[j] = u;
            cell->distances[j] = node->cand.dist[j];
        }
        cell->best = cell->count > 0 ? cell->distances[0] : 0;
        if (alternativePercent > 0) {
            // Both sides are scaled by 100 to avoid a division. With a best distance of 200 and a
            // share of 115 the limit is 23000, so 230 stays and 231 does not.
            const uint32_t limit = static_cast<uint32_t>(cell->best) * alternativePercent;
            // The first candidate stays whatever the share, so a character that has candidates
            // never ends up with an empty cell.
            uint16_t kept = cell->count > 0 ? 1 : 0;
            while (kept < cell->count && static_cast<uint32_t>(cell->distances[kept]) * 100 <= limit) ++kept;
            // Tracks the end of the last candidate worth keeping. With six candidates, two within
            // the share and only place 4 accepted by keeps, places 2 and 3 become kNotOffered and
            // the count ends at 5. Closing the gap instead would make place 4 name another
            // candidate at the write-back.
            uint16_t last = kept;
            for (uint16_t j = kept; keeps != nullptr && j < cell->count; ++j) {
                if (keeps(node->cand.codes[0], node->cand.codes[j])) {
                    last = static_cast<uint16_t>(j + 1);
                } else {
                    cell->codes[j] = kNotOffered;
                }
            }
            cell->count = last;
        }
    }
}

void FillPhraseCells(PhraseSearch* s, const PhraseDictionary* dictionary) {
    for (int i = 0; i < s->n; ++i) {
        for (int L = 2; L <= kMaxPhraseLength; ++L) {
            PhraseCell* cell = PhraseCellAt(s, i, L);
            if (i + L <= s->n) {
                MatchDictionaryPhraseCell(s, dictionary, i, L, cell);
            } else {
                // A span running past the window's end is marked as having no reading, so every
                // cell of the lattice is set whether or not it fits.
                cell->count = 0;
                cell->best = kPhraseNoReading;
            }
        }
    }
}

// Each ranked segmentation read by the first entry of every cell.
int ExpandPathReadings(PhraseSearch* s) {
    int count = 0;
    // Stays all zero: each span is read by entry 0 of its cell.
    uint16_t entries[kPhraseMaxWindow] = {};
    for (int r = 0; r < s->rankedCount; ++r) {
        const RankedPath& path = s->ranked[r];
        int32_t score = 0;
        for (int k = 0; k < path.spanCount; ++k) {
            // The distance counts once per character covered, which keeps long and short spans
            // comparable: a two-character phrase at 100 costs 200, the same as two single
            // characters at 100 each.
            score += SpanLength(s, path.spans[k]) * s->cells[path.spans[k]].distances[0];
        }
        count = InsertPhrasePath(s, path.spans, entries, score, path.spanCount, count, kMaxLineReadings);
    }
    s->pathCount = static_cast<int16_t>(count);
    return count;
}

// Returns int so that -1, for a node without candidates, stays distinct from every 16-bit code;
// the run search treats it as a break.
int CodeUnicodeOfFirst(const LayoutNode* node, int16_t codeType) {
    if (node->cand.count == 0) return -1;
    return ModuleCodeToUnicode(node->cand.codes[0], codeType, 0);
}

// Runs the steps for characters first..last, both inclusive. The Korean word check comes before
// the write-back because it works on the search, while the code-list promotion comes after it
// because it works on the candidates the reading has already brought forward. False means the
// lattice could not be set up, and the nodes are then unchanged.
bool RunsOneWindow(PhraseStepModule* module, const PhraseStepPolicy& policy, LayoutNode* line, int first, int last,
                   int16_t codeType, int16_t scriptForm, int32_t flow) {
    PhraseSearch search;
    if (InitPhraseLattice(&search, line, static_cast<int16_t>(first), static_cast<int16_t>(last), codeType) == 0) {
        return false;
    }
    ChoosePhrasePath(&search, &module->dictionary, scriptForm, policy.alternativePercent, policy.keepsAlternative);
    if (policy.koreanWordCheck) CheckKoreanWord(&search, &module->dictionary);
    WriteBackPhrasePath(&search);
    if (policy.promoteByCodeLists) {
        // The characters stay in the order the reading was made in: sorting
        // them again first would make the hit positions of a descending
        // (vertical, turned) line name other characters than the reading's
        // segments. The final sort follows anyway.
        (void)flow;
        PromoteCandidatesByCodeLists(&search, line, static_cast<uint16_t>(codeType | kPromoteHorizontal));
    }
    FreePhraseSearch(&search);
    return true;
}

}  // namespace

uint16_t ModuleCodeToUnicode(uint16_t code, int16_t codeType, int16_t scriptForm) {
    if (code < 0x80) return code;
    return CodeToUnicode(code, codeType, scriptForm);
}

int LoadStepDictionary(PhraseStepModule* module, int16_t codeType) {
    if (codeType < 1 || codeType > 4) return 0;
    PhraseDictionary* d = &module->dictionary;
    // The Korean lists are engine-wide; another dictionary's release drops
    // them, so a Korean dictionary without them is mapped again.
    if (d->base != nullptr && codeType == 4 && KoreanGrammarList() == nullptr) FreeStepDictionary(module);
    // A dictionary without its code table is of no use to the step, so a failure of either load
    // releases both.
    if (LoadPhraseDictionary(d, codeType, OcrResourcePath()) == 0 || d->base == nullptr) {
        FreeStepDictionary(module);
        return 0;
    }
    if (LoadCodeTable(codeType, OcrResourcePath()) == 0) {
        FreeStepDictionary(module);
        return 0;
    }
    return 1;
}

void FreeStepDictionary(PhraseStepModule* module) {
    FreePhraseDictionary(&module->dictionary);
    FreeCodeTable();
}

// Everything from p on is still unplaced, and moved nodes gather in front of it. For right edges
// 10, 30, 20 ascending, 30 moves first, then 20 and 10 each go before it, giving 10, 20, 30. On a
// tie the later node moves first and the earlier one then lands in front of it, which keeps their
// order.
void SortChildrenByRightEdge(LayoutNode* parent, int32_t ascending) {
    LayoutNode* p = parent->child;
    while (p != nullptr) {
        LayoutNode* q = p->next;
        LayoutNode* c = p;
        for (LayoutNode* r = p->next; r != nullptr; r = r->next) {
            const bool better = ascending != 0 ? r->box.right >= c->box.right : r->box.right <= c->box.right;
            if (better) c = r;
        }
        // When p itself is chosen, the unplaced part must start at its old successor, read before
        // the move relinks p.
        if (c == p) p = q;
        LayoutTree::MoveNodeUnder(parent, c, parent);
    }
}

void SortLineCharsForOutput(LayoutNode* line, int32_t flow, int32_t rotation) {
    // Any other combination, including an undecided flow, is read with ascending right edges.
    const bool descending =
        (flow == 1 && (rotation == 1 || rotation == 2)) || (flow == 0 && (rotation == 2 || rotation == 3));
    SortChildrenByRightEdge(line, descending ? 0 : 1);
}

// Codes A B C with distances 10 20 30 and i = 2 become C A B with 10 10 20. The promoted code's
// own distance, 30, is dropped, so a rising list stays in order. Both loops run downwards so that
// each value is read before it is overwritten.
void MoveCandidateToFront(LayoutNode* node, int i) {
    CandidateList& c = node->cand;
    if (i <= 0 || i >= c.count) return;
    const uint16_t code = c.codes[i];
    for (int k = i; k > 0; --k) c.codes[k] = c.codes[k - 1];
    c.codes[0] = code;
    for (int k = i; k > 1; --k) c.dist[k] = c.dist[k - 1];
    c.dist[1] = c.dist[0];
}

int InitPhraseLattice(PhraseSearch* search, LayoutNode* line, int16_t first, int16_t last, int16_t codeType) {
    *search = PhraseSearch{};
    // Every span length is looked up, not only those from the first character.
    search->rangeMode = 1;
    search->first = first;
    search->last = last;
    // An empty line arrives here with last = -1 and is refused.
    if (first < 0 || last < first) return 0;
    return InitPhraseSearch(search, nullptr, line, codeType, 16);
}

// Each stage feeds the next: single cells, phrase cells, path table, ranked segmentations,
// readings. The distances compared with alternativePercent are the nodes' own, so this must run
// before any write-back changes them.
int ChoosePhrasePath(PhraseSearch* s, const PhraseDictionary* dictionary, int16_t scriptForm,
                     uint16_t alternativePercent, AlternativeKeep keepsAlternative) {
    FillSingleCells(s, scriptForm, alternativePercent, keepsAlternative);
    FillPhraseCells(s, dictionary);
    BuildPathTable(s);
    s->rankedCount = static_cast<int16_t>(RankPhrasePaths(s));
    return ExpandPathReadings(s);
}

// Walks the nodes and the spans of the first reading together, a span of L characters consuming L
// nodes. Without a reading the candidates keep their order.
void WriteBackPhrasePath(PhraseSearch* s) {
    if (s->pathCount == 0) return;
    const PhrasePath& reading = s->paths[0];
    LayoutNode* node = ChildAt(s->line, s->first);
    for (int k = 0; k < reading.spanCount && node != nullptr; ++k) {
        const int L = SpanLength(s, reading.spans[k]);
        const PhraseCell& cell = s->cells[reading.spans[k]];
        const int entry = reading.entries[k];
        if (L == 1) {
            MoveCandidateToFront(node, entry);
            node = node->next;
            continue;
        }
        uint8_t digits[kMaxPhraseLength];
        // A phrase entry packs one candidate place per character as decimal digits, the first
        // character highest. For L = 3 the value 201 gives digits 2, 0, 1: candidate 2 for the
        // first character, 0 for the second and 1 for the third. Taking exactly L digits restores
        // leading zeros, and a missing entry counts as 0, which leaves each first candidate in
        // place.
        uint64_t v = entry < cell.count ? cell.codes[entry] : 0;
        for (int m = L - 1; m >= 0; --m) {
            digits[m] = static_cast<uint8_t>(v % 10);
            v /= 10;
        }
        for (int m = 0; m < L && node != nullptr; ++m, node = node->next) MoveCandidateToFront(node, digits[m]);
    }
}

int OutputLineResult(PhraseStepModule* module, const PhraseStepPolicy& policy, const BITMAPPTR* image, LayoutNode* line,
                     int16_t codeType, int16_t scriptForm, int32_t flow, int32_t rotation) {
    (void)image;
    if (module == nullptr || line == nullptr) return 0;
    module->codeType = codeType;
    module->scriptForm = scriptForm;
    // Must come before any window is cut, because windows and cells address characters by their
    // position in this order.
    SortLineCharsForOutput(line, flow, rotation);
    if (LoadStepDictionary(module, codeType) == 0) return 0;
    const int count = CountChildren(line);
    if (policy.range == PhraseRange::kWholeLine) {
        if (!RunsOneWindow(module, policy, line, 0, count - 1, codeType, scriptForm, flow)) {
            FreeStepDictionary(module);
            return 0;
        }
    } else {
        LayoutNode* node = line->child;
        int i = 0;
        while (i < count && node != nullptr) {
            const int u = CodeUnicodeOfFirst(node, codeType);
            // A character outside the phrase scripts, or without a candidate, belongs to no window
            // and keeps its candidates as they are.
            if (u < 0 || IsOutsidePhraseScripts(static_cast<uint16_t>(u)) != 0) {
                ++i;
                node = node->next;
                continue;
            }
            // j is one past the run: characters 3, 4 and 5 give i = 3, j = 6 and a window of 3..5.
            int j = i + 1;
            LayoutNode* after = node->next;
            for (; after != nullptr; ++j, after = after->next) {
                const int v = CodeUnicodeOfFirst(after, codeType);
                if (v < 0 || IsOutsidePhraseScripts(static_cast<uint16_t>(v)) != 0) break;
            }
            const int length = j - i;
            // Runs shorter or longer than the limits are passed over unchanged and are no failure.
            // A window that fails ends the step, though runs already written back keep their new
            // order.
            if (length >= kMinRun && length <= kMaxPhraseLength &&
                !RunsOneWindow(module, policy, line, i, j - 1, codeType, scriptForm, flow)) {
                FreeStepDictionary(module);
                return 0;
            }
            // Resumes at the character that ended the run; node and i must advance together, as
            // the window is given by number.
            i = j;
            node = after;
        }
    }
    // Under the other policy a vertical line sorted in descending order is left that way, as is a
    // horizontal one with rotation 2.
    if (policy.finalSort == FinalSort::kAlways || (flow == 0 && rotation == 3)) SortChildrenByRightEdge(line, 1);
    return 1;
}

}  // namespace engine::cjk
