// The word-lattice search of the English module.
#include "modules/english/word_lattice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english/english_module.h"

namespace engine::english {

using modules::CharNode;
using modules::LangModule;
using modules::LayoutTree;
using modules::LineContext;
using namespace modules::line_support;

namespace {

LatticeRecognizer g_recognizer = nullptr;

constexpr int kCellEntries = 5;
constexpr int kMaxRows = kLatticeSegments / 2 + 1;
constexpr int kMaxPaths = 10;
constexpr int kMaxWordNodes = 25;
constexpr uint16_t kCandidateLimit = 3300;
constexpr int64_t kMissing = 10000000;
constexpr int64_t kNoWord = 99999999;
// Look-ups one path may spend on its combinations.
constexpr int kMaxLookUpsPerPath = 200000;

struct CellEntry {
    int64_t cost;
    uint8_t span;
    uint8_t predecessorRank;
};
struct Cell {
    CellEntry entries[kCellEntries];
    int count = 0;
    void Offer(const CellEntry& e) {
        int at = count;
        while (at > 0 && entries[at - 1].cost > e.cost) --at;
        if (at >= kCellEntries) return;
        for (int i = std::min(count, kCellEntries - 1); i > at; --i) entries[i] = entries[i - 1];
        entries[at] = e;
        count = std::min(count + 1, kCellEntries);
    }
};

struct LatticePath {
    int64_t cost = 0;
    std::vector<int> ids;  // (span - 1) x 80 + start segment, in reading order
};

struct LatticeResult {
    int64_t cost = 0;
    uint16_t flags = 0;  // 0 dictionary word, 256 reading without one
    std::vector<int> ids;
    std::vector<int> choices;
};

// The search's work area, allocated (and checked) once per call.
struct LatticeWork {
    std::vector<LatticeNode> nodes;  // kLatticeMaxSpan rows of kLatticeSegments
    std::vector<Cell> cells;         // kMaxRows rows of kLatticeSegments
    LatticeWork() : nodes(kLatticeMaxSpan * kLatticeSegments), cells(kMaxRows * kLatticeSegments) {}
    LatticeNode& Node(int id) { return nodes[id]; }
    Cell& At(int row, int end) { return cells[row * kLatticeSegments + end]; }
};

int SpanOf(int id) {
    return id / kLatticeSegments + 1;
}

bool IsLetter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}
uint16_t Lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}

// Letters whose two cases share a shape, and the digit and letter pairs
// that look alike.
bool IsLookAlikeChar(uint16_t a, uint16_t b) {
    if (a == b) return true;
    static constexpr const char* kGroups[] = {"1l", "cC", "kK", "0oO", "pP", "sS", "vV", "wW", "xX", "zZ"};
    for (const char* g : kGroups)
        if (CodeIn(a, g) && CodeIn(b, g)) return true;
    return false;
}

// The columns [from, to] of the node's bitmap, trimmed to their ink rows;
// false when they hold no ink.
bool CropColumns(const CharNode* node, int from, int to, LatticeNode* box, NodeBitmap* out) {
    const int w = Width(node), h = Height(node);
    from = std::max(from, 0), to = std::min(to, w - 1);
    if (node->bitmap == nullptr || from > to) return false;
    int low = h, high = -1;
    for (int y = 0; y < h; ++y)
        for (int x = from; x <= to; ++x)
            if (node->bitmap[y * w + x] == 0) low = std::min(low, y), high = std::max(high, y);
    if (high < 0) return false;
    const int cw = to - from + 1, ch = high - low + 1;
    NodeBitmap bitmap = NewNodeBitmap(static_cast<size_t>(cw) * ch, 255);
    for (int y = 0; y < ch; ++y) std::memcpy(bitmap.get() + y * cw, node->bitmap + (y + low) * w + from, cw);
    box->left = static_cast<int16_t>(node->left + from);
    box->right = static_cast<int16_t>(node->left + to);
    box->bottom = static_cast<int16_t>(node->bottom + low);
    box->top = static_cast<int16_t>(node->bottom + high);
    *out = std::move(bitmap);
    return true;
}

int32_t InkCount(const CharNode* n) {
    const size_t size = static_cast<size_t>(Width(n)) * Height(n);
    return n->bitmap ? static_cast<int32_t>(std::count(n->bitmap, n->bitmap + size, uint8_t{0})) : 0;
}

// Columns of the span of `id` relative to the node's left edge.
void SpanColumns(const CharNode* node, int id, int lastSegment, const int16_t* edges, int* from, int* to) {
    const int span = SpanOf(id), start = id % kLatticeSegments, end = start + span - 1;
    *from = start == 0 ? 0 : edges[start - 1];
    *to = end == lastSegment ? Width(node) - 1 : edges[end] - 1;
}

void BuildLatticeNodes(LineContext& context, LatticeWork& work, CharNode* node, int lastSegment, const int16_t* edges,
                       int widthEstimate, int heightEstimate) {
    const LangModule& module = *context.module;
    for (int span = 1; span <= kLatticeMaxSpan; ++span) {
        for (int s = 0; s + span - 1 <= lastSegment; ++s) {
            const int id = (span - 1) * kLatticeSegments + s;
            LatticeNode& ln = work.Node(id);
            int from = 0, to = 0;
            SpanColumns(node, id, lastSegment, edges, &from, &to);
            if (span >= 2 && to - from + 1 >= 2 * Height(node)) continue;
            NodeBitmap bitmap;
            if (!CropColumns(node, from, to, &ln, &bitmap)) continue;
            const engine::BoxRect box{ln.left, ln.top, ln.right, ln.bottom};
            CharNode* glyph = LayoutTree::InsertChar(context.tree, node->parent, node->prev, node, box, node->value);
            if (glyph == nullptr) continue;
            SetNodeBitmap(glyph, std::move(bitmap));
            glyph->distances[0] = modules::kUnrecognisedDistance;
            (g_recognizer ? g_recognizer : modules::RecognizeNode)(context, glyph, widthEstimate, heightEstimate);
            ln.count = static_cast<uint16_t>(std::clamp<int>(glyph->candidateCount, 1, kLatticeCandidates));
            for (int i = 0; i < ln.count; ++i) {
                ln.codes[i] = CodeOf(module, glyph->classes[i]);
                ln.distances[i] = glyph->distances[i];
            }
            ln.bestDistance = ln.distances[0];
            LayoutTree::ReleaseChar(context.tree, glyph);
        }
    }
}

int64_t NodeCost(LatticeWork& work, int id) {
    return static_cast<int64_t>(SpanOf(id)) * work.Node(id).bestDistance;
}

void RankPartialPaths(LatticeWork& work, int lastSegment) {
    int64_t single = 0;
    for (int e = 0; e <= lastSegment; ++e) {
        single += NodeCost(work, e);
        work.At(0, e).Offer({single, 1, 0});
    }
    for (int d = 1; d < kMaxRows; ++d) {
        for (int e = 2 * d - 1; e <= lastSegment; ++e) {
            Cell& cell = work.At(d, e);
            if (e >= 1) {
                const Cell& before = work.At(d, e - 1);
                for (int r = 0; r < before.count; ++r)
                    cell.Offer({before.entries[r].cost + NodeCost(work, e), 1, static_cast<uint8_t>(r)});
            }
            for (int k = 2; k <= kLatticeMaxSpan; ++k) {
                const int start = e - k + 1;
                if (start < 0) continue;
                const int id = (k - 1) * kLatticeSegments + start;
                if (work.Node(id).bestDistance >= kRejectedSpan) continue;
                if (start == 0) {
                    if (d == 1) cell.Offer({NodeCost(work, id), static_cast<uint8_t>(k), 0});
                    continue;
                }
                const Cell& before = work.At(d - 1, start - 1);
                for (int r = 0; r < before.count; ++r)
                    cell.Offer({before.entries[r].cost + NodeCost(work, id), static_cast<uint8_t>(k),
                                static_cast<uint8_t>(r)});
            }
        }
    }
}

std::vector<LatticePath> CollectBestPaths(LatticeWork& work, int lastSegment) {
    struct Found {
        int64_t cost;
        int row, rank;
    };
    std::vector<Found> found;
    for (int d = 0; d < kMaxRows; ++d) {
        const Cell& cell = work.At(d, lastSegment);
        for (int r = 0; r < cell.count; ++r)
            if (cell.entries[r].cost < kMissing) found.push_back({cell.entries[r].cost, d, r});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.cost < b.cost; });
    if (found.size() > kMaxPaths) found.resize(kMaxPaths);
    std::vector<LatticePath> paths;
    for (const Found& f : found) {
        LatticePath path;
        path.cost = f.cost;
        int row = f.row, end = lastSegment, rank = f.rank;
        while (end >= 0) {
            const CellEntry& e = work.At(row, end).entries[rank];
            const int start = end - e.span + 1;
            path.ids.push_back((e.span - 1) * kLatticeSegments + start);
            if (e.span > 1) --row;
            rank = e.predecessorRank;
            end = start - 1;
        }
        std::reverse(path.ids.begin(), path.ids.end());
        paths.push_back(std::move(path));
    }
    return paths;
}

// The candidate indexes of each node worth reading; false when a node keeps
// nothing.
bool SelectPathCandidates(LatticeWork& work, const LatticePath& path, std::vector<std::vector<int>>* kept) {
    const int n = static_cast<int>(path.ids.size());
    kept->assign(n, {});
    for (int j = 0; j < n; ++j) {
        const LatticeNode& ln = work.Node(path.ids[j]);
        for (int i = 0; i < ln.count && ln.distances[i] <= kCandidateLimit; ++i) {
            const uint16_t c = ln.codes[i];
            bool keep;
            if (IsLetter(c)) {
                keep = std::none_of((*kept)[j].begin(), (*kept)[j].end(),
                                    [&](int k) { return Lower(ln.codes[k]) == Lower(c); });
            } else if (IsDigit(c)) {
                keep = n == 1;
            } else if (c == '\'' && j > 0) {
                const LatticeNode& prev = work.Node(path.ids[j - 1]);
                keep = ln.bottom < prev.top + (prev.bottom - prev.top + 1) * 8 / 10;
            } else {
                keep = j == n - 1;
            }
            if (keep) (*kept)[j].push_back(i);
        }
        if ((*kept)[j].empty()) return false;
    }
    return true;
}

struct PathWord {
    int64_t cost = kNoWord;
    std::vector<int> choices;
};

// The cheapest combination of the kept candidates that the word list holds.
PathWord EnumeratePathWords(const LangModule& module, LatticeWork& work, const LatticePath& path,
                            const std::vector<std::vector<int>>& kept, int segmentCount, int64_t referenceCost,
                            int16_t languageIndex) {
    PathWord best;
    const int n = static_cast<int>(path.ids.size());
    if (n > kMaxWordNodes) return best;
    std::vector<size_t> at(n, 0);
    int changed = 0, lookUps = 0;
    while (true) {
        int64_t cost = 0;
        std::string word;
        bool digit = false;
        for (int j = 0; j < n; ++j) {
            const LatticeNode& ln = work.Node(path.ids[j]);
            const int i = kept[j][at[j]];
            cost += static_cast<int64_t>(SpanOf(path.ids[j])) * ln.distances[i];
            word.push_back(static_cast<char>(ln.codes[i] & 0xFF));
            digit = digit || IsDigit(ln.codes[i]);
        }
        const bool withinLimits = cost < 2300LL * segmentCount && 100 * cost < 145 * referenceCost && cost < best.cost;
        if (withinLimits && !(digit && n > 1)) {
            if (++lookUps > kMaxLookUpsPerPath) break;
            if (module.LookupWord(languageIndex, word.c_str(), 0xFFFF) == 0) {
                if (n == 2 || n == 3) {
                    for (int i = 1; i < n; ++i) {
                        const uint16_t a = static_cast<uint8_t>(word[i - 1]), b = static_cast<uint8_t>(word[i]);
                        if (IsLookAlikeChar(a, Lower(a) == a ? a - 32 : a + 32) ||
                            IsLookAlikeChar(b, Lower(b) == b ? b - 32 : b + 32))
                            continue;
                        const bool up = b >= 'A' && b <= 'Z' && a >= 'a' && a <= 'z';
                        const bool down = i >= 2 && b >= 'a' && b <= 'z' && a >= 'A' && a <= 'Z';
                        if (up || down) cost += 500;
                    }
                }
                if (cost < best.cost) {
                    best.cost = cost;
                    best.choices.clear();
                    for (int j = 0; j < n; ++j) best.choices.push_back(kept[j][at[j]]);
                }
            }
        }
        // The next combination: the last node fastest; past the limits the
        // rest of the changed node's (dearer) candidates are skipped.
        int p = !withinLimits && changed > 0 ? changed - 1 : n - 1;
        for (int j = p + 1; j < n; ++j) at[j] = 0;
        while (p >= 0 && ++at[p] == kept[p].size()) at[p--] = 0;
        if (p < 0) break;
        changed = p;
    }
    return best;
}

// The first reading goes into the node store: a node for every glyph of the
// reading in front of `node`, which keeps the last one.
void ApplyLatticeResult(LineContext& context, LatticeWork& work, CharNode* node, int lastSegment, const int16_t* edges,
                        int widthEstimate, int heightEstimate, const LatticeResult& result) {
    const LangModule& module = *context.module;
    if (result.ids.size() == 1) {
        (g_recognizer ? g_recognizer : modules::RecognizeNode)(context, node, widthEstimate, heightEstimate);
        return;
    }
    for (size_t j = 0; j < result.ids.size(); ++j) {
        const LatticeNode& ln = work.Node(result.ids[j]);
        int from = 0, to = 0;
        SpanColumns(node, result.ids[j], lastSegment, edges, &from, &to);
        LatticeNode box;
        NodeBitmap bitmap;
        if (!CropColumns(node, from, to, &box, &bitmap)) bitmap = NewNodeBitmap(1, 255), box = ln;
        CharNode* target = node;
        if (j + 1 < result.ids.size()) {
            target = LayoutTree::InsertChar(context.tree, node->parent, node->prev, node,
                                            {box.left, box.top, box.right, box.bottom}, node->value);
            if (target == nullptr) return;
        } else {
            node->left = box.left, node->top = box.top, node->right = box.right, node->bottom = box.bottom;
        }
        SetNodeBitmap(target, std::move(bitmap));
        target->candidateCount = ln.count;
        for (int i = 0; i < ln.count; ++i) {
            target->classes[i] = modules::ClassWithCode(module.description, ln.codes[i]);
            target->distances[i] = ln.distances[i];
        }
        std::swap(target->classes[0], target->classes[result.choices[j]]);
        target->pixelCount = InkCount(target);
        target->positionFlags = modules::ComputePositionClass(
            module, target->left, target->top, target->right, target->bottom, target->prev, target->next,
            context.metrics, widthEstimate, heightEstimate, context.slant);
    }
}

}  // namespace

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
    for (int i = 0; i <= lastSegment; ++i)
        if (rightEdges[i] < 1 || rightEdges[i] > Width(node) || (i > 0 && rightEdges[i] <= rightEdges[i - 1])) return 0;
    const LangModule& module = *context.module;
    return EndsOnMemoryShortage([&] {
        LatticeWork work;
        BuildLatticeNodes(context, work, node, lastSegment, rightEdges, widthEstimate, heightEstimate);
        RankPartialPaths(work, lastSegment);
        const std::vector<LatticePath> paths = CollectBestPaths(work, lastSegment);
        if (paths.empty()) return;
        const int64_t referenceCost = std::max<int64_t>(paths[0].cost, 1);
        std::vector<LatticeResult> results;
        for (const LatticePath& path : paths) {
            std::vector<std::vector<int>> kept;
            if (!SelectPathCandidates(work, path, &kept)) continue;
            if (!results.empty() && path.cost >= results[0].cost) continue;
            const PathWord word =
                EnumeratePathWords(module, work, path, kept, lastSegment + 1, referenceCost, languageIndex);
            if (word.cost >= kNoWord) continue;
            if (results.empty() || word.cost < results[0].cost)
                results.assign(1, {word.cost, 0, path.ids, word.choices});
        }
        if (results.empty())
            results.push_back({paths[0].cost, 256, paths[0].ids, std::vector<int>(paths[0].ids.size(), 0)});
        ApplyLatticeResult(context, work, node, lastSegment, rightEdges, widthEstimate, heightEstimate, results[0]);
    })
               ? 1
               : 0;
}

}  // namespace engine::english
