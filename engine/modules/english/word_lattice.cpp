// The word-lattice search of the English module: the lattice of segment
// runs, the ranking of the cheapest coverings and the write-back of the
// chosen reading. The reading of the coverings is in word_lattice_words.cpp.
#include "modules/english/word_lattice.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/data_file.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/english/english_module.h"
#include "modules/english/word_lattice_search.h"

namespace engine::english {

using modules::CharNode;
using modules::LangModule;
using modules::LayoutTree;
using modules::LineContext;
using namespace modules::line_support;
using namespace lattice;

namespace {

LatticeRecognizer g_recognizer = nullptr;

// Recognition statuses that ask for the single-segment fixes.
constexpr int32_t kFixableStatus = 0x802;

int16_t Recognize(LineContext& context, CharNode* node, int widthEstimate, int heightEstimate) {
    return (g_recognizer ? g_recognizer : modules::RecognizeNode)(context, node, widthEstimate, heightEstimate);
}

// Columns of the span of `id`, relative to the word node's left edge.
void SpanColumns(const LatticeSearch& s, int id, int* from, int* to) {
    const int start = StartOf(id), end = start + SpanOf(id) - 1;
    *from = start == 0 ? 0 : s.rightEdges[start - 1];
    *to = end == s.lastSegment ? Width(s.node) - 1 : s.rightEdges[end] - 1;
}

// A temporary glyph node of the line, released on every way out.
class TemporaryNode {
public:
    TemporaryNode(LayoutTree* tree, CharNode* node) : m_tree(tree), m_node(node) {}
    ~TemporaryNode() { LayoutTree::ReleaseChar(m_tree, m_node); }
    TemporaryNode(const TemporaryNode&) = delete;
    TemporaryNode& operator=(const TemporaryNode&) = delete;
    CharNode* get() const { return m_node; }

private:
    LayoutTree* m_tree;
    CharNode* m_node;
};

bool HasClass(const CharNode* n, uint16_t cls) {
    for (int i = 0; i < n->candidateCount; ++i)
        if (n->classes[i] == cls) return true;
    return false;
}

// Whether a glyph stands no higher than a small letter: against the line's
// small letters where it has three or more (a capital stands a fifth above
// them or more), else its top well below the line's.
bool AtSmallLetterHeight(const LatticeSearch& s, const CharNode* glyph) {
    const CharNode* line = s.node->parent;
    const int small = modules::SmallLetterHeight(*s.context->module, line->firstChild);
    if (small > 0) return 10 * Height(glyph) < 12 * small;
    const int lineHeight = line->top - line->bottom + 1;
    return 100 * (line->top - glyph->top) > 15 * lineHeight;
}

// The recogniser's usual slips on one segment: a round "0" at x-height is
// an "o", a "2" inside a word an "a", and an "I" may be an "r".
void FixSingleSegment(const LatticeSearch& s, CharNode* glyph, int segment) {
    if ((glyph->status & kFixableStatus) == 0) return;
    const modules::ModuleDescription& description = s.context->module->description;
    const uint16_t first = CodeOf(*s.context->module, glyph->classes[0]);
    if (first == '0') {
        const uint16_t o = modules::ClassWithCode(description, 'o');
        if (o < description.classCount && AtSmallLetterHeight(s, glyph) && 10 * Height(glyph) < 13 * Width(glyph))
            glyph->classes[0] = o;
    } else if (first == '2') {
        const uint16_t a = modules::ClassWithCode(description, 'a');
        if (a < description.classCount && segment != 0 && segment != s.lastSegment && !HasClass(glyph, a))
            glyph->classes[0] = a;
    } else if (first == 'I') {
        const uint16_t r = modules::ClassWithCode(description, 'r');
        if (r >= description.classCount || HasClass(glyph, r)) return;
        // "r" goes in front with the first distance; the first two move
        // down one place and a third candidate, if any, drops out.
        if (glyph->candidateCount < 3) ++glyph->candidateCount;
        for (int i = 2; i > 0; --i) {
            glyph->classes[i] = glyph->classes[i - 1];
            glyph->distances[i] = glyph->distances[i - 1];
        }
        glyph->classes[0] = r;
    }
}

// A capital gives its place to its lower-case form when the glyph stays
// well below the line's top, as the "0" above does, and that form is a
// letter of the small letters' height: the classifier scores O and o, S and
// s alike, and an M drawn as tall as an m is the m whatever the distances
// say. The glyph's height tells them apart. The words keep the first of a
// letter's two cases among the candidates.
void PreferLowerCaseTwin(const LatticeSearch& s, CharNode* glyph) {
    const LangModule& module = *s.context->module;
    if (!AtSmallLetterHeight(s, glyph)) return;
    const int count = std::min<int>(glyph->candidateCount, modules::kCandidateSlots);
    for (int k = 0; k < count; ++k) {
        const uint16_t code = CodeOf(module, glyph->classes[k]);
        if (code < 'A' || code > 'Z') continue;
        const uint16_t lower = modules::ClassWithCode(module.description, static_cast<uint16_t>(code + 32));
        if (lower >= module.description.classCount ||
            !(module.IsLookAlike(glyph->classes[k], lower) || CodeIn(static_cast<uint16_t>(code + 32), "acemnorsuvwxz")))
            continue;
        for (int i = k + 1; i < count; ++i) {
            if (glyph->classes[i] != lower) continue;
            const uint16_t distance = glyph->distances[i];
            for (int j = i; j > k; --j) {
                glyph->classes[j] = glyph->classes[j - 1];
                glyph->distances[j] = glyph->distances[j - 1];
            }
            glyph->classes[k] = lower;
            glyph->distances[k] = distance;
            break;
        }
    }
}

void RejectSpan(LatticeNode& ln, const CharNode* word, int from, int to) {
    ln.left = static_cast<int16_t>(word->left + from);
    ln.right = static_cast<int16_t>(word->left + to);
    ln.top = word->top;
    ln.bottom = word->bottom;
    ln.count = 0;
    ln.bestDistance = kRejectedSpan;
}

// Recognises every run of one to four segments. A run at least twice as
// wide as the word is high, without ink or that the recogniser cannot read
// stays rejected.
void BuildLatticeNodes(LatticeSearch& s) {
    LineContext& context = *s.context;
    const LangModule& module = *context.module;
    CharNode* word = s.node;
    const engine::BoxRect wordBox{word->left, word->top, word->right, word->bottom};
    for (int span = 1; span <= kLatticeMaxSpan; ++span) {
        for (int start = 0; start + span - 1 <= s.lastSegment; ++start) {
            const int id = NodeId(span, start);
            LatticeNode& ln = s.Node(id);
            int from = 0, to = 0;
            SpanColumns(s, id, &from, &to);
            RejectSpan(ln, word, from, to);
            if (span >= 2 && to - from + 1 >= 2 * Height(word)) continue;
            engine::BoxRect box{};
            NodeBitmap bits = modules::CropBitmapColumns(word->bitmap, wordBox, from, to, &box);
            if (!bits) continue;
            TemporaryNode glyph(context.tree,
                                LayoutTree::InsertChar(context.tree, word->parent, word->prev, word, box, word->value));
            if (glyph.get() == nullptr) continue;
            SetNodeBitmap(glyph.get(), std::move(bits));
            glyph.get()->status = 0;
            if (Recognize(context, glyph.get(), s.widthEstimate, s.heightEstimate) < 0 || glyph.get()->space ||
                glyph.get()->candidateCount == 0)
                continue;
            if (span == 1) FixSingleSegment(s, glyph.get(), start);
            PreferLowerCaseTwin(s, glyph.get());
            ln.left = box.left, ln.top = box.top, ln.right = box.right, ln.bottom = box.bottom;
            ln.count = static_cast<uint16_t>(std::min<int>(glyph.get()->candidateCount, kLatticeCandidates));
            for (int i = 0; i < ln.count; ++i) {
                ln.codes[i] = CodeOf(module, glyph.get()->classes[i]);
                ln.distances[i] = glyph.get()->distances[i];
            }
            ln.bestDistance = ln.distances[0];
        }
    }
}

int32_t NodeCost(const LatticeSearch& s, int id) {
    return SpanOf(id) * s.Node(id).bestDistance;
}

void Offer(RankCell& cell, const RankEntry& e) {
    int at = cell.count;
    while (at > 0 && cell.entries[at - 1].cost > e.cost) --at;
    if (at >= kCellEntries) return;
    for (int i = std::min(cell.count, kCellEntries - 1); i > at; --i) cell.entries[i] = cell.entries[i - 1];
    cell.entries[at] = e;
    cell.count = std::min(cell.count + 1, kCellEntries);
}

// Cell (d, e): the five cheapest ways to cover segments 0..e with exactly d
// nodes of two or more segments. Rejected multi-segment runs take no part.
void RankPartialPaths(LatticeSearch& s) {
    int32_t single = 0;
    for (int e = 0; e <= s.lastSegment; ++e) {
        single += NodeCost(s, NodeId(1, e));
        Offer(s.Cell(0, e), {single, 1, 0});
    }
    for (int d = 1; d < kRankRows; ++d) {
        for (int e = 2 * d - 1; e <= s.lastSegment; ++e) {
            RankCell& cell = s.Cell(d, e);
            if (e >= 1) {
                const RankCell& before = s.Cell(d, e - 1);
                for (int r = 0; r < before.count; ++r)
                    Offer(cell, {before.entries[r].cost + NodeCost(s, NodeId(1, e)), 1, static_cast<uint16_t>(r)});
            }
            for (int k = 2; k <= kLatticeMaxSpan; ++k) {
                const int start = e - k + 1;
                if (start < 0) continue;
                const int id = NodeId(k, start);
                if (s.Node(id).count == 0) continue;
                if (start == 0) {
                    if (d == 1) Offer(cell, {NodeCost(s, id), static_cast<uint16_t>(k), 0});
                    continue;
                }
                const RankCell& before = s.Cell(d - 1, start - 1);
                for (int r = 0; r < before.count; ++r)
                    Offer(cell, {before.entries[r].cost + NodeCost(s, id), static_cast<uint16_t>(k),
                                 static_cast<uint16_t>(r)});
            }
        }
    }
}

// The ten cheapest coverings of all segments, traced back into their nodes.
void CollectBestPaths(LatticeSearch& s) {
    s.pathCount = 0;
    for (int d = 0; d < kRankRows; ++d) {
        const RankCell& cell = s.Cell(d, s.lastSegment);
        for (int r = 0; r < cell.count; ++r) {
            const int32_t cost = cell.entries[r].cost;
            int at = s.pathCount;
            while (at > 0 && s.paths[at - 1].cost > cost) --at;
            if (at >= kMaxPaths) continue;
            for (int i = std::min(s.pathCount, kMaxPaths - 1); i > at; --i) s.paths[i] = s.paths[i - 1];
            LatticePath& path = s.paths[at];
            path.row = static_cast<uint16_t>(d);
            path.rank = static_cast<uint16_t>(r);
            path.cost = cost;
            s.pathCount = std::min(s.pathCount + 1, kMaxPaths);
        }
    }
    for (int p = 0; p < s.pathCount; ++p) {
        LatticePath& path = s.paths[p];
        uint16_t reversed[kLatticeSegments];
        int count = 0, row = path.row, rank = path.rank, end = s.lastSegment;
        while (end >= 0 && count < kLatticeSegments) {
            const RankEntry& e = s.Cell(row, end).entries[rank];
            const int start = end - e.span + 1;
            reversed[count++] = static_cast<uint16_t>(NodeId(e.span, start));
            if (e.span > 1) --row;
            rank = e.predecessorRank;
            end = start - 1;
        }
        path.nodeCount = static_cast<uint16_t>(count);
        for (int i = 0; i < count; ++i) path.ids[i] = reversed[count - 1 - i];
        path.wordCount = 0;
        path.bestWord.cost = kNoWord;
    }
    s.referenceCost = s.pathCount > 0 ? std::max<int32_t>(s.paths[0].cost, 1) : 1;
}

// Gives a glyph node of the reading its bitmap, box and candidates. A span
// the recogniser could not read becomes a space, as the recogniser makes it.
void FillGlyph(const LatticeSearch& s, CharNode* target, const engine::BoxRect& box, NodeBitmap bitmap,
               const LatticeNode& ln, int choice) {
    const modules::ModuleDescription& description = s.context->module->description;
    target->left = box.left, target->top = box.top, target->right = box.right, target->bottom = box.bottom;
    SetNodeBitmap(target, std::move(bitmap));
    if (ln.count == 0) {
        target->space = 1;
        target->candidateCount = 1;
        target->classes[0] = modules::kSpaceCode;
        target->distances[0] = 1;
        target->status = 1;
    } else {
        target->space = 0;
        target->candidateCount = ln.count;
        for (int i = 0; i < ln.count; ++i) {
            const uint16_t cls = modules::ClassWithCode(description, ln.codes[i]);
            target->classes[i] = cls < description.classCount ? cls : 255;
            target->distances[i] = ln.distances[i];
        }
        std::swap(target->classes[0], target->classes[choice]);
    }
    target->pixelCount = modules::CountInk(target->bitmap, Width(target), Height(target));
}

// Writes the reading into the node store: a node for every glyph but the
// last in front of the word node, which keeps the last glyph. All or
// nothing: false, with the line unchanged, when a node cannot be had.
bool ApplyLatticeResult(LatticeSearch& s, const LatticeResult& result) {
    LineContext& context = *s.context;
    CharNode* word = s.node;
    const int n = result.count;
    if (n == 1) {
        Recognize(context, word, s.widthEstimate, s.heightEstimate);
        return true;
    }
    const engine::BoxRect wordBox{word->left, word->top, word->right, word->bottom};
    NodeBitmap bitmaps[kLatticeSegments];
    engine::BoxRect boxes[kLatticeSegments];
    for (int j = 0; j < n; ++j) {
        int from = 0, to = 0;
        SpanColumns(s, result.ids[j], &from, &to);
        bitmaps[j] = modules::CropBitmapColumns(word->bitmap, wordBox, from, to, &boxes[j]);
        if (!bitmaps[j]) {
            boxes[j] = {static_cast<int16_t>(word->left + from), word->top, static_cast<int16_t>(word->left + to),
                        word->bottom};
            bitmaps[j] = NewNodeBitmap(static_cast<size_t>(to - from + 1) * Height(word), 255);
        }
    }
    CharNode* glyphs[kLatticeSegments];
    for (int j = 0; j + 1 < n; ++j) {
        glyphs[j] = LayoutTree::InsertChar(context.tree, word->parent, word->prev, word, boxes[j], word->value);
        if (glyphs[j] == nullptr) {
            while (j > 0) LayoutTree::ReleaseChar(context.tree, glyphs[--j]);
            return false;
        }
    }
    glyphs[n - 1] = word;
    for (int j = 0; j < n; ++j)
        FillGlyph(s, glyphs[j], boxes[j], std::move(bitmaps[j]), s.Node(result.ids[j]), result.choices[j]);
    for (int j = 0; j < n; ++j) {
        CharNode* g = glyphs[j];
        g->positionFlags =
            modules::ComputePositionClass(*context.module, g->left, g->top, g->right, g->bottom, g->prev, g->next,
                                          context.metrics, s.widthEstimate, s.heightEstimate, context.slant);
    }
    return true;
}

// Without any reading, the cheapest covering with every first candidate.
void AddCheapestReading(LatticeSearch& s) {
    const LatticePath& path = s.paths[0];
    LatticeResult& r = s.results[0];
    r.cost = path.cost;
    r.flags = kPlainReading;
    r.count = path.nodeCount;
    for (int j = 0; j < path.nodeCount; ++j) {
        r.ids[j] = path.ids[j];
        r.choices[j] = 0;
    }
    s.resultCount = 1;
}

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

namespace lattice {

void InitLatticeSearch(LatticeSearch& s, uint8_t* area, LineContext& context, CharNode* node, int lastSegment,
                       const int16_t* rightEdges, int widthEstimate, int heightEstimate, int16_t languageIndex) {
    s = LatticeSearch{};
    s.nodes = reinterpret_cast<LatticeNode*>(area + kNodesAt);
    s.results = reinterpret_cast<LatticeResult*>(area + kResultsAt);
    s.ranking = reinterpret_cast<RankCell*>(area + kRankingAt);
    s.paths = reinterpret_cast<LatticePath*>(area + kPathsAt);
    s.segmentCount = lastSegment + 1;
    s.context = &context;
    s.node = node;
    s.lastSegment = lastSegment;
    s.rightEdges = rightEdges;
    s.widthEstimate = widthEstimate;
    s.heightEstimate = heightEstimate;
    s.languageIndex = languageIndex;
}

}  // namespace lattice

LatticeRecognizer SetLatticeRecognizer(LatticeRecognizer recognizer) {
    const LatticeRecognizer previous = g_recognizer;
    g_recognizer = recognizer;
    return previous;
}

int EnglishModule::SearchWordLattice(LineContext& context, CharNode* node, int lastSegment, const int16_t* rightEdges,
                                     int widthEstimate, int heightEstimate, int16_t languageIndex) {
    if (context.module == nullptr || context.tree == nullptr || node == nullptr || node->parent == nullptr ||
        node->bitmap == nullptr || rightEdges == nullptr || lastSegment < 0 || lastSegment >= kLatticeSegments)
        return 0;
    // The engine's recogniser classifies with the context's records.
    if (g_recognizer == nullptr && context.first == nullptr) return 0;
    for (int i = 0; i <= lastSegment; ++i)
        if (rightEdges[i] < 1 || rightEdges[i] > Width(node) || (i > 0 && rightEdges[i] <= rightEdges[i - 1])) return 0;

    const std::unique_ptr<void, FreeBlock> area(ZeroAlloc(0, kLatticeWorkBytes));
    if (area == nullptr) return 0;
    LatticeSearch s;
    InitLatticeSearch(s, static_cast<uint8_t*>(area.get()), context, node, lastSegment, rightEdges, widthEstimate,
                      heightEstimate, languageIndex);

    bool written = false;
    EndsOnMemoryShortage([&] {
        BuildLatticeNodes(s);
        RankPartialPaths(s);
        CollectBestPaths(s);
        SearchPathWords(s);
        ScorePathsWithoutDictionary(s);
        if (s.resultCount == 0) AddCheapestReading(s);
        ChooseLatticeResult(s);
        written = ApplyLatticeResult(s, s.results[0]);
    });
    return written ? 1 : 0;
}

}  // namespace engine::english
