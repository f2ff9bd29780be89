/*
 * Corrects the character nodes of one recognised line of Korean text by cutting, joining and
 * re-reading their boxes. ApplyHangulCharRules runs four phases in order over the line's sibling
 * nodes: windows around doubtful readings are segmented anew, touching syllable pairs get a new
 * boundary, cut-off marks and strokes go back to their syllable, and stray letters or digits
 * between syllables are joined. Trial readings are made in a separate context from
 * MakePieceContext, so the nodes stay as they were until a result is copied into them. The phases
 * share the node list, so a later one works on what an earlier one wrote.
 */
#include "modules/korean/korean_char_rules.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/engine_status.h"
#include "base/ink_profile.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/korean/hangul/hangul_syllable.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/korean_segment.h"

namespace engine::korean {
namespace {

using cjk::HeightOf;
using cjk::WidthOf;
using cjk::ink::SegmentPiece;

// A node re-cut gives at most this many pieces; a window at most 29.
constexpr int kKcrNodePieces = 10;
constexpr int kKcrWindowPieces = 30;
// Sizes the node array of a window; a longer window is given up without any change.
constexpr int kKcrWindowNodes = 10;
constexpr uint16_t kKcrEllipsis = 0xA6A1;  // KS A1A6
// MarkCutColumns by changes of the ink extent (1) or by thin columns (0).
constexpr int kKcrModeExtent = 1;

// An empty candidate list counts as a very bad reading: 10000 lies above the doubt limits used by
// the rules.
int32_t KcrFirstDistance(const LayoutNode* n) {
    return n->cand.count > 0 ? n->cand.dist[0] : 10000;
}
// Code 0 stands for no candidate; it is neither a syllable nor a stray letter, so the rules that
// test for those pass over such a node.
uint16_t KcrFirstCode(const LayoutNode* n) {
    return n->cand.count > 0 ? n->cand.codes[0] : 0;
}
// Node codes hold the KS lead byte in the low half, the pair tables the other way round: 0xA6A1 in
// a node becomes 0xA1A6 for a lookup, and a second swap brings it back.
uint16_t KcrSwap(uint16_t code) {
    return static_cast<uint16_t>((code >> 8) | (code << 8));
}
// The four two-byte values are KS A1AE to A1B1 in node byte order. A neighbour with such a code
// ends a window and stays out of it.
bool KcrQuoteOrComma(uint16_t c) {
    return c == 0xAEA1 || c == 0xAFA1 || c == 0xB0A1 || c == 0xB1A1 || c == 34 || c == 44;
}
// A Hangul syllable's class (0..2349), else -1.
int32_t KcrSyllableClass(uint16_t code) {
    if (code <= 255) return -1;
    const int32_t cls = KoreanModule::CodeToClassIndex(code);
    return cls >= 0 && cls < 2350 ? cls : -1;
}

// The column profile of a box: counts, the three extent arrays (extent, top
// ink row, bottom ink row) and the marks.
struct KcrColumns {
    std::vector<uint16_t> counts;
    // Three runs of width entries back to back, one for each extent array.
    std::vector<int16_t> values;
    std::vector<uint8_t> marks;
    int width = 0;
    // Fails for an empty box or when memory runs out; the arrays must not be used then. Their
    // indexes are columns counted from box.left.
    bool Make(const BITMAPPTR& image, const BoxRect& box) {
        width = WidthOf(box);
        if (width < 1) return false;
        try {
            counts.assign(static_cast<size_t>(width), 0);
            values.assign(static_cast<size_t>(width) * 3, 0);
            marks.assign(static_cast<size_t>(width), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        cjk::ink::CountInk(image, box, counts.data(), cjk::ink::kColumns);
        cjk::ink::MeasureInkExtents(image, box, values.data(), cjk::ink::kColumns);
        return true;
    }
    // A position outside the box is dropped: callers derive it from a span that includes
    // neighbours, and the middle of that span need not fall in this box.
    void Mark(int at) {
        if (at >= 0 && at < width) marks[static_cast<size_t>(at)] = cjk::ink::kMarkThin;
    }
};

// Reads a box on its own (no context, scored) at the line's pitch into the
// node. False when no context could be made (the node is unchanged).
bool KcrReadIntoNode(KoreanLineContext* ctx, const BoxRect& box, int16_t value, LayoutNode* node) {
    const SegmentPiece piece{box, value};
    std::unique_ptr<KoreanLineContext> local = MakePieceContext(*ctx, &piece, 1);
    if (local == nullptr) return false;
    RecognizeSegment(local.get(), 0, static_cast<int32_t>(ctx->pitch), 0, true, false);
    CopySegmentToNode(&local->hypotheses.at(0), node);
    return true;
}

// The cuts of a box and their pieces.
int KcrPieces(const KoreanLineContext& ctx, KcrColumns& p, const BoxRect& box, SegmentPiece* pieces, int maxPieces,
              bool leading) {
    int cuts[kKcrNodePieces];
    const int count =
        leading
            ? cjk::ink::SelectLeadingCuts(p.marks.data(), p.counts.data(), p.values.data(), box, cuts, 2)
            : cjk::ink::SelectCutColumns(p.marks.data(), p.counts.data(), p.values.data(), box, cuts, kKcrNodePieces);
    return cjk::ink::PiecesFromCuts(ctx.lineImage, box, cuts, count, pieces, maxPieces);
}

}  // namespace

// Builds a small line context whose hypotheses 0 to count - 1 are the given pieces in order, so
// that a range of pieces can be read like part of a line. It takes the pitch, image, class
// settings and syllable sizes from the line but is given no layout node or tree, so the caller has
// to copy results back. Null for a count outside 1 to kMaxLineBoxes or when memory runs out; the
// caller owns the result.
std::unique_ptr<KoreanLineContext> MakePieceContext(const KoreanLineContext& line, const SegmentPiece* pieces,
                                                    int count) {
    if (count < 1 || count > kMaxLineBoxes) return nullptr;
    std::unique_ptr<KoreanLineContext> local(new (std::nothrow) KoreanLineContext);
    if (local == nullptr) return nullptr;
    local->boxCount = static_cast<int16_t>(count);
    if (local->hypotheses.Create(count) != kStatusOk) return nullptr;
    try {
        local->pathIndexes.assign(static_cast<size_t>(count), 0);
        local->segments.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int k = 0; k < count; ++k) {
        local->hypotheses.at(k).box = pieces[k].box;
        local->hypotheses.at(k).value = pieces[k].value;
    }
    local->pitch = line.pitch;
    local->lineImage = line.lineImage;
    local->rotation = line.rotation;
    local->flow = line.flow;
    local->classFlags = line.classFlags;
    local->hanjaVariant = line.hanjaVariant;
    local->classifier = line.classifier;
    local->hangulHeight = line.hangulHeight;
    local->hangulWidth = line.hangulWidth;
    return local;
}

// Tries up to four ways to cut a node, from a plain cut in its left half to cuts guided by its
// neighbours. The node itself is only read. Returns the number of pieces, 0 for bad arguments, or
// -1 when the profile or the component list could not be made. Without splitFlag only the first
// way is tried.
int SplitNodeIntoPieces(LayoutNode* node, KoreanLineContext* ctx, SegmentPiece* pieces, int maxPieces, bool splitFlag) {
    if (node == nullptr || ctx == nullptr || pieces == nullptr || maxPieces < 1) return 0;
    const BoxRect box = node->box;
    const int32_t w = WidthOf(box), h = HeightOf(box);
    const int32_t hw = ctx->hangulWidth;
    KcrColumns p;
    if (!p.Make(ctx->lineImage, box)) return -1;
    // 1. Cuts in the left half, from the first full-height column on.
    int i = 1;
    while (i < w / 2 && 4 * p.counts[static_cast<size_t>(i)] <= 3 * h) ++i;
    // The scan above passes columns with ink in at most three quarters of the height: with h = 40
    // it stops at the first column from 1 on with more than 30 inked pixels, or at w / 2. Marking
    // starts there.
    cjk::ink::MarkCutColumns(p.counts.data(), p.values.data(), i, w / 2 - 1, box, p.marks.data(), cjk::ink::kColumns);
    const int first = KcrPieces(*ctx, p, box, pieces, maxPieces, false);
    // One piece means no cut was found; the other ways are tried only then, and only when the
    // caller asks for them.
    if (!splitFlag || first != 1) return first;

    // 2. A component at a corner of a node not much wider than a syllable.
    if (10 * w < 14 * hw) {
        std::vector<cjk::InkComponent> parts;
        try {
            parts = cjk::BuildComponentList(ctx->lineImage, box);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        if (parts.size() >= 2) {
            for (const cjk::InkComponent& c : parts) {
                // The component must end at the box's right edge and start in its last third: for
                // w = 30, at least 20 columns in.
                const bool rightEdge = c.right == box.right && 3 * (c.left - box.left) >= 2 * w;
                // Rows grow upward, so top is the larger number. low means that the component's
                // top lies in the lowest third of the box, high that it lies in the highest third.
                const bool low = 3 * (c.top - box.bottom) < h;
                const bool high = 3 * (box.top - c.top) < h;
                int kind = 0;
                if (rightEdge && low) {
                    kind = 1;
                } else if (rightEdge && high) {
                    kind = 2;
                } else if (c.left == box.left && 3 * (c.right - box.left + 1) <= w && high) {
                    kind = 3;
                }
                if (kind == 0) continue;
                bool thin = true;
                // The counts cover the whole column, other ink included, so a single column inked
                // for half the height or more rules the component out.
                for (int x = c.left; x <= c.right; ++x) thin &= 2 * p.counts[static_cast<size_t>(x - box.left)] < h;
                if (!thin) continue;
                BoxRect rest = box;
                if (kind == 3) {
                    rest.left = static_cast<int16_t>(c.right + 1);
                } else {
                    rest.right = static_cast<int16_t>(c.left - 1);
                }
                if (rest.left > rest.right) continue;
                TrimBoxToInk(ctx->lineImage, &rest);
                const BoxRect part{static_cast<int16_t>(c.left), static_cast<int16_t>(c.top),
                                   static_cast<int16_t>(c.right), static_cast<int16_t>(c.bottom)};
                // A component whose columns run into the neighbour's box is left to that
                // neighbour, and just the trimmed rest is returned.
                const bool reaches = kind == 3 ? (node->prev != nullptr && c.left <= node->prev->box.right)
                                               : (node->next != nullptr && c.right >= node->next->box.left);
                int n = 0;
                // A left component goes in before the rest and a right one after it, which keeps
                // the pieces in reading order.
                if (kind == 3 && !reaches && n < maxPieces) pieces[n++] = SegmentPiece{part, 0};
                if (n < maxPieces) pieces[n++] = SegmentPiece{rest, 0};
                if (kind != 3 && !reaches && n < maxPieces) pieces[n++] = SegmentPiece{part, 0};
                return n;
            }
        }
    }
    const LayoutNode* prev = node->prev;
    const LayoutNode* next = node->next;
    // A span counts as two syllables from 1.8 to 2.2 syllable widths: 72 to 88 columns for hw =
    // 40.
    auto spanFits = [hw](int32_t span) { return 10 * span >= 18 * hw && 10 * span <= 22 * hw; };
    // 3. Cuts near the middle of a node one or two syllables wide.
    if (hw < w && (w + hw / 2) / std::max(hw, 1) <= 2) {
        cjk::ink::MarkCutColumns(p.counts.data(), p.values.data(), w / 4, 3 * w / 4, box, p.marks.data(),
                                 cjk::ink::kColumns);
        // A tall, narrow neighbour can complete a span of two syllables with this node; the middle
        // of that span is then marked as the boundary. For a node starting at column 120 and a
        // next node ending at 199, the mark is (120 + 199) / 2 - 120 = 39. The next node is tried
        // first, and the first fit ends the search.
        for (const LayoutNode* n2 : {next, prev}) {
            if (n2 == nullptr || !(hw < 2 * HeightOf(n2->box) && 10 * WidthOf(n2->box) < 7 * hw)) continue;
            const int32_t from = n2 == next ? box.left : n2->box.left;
            const int32_t to = n2 == next ? n2->box.right : box.right;
            if (spanFits(to - from + 1)) {
                p.Mark((from + to) / 2 - box.left);
                break;
            }
        }
        int cuts[kKcrNodePieces];
        int count =
            cjk::ink::SelectCutColumns(p.marks.data(), p.counts.data(), p.values.data(), box, cuts, kKcrNodePieces);
        if (count == 0) {
            // Up to one and a half syllables wide, a node without a cut stays whole, trimmed to
            // its ink. A wider one gets a second try in its middle quarter, marked by changes of
            // the ink extent.
            if (2 * w <= 3 * hw) {
                BoxRect whole = box;
                TrimBoxToInk(ctx->lineImage, &whole);
                pieces[0] = SegmentPiece{whole, 0};
                return 1;
            }
            cjk::ink::MarkCutColumns(p.counts.data(), p.values.data(), 3 * w / 8, 5 * w / 8, box, p.marks.data(),
                                     kKcrModeExtent);
            count =
                cjk::ink::SelectCutColumns(p.marks.data(), p.counts.data(), p.values.data(), box, cuts, kKcrNodePieces);
        }
        return cjk::ink::PiecesFromCuts(ctx->lineImage, box, cuts, count, pieces, maxPieces);
    }
    // 4. One cut where narrow neighbours make two syllables of the span.
    if (w < hw && prev != nullptr && next != nullptr && 4 * WidthOf(prev->box) < 3 * hw &&
        2 * WidthOf(next->box) < hw && spanFits(next->box.right - prev->box.left + 1)) {
        // The three nodes together span two syllables, so the boundary is expected near the middle
        // of the span, and that column is marked besides those found in the node's middle quarter.
        cjk::ink::MarkCutColumns(p.counts.data(), p.values.data(), 3 * w / 8, 5 * w / 8, box, p.marks.data(),
                                 cjk::ink::kColumns);
        p.Mark((prev->box.left + next->box.right) / 2 - box.left);
        return KcrPieces(*ctx, p, box, pieces, maxPieces, false);
    }
    return first;
}

// Looks for cuts at the left end only, where ink may belong to the syllable before. Marking
// reaches from column 0 to the first column with ink in more than a quarter of the height, or to w
// / 4 if none comes earlier. Returns 0 for bad arguments and -1 when the profile could not be
// made.
int SplitLeadingPiece(LayoutNode* node, KoreanLineContext* ctx, SegmentPiece* pieces, int maxPieces) {
    if (node == nullptr || ctx == nullptr || pieces == nullptr || maxPieces < 1) return 0;
    const BoxRect box = node->box;
    const int32_t w = WidthOf(box), h = HeightOf(box);
    KcrColumns p;
    if (!p.Make(ctx->lineImage, box)) return -1;
    int i = 1;
    while (i < w / 4 && 4 * p.counts[static_cast<size_t>(i)] <= h) ++i;
    cjk::ink::MarkCutColumns(p.counts.data(), p.values.data(), 0, i, box, p.marks.data(), cjk::ink::kColumns);
    return KcrPieces(*ctx, p, box, pieces, maxPieces, true);
}

namespace {

// ---------------------------------------------------------------------------
// Phase 1: re-segmentation windows.

// Merges tiny pieces into a neighbour; pieces is changed in place.
void KcrMergeTinyPieces(const KoreanLineContext& ctx, std::vector<SegmentPiece>& pieces) {
    const float pitch = ctx.pitch;
    auto tiny = [](const BoxRect& b) { return WidthOf(b) < 10 && HeightOf(b) < 10; };
    size_t k = 0;
    // Stops at two pieces, the fewest that still leave a choice of segmentation. After a merge k
    // stays, so that the piece now at k is examined too.
    while (k < pieces.size() && pieces.size() > 2) {
        BoxRect& t = pieces[k].box;
        if (!tiny(t)) {
            ++k;
            continue;
        }
        if (k > 0) {
            BoxRect& pv = pieces[k - 1].box;
            const int32_t ph = HeightOf(pv);
            // A tick with its foot at least 3 rows above the neighbour's foot and its top in the
            // neighbour's lowest quarter is not merged leftwards. With ph = 40 and a foot at row
            // 100, a tick on rows 104 to 108 is one: 4 * 8 < 40.
            const bool lying = t.bottom - pv.bottom >= 3 && 4 * (t.top - pv.bottom) < ph;
            if (t.left - pv.right - 1 <= 1 && 2.0f * ph > pitch && 10.0f * (t.right - pv.left + 1) < 12.0f * pitch &&
                cjk::ink::MinimumInkGap(ctx.lineImage, pv, t, nullptr) == 0 && !lying) {
                pv.right = t.right;
                pieces.erase(pieces.begin() + static_cast<long>(k));
                continue;
            }
        }
        if (k + 1 < pieces.size()) {
            const BoxRect nx = pieces[k + 1].box;
            if (nx.left - t.right - 1 < 2 && 10.0f * (nx.right - t.left + 1) < 12.0f * pitch &&
                cjk::ink::MinimumInkGap(ctx.lineImage, t, nx, nullptr) <= 0) {
                // The tiny piece's slot takes the neighbour's rows and right edge but keeps its
                // own left edge and value; the neighbour's slot is then removed.
                t.top = nx.top;
                t.right = nx.right;
                t.bottom = nx.bottom;
                pieces.erase(pieces.begin() + static_cast<long>(k) + 1);
                continue;
            }
        }
        ++k;
    }
}

// Re-segments the window of `count` nodes from `first` (sibling order).
// True when its nodes were rewritten; *ended is set when the stage must end
// (no memory for a local context).
bool KcrResegmentWindow(KoreanLineContext* ctx, LayoutNode* first, int count, bool* ended) {
    const int32_t hh = ctx->hangulHeight, hw = ctx->hangulWidth;
    if (count > kKcrWindowNodes) return false;
    LayoutNode* nodes[kKcrWindowNodes] = {};
    LayoutNode* after = first;
    // Leaves after on the node behind the window, or null at the end of the line; new nodes are
    // inserted between the last rewritten node and it.
    for (int k = 0; k < count; ++k, after = after->next) {
        if (after == nullptr) return false;
        nodes[k] = after;
    }
    std::vector<SegmentPiece> pieces;
    try {
        pieces.reserve(kKcrWindowPieces);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        LayoutNode* n = nodes[k];
        const int32_t w = WidthOf(n->box), h = HeightOf(n->box);
        // The further ways to cut are asked for only when the node reads badly, is taller than
        // half a syllable and is wider than 0.8 of one.
        const bool splitFlag = KcrFirstDistance(n) >= 1700 && 2 * h > hh && 10 * w > 8 * hw;
        SegmentPiece own[kKcrNodePieces];
        const int got = SplitNodeIntoPieces(n, ctx, own, kKcrNodePieces, splitFlag);
        for (int j = 0; j < got; ++j) {
            // The window's array is checked before each piece goes in.
            if (static_cast<int>(pieces.size()) + 1 >= kKcrWindowPieces) return false;
            pieces.push_back(own[j]);
        }
    }
    // As many pieces as nodes is taken to mean that nothing was cut, so the window is left alone
    // before the costly reading.
    if (static_cast<int>(pieces.size()) == count) return false;
    if (pieces.size() > 2) KcrMergeTinyPieces(*ctx, pieces);
    if (pieces.size() < 2) return false;

    std::unique_ptr<KoreanLineContext> local = MakePieceContext(*ctx, pieces.data(), static_cast<int>(pieces.size()));
    if (local == nullptr) {
        *ended = true;
        return false;
    }
    std::vector<uint16_t> path;
    try {
        path.assign(pieces.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int16_t runs = 0;
    if (SegmentRangeByLattice(local.get(), static_cast<int32_t>(ctx->pitch), path.data(), &runs, 0,
                              static_cast<int>(pieces.size()) - 1, 0) < 0)
        return false;
    // The lattice path comes with its last segment first, while the nodes are filled from left to
    // right.
    std::reverse(path.begin(), path.begin() + runs);
    // A path with the same left and right edges as the present nodes brings no new segmentation,
    // so the old readings are kept.
    if (runs == count) {
        bool same = true;
        for (int k = 0; k < count && same; ++k) {
            const BoxRect& b = local->hypotheses.at(path[static_cast<size_t>(k)]).box;
            same = b.left == nodes[k]->box.left && b.right == nodes[k]->box.right;
        }
        if (same) return false;
    }
    LayoutNode* last = nullptr;
    // Segments go into the window's own nodes first. With 3 nodes and a path of 4, the fourth goes
    // into a new node; with a path of 2, the third node is released below.
    for (int k = 0; k < runs; ++k) {
        LayoutNode* n = nullptr;
        if (k < count) {
            n = nodes[k];
        } else {
            n = LayoutTree::InsertChar(ctx->tree, ctx->lineNode, last, after, BoxRect{-1, 0, 0, 0}, 0);
            if (n == nullptr) break;
            n->cand = CandidateList{};
        }
        CopySegmentToNode(&local->hypotheses.at(path[static_cast<size_t>(k)]), n);
        last = n;
    }
    for (int k = runs; k < count; ++k) LayoutTree::ReleaseChar(ctx->tree, nodes[k]);
    return true;
}

// Walks the line for a node that reads badly, widens a window around it on both sides until a node
// that should stay as it is, and has that window segmented again.
void KcrResegmentWindows(KoreanLineContext* ctx, bool* ended) {
    const int32_t hh = ctx->hangulHeight, hw = ctx->hangulWidth;
    LayoutNode* n = ctx->lineNode->child;
    while (n != nullptr) {
        const int32_t w = WidthOf(n->box), h = HeightOf(n->box);
        const int32_t d0 = KcrFirstDistance(n);
        const LayoutNode* p = n->prev;
        bool starts = false;
        if (2 * h > hh) {
            // Three levels of doubt: a distance over 1849 is enough alone; a node wider than hh
            // needs only more than 1700; from 1501 on, such a wide node also needs a tall node
            // before it that is narrow or runs into its box.
            starts = d0 > 1849 || (w > hh && d0 > 1700) ||
                     (w > hh && d0 >= 1501 && p != nullptr && 2 * HeightOf(p->box) > hh &&
                      (10 * WidthOf(p->box) < 7 * hw || p->box.right > n->box.left + 1));
        }
        if (!starts) {
            n = n->next;
            continue;
        }
        // Backwards.
        LayoutNode* first = n;
        int count = 1;
        for (LayoutNode* q = n->prev; q != nullptr; q = q->prev) {
            const int32_t qw = WidthOf(q->box), qh = HeightOf(q->box);
            const LayoutNode* right = q->next;
            if (qw < 10 && qh < 10) break;
            if (KcrQuoteOrComma(KcrFirstCode(q))) break;
            if (2 * (right->box.left - q->box.right - 1) > hw) break;
            // A node that looks like a whole syllable ends the window and stays out of it. It is
            // wider than 0.8 of a syllable or, from the second node back, wider than half of one
            // and higher than 0.85 of hh. It may not be wider than hh, nor reach more than one
            // column past the left edge of the node to its right unless it is wider than hw.
            if (2 * qw > hw && (10 * qw > 8 * hw || (q != n->prev && 100 * qh > 85 * hh)) &&
                (q->box.right < right->box.left + 2 || qw > hw) && qw <= hh)
                break;
            first = q;
            ++count;
        }
        // Forwards.
        for (LayoutNode* q = n->next; q != nullptr; q = q->next) {
            const int32_t qw = WidthOf(q->box), qh = HeightOf(q->box);
            if (qw < 10 && qh < 10) break;
            if (KcrQuoteOrComma(KcrFirstCode(q))) break;
            if (2 * (q->box.left - q->prev->box.right - 1) > hw) break;
            // Forwards the distance counts as well: a node of syllable width ends the window only
            // below 1850, so a doubtful one is taken in.
            if (KcrFirstDistance(q) < 1850 && qh <= 2 * qw && 10 * qw > 8 * hw && qw <= hh) break;
            ++count;
        }
        // On after the window when it was rewritten, else after N.
        LayoutNode* after = first;
        // Found before the rewrite, which may release nodes of the window or add new ones; the
        // node behind the window survives both.
        for (int k = 0; k < count && after != nullptr; ++k) after = after->next;
        LayoutNode* next = n->next;
        const bool rewritten = KcrResegmentWindow(ctx, first, count, ended);
        if (*ended) return;
        // Without a rewrite the walk goes on right after n and not behind the window, so a later
        // node can still start a window of its own.
        n = rewritten ? after : next;
    }
}

// ---------------------------------------------------------------------------
// Phase 2: touching syllable pairs.

void KcrRecutTouchingPairs(KoreanLineContext* ctx, bool* ended) {
    const uint8_t* table = KoreanModule::Recognizer().tables().hangulLayout;
    if (table == nullptr) return;
    for (LayoutNode* a = ctx->lineNode->child; a != nullptr && a->next != nullptr; a = a->next) {
        LayoutNode* b = a->next;
        // A pair counts as touching only when no blank column lies between the boxes.
        if (b->box.left > a->box.right + 1) continue;
        const int32_t clsA = KcrSyllableClass(KcrFirstCode(a));
        if (clsA < 0 || KcrSyllableClass(KcrFirstCode(b)) < 0) continue;
        const hangul::HangulLayoutRecord rec = hangul::HangulLayoutOf(table, clsA);
        const int t = rec.Type();
        bool stem = false;
        // The tens digit of the type bounds the slots looked at: type 21 checks codes 1 and 2,
        // type 31 codes 1 to 3. The first syllable qualifies with a 2, 3 or 4 in one of them.
        for (int k = 1; k <= t / 10 && k < hangul::kHangulLayoutRecordBytes; ++k) {
            const int c = rec.Code(k);
            if (c == 2 || c == 3 || c == 4) {
                stem = true;
                break;
            }
        }
        if (!stem) continue;
        int row = 0;
        if (cjk::ink::FindTouchRow(ctx->lineImage, a->box, b->box, &row) > 0) continue;
        // The touch must lie high enough on the first box. With a height of 40 and its bottom at
        // row 100, that is from row 110 on for types 21 and 31, and from row 120 on for the
        // others.
        const int32_t q = (t == 21 || t == 31) ? HeightOf(a->box) / 4 : HeightOf(a->box) / 2;
        if (row < a->box.bottom + q) continue;
        SegmentPiece cut[kKcrNodePieces];
        const int k = SplitLeadingPiece(b, ctx, cut, kKcrNodePieces);
        if (k <= 1) continue;
        SegmentPiece pieces[kKcrNodePieces + 1];
        pieces[0] = SegmentPiece{a->box, a->boxValue};
        for (int j = 0; j < k; ++j) pieces[j + 1] = cut[j];
        std::unique_ptr<KoreanLineContext> local = MakePieceContext(*ctx, pieces, k + 1);
        if (local == nullptr) {
            *ended = true;
            return;
        }
        // The present pair sets the sum to beat. With distances 900 and 1000 best starts at 1900;
        // the first marked split is taken even at 2100, best becomes 2100, and from then on only a
        // lower sum replaces it.
        int32_t best = KcrFirstDistance(a) + KcrFirstDistance(b);
        bool markedTaken = false;
        int takenFirst = -1, takenSecond = -1;
        // The first syllable gets pieces 0 to s, the second s + 1 to k. The range of s gives the
        // first at least one new piece and leaves the second at least one: for k = 3 the splits
        // are 0-1 with 2-3, and 0-2 with 3.
        for (int s = 1; s <= k - 1; ++s) {
            const int h1 = EnsureSegmentHypothesis(local.get(), 0, s, false);
            const int h2 = EnsureSegmentHypothesis(local.get(), s + 1, k, false);
            if (h1 < 0 || h2 < 0) continue;
            const cjk::SegmentHypothesis& r1 = local->hypotheses.at(h1);
            const cjk::SegmentHypothesis& r2 = local->hypotheses.at(h2);
            bool marked = false;
            const int32_t cls1 = KcrSyllableClass(cjk::BestCode(r1));
            if (cls1 >= 0) {
                const hangul::HangulLayoutRecord rec1 = hangul::HangulLayoutOf(table, cls1);
                for (int c = 1; c <= t / 10 && c < hangul::kHangulLayoutRecordBytes; ++c)
                    marked |= rec1.Code(c) == 0 || rec1.Code(c) == 1;
            }
            const int32_t sum = cjk::BestDistance(r1) + cjk::BestDistance(r2);
            if (sum < best || (!markedTaken && marked)) {
                best = sum;
                markedTaken |= marked;
                takenFirst = h1;
                takenSecond = h2;
            }
        }
        // Both nodes are filled from the same split, so each piece ends up in exactly one of them.
        // The number of nodes does not change in this phase.
        if (takenFirst >= 0) {
            CopySegmentToNode(&local->hypotheses.at(takenFirst), a);
            CopySegmentToNode(&local->hypotheses.at(takenSecond), b);
        }
    }
}

// ---------------------------------------------------------------------------
// Phase 3: mark and stroke repairs.

bool KcrInsideBand(const BoxRect& x, const BoxRect& p, int divisor) {
    // With P on rows 100 to 139 (height 40) and divisor 4, X must lie within rows 110 to 129. A
    // larger divisor gives a taller band.
    const int32_t shrink = HeightOf(p) / divisor;
    return x.bottom >= p.bottom + shrink && x.top <= p.top - shrink;
}

// P takes X's box to its right and is read again; X is released. X's next.
LayoutNode* KcrAbsorbRight(KoreanLineContext* ctx, LayoutNode* p, LayoutNode* x, bool takeHeights) {
    BoxRect u = p->box;
    u.right = x->box.right;
    // A bar taller than P passes its rows on; for a small mark P's own rows have to stay, or the
    // box would shrink to the mark's height.
    if (takeHeights) {
        u.top = x->box.top;
        u.bottom = x->box.bottom;
    }
    KcrReadIntoNode(ctx, u, p->boxValue, p);
    // Set even when no context could be made, because X, which held the right part of the box, is
    // released next.
    p->box = u;
    LayoutNode* next = x->next;
    LayoutTree::ReleaseChar(ctx->tree, x);
    return next;
}

// The rules for X; the node to examine next.
LayoutNode* KcrRepairMark(KoreanLineContext* ctx, LayoutNode* x) {
    const int32_t hh = ctx->hangulHeight, hw = ctx->hangulWidth;
    LayoutNode* p = x->prev;
    LayoutNode* nx = x->next;
    const uint16_t c = KcrFirstCode(x);
    const int32_t d0 = KcrFirstDistance(x);
    const BoxRect xb = x->box;
    const int32_t xh = HeightOf(xb);

    // 1. A bar after a character.
    if ((c == '1' || c == 'I' || c == 'l' || c == '|' || c == '}') && p != nullptr &&
        10.0f * (xb.right - p->box.left + 1) < 12.0f * ctx->pitch) {
        const uint16_t pc = KcrFirstCode(p);
        const BoxRect pb = p->box;
        const int32_t ph = HeightOf(pb);
        // The bar must reach above the character, at least 3 rows below it, and be more than 1.25
        // times as high; both are then read as one box. For 7 the same ratio holds, but one row
        // below is enough.
        if (pc == '0' || pc == 'O' || pc == 'o') {
            if (xb.top > pb.top && pb.bottom - xb.bottom > 2 && 8 * xh > 10 * ph)
                return KcrAbsorbRight(ctx, p, x, true);
        } else if (pc == '7') {
            if (xb.top > pb.top && xb.bottom < pb.bottom && 10 * ph < 8 * xh) return KcrAbsorbRight(ctx, p, x, true);
        } else if (pc > 255) {
            // A syllable with a bar is looked up and not read again. Table A is asked only at a
            // gap of at most 5 columns, then table E at whatever gap the pitch test above lets
            // through. A value of 0 is taken as no pair.
            const uint16_t key = KcrSwap(pc);
            uint16_t value = 0;
            if (xb.left - pb.right - 1 <= 5) value = LookupCodePair(key, RightStrokePairsA, 74);
            if (value == 0) value = LookupCodePair(key, RightStrokePairsE, 89);
            if (value != 0) {
                PlaceCandidateCode(&p->cand, KcrSwap(value), 0);
                p->box.right = xb.right;
                p->box.top = std::max(pb.top, xb.top);
                p->box.bottom = std::min(pb.bottom, xb.bottom);
                LayoutTree::ReleaseChar(ctx->tree, x);
                return nx;
            }
        }
        return nx;
    }
    // 2. A mark inside the band of the character before it.
    if (p != nullptr && xb.left - p->box.right - 1 <= 1) {
        if ((c == '-' || c == '.' || c == '`') && KcrInsideBand(xb, p->box, 4)) return KcrAbsorbRight(ctx, p, x, false);
        if (c == ':' && KcrInsideBand(xb, p->box, 5)) return KcrAbsorbRight(ctx, p, x, false);
    }
    // 3. A bracket glued to a syllable.
    if ((c == '<' || c == '{' || ((c == 'C' || c == 'c') && d0 > 1850)) && p != nullptr && KcrFirstCode(p) > 255 &&
        xb.left - p->box.right - 1 <= 1) {
        KcrColumns cols;
        if (!cols.Make(ctx->lineImage, xb)) return nx;
        // The first rise of more than 3 pixels between neighbouring columns sets the boundary.
        // Counts 5, 6, 14 give i = 1: the syllable takes the first two columns and the bracket
        // starts at the third. Without such a rise both nodes stay as they are.
        for (int i = 0; i + 1 < cols.width; ++i) {
            if (cols.counts[static_cast<size_t>(i) + 1] > cols.counts[static_cast<size_t>(i)] + 3) {
                BoxRect pb = p->box;
                pb.right = static_cast<int16_t>(xb.left + i);
                BoxRect rest = xb;
                rest.left = static_cast<int16_t>(xb.left + i + 1);
                KcrReadIntoNode(ctx, pb, p->boxValue, p);
                KcrReadIntoNode(ctx, rest, x->boxValue, x);
                break;
            }
        }
        return nx;
    }
    // 4. Three dots.
    if (c == '.' && nx != nullptr && nx->next != nullptr && KcrFirstCode(nx) == '.' && KcrFirstCode(nx->next) == '.' &&
        std::abs(nx->box.bottom - xb.bottom) <= 4 && std::abs(nx->next->box.bottom - xb.bottom) <= 4) {
        LayoutNode* third = nx->next;
        LayoutNode* after = third->next;
        // The first dot's node becomes the ellipsis and keeps its distance. The other two are
        // released, so the walk has to go on behind the third.
        x->cand.count = 1;
        x->cand.codes[0] = kKcrEllipsis;
        x->cand.aux[0] = 0;
        x->box.right = third->box.right;
        LayoutTree::ReleaseChar(ctx->tree, nx);
        LayoutTree::ReleaseChar(ctx->tree, third);
        return after;
    }
    // 5. A vowel tick cut off its syllable.
    if (c > 255 && nx != nullptr && 10 * WidthOf(nx->box) > 9 * hw && 2 * HeightOf(nx->box) > hh &&
        nx->box.left < xb.right + 2) {
        // Only a syllable with a listed partner is tried. The partner is in table byte order and
        // is swapped before it is compared with a reading.
        const uint16_t partner = LookupConfusableSyllable(KcrSwap(c));
        if (partner == 0) return nx;
        const BoxRect nb = nx->box;
        const int32_t nw = WidthOf(nb);
        KcrColumns cols;
        if (!cols.Make(ctx->lineImage, nb)) return nx;
        cjk::ink::MarkCutColumns(cols.counts.data(), cols.values.data(), 2, 3 * nw / 8, nb, cols.marks.data(),
                                 kKcrModeExtent);
        SegmentPiece pieces[kKcrNodePieces];
        const int count = KcrPieces(*ctx, cols, nb, pieces, kKcrNodePieces, false);
        for (int k = 0; k < count; ++k) {
            const BoxRect& pc = pieces[k].box;
            // A tick must be small and near the middle height of X. With X on rows 100 to 139, it
            // may reach no higher than row 131 and no lower than row 114, and the first piece must
            // also touch X. A piece that fails ends the search.
            if (HeightOf(pc) > 14 || WidthOf(pc) > 14) break;
            if (pc.top > xb.top - xh / 5 || pc.bottom <= xb.bottom + xh / 3) break;
            if (k == 0 && cjk::ink::MinimumInkGap(ctx->lineImage, xb, pc, nullptr) > 0) break;
            const BoxRect joined{xb.left, xb.top, pc.right, xb.bottom};
            const SegmentPiece one{joined, x->boxValue};
            std::unique_ptr<KoreanLineContext> local = MakePieceContext(*ctx, &one, 1);
            if (local == nullptr) return nx;
            RecognizeSegment(local.get(), 0, static_cast<int32_t>(ctx->pitch), 0, true, false);
            // X stays untouched until the wider box reads exactly as the partner; on another
            // reading the box is extended by the next piece and tried again.
            if (cjk::BestCode(local->hypotheses.at(0)) != KcrSwap(partner)) continue;
            CopySegmentToNode(&local->hypotheses.at(0), x);
            BoxRect rest = nb;
            // The next node gives up the columns X now holds and is read again from what is left.
            rest.left = static_cast<int16_t>(joined.right + 1);
            if (rest.left <= rest.right) KcrReadIntoNode(ctx, rest, nx->boxValue, nx);
            return nx;
        }
    }
    return nx;
}

// ---------------------------------------------------------------------------
// Phase 4: letters, digits and bars inside a run of syllables.

// A letter, digit or bar: what a syllable's own stroke or a scratched
// syllable is read as when it stands on its own.
bool KcrStrayPieceCode(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '|' || c == ']' ||
           c == '}' || c == '[' || c == '{';
}

// Reads a box on its own into a scratch node; its first code and distance,
// or code 0 when no context could be made.
LayoutNode KcrReadScratch(KoreanLineContext* ctx, const BoxRect& box, int16_t value) {
    LayoutNode scratch{};
    if (!KcrReadIntoNode(ctx, box, value, &scratch)) scratch.cand.count = 0;
    return scratch;
}

// A syllable reading of a union, accepted when the union is at most 1.2
// pitches wide and a syllable among its candidates is not doubtful (that
// syllable then comes first).
bool KcrSyllableUnion(KoreanLineContext* ctx, const BoxRect& box, int16_t value, LayoutNode* into) {
    if (10.0f * static_cast<float>(WidthOf(box)) > 12.0f * ctx->pitch) return false;
    LayoutNode scratch = KcrReadScratch(ctx, box, value);
    int first = -1;
    for (int k = 0; k < scratch.cand.count && k < kMaxCandidates && first < 0; ++k) {
        if (KcrSyllableClass(scratch.cand.codes[k]) >= 0) first = k;
    }
    // With '8' at 1200 and a syllable at 1500 the union is accepted and the syllable moved to the
    // front; with the syllable at 1900 it is refused and into is left unchanged.
    if (first < 0 || scratch.cand.dist[first] > 1849) return false;
    if (first > 0) PlaceCandidateCode(&scratch.cand, scratch.cand.codes[first], 0);
    // Only the candidates and the box are copied, so a node in the tree keeps its links to its
    // neighbours.
    into->cand = scratch.cand;
    into->box = scratch.box;
    return true;
}

// Rows grow upward, so the enclosing box takes the larger top and the smaller bottom.
BoxRect KcrUnion(const BoxRect& a, const BoxRect& b) {
    return BoxRect{std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

// Stray pieces that touch the syllable after them: a stroke of one syllable
// reaching into the next made the cut inside the next one (을사용 read
// 웁A1용, the cut through the bar of 용, so the pieces together read no
// syllable). The pieces and that syllable are cut again in two in the
// valleys of their column ink within the middle third (each valley's first,
// middle and last column, the six thinnest tried); the cut whose halves both
// read as syllables that are not doubtful, with the least distance together,
// is taken.
bool KcrRecutWithNext(KoreanLineContext* ctx, LayoutNode* x, LayoutNode* y, LayoutNode* q) {
    constexpr int kTries = 6;
    const BoxRect all = KcrUnion(KcrUnion(x->box, y->box), q->box);
    const int width = WidthOf(all);
    // 2.4 pitches are two syllables at the limit of 1.2 that KcrSyllableUnion sets for each half.
    if (width < 6 || 10.0f * static_cast<float>(width) > 24.0f * ctx->pitch) return false;
    std::vector<uint16_t> counts;
    std::vector<int> columns;
    try {
        counts.assign(static_cast<size_t>(width), 0);
        columns.reserve(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    cjk::ink::CountInk(ctx->lineImage, all, counts.data(), cjk::ink::kColumns);
    const auto ink = [&](int i) { return counts[static_cast<size_t>(i)]; };
    // Each valley (a run of equal counts with more ink on both sides) gives
    // its first, middle and last column: a stroke reaching over from either
    // side keeps the count flat up to the other syllable.
    const int from = std::max(1, width / 3), to = std::min(width - width / 3, width - 1);
    // Covers the middle third: columns 20 to 39 for a width of 60. The bounds also keep i - 1 and
    // j + 1 inside the profile.
    for (int i = from; i < to;) {
        int j = i;
        while (j + 1 < to && ink(j + 1) == ink(i)) ++j;
        if (ink(i - 1) > ink(i) && ink(j + 1) > ink(i)) {
            columns.push_back(i);
            // A flat valley over columns 21 to 24 gives 21, 22 and 24; a valley one column wide
            // gives just that column.
            if (j - i >= 2) columns.push_back((i + j) / 2);
            if (j > i) columns.push_back(j);
        }
        i = j + 1;
    }
    // The thinnest columns come first; the stable sort keeps left before right at equal ink, which
    // decides the ones that fall within the six tries.
    std::stable_sort(columns.begin(), columns.end(), [&](int a, int b) { return ink(a) < ink(b); });
    LayoutNode best[2] = {};
    int32_t bestSum = -1;
    for (size_t k = 0; k < columns.size() && k < static_cast<size_t>(kTries); ++k) {
        // Valley columns count from the left edge of the union, while the cut is passed as a
        // column of the image.
        const int cut = all.left + columns[k];
        SegmentPiece halves[2];
        if (cjk::ink::PiecesFromCuts(ctx->lineImage, all, &cut, 1, halves, 2) != 2) continue;
        LayoutNode left{}, right{};
        if (!KcrSyllableUnion(ctx, halves[0].box, x->boxValue, &left) ||
            !KcrSyllableUnion(ctx, halves[1].box, halves[1].value, &right)) {
            continue;
        }
        const int32_t sum = KcrFirstDistance(&left) + KcrFirstDistance(&right);
        if (bestSum < 0 || sum < bestSum) {
            bestSum = sum;
            best[0] = left;
            best[1] = right;
        }
    }
    if (bestSum < 0) return false;
    // The two halves go into the first stray piece and the syllable after it. A second stray piece
    // has nothing left to hold and is released.
    x->box = best[0].box;
    x->cand = best[0].cand;
    q->box = best[1].box;
    q->cand = best[1].cand;
    if (y != x) LayoutTree::ReleaseChar(ctx->tree, y);
    return true;
}

// One or two letters, digits or bars set close between syllables (or after
// the last one) are a syllable cut apart at its vowel stroke (사 read "A1",
// 하 "81") or a stroke cut off the syllable before (계 read "켜]"), or a
// scratched syllable read as a letter (니 read "q"). The pieces together, then
// the syllable before with them, are read again and taken when they read as
// one syllable; a lone piece three quarters of a syllable wide takes the
// first syllable among its candidates.
LayoutNode* KcrJoinStrayPieces(KoreanLineContext* ctx, LayoutNode* x) {
    const int32_t hw = ctx->hangulWidth, hh = ctx->hangulHeight;
    LayoutNode* p = x->prev;
    if (p == nullptr || !KcrStrayPieceCode(KcrFirstCode(x)) || KcrSyllableClass(KcrFirstCode(p)) < 0) return x->next;
    LayoutNode* y = x;
    if (x->next != nullptr && KcrStrayPieceCode(KcrFirstCode(x->next))) y = x->next;
    LayoutNode* q = y->next;
    // Anything but a syllable behind the pieces ends the rule. A run of three or more digits thus
    // stays as it is, since its later digits have no syllable before them.
    if (q != nullptr && KcrSyllableClass(KcrFirstCode(q)) < 0) return q;
    auto within = [&](int32_t most) {
        return x->box.left - p->box.right - 1 <= most && (y == x || y->box.left - x->box.right - 1 <= most) &&
               (q == nullptr || q->box.left - y->box.right - 1 <= most);
    };
    // For hw = 40 gaps of up to 6 columns are allowed; for small text the limit does not fall
    // below 2.
    if (within(std::max(2, hw / 6))) {
        const BoxRect pieces = KcrUnion(x->box, y->box);
        // A refused union changes no node, so each try starts from the same state: first the two
        // pieces alone, then with the syllable before, and last the recut, which also alters the
        // syllable after.
        if (y != x && KcrSyllableUnion(ctx, pieces, x->boxValue, x)) {
            LayoutTree::ReleaseChar(ctx->tree, y);
            return q;
        }
        if (KcrSyllableUnion(ctx, KcrUnion(p->box, pieces), p->boxValue, p)) {
            if (y != x) LayoutTree::ReleaseChar(ctx->tree, y);
            LayoutTree::ReleaseChar(ctx->tree, x);
            return q;
        }
        if (q != nullptr && q->box.left <= y->box.right + 1 && KcrRecutWithNext(ctx, x, y, q)) return q;
    }
    // No new reading is made here: a lone wide piece, at gaps of up to hw / 3, has its first
    // syllable candidate moved to the front. The search starts at 1 because candidate 0 is the
    // stray code itself.
    if (y == x && within(hw / 3) && 4 * WidthOf(x->box) >= 3 * hw && 3 * HeightOf(x->box) >= hh) {
        for (int k = 1; k < x->cand.count && k < kMaxCandidates; ++k) {
            if (KcrSyllableClass(x->cand.codes[k]) >= 0) {
                PlaceCandidateCode(&x->cand, x->cand.codes[k], 0);
                break;
            }
        }
    }
    return q;
}

}  // namespace

// Runs the phases on one line and changes its nodes in place. Lines with a rotation other than 0
// or 2 are left alone, as are lines with a hangulWidth of 0, since many limits are shares of that
// width. The tree is needed because nodes are inserted and released.
void ApplyHangulCharRules(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->lineNode == nullptr || ctx->tree == nullptr) return;
    if ((ctx->rotation != 0 && ctx->rotation != 2) || ctx->hangulWidth == 0) return;
    if (ctx->lineNode->child == nullptr) return;
    bool ended = false;
    KcrResegmentWindows(ctx, &ended);
    // When a local context could not be made, the remaining phases are skipped; nodes already
    // rewritten keep their new readings.
    if (ended) return;
    KcrRecutTouchingPairs(ctx, &ended);
    if (ended) return;
    // Each call returns the node to go on with, because it may have released the one it was given
    // or those behind it.
    for (LayoutNode* x = ctx->lineNode->child; x != nullptr;) x = KcrRepairMark(ctx, x);
    for (LayoutNode* x = ctx->lineNode->child; x != nullptr;) x = KcrJoinStrayPieces(ctx, x);
}

}  // namespace engine::korean
