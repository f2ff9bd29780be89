// Cutting touching glyphs apart: at the cut columns of their column profiles
// or, failing those, at their best ink valley.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

constexpr uint8_t kSplitSource = 64;
// A piece scoring this or more reads poorly (the valley search refuses a
// split whose better piece scores this).
constexpr int kUnsurePiece = 2100;
// A piece of a split scoring this or more reads only fairly: the cut may be
// in the wrong place, or the piece may still hold two glyphs.
constexpr int kFairPiece = 1500;
// The highest score the pieces of a glyph tried as a pair for its width may
// read at: that from which the touching pass tries any glyph.
constexpr int kPairTrialScore = 1900;

// The score limits of the cut pieces are distances of clean print. On a
// line measured noisy or blurred every glyph reads farther, whole letters
// as much as pieces, and a fused pair would never be cut: there the limits
// of the touching pass grow with the line's median glyph distance over
// that of clean print (in sixteenths, at most half as much again).
constexpr int kCleanLineDistance = 900;
thread_local int tLimitScale = 16;

int Scaled(int limit) {
    return limit * tLimitScale / 16;
}

int LineDistanceScale(const LangModule& module, const LineContext& context, const CharNode* line) {
    if (!context.conditions.noisy && !context.conditions.blurred) return 16;
    std::vector<int> distances;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && c->candidateCount > 0) distances.push_back(NodeScore(module, c));
    if (distances.size() < 3) return 16;
    auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    return std::clamp(16 * *middle / kCleanLineDistance, 16, 24);
}

// Installs a line's limit scale for the touching pass and restores 16.
struct ScopedLimitScale {
    explicit ScopedLimitScale(int scale) { tLimitScale = scale; }
    ~ScopedLimitScale() { tLimitScale = 16; }
    ScopedLimitScale(const ScopedLimitScale&) = delete;
    ScopedLimitScale& operator=(const ScopedLimitScale&) = delete;
};

uint16_t PositionOf(const LineContext& context, const BoxRect& box, const CharNode* prev, const CharNode* next,
                    bool slant) {
    return ComputePositionClass(*context.module, box.left, box.top, box.right, box.bottom, prev, next, context.metrics,
                                context.metrics.typicalWidth, context.metrics.typicalHeight, slant,
                                context.boxPosition);
}

uint16_t LetterOf(const LangModule& module, uint16_t cls) {
    return CodeOf(module, cls);
}

bool IsVee(uint16_t code) {
    return code == 'V' || code == 'v';
}

// Two vees side by side are a w cut in two, never a split.
bool AreVees(const LangModule& module, const CutPiece& x, const CutPiece& y) {
    return IsVee(LetterOf(module, x.list.classes[0])) && IsVee(LetterOf(module, y.list.classes[0]));
}

// Recognises a piece whose bitmap and box are set and scores its first
// candidate that fits its place between prev and next.
bool ReadPiece(LineContext& context, const CharNode* prev, const CharNode* next, int W, int H, CutPiece* out) {
    if (!RecognizeTrial(context, out->bits.get(), out->box, &out->list, W, H)) return false;
    out->flags = PositionOf(context, out->box, prev, next, false);
    out->score = FittingCandidateDistance(*context.module, out->list.classes, out->list.distances,
                                          std::min<int>(out->list.count, kCandidateSlots), out->flags);
    return true;
}

}  // namespace

// Columns a..b of the node as a recognised piece; false when the piece
// cannot be made (no ink, no memory) or recognised: a failed trial.
bool MakePiece(LineContext& context, const CharNode* p, int a, int b, const CharNode* prev, const CharNode* next, int W,
               int H, CutPiece* out) {
    if (!EndsOnMemoryShortage([&] { out->bits = CropBitmapColumns(p->bitmap, BoxOf(p), a, b, &out->box); }))
        return false;
    if (!out->bits) return false;
    return ReadPiece(context, prev, next, W, H, out);
}

// The node takes a piece: bitmap, box, candidates, position.
void TakePiece(CharNode* node, CutPiece&& piece) {
    SetNodeBitmap(node, std::move(piece.bits));
    node->left = piece.box.left, node->top = piece.box.top;
    node->right = piece.box.right, node->bottom = piece.box.bottom;
    node->candidateCount = piece.list.count;
    std::memcpy(node->classes, piece.list.classes, sizeof node->classes);
    std::memcpy(node->distances, piece.list.distances, sizeof node->distances);
    node->status = piece.list.status;
    node->positionFlags = piece.flags;
    node->positionSource = piece.flags != 0 ? kSplitSource : 0;
    node->pixelCount = CountInk(node->bitmap, Width(node), Height(node));
    node->ligaturePiece = 0;
}

// A new node before p holding the piece; null when the store is full.
CharNode* InsertSplitPiece(LayoutTree* tree, CharNode* p, CutPiece&& piece) {
    CharNode* node = LayoutTree::InsertChar(tree, p->parent, p->prev, p, piece.box, p->value);
    if (node == nullptr) return nullptr;
    TakePiece(node, std::move(piece));
    return node;
}

namespace {

// A piece that becomes a node is read as a node is, or, when the module
// reads the repairs' trial glyphs itself, as a trial glyph; a piece that
// cannot be read becomes a space, as a node does.
void RecognizeCutNode(LineContext& context, CharNode* node, int W, int H) {
    if (context.recognizeTrial == nullptr) {
        RecognizeNode(context, node, W, H);
        return;
    }
    CandidateList list;
    if (node->bitmap != nullptr && RecognizeTrial(context, node->bitmap, BoxOf(node), &list, W, H) && list.count > 0) {
        node->candidateCount = list.count;
        std::memcpy(node->classes, list.classes, sizeof node->classes);
        std::memcpy(node->distances, list.distances, sizeof node->distances);
        node->status = list.status;
        return;
    }
    node->space = 1;
    node->candidateCount = 1;
    node->classes[0] = kSpaceCode;
    node->distances[0] = 1;
    node->status = 1;
}

// 1 when the word list holds the word: the module's own check when it
// brings one.
int KnownWord(LineContext& context, const char* text) {
    if (context.splitWords != nullptr && context.splitWords->checkWord != nullptr)
        return context.splitWords->checkWord(context, text) == 1 ? 1 : 0;
    return context.module->CheckWord(context.languageIndex, text) == 1 ? 1 : 0;
}

// A node made from columns a..b of p, recognised whole; `prev` and `next`
// are its neighbours for the position flags. Null when no node or no
// bitmap could be made.
CharNode* CutNodeBefore(LineContext& context, CharNode* p, int a, int b, const CharNode* prev, int W, int H) {
    BoxRect box{};
    NodeBitmap bits;
    if (!EndsOnMemoryShortage([&] { bits = CropBitmapColumns(p->bitmap, BoxOf(p), a, b, &box); })) return nullptr;
    if (!bits) return nullptr;
    CharNode* node = LayoutTree::InsertChar(context.tree, p->parent, p->prev, p, box, p->value);
    if (node == nullptr) return nullptr;
    SetNodeBitmap(node, std::move(bits));
    RecognizeCutNode(context, node, W, H);
    node->positionFlags = PositionOf(context, box, prev, p->next, false);
    node->positionSource = node->positionFlags != 0 ? kSplitSource : 0;
    node->pixelCount = CountInk(node->bitmap, Width(node), Height(node));
    return node;
}

// p keeps columns a..end, recognised whole.
void KeepRightPart(LineContext& context, CharNode* p, int a, const CharNode* prev, int W, int H) {
    BoxRect box{};
    NodeBitmap bits;
    if (!EndsOnMemoryShortage([&] { bits = CropBitmapColumns(p->bitmap, BoxOf(p), a, Width(p) - 1, &box); })) return;
    if (!bits) return;
    SetNodeBitmap(p, std::move(bits));
    p->left = box.left, p->top = box.top, p->right = box.right, p->bottom = box.bottom;
    RecognizeCutNode(context, p, W, H);
    p->positionFlags = PositionOf(context, box, prev, p->next, false);
    p->positionSource = p->positionFlags != 0 ? kSplitSource : 0;
    p->pixelCount = CountInk(p->bitmap, Width(p), Height(p));
}

// Pieces at the first `count` cuts; p keeps the last one.
void CutAtColumns(LineContext& context, CharNode* p, const uint16_t* cuts, int count, int W, int H) {
    const CharNode* before = p->prev;
    int a = 0;
    for (int i = 0; i < count; ++i) {
        if (CutNodeBefore(context, p, a, cuts[i], before, W, H) == nullptr) break;
        a = cuts[i];
    }
    KeepRightPart(context, p, a, before, W, H);
}

bool CheckWordWithPieces(LineContext& context, uint16_t* scores, const uint16_t* classes, int count, char* text,
                         int position) {
    if (context.splitWords != nullptr && context.splitWords->pieceWordBonus != nullptr)
        return context.splitWords->pieceWordBonus(scores, classes, count, text, position);
    LangModule& module = *context.module;
    for (int i = 0; i < count; ++i) {
        const uint8_t category = ClassCategory(module.description, classes[i]);
        if (category == 8 || category == 16) return false;
        text[position + i] = static_cast<char>(std::tolower(LetterOf(module, classes[i]) & 0xFF));
    }
    if (KnownWord(context, text) != 1) return false;
    for (int i = 0; i < count; ++i) scores[i] = static_cast<uint16_t>(scores[i] * 5 / 6);
    return true;
}

bool IsLetterOrDigit(uint16_t code) {
    return code < 128 && std::isalnum(code) != 0;
}

// The greedy cut over three or more cut columns.
void GreedyCut(LineContext& context, CharNode* p, const uint16_t* cuts, int k, int W, int H, uint16_t Y) {
    const LangModule& module = *context.module;
    const char* brokenLeft = module.description.repairClasses->brokenLeft;
    const CharNode* before = p->prev;
    const int n = Width(p);
    int a = 0;
    bool made = false;
    CharNode* last = nullptr;  // the piece made last, from column lastStart
    int lastStart = 0;
    bool restTaken = false;  // the node holds its last piece
    // Columns a..to as a new piece; a vee beside the vee made just before is
    // a w cut in two, and that piece takes both instead. False when nothing
    // was made.
    const auto place = [&](CutPiece&& piece, int to) {
        if (IsVee(LetterOf(module, piece.list.classes[0])) && last != nullptr &&
            IsVee(LetterOf(module, last->classes[0]))) {
            CutPiece both;
            if (MakePiece(context, p, lastStart, to, last->prev, p, W, H, &both) &&
                IsLetterOrDigit(LetterOf(module, both.list.classes[0])) &&
                !IsVee(LetterOf(module, both.list.classes[0]))) {
                TakePiece(last, std::move(both));
                a = to;
                return true;
            }
        }
        CharNode* node = InsertSplitPiece(context.tree, p, std::move(piece));
        if (node == nullptr) return false;
        made = true;
        last = node, lastStart = a;
        a = to;
        return true;
    };
    for (int j = 0; j < k; ++j) {
        const int m = cuts[j];
        CutPiece P;
        if (!MakePiece(context, p, a, m, p->prev, p->next, W, H, &P)) continue;
        const int v = P.score;
        if (!(((v <= 1900 && v <= Y) || 2 * (m - a) >= 3 * W) && (Y > 1699 || 3 * m <= 2 * W || v <= Y))) continue;
        if ((v >= 1401 && v <= 1899) || CodeIn(LetterOf(module, P.list.classes[0]), brokenLeft)) {
            const int D = j + 1 < k ? cuts[j + 1] : n - 1;
            if (D - a < 2 * W) {
                CutPiece P2;
                if (!MakePiece(context, p, a, D, p->prev, p->next, W, H, &P2)) continue;
                const int vx = P2.score;
                bool take = vx < v;
                if (!take && 10 * vx < 12 * v) {
                    CutPiece Q;
                    if (!MakePiece(context, p, m, D, p->prev, p->next, W, H, &Q)) continue;
                    take = 2 * vx < Q.score + v;
                }
                if (take) {
                    if (j + 1 < k) {
                        place(std::move(P2), D);
                    } else {
                        TakePiece(p, std::move(P2));
                        restTaken = true;
                        break;
                    }
                    ++j;
                    continue;
                }
            }
        }
        place(std::move(P), m);
    }
    if (!restTaken) {
        if (!made) return;
        KeepRightPart(context, p, a, before, W, H);
    }
    // The rest a vee beside a vee piece: the node takes both.
    if (last != nullptr && last->next == p && IsVee(LetterOf(module, p->classes[0])) &&
        IsVee(LetterOf(module, last->classes[0]))) {
        GlyphUnion both;
        if (RecogniseUnion(context, BoxOf(last), BoxOf(p), last->bitmap, p->bitmap, last->prev, p->next, &both) &&
            both.list.count > 0 && IsLetterOrDigit(LetterOf(module, both.list.classes[0])) &&
            !IsVee(LetterOf(module, both.list.classes[0])))
            TakeUnion(context.tree, p, std::move(both), true, last, nullptr);
    }
}

// The word of neighbours a and b with two slots for them at `position`.
void PairWordTemplate(const LangModule& module, const CharNode* a, char* text, int* position, int* length) {
    WordTemplateForSplit(module, a, text, position, length, 2);
    // The template holds a twice; the letter after them is b's.
    if (*length < 2 || text[*position + 2] == 0) {
        *length = 0;
        return;
    }
    std::memmove(text + *position + 2, text + *position + 3, std::strlen(text + *position + 3) + 1);
    --*length;
}

// The best cut of `whole` anywhere in its columns (a touching join need not
// be thin): both pieces must score below `limit`; the worse piece decides,
// then the sum. Columns within one of `skip` are left out. The word
// template `text` holds two slots at `position` for the pieces, checked when
// `checkWord`.
struct CutTrial {
    CutPiece left, right;
    int hi = kNoScore;
};
bool BestCutAnywhere(LineContext& context, const CharNode& whole, const CharNode* prev, const CharNode* next,
                     char* text, int position, bool checkWord, int limit, int skip, uint16_t wholeLetter,
                     CutTrial* out) {
    const LangModule& module = *context.module;
    const int W = context.glyphWidth, H = context.glyphHeight;
    const int n = Width(&whole);
    const int g = std::max(n / 5, 2);
    int hiBest = limit, sumBest = 2 * kNoScore;
    bool found = false;
    for (int x = g; x < n - g; ++x) {
        if (skip >= 0 && std::abs(x - skip) <= 1) continue;
        CutPiece L, R;
        if (!MakePiece(context, &whole, 0, x, prev, next, W, H, &L)) continue;
        if (L.score >= limit) continue;
        if (!MakePiece(context, &whole, x, n - 1, prev, next, W, H, &R)) continue;
        uint16_t scores[2] = {L.score, R.score};
        if (checkWord) {
            const uint16_t classes[2] = {L.list.classes[0], R.list.classes[0]};
            CheckWordWithPieces(context, scores, classes, 2, text, position);
        }
        const int hi = std::max(scores[0], scores[1]), sum = scores[0] + scores[1];
        if (hi > hiBest || (hi == hiBest && sum >= sumBest)) continue;
        const uint16_t left = LetterOf(module, L.list.classes[0]), right = LetterOf(module, R.list.classes[0]);
        // Touching glyphs are letters and digits: a mark or a stroke cut off
        // a glyph is no piece of them.
        if (!IsLetterOrDigit(left) || !IsLetterOrDigit(right) || AreVees(module, L, R)) continue;
        if (wholeLetter == 'm' && left == 'r' && right == 'n') continue;
        L.score = scores[0], R.score = scores[1];
        out->left = std::move(L), out->right = std::move(R);
        hiBest = hi, sumBest = sum, found = true;
    }
    out->hi = hiBest;
    return found;
}

// A node-like view of a bitmap and its box, for cutting.
CharNode ViewOf(uint8_t* bits, const BoxRect& box) {
    CharNode view{};
    view.bitmap = bits;
    view.left = box.left, view.top = box.top, view.right = box.right, view.bottom = box.bottom;
    return view;
}

// One step of refining the neighbouring pieces a and b of a split, the worse
// reading only fairly: either the cut between them moves, or the worse one
// is cut once more, whichever leaves the worse piece of the three reading
// better; either must read clearly better than the pair did. True when
// something changed.
bool RefinePiecePair(LineContext& context, CharNode* a, CharNode* b) {
    LangModule& module = *context.module;
    if (a->bitmap == nullptr || b->bitmap == nullptr) return false;
    const int sa = NodeScore(module, a), sb = NodeScore(module, b);
    const int hi0 = std::max(sa, sb);
    if (hi0 < kFairPiece || hi0 >= kNoScore) return false;
    // Either way the pieces must read clearly better than the worse one,
    // and not poorly.
    const int limit = std::min(15 * hi0 / 16, kUnsurePiece);
    char text[kMaxWordText + 8] = {};
    int position = 0, length = 0;
    // A word the word list knows as read is left as it is.
    WordTemplateForSplit(module, a, text, &position, &length, 1);
    if (length > 1 && KnownWord(context, text) == 1) return false;

    NodeBitmap united;
    BoxRect box{};
    if (!EndsOnMemoryShortage([&] { united = UniteGlyphBitmaps(&box, BoxOf(a), BoxOf(b), a->bitmap, b->bitmap); }))
        return false;
    CutTrial moved;
    bool canMove = false;
    if (united) {
        const CharNode whole = ViewOf(united.get(), box);
        PairWordTemplate(module, a, text, &position, &length);
        const bool checkWord = length > 1 && CountDigitsOutside(text, position, 2) == 0;
        canMove = BestCutAnywhere(context, whole, a->prev, b->next, text, position, checkWord, limit,
                                  a->right - box.left, 0, &moved);
        // A moved cut must not trade a piece reading well for two reading
        // only fairly, the pair worse as a whole.
        if (canMove && moved.left.score + moved.right.score >= sa + sb && std::min(sa, sb) < kFairPiece &&
            std::min<int>(moved.left.score, moved.right.score) >= kFairPiece)
            canMove = false;
    }

    CharNode* worse = sb > sa ? b : a;
    const int other = sb > sa ? sa : sb;
    CutTrial cut;
    const CharNode piece = ViewOf(worse->bitmap, BoxOf(worse));
    WordTemplateForSplit(module, worse, text, &position, &length, 2);
    const bool checkWord = length > 1 && CountDigitsOutside(text, position, 2) == 0;
    bool canCut = BestCutAnywhere(context, piece, worse->prev, worse->next, text, position, checkWord, limit, -1,
                                  LetterOf(module, worse->classes[0]), &cut);
    if (canCut) {
        // Two vees side by side are a w cut in two, also with a neighbour.
        const CharNode* left = worse->prev;
        const CharNode* right = worse->next;
        if (IsVee(LetterOf(module, cut.left.list.classes[0])) && left != nullptr &&
            IsVee(LetterOf(module, left->classes[0])))
            canCut = false;
        if (IsVee(LetterOf(module, cut.right.list.classes[0])) && right != nullptr &&
            IsVee(LetterOf(module, right->classes[0])))
            canCut = false;
    }
    if (canMove && (!canCut || moved.hi <= std::max(cut.hi, other))) {
        TakePiece(a, std::move(moved.left));
        ResolvePositionConflict(module, a);
        TakePiece(b, std::move(moved.right));
        ResolvePositionConflict(module, b);
        return true;
    }
    if (!canCut) return false;
    CharNode* node = InsertSplitPiece(context.tree, worse, std::move(cut.left));
    if (node == nullptr) return false;
    ResolvePositionConflict(module, node);
    TakePiece(worse, std::move(cut.right));
    ResolvePositionConflict(module, worse);
    return true;
}

// The pieces of one split (from after `before`, or the line's first node, to
// `last`) while some read only fairly: a few refining steps, each making the
// worse of two neighbours read clearly better.
void RefineSplitPieces(LineContext& context, CharNode* line, CharNode* before, CharNode* last) {
    constexpr int kMaxSteps = 6;
    for (int step = 0; step < kMaxSteps; ++step) {
        bool changed = false;
        for (CharNode* a = before ? before->next : line->firstChild; a != last && a->next != nullptr; a = a->next) {
            if (RefinePiecePair(context, a, a->next)) {
                changed = true;
                break;
            }
        }
        if (!changed) return;
    }
}

// Two touching neighbours of an unknown word, one of them read poorly: the
// cut between them moves when both new pieces read fairly and make the word
// known (a "y" whose thin right arm broke off, the rest touching the letter
// before it: "ry" read "q" and a stroke). True when moved.
bool MoveCutForWord(LineContext& context, CharNode* a, CharNode* b) {
    LangModule& module = *context.module;
    if (a->space || b->space || a->bitmap == nullptr || b->bitmap == nullptr || a->ligaturePiece || b->ligaturePiece ||
        b->left > a->right + 1)
        return false;
    const int sa = NodeScore(module, a), sb = NodeScore(module, b);
    if (std::max(sa, sb) < kUnsurePiece || std::max(sa, sb) >= kNoScore) return false;
    char text[kMaxWordText + 8] = {};
    int position = 0, length = 0;
    WordTemplateForSplit(module, a, text, &position, &length, 1);
    if (length < 3 || CountDigitsOutside(text, position, 1) != 0 || KnownWord(context, text) == 1) return false;
    NodeBitmap united;
    BoxRect box{};
    if (!EndsOnMemoryShortage([&] { united = UniteGlyphBitmaps(&box, BoxOf(a), BoxOf(b), a->bitmap, b->bitmap); }) ||
        !united)
        return false;
    PairWordTemplate(module, a, text, &position, &length);
    if (length < 2) return false;  // a word of three letters at least
    const CharNode whole = ViewOf(united.get(), box);
    CutTrial moved;
    if (!BestCutAnywhere(context, whole, a->prev, b->next, text, position, true, kUnsurePiece, a->right - box.left, 0,
                         &moved))
        return false;
    text[position] = static_cast<char>(std::tolower(LetterOf(module, moved.left.list.classes[0]) & 0xFF));
    text[position + 1] = static_cast<char>(std::tolower(LetterOf(module, moved.right.list.classes[0]) & 0xFF));
    if (KnownWord(context, text) != 1) return false;
    TakePiece(a, std::move(moved.left));
    ResolvePositionConflict(module, a);
    TakePiece(b, std::move(moved.right));
    ResolvePositionConflict(module, b);
    return true;
}

// The stems and arches an "m" falls into when it is cut.
bool IsMinim(uint16_t code) {
    return CodeIn(code, "rnuilIj1");
}

// The middle score of the line's glyphs other than `skip`: how well this
// line's letters read; 0 without any.
int MiddleLineScore(const LangModule& module, const CharNode* line, const CharNode* skip) {
    std::vector<int> scores;
    for (const CharNode* c = line->firstChild; c != nullptr; c = c->next)
        if (c != skip && !c->space && c->candidateCount > 0) scores.push_back(NodeScore(module, c));
    if (scores.empty()) return 0;
    std::nth_element(scores.begin(), scores.begin() + scores.size() / 2, scores.end());
    return scores[scores.size() / 2];
}

// Three touching glyphs (a tight "ere") where no single cut leaves two
// pieces reading well: a cut at an ink valley whose one piece reads well
// leaves the other to be cut once more. All three pieces must read better
// than the whole, and not poorly; a node is only tried when it is too wide
// for one glyph, or wider than the line's glyphs and reading far worse than
// they do (narrow letters such as a tight "ttl" make no wide node). True
// when split.
bool SplitInThree(LineContext& context, CharNode* p, int H, const uint16_t* ink, int threshold, int step,
                  uint16_t score) {
    const LangModule& module = *context.module;
    const int n = Width(p);
    const auto readsFarWorse = [&] {
        const int middle = p->parent != nullptr ? MiddleLineScore(module, p->parent, p) : 0;
        return middle > 0 && score >= std::max(3 * middle, kFairPiece);
    };
    if (3 * n <= 5 * H && !(n > context.glyphWidth && readsFarWorse())) return false;
    const int limit = std::min<int>(score, kUnsurePiece);
    const int W = context.glyphWidth;
    const int g = std::max(n / 5, 2);
    // The best of all trials: the piece that reads well, the other piece
    // cut in two, and which side the first is on.
    CutPiece bestGood;
    CutTrial bestRest;
    bool bestGoodLeft = true, found = false;
    int bestHi = kNoScore, bestSum = 3 * kNoScore;
    char text[kMaxWordText + 8] = {}, none[4] = {};
    int position = 0, length = 0;
    WordTemplateForSplit(module, p, text, &position, &length, 3);
    const bool checkWord = length > 1 && CountDigitsOutside(text, position, 3) == 0;
    for (int x = g; x < n - g; x += step) {
        if (ink[x] >= threshold) continue;
        CutPiece L, R;
        if (!MakePiece(context, p, 0, x, p->prev, p->next, W, H, &L)) continue;
        if (!MakePiece(context, p, x, n - 1, p->prev, p->next, W, H, &R)) continue;
        CutTrial rests[2];
        int his[2] = {kNoScore, kNoScore}, sums[2] = {3 * kNoScore, 3 * kNoScore};
        for (int side = 0; side < 2; ++side) {  // 0: the left piece reads well
            const CutPiece& good = side == 0 ? L : R;
            const CutPiece& other = side == 0 ? R : L;
            if (good.score >= limit || !IsLetterOrDigit(LetterOf(module, good.list.classes[0]))) continue;
            const CharNode view = ViewOf(other.bits.get(), other.box);
            if (!BestCutAnywhere(context, view, p->prev, p->next, none, 0, false, limit, -1, 0, &rests[side])) continue;
            // The pieces in their order, and the word they make known or not.
            const CutTrial& rest = rests[side];
            uint16_t scores[3] = {rest.left.score, rest.right.score, good.score};
            uint16_t classes[3] = {rest.left.list.classes[0], rest.right.list.classes[0], good.list.classes[0]};
            if (side == 0) {
                std::rotate(scores, scores + 2, scores + 3);
                std::rotate(classes, classes + 2, classes + 3);
            }
            if (checkWord) CheckWordWithPieces(context, scores, classes, 3, text, position);
            his[side] = std::max({scores[0], scores[1], scores[2]});
            sums[side] = scores[0] + scores[1] + scores[2];
        }
        const int side = his[1] < his[0] || (his[1] == his[0] && sums[1] < sums[0]) ? 1 : 0;
        if (his[side] > bestHi || (his[side] == bestHi && sums[side] >= bestSum)) continue;
        bestGood = std::move(side == 0 ? L : R);
        bestRest = std::move(rests[side]);
        bestGoodLeft = side == 0, bestHi = his[side], bestSum = sums[side];
        found = true;
    }
    if (!found) return false;
    CutPiece pieces[3];
    if (bestGoodLeft) {
        pieces[0] = std::move(bestGood), pieces[1] = std::move(bestRest.left), pieces[2] = std::move(bestRest.right);
    } else {
        pieces[0] = std::move(bestRest.left), pieces[1] = std::move(bestRest.right), pieces[2] = std::move(bestGood);
    }
    uint16_t letters[3];
    for (int i = 0; i < 3; ++i) letters[i] = LetterOf(module, pieces[i].list.classes[0]);
    // A "w" is never two vees, nor an "m" its stems and arches.
    if (AreVees(module, pieces[0], pieces[1]) || AreVees(module, pieces[1], pieces[2])) return false;
    const auto neighbourVee = [&](const CharNode* c) {
        return c != nullptr && !c->space && IsVee(LetterOf(module, c->classes[0]));
    };
    if ((IsVee(letters[0]) && neighbourVee(p->prev)) || (IsVee(letters[2]) && neighbourVee(p->next))) return false;
    const uint16_t whole = LetterOf(module, p->classes[0]);
    if ((whole == 'm' || whole == 'M') && IsMinim(letters[0]) && IsMinim(letters[1]) && IsMinim(letters[2]))
        return false;
    CharNode* first = InsertSplitPiece(context.tree, p, std::move(pieces[0]));
    if (first == nullptr) return false;
    ResolvePositionConflict(module, first);
    CharNode* second = InsertSplitPiece(context.tree, p, std::move(pieces[1]));
    if (second == nullptr) {
        // No room for the middle piece: the node stays whole.
        LayoutTree::ReleaseChar(context.tree, first);
        return false;
    }
    ResolvePositionConflict(module, second);
    TakePiece(p, std::move(pieces[2]));
    ResolvePositionConflict(module, p);
    return true;
}

// Two touching glyphs whose cut columns lie inside their counters (an "o"
// fused to a "d" along a thick stroke, where no column is thin): the cuts
// make three pieces of which one reads only fairly. The best cut anywhere
// wins when both its pieces read clearly better (below `limit`). True when
// split.
// Puts a cut in two into the line: the left piece before p, p keeping the
// right one; refused when a vee piece would stand beside another vee (a "w"
// cut in two halves reads as two vees).
bool CommitCutInTwo(LineContext& context, CharNode* p, CutTrial cut) {
    const LangModule& module = *context.module;
    const CharNode* left = p->prev;
    const CharNode* right = p->next;
    if (IsVee(LetterOf(module, cut.left.list.classes[0])) && left != nullptr && !left->space &&
        IsVee(LetterOf(module, left->classes[0])))
        return false;
    if (IsVee(LetterOf(module, cut.right.list.classes[0])) && right != nullptr && !right->space &&
        IsVee(LetterOf(module, right->classes[0])))
        return false;
    CharNode* node = InsertSplitPiece(context.tree, p, std::move(cut.left));
    if (node == nullptr) return false;
    ResolvePositionConflict(module, node);
    TakePiece(p, std::move(cut.right));
    ResolvePositionConflict(module, p);
    return true;
}

// The best cut of p in two at a score under `limit`, checked against the
// word around it (`text` holds the word with two slots at `position`).
bool BestCutInTwo(LineContext& context, CharNode* p, int limit, char* text, int* position, CutTrial* cut) {
    const LangModule& module = *context.module;
    int length = 0;
    WordTemplateForSplit(module, p, text, position, &length, 2);
    const bool checkWord = length > 1 && CountDigitsOutside(text, *position, 2) == 0;
    const CharNode whole = ViewOf(p->bitmap, BoxOf(p));
    return BestCutAnywhere(context, whole, p->prev, p->next, text, *position, checkWord, limit, -1,
                           LetterOf(module, p->classes[0]), cut);
}

bool SplitInTwoAnywhere(LineContext& context, CharNode* p, int limit) {
    char text[kMaxWordText + 8] = {};
    int position = 0;
    CutTrial cut;
    if (!BestCutInTwo(context, p, limit, text, &position, &cut)) return false;
    return CommitCutInTwo(context, p, std::move(cut));
}

}  // namespace

MBreadth BreadthOfM(const uint8_t* bitmap, const BoxRect& box) {
    const int width = box.right - box.left + 1, height = box.top - box.bottom + 1;
    return MBreadth{width, StemPitch(bitmap, width, height)};
}

MBreadth NarrowestLineM(const LangModule& module, const CharNode* line, const CharNode* skip1, const CharNode* skip2) {
    MBreadth narrowest;
    for (const CharNode* n = line->firstChild; n; n = n->next) {
        if (n == skip1 || n == skip2 || n->space || CodeOf(module, n->classes[0]) != 'm') continue;
        const MBreadth m = BreadthOfM(n->bitmap, BoxOf(n));
        if (narrowest.width == 0 || m.width < narrowest.width) {
            narrowest = m;
        } else if (m.width == narrowest.width) {
            narrowest.pitch = std::min(narrowest.pitch, m.pitch);
        }
    }
    return narrowest;
}

// A tenth and at least two columns wider: true "m" of one line differ by a
// column at most, an "r" and an "n" tracked tight are an "m" and a stroke.
bool WiderThanLineM(int width, int narrowest) {
    return narrowest > 0 && 10 * width > 11 * narrowest && width >= narrowest + 2;
}

bool WiderThanLineM(const MBreadth& m, const MBreadth& narrowest) {
    if (WiderThanLineM(m.width, narrowest.width)) return true;
    // The stems of true "m" of one line stand at the same pitch to a column
    // (each stem's centre moves by half a column at most), however their
    // serifs and neighbours change their widths.
    return m.pitch > 0 && narrowest.pitch > 0 && m.pitch >= narrowest.pitch + 2 && 20 * m.pitch > 21 * narrowest.pitch;
}

int CountDigitsOutside(const char* text, int position, int slots) {
    int count = 0;
    for (int i = 0; text[i] != 0; ++i)
        if ((i < position || i >= position + slots) && text[i] >= '0' && text[i] <= '9') ++count;
    return count;
}

void WordTemplateForSplit(const LangModule& module, const CharNode* p, char* text, int* position, int* length,
                          int slots) {
    auto stops = [&](const CharNode* n) { return n->space || Category(module, n) == 16; };
    const CharNode* start = p;
    while (start->prev != nullptr && !stops(start->prev)) start = start->prev;
    char letters[kMaxWordText + 1] = {};
    int count = 0, at = 0;
    for (const CharNode* n = start; n != nullptr && count < kMaxWordText; n = n->next) {
        if (n != p && stops(n)) break;
        if (n == p) at = count;
        // A capital that opens the word stays one, so that a word listed
        // only capitalised ("Portugal", "October") is found.
        const int code = CodeOf(module, n->classes[0]) & 0xFF;
        const bool capital = n == start && n != p && code >= 'A' && code <= 'Z';
        letters[count++] = static_cast<char>(capital ? code : std::tolower(code));
        if (n == p && stops(n)) break;
    }
    // Short words listed only capitalised are mostly symbols and
    // abbreviations ("Sn", "Mt"): chance words, looked up small.
    if (count < 3) letters[0] = static_cast<char>(std::tolower(letters[0]));
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (i == at)
            for (int s = 0; s < slots; ++s) text[out++] = letters[i];
        else
            text[out++] = letters[i];
    }
    text[out] = 0;
    *position = at;
    *length = count;
}

namespace {

// A glyph tried as a pair for its width (`LineHooks::triesAsPair`): cut in
// two where both pieces read best as letters or digits, each below
// kPairTrialScore. Inside a word the word list knows, the cut must make a
// known word too: the width alone does not overrule a known word. True
// when split.
bool SplitWidePair(LineContext& context, CharNode* p) {
    const LangModule& module = *context.module;
    char word[kMaxWordText + 8] = {};
    int wordPosition = 0, wordLength = 0;
    WordTemplateForSplit(module, p, word, &wordPosition, &wordLength, 1);
    const bool known =
        wordLength > 1 && CountDigitsOutside(word, wordPosition, 1) == 0 && KnownWord(context, word) == 1;
    char text[kMaxWordText + 8] = {};
    int position = 0;
    CutTrial cut;
    if (!BestCutInTwo(context, p, kPairTrialScore, text, &position, &cut)) return false;
    const uint16_t left = LetterOf(module, cut.left.list.classes[0]);
    const uint16_t right = LetterOf(module, cut.right.list.classes[0]);
    // One glyph is not a small letter and a capital after it (a "t" whose
    // curled foot reads "L"), unless the word says so.
    const bool caseTurn = left < 0x80 && right < 0x80 && std::islower(left) && std::isupper(right);
    if (known || caseTurn) {
        text[position] = static_cast<char>(std::tolower(left & 0xFF));
        text[position + 1] = static_cast<char>(std::tolower(right & 0xFF));
        if (KnownWord(context, text) != 1) return false;
    }
    return CommitCutInTwo(context, p, std::move(cut));
}

}  // namespace

int TryCutColumns(LineContext& context, uint16_t* cuts, int count, CharNode* p, int W, int H, int* worst,
                  int wideWidth) {
    int unused = 0;
    if (worst == nullptr) worst = &unused;
    const LangModule& module = *context.module;
    const int w = Width(p);
    const bool wide = w > 2 * (wideWidth > 0 ? wideWidth : H);
    const int Y = NodeScore(module, p);
    const int Z = Scaled(wide ? 2500 : 1900), T = wide ? Y : Scaled(2500);
    if (count == 1) {
        const int c = cuts[0];
        CutPiece A, B;
        if (!MakePiece(context, p, 0, c, p->prev, p->next, W, H, &A)) return 0;
        const int a = A.score;
        if (110 * a > 100 * Y || a > T) return 0;
        if (!MakePiece(context, p, c, w - 1, p->prev, p->next, W, H, &B)) return 0;
        const int b = B.score;
        if (a + b > 2 * Z || 100 * (a + b) > 190 * Y || a > Y || b > Y || (a > Scaled(2100) && b > Scaled(2100)) ||
            b > T)
            return 0;
        if (AreVees(module, A, B)) return 0;
        *worst = std::max(a, b);
        return 1;
    }
    const int c1 = cuts[0], c2 = cuts[1];
    CutPiece A, C, AB, BC, B;
    if (!MakePiece(context, p, 0, c1, p->prev, p->next, W, H, &A)) return 0;
    const int a = A.score;
    const bool aBad = a > Y || a > T;
    if (!MakePiece(context, p, c2, w - 1, p->prev, p->next, W, H, &C)) return 0;
    const int c = C.score;
    const bool cBad = c > Y || c > T;
    int ab = kNoScore;
    if (!cBad) {
        if (!MakePiece(context, p, 0, c2, p->prev, p->next, W, H, &AB)) return 0;
        ab = AB.score;
    }
    auto rightCut = [&]() {  // AB | C
        if (AreVees(module, AB, C)) return 0;
        if (ab + c < 2 * Z && 100 * (ab + c) < 190 * Y && ab < Y && c < Y && ab < T && c < T) {
            cuts[0] = static_cast<uint16_t>(c2);
            *worst = std::max(ab, c);
            return 1;
        }
        return 0;
    };
    int bc = kNoScore;
    auto leftCut = [&]() {  // A | BC
        if (AreVees(module, A, BC)) return 0;
        if (!(a + bc < 2 * Z && 100 * (a + bc) < 190 * Y && 110 * a < 100 * Y && 110 * bc > 100 * Y && a < T && bc < T))
            return 0;
        *worst = std::max(a, bc);
        return 1;
    };
    if (aBad) return rightCut();
    if (!MakePiece(context, p, c1, w - 1, p->prev, p->next, W, H, &BC)) return 0;
    bc = BC.score;
    if (cBad) return leftCut();
    if (!MakePiece(context, p, c1, c2, p->prev, p->next, W, H, &B)) return 0;
    const int b = B.score;
    const int X = a + b + c;
    // Two neighbouring pieces that read better together than apart are one
    // letter (the bowl and stem of a "d"): no three-way cut parts them.
    const bool pairWhole = ab < (a + b) / 2 || bc < (b + c) / 2;
    if (!pairWhole && b <= Y && b <= T && (ab + c) / 2 >= X / 3 && (a + bc) / 2 >= X / 3 && !AreVees(module, A, B) &&
        !AreVees(module, B, C)) {
        if (!(X <= 3 * Z && 100 * X <= 290 * Y && 110 * a <= 100 * Y && 110 * b <= 100 * Y)) return 0;
        *worst = std::max({a, b, c});
        return 2;
    }
    return (ab + c) / 2 >= (a + bc) / 2 ? leftCut() : rightCut();
}

bool SplitAtInkValley(LineContext& context, CharNode* p, int W, int H, const uint16_t* ink, uint16_t Y0, int kind,
                      bool wideM, int ceiling) {
    LangModule& module = *context.module;
    char text[kMaxWordText + 8] = {};
    int position = 0, length = 0;
    WordTemplateForSplit(module, p, text, &position, &length, 2);
    const int n = Width(p);
    int64_t sum = 0;
    for (int x = 0; x < n; ++x) sum += ink[x];
    const int mean = static_cast<int>(sum / n);
    const int M = std::min(Scaled(kind == 0 ? 2500 : 2100), ceiling);
    int g = kind == 0 ? W / 3 : n / 4;
    if (p->joined) g /= 2;
    g = std::max(g, 2);
    const int t = std::min(5 * mean, 3 * Height(p)) / 4;
    const int step = std::max((W + 10) / 16, 1);
    const int f = kind <= 1 ? 15 : kind == 2 ? 10 : 11;
    int hiBest = Y0, loBest = f * Y0 / 16;
    CutPiece bestL, bestR;
    bool found = false, bestWord = false;
    // A cut where both pieces read well ends the search at the end of its
    // valley, and only a cut making a word the word list knows may replace
    // it there: glyphs joined along a flat stretch (foot serifs on the base
    // line) are then parted where their word says, not at the stretch's
    // first column, which shaves the serif off the left glyph. Farther into
    // the stretch the left piece takes the edge of the right glyph (a "c"
    // closed into an "o"), which only the word can tell.
    bool endOfValley = false;
    // A colon or semicolon is two pieces of ink, one over the other: a cut
    // through a glyph of one piece of ink makes neither (the tips of a wide
    // "t"'s bar and foot read so). A glyph with a piece of its own over the
    // rest may hold one (a semicolon whose tail touches the "s" before it).
    // The glyph's pieces are counted only once a piece reads ";".
    int onePiece = -1;
    const auto stacked = [&](const CutPiece& piece) {
        const uint16_t c = LetterOf(module, piece.list.classes[0]);
        if (c == ':') return true;
        if (c != ';') return false;
        if (onePiece < 0) {
            std::vector<int32_t> label;
            onePiece = p->bitmap != nullptr && LabelInkPieces(p->bitmap, n, Height(p), 0, &label).size() == 1;
        }
        return onePiece == 1;
    };
    for (int x = g; x < n - g; x += step) {
        if (ink[x] >= t) {
            if (endOfValley) break;
            continue;
        }
        CutPiece L, R;
        if (!MakePiece(context, p, 0, x, p->prev, p->next, W, H, &L)) continue;
        uint16_t scores[2] = {L.score, 0};
        if (scores[0] > Y0 || 2 * scores[0] > 3 * hiBest || ((L.flags & 16) && !(L.flags & 512))) continue;
        if (!MakePiece(context, p, x, n - 1, p->prev, p->next, W, H, &R)) continue;
        scores[1] = R.score;
        bool word = false;
        if (length > 1 && CountDigitsOutside(text, position, 2) == 0) {
            const uint16_t classes[2] = {L.list.classes[0], R.list.classes[0]};
            word = CheckWordWithPieces(context, scores, classes, 2, text, position);
        }
        if (endOfValley && (!word || bestWord)) continue;
        const int lo = std::min(scores[0], scores[1]), hi = std::max(scores[0], scores[1]);
        if (lo + 2 * hi >= loBest + 2 * hiBest || hi >= Y0 || hi >= M || lo > Scaled(2099) || stacked(L) || stacked(R))
            continue;
        L.score = scores[0], R.score = scores[1];
        bestL = std::move(L), bestR = std::move(R);
        found = true, bestWord = word;
        loBest = lo, hiBest = hi;
        if (scores[0] <= 1599 && scores[1] <= 1599) endOfValley = true;
    }
    if (!found) return false;
    const uint16_t whole = LetterOf(module, p->classes[0]);
    const uint16_t left = LetterOf(module, bestL.list.classes[0]), right = LetterOf(module, bestR.list.classes[0]);
    // Two vees side by side are a w cut in two, whatever the whole was read
    // as, also when one of them is the neighbour.
    const auto neighbourVee = [&](const CharNode* n) {
        return n != nullptr && !n->space && IsVee(LetterOf(module, n->classes[0]));
    };
    if (IsVee(left) && (IsVee(right) || neighbourVee(p->prev))) return false;
    if (IsVee(right) && neighbourVee(p->next)) return false;
    if (whole == 'm' && left == 'r' && right == 'n' && !wideM) return false;
    if (wideM && !(left == 'r' && right == 'n')) return false;
    const uint16_t l = bestL.score, r = bestR.score;
    CharNode* node = InsertSplitPiece(context.tree, p, std::move(bestL));
    if (node == nullptr) return false;
    ResolvePositionConflict(module, node);
    TakePiece(p, std::move(bestR));
    ResolvePositionConflict(module, p);
    if (bestWord && l <= 1599 && r <= 1599) {
        node->distances[0] = l;
        p->distances[0] = r;
    }
    return true;
}

bool SplitGlyphNode(LineContext& context, CharNode* p, int W, int H, bool wide) {
    if (p->bitmap == nullptr) return false;
    const int w = Width(p), h = Height(p);
    std::vector<uint16_t> counts, spans;
    if (!EndsOnMemoryShortage([&] {
            counts.assign(static_cast<size_t>(w), 0);
            spans.assign(static_cast<size_t>(w), 0);
        }))
        return false;
    ColumnInkCounts(p->bitmap, w, h, counts.data());
    ColumnInkSpans(p->bitmap, w, h, spans.data());
    const uint16_t Y = NodeScore(*context.module, p);
    uint16_t cuts[kMaxCutColumns];
    const int k = FindCutColumns(cuts, p, W, counts.data(), spans.data(), wide);
    if (k >= 3) {
        GreedyCut(context, p, cuts, k, W, H, Y);
        return true;
    }
    if (k >= 1) {
        int worst = 0;
        const int c = TryCutColumns(context, cuts, k, p, W, H, &worst);
        if (c != 0) {
            // A cut column is where the ink is thin, which is also inside a
            // letter (the bottom of a v in a w): when a piece reads poorly,
            // an ink valley wins whose pieces both read well and clearly
            // better than that piece.
            const int ceiling = std::min(kUnsurePiece, 2 * worst / 3);
            if (worst >= kUnsurePiece && SplitAtInkValley(context, p, W, H, counts.data(), Y, 0, false, ceiling))
                return true;
            if (c == 2 && worst >= kFairPiece && SplitInTwoAnywhere(context, p, 2 * worst / 3)) return true;
            CutAtColumns(context, p, cuts, c, W, H);
            return true;
        }
    }
    if (SplitAtInkValley(context, p, W, H, counts.data(), Y, 0)) return true;
    int64_t sum = 0;
    for (int x = 0; x < w; ++x) sum += counts[static_cast<size_t>(x)];
    const int threshold = std::min(5 * static_cast<int>(sum / w), 3 * h) / 4;
    return SplitInThree(context, p, H, counts.data(), threshold, std::max((W + 10) / 16, 1), Y);
}

// An "m" wider than the line's narrowest "m": split at its ink valley, but
// only into "r" and "n", when the pieces read well; its own score is not
// trusted below that of a glyph the touching pass examines.
bool SplitWideM(LineContext& context, CharNode* r, int W, int H, int score) {
    if (r->bitmap == nullptr) return false;
    const int w = Width(r);
    std::vector<uint16_t> ink;
    if (!EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(w), 0); })) return false;
    ColumnInkCounts(r->bitmap, w, Height(r), ink.data());
    return SplitAtInkValley(context, r, W, H, ink.data(), static_cast<uint16_t>(std::max(score, 1900)), 0, true);
}

void MoveCutsForWords(LineContext& context) {
    if (context.module == nullptr || context.line == nullptr) return;
    for (CharNode* a = context.line->firstChild; a != nullptr && a->next != nullptr; a = a->next)
        MoveCutForWord(context, a, a->next);
}

namespace {

// A figure piece of a cut reads no worse than this.
constexpr int kFigurePieceScore = 2400;

bool IsFigureCode(uint16_t code) {
    return code >= '0' && code <= '9';
}

// The distance of the nearest figure among a piece's candidates, the
// strokes and rounds old-style "1" and "0" read as counted too (the number
// passes read them as figures); kNoScore without one, or when it reads more
// than 1.25 times as far as the piece's first reading (a letter the piece
// is rather).
int NearestFigure(const LangModule& module, const CandidateList& list) {
    int best = kNoScore;
    const int count = std::min<int>(list.count, kCandidateSlots);
    for (int i = 0; i < count; ++i)
        if ((IsFigureCode(LetterOf(module, list.classes[i])) || CodeIn(LetterOf(module, list.classes[i]), "lI|oO")) &&
            list.distances[i] < best)
            best = list.distances[i];
    if (count == 0 || best == kNoScore || 4 * best > 5 * list.distances[0]) return kNoScore;
    return best;
}

// Two figures of a number set so close that they touch, read as one letter
// or sign: old-style figures of a face never learnt, kerned into one
// another ("142" read "1@", "(212)" read "(2u)", "220" read "mo"). A glyph
// read as no figure nor sign of a number ("$", "%"), a third wider than the
// middle width of the line's other figures ("1" aside, for its narrow
// advance) and two columns more, whose word holds a figure other than "0"
// (an "o" reads so) and otherwise only figures, number marks and the
// letters old-style figures read as (rounds and strokes). The figure stands
// before the glyph, or two figures follow it: one figure after a fused pair
// of letters is as often their word's last letter misread on a poor line
// ("the" read "b6").
bool TouchingFiguresOfANumber(const LangModule& module, const CharNode* line, const CharNode* node) {
    const uint16_t code = LetterOf(module, node->classes[0]);
    if (code == 0 || code >= 0x80 || IsFigureCode(code) || CodeIn(code, "oOlI|$%-.,:;'\"")) return false;
    bool figure = false;
    int figures = 0;
    const auto numberGlyph = [&](const CharNode* n) {
        const uint16_t c = LetterOf(module, n->classes[0]);
        figure = figure || (IsFigureCode(c) && c != '0');
        figures += IsFigureCode(c) ? 1 : 0;
        return IsFigureCode(c) || CodeIn(c, "oOlI|$%,-:./()");
    };
    for (const CharNode* n = node->prev; n != nullptr && !n->space; n = n->prev)
        if (!numberGlyph(n)) return false;
    const bool figureBefore = figure;
    figures = 0;
    for (const CharNode* n = node->next; n != nullptr && !n->space; n = n->next)
        if (!numberGlyph(n)) return false;
    if (!figure || (!figureBefore && figures < 2)) return false;
    // A glyph closing its word after three figures (or the strokes and
    // rounds they read as) is rather the "0s" of a decade ("1970s"), whose
    // "s" the pieces read as a figure.
    const CharNode* after = node->next;
    if (after == nullptr || after->space || CodeIn(LetterOf(module, after->classes[0]), ".,;:!?)")) {
        int before = 0;
        for (const CharNode* n = node->prev; n != nullptr && !n->space; n = n->prev) {
            const uint16_t c = LetterOf(module, n->classes[0]);
            if (!IsFigureCode(c) && !CodeIn(c, "lI|oO")) break;
            ++before;
        }
        if (before >= 3) return false;
    }
    std::vector<int> widths;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (n == node || n->space || n->candidateCount == 0) continue;
        const uint16_t c = LetterOf(module, n->classes[0]);
        if (IsFigureCode(c) && c != '1') widths.push_back(Width(n));
    }
    if (widths.empty()) return false;
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
    const int typical = widths[widths.size() / 2], w = Width(node);
    return 3 * w >= 4 * typical && w >= typical + 2;
}

// A letter of the alphabet (the Latin-1 ones too) that no old-style figure
// reads as (strokes, rounds and the "z" of a "2" aside): what the last
// piece of a word's closing letters reads as.
bool LetterNoFigureReadsAs(uint16_t code) {
    if (CodeIn(code, "lI|oOzZ")) return false;
    return (code < 0x80 && std::isalpha(code) != 0) || (code >= 0xC0 && code <= 0xFF && code != 0xD7 && code != 0xF7);
}

// True when no figure follows the glyph in its word: there a run of letters
// after a number may end it (an ordinal's "th", a unit's "km").
bool ClosesTheFigures(const LangModule& module, const CharNode* node) {
    for (const CharNode* n = node->next; n != nullptr && !n->space; n = n->next)
        if (IsFigureCode(LetterOf(module, n->classes[0]))) return false;
    return true;
}

// Such a glyph cut in two where both pieces read best as figures, each
// within kFigurePieceScore (the worse piece decides, then the sum). Where no
// figure follows the glyph in its word, a cut whose right piece reads first
// as such a letter and whose worse piece reads clearly better (by a fifth) than
// the figures' keeps the glyph uncut: the letters closing a number ("5th"
// read "501", the touching "th" cut into a poor "0" and "1"). The pieces
// keep their own first letter or figure readings: the number passes read a
// stroke or round as its figure. True when cut.
bool SplitTouchingFigures(LineContext& context, CharNode* p) {
    const LangModule& module = *context.module;
    const int W = context.glyphWidth, H = context.glyphHeight;
    const CharNode whole = ViewOf(p->bitmap, BoxOf(p));
    const int n = Width(&whole);
    const int g = std::max(n / 5, 2);
    const bool closing = ClosesTheFigures(module, p);
    int hiBest = kFigurePieceScore, sumBest = 2 * kNoScore, lettersBest = kNoScore;
    CutTrial best;
    for (int x = g; x < n - g; ++x) {
        CutPiece L, R;
        if (!MakePiece(context, &whole, 0, x, p->prev, p->next, W, H, &L)) continue;
        const int l = NearestFigure(module, L.list);
        if (l >= hiBest && !closing) continue;
        if (!MakePiece(context, &whole, x, n - 1, p->prev, p->next, W, H, &R)) continue;
        if (closing && L.list.count > 0 && R.list.count > 0 && LetterNoFigureReadsAs(LetterOf(module, R.list.classes[0])))
            lettersBest = std::min<int>(lettersBest, std::max(L.list.distances[0], R.list.distances[0]));
        if (l >= hiBest) continue;
        const int r = NearestFigure(module, R.list);
        const int hi = std::max(l, r), sum = l + r;
        if (hi > hiBest || (hi == hiBest && sum >= sumBest)) continue;
        best.left = std::move(L), best.right = std::move(R);
        hiBest = hi, sumBest = sum;
        best.hi = hi;
    }
    if (best.hi == kNoScore || 5 * int64_t{lettersBest} < 4 * int64_t{best.hi}) return false;
    // A piece read first as a sign takes its figure reading. The last piece
    // of a word may be the plural of a decade ("1970s", the "0s" read "m"):
    // an "s" it reads within 1.5 times its first reading stays an "s".
    const CharNode* after = p->next;
    const bool last = after == nullptr || after->space || CodeIn(LetterOf(module, after->classes[0]), ".,;:!?)");
    for (CutPiece* piece : {&best.left, &best.right}) {
        CandidateList& list = piece->list;
        const int count = std::min<int>(list.count, kCandidateSlots);
        int take = -1;
        for (int i = 1; i < count && take < 0 && piece == &best.right && last; ++i)
            if (CodeIn(LetterOf(module, list.classes[i]), "sS") && 2 * list.distances[i] <= 3 * list.distances[0])
                take = i;
        for (int i = 1; i < count && take < 0 && !IsLetterOrDigit(LetterOf(module, list.classes[0])); ++i)
            if (IsFigureCode(LetterOf(module, list.classes[i]))) take = i;
        if (take < 0) continue;
        PromoteInCandidateList(&list, take);
        piece->score = list.distances[0];
    }
    return CommitCutInTwo(context, p, std::move(best));
}

}  // namespace

void LangModule::SplitTouchingGlyphs(LineContext& context, int /*pass*/, bool wide) {
    if (description.repairClasses == nullptr) return;
    for (CharNode* group = context.tree->firstGroup; group; group = group->next) {
        for (CharNode* line = group->firstChild; line; line = line->next) {
            uint16_t w16 = 0, h16 = 0;
            // The result is the wide flag, not success: a line without
            // glyphs leaves the sizes 0.
            MeasureGlyphSizes(line, &w16, &h16);
            if (h16 == 0) continue;
            const int H = h16, W = std::max<int>(w16, 2 * H / 3);
            const ScopedLimitScale scale(LineDistanceScale(*this, context, line));
            // An "m" clearly wider than the line's narrowest "m" is rather
            // a touching "r" and "n", however well it reads as "m".
            const MBreadth narrowestM = NarrowestLineM(*this, line);
            for (CharNode* r = line->firstChild; r; r = r->next) {
                if (r->merged || r->space || r->bitmap == nullptr) continue;
                auto gapTo = [](const CharNode* n, int gap) {
                    return n == nullptr || n->space ? 100 : std::max(gap, 0);
                };
                const int gl = gapTo(r->prev, r->prev ? r->left - r->prev->right : 0);
                const int gr = gapTo(r->next, r->next ? r->next->left - r->right : 0);
                const int g = gl >= 100 && gr >= 100 ? 0 : std::min(gl, gr);
                const int s = NodeScore(*this, r);
                const int wr = Width(r);
                const uint16_t code = CodeOf(*this, r->classes[0]);
                const int count = std::min<int>(r->candidateCount, kCandidateSlots);
                const int d0 = r->distances[0], d1 = count > 1 ? r->distances[1] : 0;
                bool split = false;
                if ((3 * wr > 5 * H && s > 1600) || 2 * wr > 5 * H) {
                    split = !((code == 'M' || code == 'W') && s <= 1699 && wr < 2 * H);
                } else if (90 * wr < 100 * H || wr < 4 * g || (6 * g >= H && wr < 2 * H) || s < 1900) {
                    split = false;
                } else if (code == '&') {
                    split = s > 2500 || (s >= 2101 && count >= 2 && 10 * d1 < 11 * d0);
                } else if (code == 'm' || code == 'M') {
                    split = s > 2500 || (count >= 2 && 10 * d1 < 12 * d0);
                } else {
                    split = true;
                }
                if (!split && code == 'm' && WiderThanLineM(BreadthOfM(r->bitmap, BoxOf(r)), narrowestM)) {
                    SplitWideM(context, r, W, H, s);
                    continue;
                }
                // An "m" read clearly but open at its top between its stems
                // is a touching "u" and "r" (or "r" and "r"): cut where the
                // ink parts. A poor "m" of worn print is as often one whose
                // thin arches broke.
                if (!split && code == 'm' && s <= 1999 && MOpenAtTop(r->bitmap, wr, Height(r))) {
                    std::vector<uint16_t> ink(static_cast<size_t>(wr), 0);
                    ColumnInkCounts(r->bitmap, wr, Height(r), ink.data());
                    SplitAtInkValley(context, r, W, H, ink.data(), static_cast<uint16_t>(std::max(s, 1900)), 0);
                    continue;
                }
                // Two figures of a number touching, read as a letter or sign.
                if (!context.slant && TouchingFiguresOfANumber(*this, line, r) && SplitTouchingFigures(context, r))
                    continue;
                // A glyph too wide for what it reads as is tried as a pair
                // of letters whatever its score, cut where both pieces read
                // best.
                const LineHooks* hooks = description.lineHooks;
                if (!split && hooks != nullptr && hooks->triesAsPair != nullptr && hooks->triesAsPair(*this, line, r)) {
                    if (context.slant) DeslantGlyph(r);
                    SplitWidePair(context, r);
                    continue;
                }
                if (!split) continue;
                if (context.slant) DeslantGlyph(r);
                CharNode* before = r->prev;
                if (!SplitGlyphNode(context, r, W, H, wide)) continue;
                RefineSplitPieces(context, line, before, r);
                // A piece read as an "m" clearly wider than the line's other
                // "m" holds a touching "r" and "n" the cut left together.
                for (CharNode* piece = before ? before->next : line->firstChild; piece; piece = piece->next) {
                    if (CodeOf(*this, piece->classes[0]) == 'm' &&
                        WiderThanLineM(BreadthOfM(piece->bitmap, BoxOf(piece)), NarrowestLineM(*this, line, piece)))
                        SplitWideM(context, piece, W, H, NodeScore(*this, piece));
                    if (piece == r) break;
                }
            }
        }
    }
}

namespace {

// The pixels of a full stop that meets the glyph before it only at a corner
// ("4." of hinted small type, the stop's top touching the tip of the bar
// diagonally): the glyph's rightmost part, 4-connected, in its lowest rows,
// at most a third of its height and no wider than a column more than it is
// tall, with nothing else of the glyph beside it or in the column to its
// left. Marked 1 in `mark`; false when the glyph ends otherwise.
bool FindCornerStop(const uint8_t* bits, int w, int h, std::vector<uint8_t>& mark) {
    auto ink = [&](int x, int y) { return bits[static_cast<size_t>(y) * w + x] == 0; };
    int seed = -1;
    for (int y = 0; y < h && seed < 0; ++y)
        if (ink(w - 1, y)) seed = y;
    if (seed < 0 || seed > 1) return false;
    mark.assign(static_cast<size_t>(w) * h, 0);
    std::vector<int> stack{seed * w + w - 1};
    mark[stack[0]] = 1;
    int left = w - 1, high = seed, count = 0;
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % w, y = at / w;
        left = std::min(left, x), high = std::max(high, y);
        if (++count > w * h / 8 || 3 * (high + 1) > h) return false;
        constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : kSteps) {
            const int nx = x + d[0], ny = y + d[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink(nx, ny) || mark[ny * w + nx]) continue;
            mark[ny * w + nx] = 1;
            stack.push_back(ny * w + nx);
        }
    }
    const int th = high + 1;
    if (w - left > th + 1 || left < 2) return false;
    for (int x = left - 1; x < w; ++x)
        for (int y = 0; y < th; ++y)
            if (ink(x, y) && !mark[y * w + x]) return false;
    return true;
}

// Whether ink `rows` tall is as tall as a full stop may be on a line whose
// glyphs are `H` rows tall: an eighth of H, as a stop stands a quarter of the
// small letters high or so and blur and the threshold may take a third of
// it.
bool StopSized(int rows, int H) {
    return 8 * rows >= H;
}

// How many of the glyph's leftmost columns (up to `lo`) hold ink only in its
// lower half: a foot there as well as under a stop at the right is the
// glyph's own base ("1", "l").
int LeftFootColumns(const uint8_t* bits, int w, int h, int lo) {
    int columns = 0;
    for (int x = 0; x < lo; ++x) {
        for (int y = h / 2; y < h; ++y)
            if (bits[static_cast<size_t>(y) * w + x] == 0) return columns;
        ++columns;
    }
    return columns;
}

// The pixels of a full stop set against the foot of the glyph before it
// (hinted small type draws "h." and "t." with the stop's side meeting the
// foot): the glyph's rightmost columns hold ink only in its lower half, and
// the stop is the part of them right of the emptiest such column, which
// holds less than half the stop's height (a stop touches the foot, a
// letter's own foot runs on as thick). The stop stands on the glyph's lowest
// rows, at least two columns wide and three rows tall (a flat foot serif is
// not one), no more than a column wider than tall, and stop-sized: an eighth
// of the line's glyph height `H` tall at least (a stop stands about a
// quarter of the small letters high; the tail of an "l" curving out along
// the baseline is a thin stroke). Marked 1 in `mark`; false when the glyph
// ends otherwise.
bool FindFootStop(const uint8_t* bits, int w, int h, int H, std::vector<uint8_t>& mark) {
    auto ink = [&](int x, int y) { return bits[static_cast<size_t>(y) * w + x] == 0; };
    const int limit = h / 2;
    std::vector<int> count(static_cast<size_t>(w), 0);
    int lo = w;
    for (int x = w - 1; x >= 0; --x) {
        bool low = true;
        for (int y = 0; y < h; ++y) {
            if (!ink(x, y)) continue;
            if (y >= limit) low = false;
            ++count[x];
        }
        if (!low) break;
        lo = x;
    }
    if (lo < 2 || w - lo < 3 || count[w - 1] == 0) return false;
    // A foot on both sides is the glyph's base ("1", "l"), not a stop.
    if (LeftFootColumns(bits, w, h, lo) >= 2) return false;
    int cut = lo;
    for (int x = lo; x <= w - 3; ++x)
        if (count[x] < count[cut]) cut = x;
    int bottom = h, top = -1;
    for (int x = cut + 1; x < w; ++x) {
        for (int y = 0; y < limit; ++y)
            if (ink(x, y)) bottom = std::min(bottom, y), top = std::max(top, y);
    }
    const int sw = w - 1 - cut, sh = top - bottom + 1;
    if (top < 0 || bottom > 1 || sh < 3 || sw < 2 || sw > sh + 1 || 2 * count[cut] >= sh) return false;
    if (!StopSized(sh, H)) return false;
    mark.assign(static_cast<size_t>(w) * h, 0);
    for (int x = cut + 1; x < w; ++x)
        for (int y = 0; y < limit; ++y)
            if (ink(x, y)) mark[y * w + x] = 1;
    return true;
}

// A letter parted from a stop fused along its foot reads below this, and
// better than the fused glyph by this much at least.
constexpr int kFusedStopLetter = 2600;
constexpr int kFusedStopGain = 600;

// The cuts that might part a full stop fused along the foot of the letter
// before it (blurred small type melts the stop into the whole foot of an
// "s", "e" or "a", so no column between them holds less ink than the stop
// is tall): for each column among the glyph's rightmost columns that hold
// ink only in its lower half, the ink right of it in those rows, when it
// stands on the glyph's lowest rows, is at least two columns wide and three
// rows tall, no more than a column wider than tall, and stop-sized for the
// line's glyph height `H` (the tail of an "l" curving out along the baseline
// is no stop). One mark a cut, nearest the glyph's right end first; none
// when the glyph ends otherwise.
std::vector<std::vector<uint8_t>> FusedFootStopCuts(const uint8_t* bits, int w, int h, int H) {
    std::vector<std::vector<uint8_t>> marks;
    auto ink = [&](int x, int y) { return bits[static_cast<size_t>(y) * w + x] == 0; };
    const int limit = h / 2;
    int lo = w;
    for (int x = w - 1; x >= 0; --x) {
        bool low = true;
        for (int y = limit; y < h && low; ++y) low = !ink(x, y);
        if (!low) break;
        lo = x;
    }
    if (lo < 2 || w - lo < 2) return marks;
    if (LeftFootColumns(bits, w, h, lo) >= 2) return marks;
    for (int cut = w - 3; cut >= lo - 1; --cut) {
        int bottom = h, top = -1;
        for (int x = cut + 1; x < w; ++x)
            for (int y = 0; y < limit; ++y)
                if (ink(x, y)) bottom = std::min(bottom, y), top = std::max(top, y);
        const int sw = w - 1 - cut, sh = top - bottom + 1;
        if (top < 0 || bottom > 1 || sh < 3 || sw < 2 || !StopSized(sh, H)) continue;
        if (sw > sh + 1) break;
        std::vector<uint8_t> mark(static_cast<size_t>(w) * h, 0);
        for (int x = cut + 1; x < w; ++x)
            for (int y = 0; y < limit; ++y)
                if (ink(x, y)) mark[y * w + x] = 1;
        marks.push_back(std::move(mark));
    }
    return marks;
}

// The node's pixels marked `keep` (or unmarked when !keep) as a recognised
// piece cut to its ink.
bool MakeMaskedPiece(LineContext& context, const CharNode* r, const std::vector<uint8_t>& mark, bool keep,
                     const CharNode* prev, const CharNode* next, int W, int H, CutPiece* out) {
    const int w = Width(r), h = Height(r);
    int left = w, right = -1, low = h, high = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (r->bitmap[static_cast<size_t>(y) * w + x] == 0 && (mark[y * w + x] != 0) == keep) {
                left = std::min(left, x), right = std::max(right, x);
                low = std::min(low, y), high = std::max(high, y);
            }
    if (right < 0) return false;
    const int pw = right - left + 1, ph = high - low + 1;
    if (!EndsOnMemoryShortage([&] { out->bits = NewNodeBitmap(static_cast<size_t>(pw) * ph, 255); })) return false;
    for (int y = low; y <= high; ++y)
        for (int x = left; x <= right; ++x)
            if (r->bitmap[static_cast<size_t>(y) * w + x] == 0 && (mark[y * w + x] != 0) == keep)
                out->bits[static_cast<size_t>(y - low) * pw + (x - left)] = 0;
    out->box = BoxRect{static_cast<int16_t>(r->left + left), static_cast<int16_t>(r->bottom + high),
                       static_cast<int16_t>(r->left + right), static_cast<int16_t>(r->bottom + low)};
    return ReadPiece(context, prev, next, W, H, out);
}

}  // namespace

// A glyph at a word's end (or a digit before a digit) whose right end is a
// full stop meeting it at a corner, beside its foot or fused along a
// letter's foot is parted from it when the glyph reads better without it
// and the part reads as a full stop.
void LangModule::DetachCornerStops(LineContext& context, bool mergedToo) {
    if (description.repairClasses == nullptr || context.line == nullptr) return;
    const int W = context.glyphWidth, H = context.glyphHeight;
    std::vector<uint8_t> mark;
    for (CharNode* r = context.line->firstChild; r; r = r->next) {
        if (r->space || (r->merged && !mergedToo) || r->bitmap == nullptr) continue;
        const int w = Width(r), h = Height(r);
        if (w < 4 || 2 * h < H) continue;
        const uint16_t code = CodeOf(*this, r->classes[0]);
        if (code > 0x7F || !std::isalnum(code)) continue;
        // A full stop ends its word, or stands between the digits of a
        // number.
        const CharNode* next = r->next;
        const uint16_t nextCode = next == nullptr || next->space ? 0 : CodeOf(*this, next->classes[0]);
        if (nextCode != 0 && !(std::isdigit(code) && nextCode <= 0x7F && std::isdigit(nextCode))) continue;
        // A foot stop only after a letter: the base of a serifed "1" ends
        // in the same low columns.
        const bool found =
            FindCornerStop(r->bitmap, w, h, mark) || (std::isalpha(code) && FindFootStop(r->bitmap, w, h, H, mark));
        CutPiece rest, stop;
        bool parted = false;
        if (found) {
            if (!MakeMaskedPiece(context, r, mark, false, r->prev, r, W, H, &rest)) continue;
            if (!MakeMaskedPiece(context, r, mark, true, r, r->next, W, H, &stop)) continue;
            const uint16_t stopCode = CodeOf(*this, stop.list.classes[0]);
            parted = stopCode == '.' && rest.score < NodeScore(*this, r) && rest.score < kUnsurePiece;
        }
        // A stop fused along a letter's foot: of the cuts whose right part
        // reads as a full stop and whose left part reads as a letter better
        // than the whole glyph reads, the one whose letter reads best.
        if (!parted && std::isalpha(code)) {
            for (const std::vector<uint8_t>& cut : FusedFootStopCuts(r->bitmap, w, h, H)) {
                CutPiece left, right;
                if (!MakeMaskedPiece(context, r, cut, false, r->prev, r, W, H, &left)) continue;
                if (!MakeMaskedPiece(context, r, cut, true, r, r->next, W, H, &right)) continue;
                const uint16_t letter = CodeOf(*this, left.list.classes[0]);
                if (CodeOf(*this, right.list.classes[0]) != '.' || letter > 0x7F || !std::isalpha(letter)) continue;
                // Blur leaves the letter itself read only fairly: it must
                // read clearly better than the fused glyph.
                if (right.score >= kUnsurePiece || left.score >= kFusedStopLetter ||
                    left.score + kFusedStopGain > NodeScore(*this, r))
                    continue;
                if (parted && left.score >= rest.score) continue;
                rest = std::move(left), stop = std::move(right), parted = true;
            }
        }
        if (!parted) continue;
        if (InsertSplitPiece(context.tree, r, std::move(rest)) == nullptr) return;
        TakePiece(r, std::move(stop));
    }
}

namespace {

// The tallest typical glyph of small text (lines of 14 pixels or so), whose
// touching pairs fuse into one glyph that reads well as one letter; larger
// type keeps its letters apart, and a letter read well there stands.
constexpr int kSmallTextHeight = 17;
// Type up to this height (lines of 16 to 20 pixels) still fuses touching
// pairs ("rt" read "n", "ra" read "m" in blurred type), but its letters read
// better: there a glyph is only cut for a known word when it reads no better
// than fairly as one letter, and only in a line whose glyphs read well (its
// middle score below kClearLineScore): in degraded type (blurred, grey and
// noisy at once) the pieces of a poorly read glyph make chance words.
constexpr int kMidTextHeight = 25;
constexpr int kClearLineScore = 1400;
// Larger type keeps its letters apart, save where a face's serifs meet
// ("ur" of a wide old-style serif read "w", "ur" read "m"): there a glyph is
// cut for a known word only when it reads poorly as one letter (a letter
// of such type, read whole, comes well below this), as wide as the line's
// glyphs or wider, in a line whose glyphs read well.
constexpr int kPoorLargePiece = 2000;

// Bent cuts between two letters that share columns (an arm or a foot of
// one reaching over or under the other, as hinting sets small letters on
// adjacent pixels): a cut running from row to row between the columns,
// moving at most one column a row, that crosses as little ink as it can.
// The pixels left of it are one piece, those right of it the other. One cut
// for each middle column at least `margin` columns inside the glyph, kept
// within an eighth of the glyph's height (two columns at least) of it;
// straight cuts and repeats are left out (the column cuts try those). Each
// cut is given as the column at which its right side starts, row by row.
std::vector<std::vector<int>> BentCuts(const uint8_t* bits, int w, int h, int margin) {
    std::vector<std::vector<int>> cuts;
    if (w < 2 * margin + 1 || h < 2) return cuts;
    auto ink = [&](int x, int y) { return x >= 0 && x < w && bits[static_cast<size_t>(y) * w + x] == 0; };
    // Crossing a stroke across costs most, a diagonal contact less, a move
    // of the cut the least.
    constexpr int kAcross = 8, kCorner = 3, kMove = 1;
    // How far the cut may stray from its middle column.
    const int reach = std::max(2, h / 8);
    const int kinds = w + 1;
    constexpr int kFar = 1 << 28;
    std::vector<int> cost(static_cast<size_t>(h) * kinds), from(static_cast<size_t>(h) * kinds);
    for (int middle = margin; middle <= w - margin; ++middle) {
        const int lo = std::max(1, middle - reach), hi = std::min(w - 1, middle + reach);
        std::fill(cost.begin(), cost.end(), kFar);
        for (int b = lo; b <= hi; ++b) cost[b] = ink(b - 1, 0) && ink(b, 0) ? kAcross : 0;
        for (int y = 1; y < h; ++y) {
            for (int b = lo; b <= hi; ++b) {
                const int here = ink(b - 1, y) && ink(b, y) ? kAcross : 0;
                for (int q = std::max(lo, b - 1); q <= std::min(hi, b + 1); ++q) {
                    const int before = cost[static_cast<size_t>(y - 1) * kinds + q];
                    if (before >= kFar) continue;
                    // Ink of the row before on one side touching ink of
                    // this row on the other.
                    int touch = 0;
                    for (int x1 = std::min(b, q) - 2; x1 <= std::max(b, q) + 1; ++x1) {
                        if (!ink(x1, y - 1)) continue;
                        const bool leftBefore = x1 < q;
                        for (int x2 = x1 - 1; x2 <= x1 + 1; ++x2) {
                            if (!ink(x2, y) || (x2 < b) == leftBefore) continue;
                            touch += x2 == x1 ? kAcross : kCorner;
                        }
                    }
                    const int total = before + here + touch + (q != b ? kMove : 0) + std::abs(b - middle);
                    const size_t at = static_cast<size_t>(y) * kinds + b;
                    if (total < cost[at]) cost[at] = total, from[at] = q;
                }
            }
        }
        int end = -1;
        for (int b = lo; b <= hi; ++b)
            if (end < 0 ||
                cost[static_cast<size_t>(h - 1) * kinds + b] < cost[static_cast<size_t>(h - 1) * kinds + end])
                end = b;
        std::vector<int> cut(static_cast<size_t>(h));
        int b = end;
        for (int y = h - 1; y >= 0; --y) {
            cut[y] = b;
            if (y > 0) b = from[static_cast<size_t>(y) * kinds + b];
        }
        if (std::all_of(cut.begin(), cut.end(), [&](int c) { return c == cut[0]; })) continue;
        if (std::find(cuts.begin(), cuts.end(), cut) != cuts.end()) continue;
        cuts.push_back(std::move(cut));
    }
    return cuts;
}

// How many of the glyph's leftmost columns (one byte a pixel, 0 ink) are a
// stem standing its whole height, all rows inked but its rounded ends; 0 when
// the glyph has no such stem or the stem is a quarter of it or wider.
int FullLeftStemColumns(const uint8_t* bits, int w, int h) {
    int columns = 0;
    for (int x = 0; x < w; ++x) {
        int ink = 0;
        for (int y = 0; y < h; ++y) ink += bits[static_cast<size_t>(y) * w + x] == 0 ? 1 : 0;
        if (ink < h - 2) break;
        ++columns;
    }
    return 4 * columns < w ? columns : 0;
}

// The "i" cut off the round letter it touched: a small mark just before it
// standing over its stem is its dot, parted from it (read as a quote or a
// stop); it goes, as the stem now reads as the whole "i".
void DropDotOverStem(LineContext& context, CharNode* stem) {
    CharNode* dot = stem->prev;
    if (dot == nullptr || dot->space || dot->bitmap == nullptr) return;
    const int stemWidth = Width(stem);
    if (dot->bottom <= stem->top || Width(dot) > 2 * stemWidth + 1 || Height(dot) > 2 * stemWidth + 1) return;
    if (dot->right < stem->left || dot->left > stem->right) return;
    LayoutTree::ReleaseChar(context.tree, dot);
}

// A letter of a word the word list does not know, cut in two where both
// pieces read as letters below kPairTrialScore on their own and make the
// word known: hinted small type sets pairs such as "on", "cl", "le" and
// "to" against each other, and the pair reads well as one letter ("w",
// "d", "h", "b") of an unknown word. Of such cuts the one whose worse
// piece reads best wins. In mid-size type (`midSize`) the letter must be
// one of a word of two letters or more: a lone glyph read poorly ("h" of
// blurred type) would be cut for any short word. True when split.
bool SplitForKnownWord(LineContext& context, CharNode* p, bool midSize, int pieceLimit = kPairTrialScore) {
    const LangModule& module = *context.module;
    char text[kMaxWordText + 8] = {};
    int position = 0, length = 0;
    WordTemplateForSplit(module, p, text, &position, &length, 2);
    if (length < (midSize ? 2 : 1) || CountDigitsOutside(text, position, 2) != 0) return false;
    // The word's other letters must read fairly: in a word of poorly read
    // glyphs (blurred, broken or noisy type) the word list finds chance words.
    for (const CharNode* q = p->prev; q != nullptr && !q->space; q = q->prev)
        if (q->distances[0] >= kUnsurePiece) return false;
    for (const CharNode* q = p->next; q != nullptr && !q->space; q = q->next)
        if (q->distances[0] >= kUnsurePiece) return false;
    const int W = context.glyphWidth, H = context.glyphHeight;
    const int n = Width(p), h = Height(p);
    const int g = std::max(n / 5, 2);
    const uint16_t whole = LetterOf(module, p->classes[0]);
    CutTrial best;
    bool found = false;
    int sumBest = 2 * kNoScore;
    bool stemWon = false;
    // Takes the pieces when both read as letters, the worse better than the
    // best pair so far, and they make the word known.
    const auto consider = [&](CutPiece& L, CutPiece& R, bool stemCut = false) {
        if (L.score >= pieceLimit || R.score >= pieceLimit) return;
        const uint16_t left = LetterOf(module, L.list.classes[0]), right = LetterOf(module, R.list.classes[0]);
        if (left >= 0x80 || right >= 0x80 || !std::isalpha(left) || !std::isalpha(right) || AreVees(module, L, R))
            return;
        if (whole == 'm' && left == 'r' && right == 'n') return;
        // A piece reading as the whole letter is the letter with a stroke
        // cut off it ("b" as "lb", "L" as "lL"), no pair.
        const auto same = [&](uint16_t piece) { return std::tolower(piece) == std::tolower(whole); };
        if (whole < 0x80 && !stemCut && (same(left) || same(right))) return;
        const int hi = std::max(L.score, R.score), sum = L.score + R.score;
        if (hi > best.hi || (hi == best.hi && sum >= sumBest)) return;
        uint16_t scores[2] = {L.score, R.score};
        const uint16_t classes[2] = {L.list.classes[0], R.list.classes[0]};
        if (!CheckWordWithPieces(context, scores, classes, 2, text, position)) return;
        best.left = std::move(L), best.right = std::move(R);
        best.hi = hi, sumBest = sum, found = true, stemWon = stemCut;
    };
    for (int x = g; x < n - g; ++x) {
        CutPiece L, R;
        if (!MakePiece(context, p, 0, x, p->prev, p->next, W, H, &L)) continue;
        if (L.score >= pieceLimit) continue;
        if (!MakePiece(context, p, x, n - 1, p->prev, p->next, W, H, &R)) continue;
        consider(L, R);
    }
    // Small type sets an "i" against the round letter after it ("io" read
    // "o", "ic" read "c"), its one-pixel dot lost or never joined: a bare
    // stem at the glyph's left, as tall as the x-height letter right of it,
    // reads poorly alone ("}", "|"). It is the "i" however it reads.
    const bool small = H <= kSmallTextHeight;
    const uint16_t iClass = ClassWithCode(module.description, 'i');
    const int stem = small && p->distances[0] >= kPairTrialScore && whole < 0x80 && std::isalpha(whole)
                         ? FullLeftStemColumns(p->bitmap, n, h)
                         : 0;
    if (!found && stem > 0 && iClass < module.description.classCount) {
        CutPiece L, R;
        if (MakePiece(context, p, 0, stem - 1, p->prev, p->next, W, H, &L) &&
            MakePiece(context, p, stem, n - 1, p->prev, p->next, W, H, &R) && R.box.top - R.box.bottom + 3 >= h &&
            CodeIn(std::tolower(LetterOf(module, R.list.classes[0])), "acemnorsuvwxz")) {
            L.list.classes[0] = iClass;
            L.list.distances[0] = L.score = R.score;
            L.list.count = 1;
            consider(L, R, true);
        }
    }
    // No column parts the pair: the letters may share columns, one's arm
    // or foot reaching under or over the other. Only a glyph read as a
    // letter: a figure's own hook or bowl ("6", "0") parts along such a
    // cut into letters as well.
    std::vector<std::vector<int>> cuts;
    std::vector<uint8_t> left;
    const bool letter = whole < 0x80 && std::isalpha(whole);
    if (!found && letter && EndsOnMemoryShortage([&] {
            cuts = BentCuts(p->bitmap, n, h, g);
            left.resize(static_cast<size_t>(n) * h);
        })) {
        for (const std::vector<int>& cut : cuts) {
            std::fill(left.begin(), left.end(), uint8_t{0});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < cut[y]; ++x) left[static_cast<size_t>(y) * n + x] = 1;
            CutPiece L, R;
            if (!MakeMaskedPiece(context, p, left, true, p->prev, p->next, W, H, &L) || L.score >= pieceLimit) continue;
            if (!MakeMaskedPiece(context, p, left, false, p->prev, p->next, W, H, &R)) continue;
            consider(L, R);
        }
    }
    if (!found || !CommitCutInTwo(context, p, std::move(best))) return false;
    if (stemWon) DropDotOverStem(context, p->prev);
    return true;
}

// Whether the glyph's ink (one byte a pixel, 0 ink, rows from the bottom)
// falls into a left and a right part that meet only in its lowest rows, at
// most a quarter of its height: two letters set foot to foot ("cl" read
// "d", "ll" read "n"), where the letter they read as joins its parts higher
// up too (the bowl of a "d" meets its stem at the top, the arch of an "n"
// its stems). Each part must stand at least half the glyph's height, and
// they may share a column at most; the whole glyph is one piece of ink.
bool JoinedOnlyAtFoot(const uint8_t* bits, int w, int h) {
    if (w < 4 || h < 8) return false;
    std::vector<int32_t> label;
    for (int cut = 0; cut <= h / 4; ++cut) {
        std::vector<InkPiece> tall;
        for (const InkPiece& part : LabelInkPieces(bits, w, h, cut, &label))
            if (2 * (part.top - part.bottom + 1) >= h) tall.push_back(part);
        if (tall.size() == 1) continue;
        // Parts standing apart in the whole glyph are no join: a union the
        // merge passes made of a letter's pieces.
        if (tall.size() != 2 || cut == 0) return false;
        const InkPiece& a = tall[0].left <= tall[1].left ? tall[0] : tall[1];
        const InkPiece& b = &a == &tall[0] ? tall[1] : tall[0];
        return a.right <= b.left + 1 && a.left < b.left && a.right < b.right;
    }
    return false;
}

// A letter of a word the word list knows that may be a touching pair read
// as one, or two glyphs the merge passes united into one ("cl" read "d"
// makes "dosed" of "closed"): the list cannot tell the two words apart, the
// glyph can. It reads only fairly as one letter. When the line holds a
// glyph of the same letter read clearly better, that glyph tells the
// letter's width: one as wide is the letter, one a tenth and two columns
// wider is cut wherever its pieces read as letters; without one, both
// pieces must read clearly better than the whole. The cut must make a known
// word too.
bool SplitJoinedPairOfKnownWord(LineContext& context, CharNode* p) {
    const LangModule& module = *context.module;
    const int d0 = p->distances[0];
    if (d0 < kFairPiece) {
        const uint16_t letter = CodeOf(module, p->classes[0]);
        if (letter >= 0x80 || std::islower(letter) == 0 || !JoinedOnlyAtFoot(p->bitmap, Width(p), Height(p)))
            return false;
        return SplitForKnownWord(context, p, true, kFairPiece);
    }
    const uint16_t code = CodeOf(module, p->classes[0]);
    int narrowest = 0;
    for (const CharNode* q = context.line->firstChild; q != nullptr; q = q->next) {
        if (q == p || q->space || q->candidateCount == 0 || CodeOf(module, q->classes[0]) != code) continue;
        if (5 * q->distances[0] <= 4 * d0 && (narrowest == 0 || Width(q) < narrowest)) narrowest = Width(q);
    }
    if (narrowest > 0 && !WiderThanLineM(Width(p), narrowest)) return false;
    const int pieceLimit = narrowest > 0 ? kPairTrialScore : std::min(kFairPiece, 4 * d0 / 5);
    return SplitForKnownWord(context, p, true, pieceLimit);
}

}  // namespace

bool LangModule::SplitUnsureGlyphs(LineContext& context) {
    if (description.repairClasses == nullptr || context.line == nullptr) return false;
    const int W = context.glyphWidth, H = context.glyphHeight;
    constexpr uint16_t kTradeMark = 0x99;
    bool splitAny = false;
    char text[kMaxWordText + 1] = {};
    bool known = false;
    CharNode* wordStart = context.line->firstChild;
    const bool clearLine = H > kSmallTextHeight && MiddleLineScore(*this, context.line, nullptr) < kClearLineScore;
    const bool clearMidSize = clearLine && H <= kMidTextHeight;
    const bool clearLarge = clearLine && H > kMidTextHeight;
    for (CharNode* r = context.line->firstChild; r != nullptr; r = r->next) {
        if (r == wordStart) {
            CharNode* first = nullptr;
            const SplitWordChecks* own = context.splitWords;
            if (own != nullptr && own->nextWord != nullptr) {
                own->nextWord(r, &first, &wordStart, text, context.slant);
                known = text[0] != 0 && KnownWord(context, text) == 1;
            } else {
                NextWord(r, &first, &wordStart, text, context.slant);
                known = text[0] != 0 && (own != nullptr && own->checkWord != nullptr
                                             ? KnownWord(context, text) == 1
                                             : CheckWordSigned(context.languageIndex, text) == 1);
            }
        }
        if (r->space || r->bitmap == nullptr) continue;
        const int count = std::min<int>(r->candidateCount, kCandidateSlots);
        const int d0 = r->distances[0], d1 = count > 1 ? r->distances[1] : 0;
        // Mid-size type: a glyph at least as wide as the line's glyphs, read
        // only fairly ("rt" read "n" or "ra" read "m" in blurred type).
        const bool cutForWord = H <= kSmallTextHeight || (clearMidSize && d0 >= kFairPiece && Width(r) >= W) ||
                                (clearLarge && d0 >= kPoorLargePiece && Width(r) >= W);
        if (!known && cutForWord && Category(*this, r) != 16 && IsLetterOrDigit(CodeOf(*this, r->classes[0])) &&
            4 * Width(r) >= 3 * W && SplitForKnownWord(context, r, H > kSmallTextHeight)) {
            splitAny = true;
            known = true;
            continue;
        }
        // A known word's letter that may be two: only a plain letter, never
        // an accented one.
        const uint16_t code0 = CodeOf(*this, r->classes[0]);
        if (known && (cutForWord || r->merged) && Category(*this, r) != 16 && code0 < 0x80 && std::isalpha(code0) &&
            4 * Width(r) >= 3 * W && SplitJoinedPairOfKnownWord(context, r)) {
            splitAny = true;
            continue;
        }
        if (d0 <= (r->merged ? 2300 : 1000)) continue;
        // A figure no wider than one glyph, where the line's rows put a
        // figure, is one glyph: two figures touching are twice as wide.
        if (code0 >= '0' && code0 <= '9' && r->positionSource == 128 && Width(r) <= W &&
            FitsPosition(PropsOf(*this, r->classes[0]), code0, r->positionFlags))
            continue;
        auto gapTo = [](const CharNode* n, int gap) { return n == nullptr || n->space ? 100 : std::max(gap, 0); };
        const int gl = gapTo(r->prev, r->prev ? r->left - r->prev->right : 0);
        const int gr = gapTo(r->next, r->next ? r->next->left - r->right : 0);
        const int t = gl >= 100 && gr >= 100 ? 0 : 3 * std::min(gl, gr);
        const int category = Category(*this, r);
        int v = r->positionSource == 1 ? d0 * 12 / 10 : d0;
        if (known && category != 16) v = v * 5 / 6;
        const uint16_t code = CodeOf(*this, r->classes[0]);
        if (code == '"') continue;
        const int B = code == 'h' ? 1700 : code == kTradeMark ? 1400 : r->keepMark ? 1900 : 1800;
        const int wr = Width(r);
        const bool hb = code == 'h' || code == 'b';
        bool split = false;
        if ((3 * wr > 5 * H && v > 1600) || 2 * wr > 5 * H) {
            split = true;
        } else if (20 * wr < 10 * W || wr < t || (r->positionFlags & (16 | 32 | 64)) || count <= 1 || v < B) {
            split = false;
        } else if (code == '&') {
            split = v > 2500 || (v >= 2101 && count >= 2 && 10 * d1 < 11 * d0);
        } else if (hb) {
            split = 10 * d1 < 11 * d0 || (!known && 10 * d1 < 12 * d0 && category != 16);
        } else if (code == kTradeMark) {
            split = (r->positionFlags & 2048) == 0;
        } else {
            split = true;
        }
        if (!split) continue;
        const int kind = !known && category != 16 && hb ? 1 : code == '&' ? 2 : 3;
        std::vector<uint16_t> ink;
        if (!EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(wr), 0); })) continue;
        ColumnInkCounts(r->bitmap, wr, Height(r), ink.data());
        if (SplitAtInkValley(context, r, W, H, ink.data(), static_cast<uint16_t>(std::min(v, 65535)), kind))
            splitAny = true;
    }
    return splitAny;
}

}  // namespace engine::modules
