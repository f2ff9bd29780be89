// The Thai module's touching-glyph split: a glyph wider than the line's
// glyphs is cut into the run of pieces that reads best, when every piece
// reads clearly better than the whole.
// Clusters set close (poor print, tight tracking) touch at their bowls and
// come to the classifier as one component; read whole they take the wide
// class that looks least unlike them.
// Before it, small pieces pressed between two letters (ink a scratch cut
// off a glyph) go back to the neighbour they read best with, or go, and
// two tall neighbours at most one pixel apart or overlapping a little (a
// letter an upright scratch cut in two, or a thin joint lost at a small
// size) become one when together they read better than either.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
using modules::CutPiece;
using modules::line_support::CandidateCount;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

int ThaiModule::TouchingWidth(const CharNode* line, int W, int H) {
    std::vector<int> widths;
    for (const CharNode* r = line->firstChild; r != nullptr; r = r->next)
        if (!r->space && 2 * SpanHeight(r) >= H) widths.push_back(Width(r));
    if (widths.empty()) return W;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return std::min(W, widths[widths.size() / 2]);
}

bool ThaiModule::SplitTouchingGlyphs(ThaiLine& state) {
    LineContext& context = *state.context;
    const int H = state.height, W = TouchingWidth(state.line, state.width, H);
    // Columns cut a leaning line's glyphs across their strokes: its touching
    // glyphs are left whole.
    if (W < 4 || H < 4 || state.stroke) return true;
    const int minPiece = std::max(2, W / 4), stride = std::max(1, H / kTouchingStrideParts);
    for (CharNode* r = state.line->firstChild; r != nullptr; r = r->next) {
        if (r->space || r->bitmap == nullptr || CandidateCount(r) == 0) continue;
        const int w = Width(r), h = SpanHeight(r);
        if (10 * w < kTouchingWidth * W || 2 * h < H) continue;
        const uint16_t whole = DistanceOfFirstMatching(r->classes, r->distances, CandidateCount(r), r->positionFlags);
        if (whole < kTouchingWholeFloor) continue;
        // Cuts every stride columns: where clusters set close touch, their
        // stems stand side by side, so the join is no valley of the ink.
        std::vector<int> points{0};
        for (int x = minPiece; x <= w - minPiece; x += stride) points.push_back(x);
        if (points.size() < 2) continue;
        points.push_back(w);
        const int n = static_cast<int>(points.size());
        // Every run of columns between two points read once: its pieces and
        // the distance of its first candidate that fits its place.
        std::vector<CutPiece> pieces(static_cast<size_t>(n * n));
        auto at = [&](int i, int j) -> CutPiece& { return pieces[static_cast<size_t>(i * n + j)]; };
        auto read = [&](int i, int j) {
            CutPiece& p = at(i, j);
            const int a = points[static_cast<size_t>(i)], b = points[static_cast<size_t>(j)] - 1;
            if (b - a + 1 > kTouchingPieceWidth * W / 10 || b - a + 1 < minPiece) return;
            p.box = modules::BoxOf(r);
            p.box.left = static_cast<int16_t>(r->left + a);
            p.box.right = static_cast<int16_t>(r->left + b);
            p.bits = CropGlyphColumns(r->bitmap, &p.box, w, h, a, b);
            if (!p.bits) return;
            if (!ClassifyBitmap(context, p.bits.get(), p.box, &p.list, W, H, state.kinds, state.kindMask)) {
                p.bits.reset();
                return;
            }
            const CharNode* after = r->next;
            p.flags = modules::ComputePositionClass(State(), p.box.left, p.box.top, p.box.right, p.box.bottom, r->prev,
                                                    after, context.metrics, W, H, state.stroke, BoxPosition);
            p.score = DistanceOfFirstMatching(p.list.classes, p.list.distances,
                                              std::min<int>(p.list.count, modules::kCandidateSlots), p.flags);
        };
        // The run of pieces whose worst reads best; fewer pieces on a tie.
        std::vector<int> worst(static_cast<size_t>(n), modules::kNoScore + 1), from(static_cast<size_t>(n), -1),
            count(static_cast<size_t>(n), 0);
        worst[0] = 0;
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i) {
                if (i == 0 && j == n - 1) continue;  // the whole glyph
                if (worst[static_cast<size_t>(i)] > modules::kNoScore) continue;
                read(i, j);
                const CutPiece& p = at(i, j);
                if (!p.bits) continue;
                const int m = std::max<int>(worst[static_cast<size_t>(i)], p.score);
                const int c = count[static_cast<size_t>(i)] + 1;
                if (m < worst[static_cast<size_t>(j)] ||
                    (m == worst[static_cast<size_t>(j)] && c < count[static_cast<size_t>(j)]))
                    worst[static_cast<size_t>(j)] = m, from[static_cast<size_t>(j)] = i,
                    count[static_cast<size_t>(j)] = c;
            }
        const int best = worst[static_cast<size_t>(n - 1)];
        if (best > kTouchingPieceCeiling || 100 * best >= kTouchingGainPercent * static_cast<int>(whole)) continue;
        // The pieces from the right: the last takes the node, the others go
        // before it in their order.
        std::vector<int> cuts;
        for (int j = n - 1; j > 0; j = from[static_cast<size_t>(j)]) cuts.push_back(j);
        CharNode* leftmost = r;
        CharNode* node = r;
        for (size_t k = 0; k < cuts.size(); ++k) {
            const int j = cuts[k], i = from[static_cast<size_t>(j)];
            CutPiece piece = std::move(at(i, j));
            if (k == 0) {
                modules::TakePiece(node, std::move(piece));
                continue;
            }
            CharNode* added = modules::InsertSplitPiece(state.tree, leftmost, std::move(piece));
            if (added == nullptr) return false;
            leftmost = added;
        }
    }
    return true;
}

bool ThaiModule::IsScratchPiece(const CharNode* n, int W, int H) {
    const CharNode* p = n->prev;
    const CharNode* q = n->next;
    if (n->space || p == nullptr || q == nullptr || p->space || q->space || n->bitmap == nullptr ||
        p->bitmap == nullptr || q->bitmap == nullptr || CandidateCount(p) == 0 || CandidateCount(q) == 0)
        return false;
    // Small, pressed against the glyphs on both sides, within the letters'
    // rows: clear of their foot and head, or reaching into a letter's
    // columns.
    const int gap = std::max(1, W / kScratchGapParts);
    const int foot = std::max(p->bottom, q->bottom), margin = std::max(1, H / 8);
    if (kScratchPieceParts * Width(n) > W || kScratchPieceParts * SpanHeight(n) > H || 2 * SpanHeight(p) < H ||
        2 * SpanHeight(q) < H || n->left - p->right - 1 > gap || q->left - n->right - 1 > gap || n->bottom < foot ||
        n->top > foot + H - 1)
        return false;
    const bool inside = n->bottom >= foot + margin && n->top <= foot + H - 1 - margin;
    return inside || n->left <= p->right || n->right >= q->left;
}

bool ThaiModule::UniteScratchPieces(ThaiLine& state) {
    LineContext& context = *state.context;
    const int W = state.width, H = state.height;
    if (W < 4 || H < 4) return true;
    for (CharNode* n = state.line->firstChild; n != nullptr;) {
        CharNode* next = n->next;
        if (!IsScratchPiece(n, W, H)) {
            n = next;
            continue;
        }
        // United with the neighbour it reads best with, when that reads
        // nearer than the neighbour alone; dropped otherwise.
        CharNode* best = nullptr;
        CutPiece taken;
        for (CharNode* m : {n->prev, n->next}) {
            CutPiece piece;
            piece.bits =
                modules::UniteGlyphBitmaps(&piece.box, modules::BoxOf(m), modules::BoxOf(n), m->bitmap, n->bitmap);
            if (!piece.bits) return false;
            if (!ClassifyBitmap(context, piece.bits.get(), piece.box, &piece.list, W, H, state.kinds, state.kindMask))
                continue;
            piece.flags =
                modules::ComputePositionClass(State(), piece.box.left, piece.box.top, piece.box.right, piece.box.bottom,
                                              m == n->prev ? m->prev : n->prev, m == n->prev ? n->next : m->next,
                                              context.metrics, W, H, state.stroke, BoxPosition);
            piece.score =
                DistanceOfFirstMatching(piece.list.classes, piece.list.distances,
                                        std::min<int>(piece.list.count, modules::kCandidateSlots), piece.flags);
            const uint16_t alone =
                DistanceOfFirstMatching(m->classes, m->distances, CandidateCount(m), m->positionFlags);
            if (piece.score < alone && (best == nullptr || piece.score < taken.score)) {
                best = m;
                taken = std::move(piece);
            }
        }
        if (best != nullptr) modules::TakePiece(best, std::move(taken));
        LayoutTree::ReleaseChar(state.tree, n);
        n = next;
    }
    return true;
}

bool ThaiModule::UniteCutHalves(ThaiLine& state) {
    LineContext& context = *state.context;
    const int W = state.width, H = state.height;
    // A leaning line's letters overhang one another and stand a pixel
    // apart where their boxes meet.
    if (W < 4 || H < 4 || state.stroke) return true;
    for (CharNode* a = state.line->firstChild; a != nullptr && a->next != nullptr;) {
        CharNode* b = a->next;
        if (a->space || b->space || a->bitmap == nullptr || b->bitmap == nullptr || CandidateCount(a) == 0 ||
            CandidateCount(b) == 0 || b->left - a->right - 1 > 1 || 4 * (a->right - b->left + 1) > W ||
            10 * (b->right - a->left + 1) > kTouchingWidth * W || 2 * SpanHeight(a) < H || 2 * SpanHeight(b) < H) {
            a = b;
            continue;
        }
        CutPiece piece;
        piece.bits = modules::UniteGlyphBitmaps(&piece.box, modules::BoxOf(a), modules::BoxOf(b), a->bitmap, b->bitmap);
        if (!piece.bits) return false;
        if (!ClassifyBitmap(context, piece.bits.get(), piece.box, &piece.list, W, H, state.kinds, state.kindMask)) {
            a = b;
            continue;
        }
        piece.flags =
            modules::ComputePositionClass(State(), piece.box.left, piece.box.top, piece.box.right, piece.box.bottom,
                                          a->prev, b->next, context.metrics, W, H, state.stroke, BoxPosition);
        piece.score = DistanceOfFirstMatching(piece.list.classes, piece.list.distances,
                                              std::min<int>(piece.list.count, modules::kCandidateSlots), piece.flags);
        const uint16_t da = DistanceOfFirstMatching(a->classes, a->distances, CandidateCount(a), a->positionFlags);
        const uint16_t db = DistanceOfFirstMatching(b->classes, b->distances, CandidateCount(b), b->positionFlags);
        // Read together nearer than either half alone, and clearly.
        if (piece.score < std::min(da, db) && piece.score <= kTouchingPieceCeiling) {
            modules::TakePiece(a, std::move(piece));
            LayoutTree::ReleaseChar(state.tree, b);
            continue;
        }
        a = b;
    }
    return true;
}

}  // namespace engine::thai
