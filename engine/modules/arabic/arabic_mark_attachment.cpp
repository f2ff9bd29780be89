// Marks of a connected Arabic line given to their letter parts: small parts
// taken as marks, every mark chained to the part before or after it, the
// parts and marks that lie where no letter can be removed, the chains
// grouped above and below, one glyph image built per letter part (the
// letter, its marks and its share of the joining strokes), and the marks
// taken out of the line's list (they stay in their parts' chains).
//
// Rows count upward from the line image's lowest row.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

bool IsPart(const CharNode* n) {
    return n != nullptr && !n->space && AsArabic(n)->partKind == kLetterPart;
}
bool IsMark(const CharNode* n) {
    return n != nullptr && !n->space && AsArabic(n)->partKind == kMarkPart;
}
CharNode* PartBefore(CharNode* n) {
    for (n = n->prev; n && !IsPart(n);) n = n->prev;
    return n;
}
CharNode* PartAfter(CharNode* n) {
    for (n = n->next; n && !IsPart(n);) n = n->next;
    return n;
}
bool Overlaps(const CharNode* a, const CharNode* b) {
    return a->left <= b->right && a->right >= b->left;
}
// The row of the part's first baseline column (its mean without arrays).
int32_t FirstBaseline(const ArabicCharNode* p) {
    return p->baseline != nullptr ? p->baseline[0] : p->meanBaseline;
}

// Links `mark` after the last mark of the part's chain; the mark's side is
// taken against the part's first baseline, the part's side combines its
// marks' sides. A letter part that becomes a mark lets go of its column
// arrays (no stage reads a mark's).
void AppendMark(ArabicCharNode* part, ArabicCharNode* mark, bool sideFromBaseline = true) {
    mark->partKind = kMarkPart;
    ArabicCharNode::Release(mark);
    mark->nextMark = nullptr;
    if (sideFromBaseline) mark->markSide = mark->bottom < FirstBaseline(part) ? 1 : 0;
    ArabicCharNode** tail = &part->nextMark;
    while (*tail != nullptr) tail = &(*tail)->nextMark;
    *tail = mark;
    part->markSide = part->markCount == 0 ? mark->markSide : part->markSide == mark->markSide ? part->markSide : 2;
    ++part->markCount;
}

// The height rule of a mark under or over its part.
bool FitsHeight(const ArabicCharNode* p, const CharNode* s, int32_t c) {
    if (p->form == 0)
        return s->bottom >= p->meanBaseline - 2 * c && s->bottom <= p->meanBaseline + c &&
               s->bottom > p->bottom + 2 * c;
    if (p->form == 1) return std::abs(s->bottom - p->bottom) <= c;
    return false;
}

// A small part standing beside a mark of the part before it, in the
// mark's rows and within half a mark of it, past the part's last column:
// the second dot of a pair that a narrow tooth does not reach (a word's
// first TEH or YEH in some faces).
bool PairedDot(const ArabicCharNode* p, const CharNode* s, int32_t ms) {
    if (p->form != 1 && p->form != 2) return false;
    for (const ArabicCharNode* m = p->nextMark; m != nullptr; m = m->nextMark)
        if (s->right > p->right && s->left > m->right && 2 * (s->left - m->right - 1) <= ms && s->bottom <= m->top &&
            s->top >= m->bottom && 10 * CharWidth(s) <= 15 * CharWidth(m) && 10 * CharHeight(s) <= 15 * CharHeight(m))
            return true;
    return false;
}

// Whether marks a and b (b after a) are two single dots side by side: each
// about as wide as high (not a pair drawn as one flat mark), b beginning
// past a's end within a's width, in a's rows within half a mark, the two of
// one width within 1.5 times.
bool Twins(const CharNode* a, const CharNode* b, int32_t ms) {
    if (!IsMark(a) || !IsMark(b)) return false;
    const int32_t wa = CharWidth(a), wb = CharWidth(b), ha = CharHeight(a), hb = CharHeight(b);
    const auto Dot = [](int32_t w, int32_t h) { return 10 * w <= 15 * h && 10 * h <= 15 * w; };
    return Dot(wa, ha) && Dot(wb, hb) && b->left > a->right && b->left - a->right < wa &&
           std::abs(b->bottom - a->bottom) <= ms / 2 && 10 * wb <= 15 * wa && 10 * wa <= 15 * wb;
}

}  // namespace

void ArabicModule::AttachMarks(LayoutTree*, CharNode* line, int32_t penWidth, int32_t markSize,
                               bool pairedDotBeyondTooth, bool pairedDotsUnderJoin) {
    if (line == nullptr) return;
    const int32_t a = penWidth, ms = markSize;
    const int32_t c = (13 * ms + 5) / 10;
    std::vector<const CharNode*> chained;
    const auto IsChained = [&](const CharNode* n) {
        return std::find(chained.begin(), chained.end(), n) != chained.end();
    };
    for (CharNode* s = line->firstChild; s; s = s->next) {
        if (IsPart(s)) {
            ArabicCharNode* S = AsArabic(s);
            const bool small = CharWidth(s) <= 2 * c && CharHeight(s) <= c;
            ArabicCharNode* P = AsArabic(PartBefore(s));
            // 1. A small part close to the part before it is its mark.
            if (small) {
                if (P != nullptr && FitsHeight(P, s, c) && 10 * (s->left - P->right) < 5 * ms &&
                    (P->markCount == 0 || (P->markCount == 1 && P->nextMark->bottom < P->meanBaseline))) {
                    AppendMark(P, S);
                    chained.push_back(s);
                } else if (pairedDotBeyondTooth && P != nullptr && PairedDot(P, s, ms)) {
                    AppendMark(P, S);
                    chained.push_back(s);
                }
                continue;
            }
            // 2. A tall isolated letter between a raised and a lowered
            // neighbour that overlap it takes both as its marks.
            ArabicCharNode* N = AsArabic(PartAfter(s));
            if (S->form == 0 && S->extent == 2 && P != nullptr && N != nullptr && P->bottom > P->meanBaseline &&
                P->right - s->left >= CharWidth(P) / 2 && N->bottom < N->meanBaseline &&
                s->right - N->left >= CharWidth(N) / 2) {
                P->markSide = 0;
                N->markSide = 1;
                P->partKind = N->partKind = kMarkPart;
                AppendMark(S, P, false);
                AppendMark(S, N, false);
                chained.push_back(P);
                chained.push_back(N);
                s = N;
            }
            continue;
        }
        if (!IsMark(s) || IsChained(s)) continue;
        // 3. A mark goes to the part before or after it.
        ArabicCharNode* P = AsArabic(PartBefore(s));
        ArabicCharNode* N = AsArabic(PartAfter(s));
        ArabicCharNode* to = P != nullptr ? P : N;
        if (P != nullptr && N != nullptr) {
            const int32_t w = CharWidth(s);
            const int32_t k = std::min(w, a);
            int32_t centre = (s->left + s->right) / 2;
            bool lean = P->right + 1 - s->left < w / 2 || (s->left < N->left && s->right > N->right) ||
                        (P->form == 3 && P->extent == 1 && s->bottom > P->top && s->right >= P->right);
            CharNode* x = s->next;
            while (x != nullptr && !IsMark(x) && x->left <= N->right) x = x->next;
            CharNode* y = s->prev;
            while (y != nullptr && !IsMark(y) && y->right >= P->left) y = y->prev;
            const bool joined = (P->form == 2 || P->form == 3) && (N->form == 1 || N->form == 2);
            if (pairedDotsUnderJoin && joined && s->right < N->left && Twins(s, x, ms) &&
                x->left + x->right >= 2 * N->left && 4 * centre >= 4 * P->right - w && !Twins(y, s, ms)) {
                // The first of a pair of dots whose second lies under the
                // next part of its body (YEH's two below a narrow tooth),
                // itself at the end of the part before (its middle within a
                // quarter of its width of that part's last column, or past
                // it) under the joining stroke, and not the second of a
                // pair there: the pair is one letter's, and its middle
                // tells where.
                lean = true;
                centre = (s->left + x->right) / 2;
            } else if (!lean && s->right >= N->left) {
                lean = IsMark(x) && x->left - s->right < w && x->bottom - s->bottom < w;
            }
            if (lean && FitsHeight(P, s, c) && s->left - P->right < ms && s->bottom >= N->meanBaseline - 2 * c &&
                s->bottom <= N->meanBaseline + c && s->top > N->bottom)
                lean = false;
            to = lean && N->left - k - centre < centre - P->right ? N : P;
        }
        if (to != nullptr) {
            AppendMark(to, AsArabic(s));
            chained.push_back(s);
        }
    }
}

namespace {

// Releases one letter part with what the check of attached marks asks:
// its only mark stands in its place, the separators around it become one.
// Returns the letter part after it (null when none); false in *ok when a
// separator cannot be taken.
CharNode* RemovePart(LayoutTree* tree, CharNode* line, ArabicCharNode* p, bool* ok) {
    if (p->markCount == 1 && p->nextMark != nullptr) {
        ArabicCharNode* m = p->nextMark;
        m->partKind = kLetterPart;
        m->meanBaseline = p->meanBaseline;
        m->nextMark = nullptr;
        m->markCount = 0;
        m->markSide = 0;
    }
    const uint8_t form = p->form;
    CharNode* back = p->prev;
    CharNode* forward = p->next;
    LayoutTree::ReleaseChar(tree, p);
    CharNode* L = nullptr;
    while (back != nullptr) {
        CharNode* before = back->prev;
        if (back->space) {
            LayoutTree::ReleaseChar(tree, back);
        } else if (IsPart(back)) {
            L = back;
            break;
        }
        back = before;
    }
    if (L != nullptr && form == 1) AsArabic(L)->form = AsArabic(L)->form == 3 ? 0 : 1;
    CharNode* R = nullptr;
    while (forward != nullptr) {
        CharNode* after = forward->next;
        if (forward->space) {
            LayoutTree::ReleaseChar(tree, forward);
        } else if (IsPart(forward)) {
            R = forward;
            break;
        }
        forward = after;
    }
    if (R != nullptr && form == 3) AsArabic(R)->form = AsArabic(R)->form == 1 ? 0 : 3;
    if (L != nullptr && R != nullptr) {
        const int16_t left = std::min(L->right, R->left), right = std::max(L->right, R->left);
        const BoxRect box{left, static_cast<int16_t>(line->top - 1), right, static_cast<int16_t>(line->bottom + 1)};
        CharNode* sep = LayoutTree::InsertChar(tree, line, R->prev, R, box, 0);
        if (sep == nullptr) {
            *ok = false;
            return nullptr;
        }
        AsArabic(sep)->partKind = kMarkPart;
        sep->space = 1;
    }
    return R;
}

// Whether the check of attached marks keeps mark r of part p (s the mark
// before it in the chain, or the part itself).
bool KeepMark(const ArabicCharNode* p, const ArabicCharNode* r, const ArabicCharNode* s, int32_t d, int32_t F,
              int32_t B, int32_t ms, int32_t pen, const MarkCheckRules& rules) {
    const int32_t w = CharWidth(r), h = CharHeight(r);
    if (w < d || h < d) return false;
    const int32_t pw = CharWidth(p), ph = CharHeight(p);
    const bool sIsMark = s != p;
    if ((r->bottom > F || r->top < B) && (10 * w > 25 * ms || 10 * h > 25 * ms))
        return p->extent == 2 && 10 * w > 25 * h && w / h <= 3 && r->bottom - p->top < h;
    const bool twin = ph < 2 * ms && std::abs(w - pw) <= 1 && std::abs(h - ph) < 2;
    if (r->markSide == 1) {
        const int32_t U = 10 * (std::min<int32_t>(p->bottom, p->meanBaseline) - r->top);
        if (U > 18 * ms) return twin;
        const int32_t centre = (p->left + p->right) / 2;
        const bool aside = (r->right < centre - 2 || r->left > centre + 2) && p->bottom - r->top >= 3;
        if ((p->extent == 1 || p->extent == 3) && 10 * w < 15 * h && (10 * (p->bottom - r->top) > 7 * ms || aside)) {
            // A lone dot under a descending part is taken for a neighbour's;
            // two dots side by side (a final YEH's) stay, the first of them
            // as well as the second.
            const ArabicCharNode* q = r->nextMark;
            const bool pairsNext = rules.pairedDotsUnderDescender && q != nullptr && q->markSide == 1 &&
                                   q->left - r->right <= ms && std::abs(q->bottom - r->bottom) <= ms / 2 + 1;
            // Without the pairs a dot stays only close after a kept one.
            const int32_t gap = r->left - s->right;
            const bool afterKept =
                sIsMark && s->markSide == 1 && (rules.pairedDotsUnderDescender ? gap <= ms : 10 * gap <= 5 * ms);
            return pairsNext || afterKept;
        }
        return U <= 15 * ms || Overlaps(r, p);
    }
    // In small print the marks measure little beside the white above a
    // letter: a mark within two pen widths of its part's top is near.
    const int32_t U = 10 * (r->bottom - p->top);
    if (U > 18 * ms && (!rules.nearWithinTwoPens || r->bottom - p->top > 2 * pen)) {
        if (sIsMark && s->markSide == 0 && p->markCount > 1 && r->bottom - s->top < ms) return true;
        if (twin) return true;
        const CharNode* before = r->prev;
        return IsMark(before) && before->left < r->left && before->right > r->right && before->bottom < r->bottom;
    }
    const int32_t rise = r->bottom - s->top;
    return U <= 12 * ms || Overlaps(r, p) || (rise > 0 && rise <= ms / 2);
}

}  // namespace

bool ArabicModule::CheckAttachedMarks(LayoutTree* tree, CharNode* line, int32_t penWidth, int32_t tallHeight,
                                      int32_t markSize, const MarkCheckRules& rules) {
    if (line == nullptr) return true;
    const int32_t a = penWidth, T = tallHeight, ms = markSize;
    const int32_t d = ms <= 7 ? 3 : ms <= 17 ? (4 * ms) / 10 : 7;
    const int32_t big = (15 * ms) / 10;
    CharNode* c = line->firstChild;
    while (c != nullptr && !IsPart(c)) c = c->next;
    while (c != nullptr) {
        ArabicCharNode* p = AsArabic(c);
        const int32_t F = std::min<int32_t>(line->top, p->meanBaseline + T - a);
        const int32_t B = std::max(0, p->meanBaseline - (25 * ms) / 10);
        const int32_t w = CharWidth(p), h = CharHeight(p);
        const bool above = p->bottom > F, below = p->top < B;
        const bool remove = w < d || h < d || (above && (h < big || 10 * h < 13 * w)) ||
                            (below && (w < big || h < big)) || ((above || below) && (w > 2 * big || h > 2 * big));
        if (remove) {
            bool ok = true;
            c = RemovePart(tree, line, p, &ok);
            if (!ok) return false;
            continue;
        }
        // Each mark kept or deleted.
        ArabicCharNode* s = p;
        for (ArabicCharNode** link = &p->nextMark; *link != nullptr;) {
            ArabicCharNode* r = *link;
            if (KeepMark(p, r, s, d, F, B, ms, a, rules)) {
                s = r;
                link = &r->nextMark;
                continue;
            }
            *link = r->nextMark;
            --p->markCount;
            if (p->markCount == 0)
                p->markSide = 0;
            else if (r->nextMark != nullptr)
                p->markSide = r->nextMark->markSide;
            r->nextMark = nullptr;
            LayoutTree::ReleaseChar(tree, r);
        }
        c = PartAfter(c);
    }
    return true;
}

bool ArabicModule::SplitOverhangs(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t markWidth) {
    for (CharNode* sep = line ? line->firstChild : nullptr; sep; sep = sep->next) {
        if (!sep->space || sep->left != sep->right) continue;
        ArabicCharNode* P = AsArabic(PartBefore(sep));
        ArabicCharNode* N = AsArabic(PartAfter(sep));
        if (P == nullptr || N == nullptr || N->bottom >= P->bottom || (P->form != 0 && P->form != 1) ||
            N->left + markWidth / 3 > P->right)
            continue;
        // The rows of the next part's pixels under the previous part's end.
        int32_t hi = N->bottom, lo = P->bottom;
        bool found = false;
        for (int32_t x = std::max<int32_t>(0, N->left); x < P->right && x < labels.width; ++x)
            for (int32_t y = std::max<int32_t>(0, N->bottom); y <= P->bottom && y < labels.height; ++y)
                if (labels.labels[static_cast<size_t>(x) + static_cast<size_t>(labels.width) * y] ==
                    static_cast<uint16_t>(N->label)) {
                    hi = std::max(hi, y), lo = std::min(lo, y), found = true;
                }
        if (!found) continue;
        const int32_t overlap = P->right - N->left;
        bool split = N->left < P->left;
        if (!split && P->extent == 0) {
            const ArabicCharNode* m = P->nextMark;
            if (P->markCount == 1 && m != nullptr)
                split = m->markSide == 1 && CharWidth(m) > overlap && m->left < P->left && hi - lo < 2 * CharHeight(m);
            else if (P->markCount == 0)
                split = 10 * (overlap + 1) > 7 * CharWidth(P);
        }
        if (!split) continue;
        const BoxRect box{N->left, static_cast<int16_t>(hi), P->right, static_cast<int16_t>(lo)};
        CharNode* piece = LayoutTree::InsertChar(tree, line, sep->prev, sep, box, N->value);
        if (piece == nullptr) return false;
        piece->label = N->label;
        AppendMark(P, AsArabic(piece));
        N->left = static_cast<int16_t>(std::min<int32_t>(N->right, sep->right + 1));
    }
    return true;
}

void ArabicModule::GroupMarks(CharNode* line) {
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        if (!IsPart(c)) continue;
        ArabicCharNode* p = AsArabic(c);
        ArabicCharNode::Release(p);
        std::vector<ArabicCharNode*> sides[2];
        for (ArabicCharNode* m = p->nextMark; m != nullptr;) {
            ArabicCharNode* next = m->nextMark;
            m->nextMark = nullptr;
            std::vector<ArabicCharNode*>& side = sides[m->markSide == 1 ? 1 : 0];
            if (side.size() < 10) side.push_back(m);
            m = next;
        }
        p->nextMark = nullptr;
        p->markCount = 0;
        const bool wasBoth = p->markSide == 2;
        ArabicCharNode** tail = &p->nextMark;
        for (int k = 0; k < 2; ++k) {
            std::vector<ArabicCharNode*>& side = sides[k];
            if (side.size() > 5) {
                std::stable_sort(side.begin(), side.end(), [](const ArabicCharNode* x, const ArabicCharNode* y) {
                    return CharWidth(x) * CharHeight(x) > CharWidth(y) * CharHeight(y);
                });
                side.resize(5);
            }
            for (ArabicCharNode* m : side) {
                *tail = m;
                tail = &m->nextMark;
                if (p->markCount < 3) ++p->markCount;
            }
            if (side.empty() || wasBoth || p->markSide == 2) continue;
            p->markSide = (k == 1 && p->form == 3 && !sides[0].empty()) ? 2 : static_cast<uint8_t>(k);
        }
        if (wasBoth) p->markSide = 2;
    }
}

namespace {

// p absorbs the letter parts after it up to and including q: the union box,
// q's joining side and crossing flag, the parts' counts and mark chains,
// their pixels relabelled to p's label; separators between them released,
// marks left in the list.
void AbsorbParts(LayoutTree* tree, const LabelImage& labels, ArabicCharNode* p, CharNode* q) {
    if (AsArabic(q)->form == 1) p->form = p->form == 3 ? 0 : p->form == 2 ? 1 : p->form;
    p->crossingsWide = AsArabic(q)->crossingsWide;
    p->aspect = 0;
    for (CharNode* c = p->next; c != nullptr;) {
        CharNode* next = c->next;
        const bool last = c == q;
        if (c->space) {
            LayoutTree::ReleaseChar(tree, c);
        } else if (IsPart(c)) {
            ArabicCharNode* x = AsArabic(c);
            p->left = std::min(p->left, x->left), p->right = std::max(p->right, x->right);
            p->top = std::max(p->top, x->top), p->bottom = std::min(p->bottom, x->bottom);
            ++p->partCount;
            p->markCount += x->markCount;
            ArabicCharNode** tail = &p->nextMark;
            while (*tail != nullptr) tail = &(*tail)->nextMark;
            *tail = x->nextMark;
            x->nextMark = nullptr;
            if (x->label != p->label)
                for (int32_t y = std::max<int32_t>(0, std::min(x->top, x->bottom));
                     y <= std::min<int32_t>(labels.height - 1, std::max(x->top, x->bottom)); ++y)
                    for (int32_t col = std::max<int32_t>(0, x->left);
                         col <= std::min<int32_t>(labels.width - 1, x->right); ++col) {
                        uint16_t& v = labels.labels[static_cast<size_t>(col) + static_cast<size_t>(labels.width) * y];
                        if (v == static_cast<uint16_t>(x->label)) v = static_cast<uint16_t>(p->label);
                    }
            LayoutTree::ReleaseChar(tree, c);
        }
        if (last) break;
        c = next;
    }
}

// The larger over the smaller of two sizes, 16.16.
int64_t SizeRatio(int32_t x, int32_t y) {
    return (int64_t{std::max(x, y)} * 65536) / std::max(1, std::min(x, y));
}

bool IsLoneIsolated(const CharNode* n) {
    return IsPart(n) && AsArabic(n)->form == 0 && AsArabic(n)->markCount == 0;
}

}  // namespace

namespace {

// What the window of small parts does after a part joined it.
enum class WindowMove { kKeep, kReset, kRestartAtY, kAfterX, kAfterY, kYIsX };

// A 16.16 ratio above or below hundredths / 100.
bool Above(int64_t ratio, int64_t hundredths) {
    return 100 * ratio > hundredths * 65536;
}
bool Below(int64_t ratio, int64_t hundredths) {
    return 100 * ratio < hundredths * 65536;
}

WindowMove JudgeWindow(LayoutTree* tree, const LabelImage& labels, const std::vector<ArabicCharNode*>& win, int32_t a) {
    ArabicCharNode* X = win[0];
    const int32_t wX = CharWidth(X), hX = CharHeight(X);
    const CharNode* beforeX = PartBefore(X);
    const int32_t gapX = beforeX != nullptr ? X->left - beforeX->right : 0;
    const bool tail = X->tailShape == 1 && X->markCount == 0;
    if (win.size() == 1) {
        if (tail) return WindowMove::kKeep;
        return (X->extent != 0 || X->rowCrossings || hX < wX || X->markSide != 0 || X->markCount > 0)
                   ? WindowMove::kReset
                   : WindowMove::kKeep;
    }
    ArabicCharNode* Y = win[1];
    const int32_t wY = CharWidth(Y), hY = CharHeight(Y);
    const bool slimY = 10 * wY < 13 * (hY - a);
    if (win.size() == 2) {
        if (Y->extent == 1 || Y->extent == 3) return WindowMove::kReset;
        if (tail) {
            if (Y->crossingsWide && !slimY && Y->markSide == 0 && Y->markCount <= 1 && Below(SizeRatio(wX, wY), 150)) {
                AbsorbParts(tree, labels, X, Y);
                return WindowMove::kAfterX;
            }
            if (Y->extent != 0 || Y->crossingsWide || hY < wY || Y->markSide != 0) return WindowMove::kReset;
            return WindowMove::kKeep;
        }
        if (Y->crossingsWide && !slimY && Y->markSide == 0 && hY >= hX && Y->markCount <= 1 && 2 * wX < wY &&
            wY < 8 * wX && X->markCount == 0) {
            AbsorbParts(tree, labels, X, Y);
            return WindowMove::kAfterX;
        }
        const int64_t rW = SizeRatio(wX, wY), rH = SizeRatio(hX, hY);
        if (Y->columnCrossings || wY < hY - 1 || Above(rH, 160) || Below(rW, 150) || !Y->rowCrossings) {
            if (Y->extent != 0 || Y->crossingsWide || hY < wY || Y->markSide != 0) return WindowMove::kReset;
            if (wY < wX && Above(rW, 175)) return WindowMove::kRestartAtY;
            if (Above(rH, 150)) return WindowMove::kRestartAtY;
            if (gapX < Y->left - X->right - 10) return WindowMove::kRestartAtY;
            return WindowMove::kKeep;
        }
        AbsorbParts(tree, labels, X, Y);
        X->partCount = 3;
        return WindowMove::kAfterX;
    }
    ArabicCharNode* Z = win[2];
    const int32_t wZ = CharWidth(Z), hZ = CharHeight(Z);
    const bool slimZ = 10 * wZ < 13 * (hZ - a);
    const bool lowZ = hZ < hY;
    // Z crossing-wide and not slim: Y and Z may be one letter.
    const auto JoinYZ = [&]() {
        if (lowZ || Z->markCount > 1 || 2 * wY >= wZ || wZ >= 8 * wY) return WindowMove::kRestartAtY;
        if (Y->markCount > 0) return WindowMove::kYIsX;
        AbsorbParts(tree, labels, Y, Z);
        return WindowMove::kAfterY;
    };
    const bool wideZ = Z->crossingsWide && !slimZ && Z->markSide == 0;
    if (tail) {
        if (Z->extent != 0 || Z->crossingsWide) return wideZ ? JoinYZ() : WindowMove::kRestartAtY;
        if (hZ < wZ || Above(SizeRatio(hY, hZ), 180) || Above(SizeRatio(wY, wZ), 190) || Z->markSide != 0)
            return WindowMove::kRestartAtY;
        if ((15 * wZ) / 10 < wX) {
            if (Y->left - X->right < 2 * wZ) {
                AbsorbParts(tree, labels, X, Z);
                return WindowMove::kAfterX;
            }
            return WindowMove::kRestartAtY;
        }
        return WindowMove::kRestartAtY;
    }
    if (Z->extent != 0 || Z->crossingsWide || hZ < wZ) return wideZ ? JoinYZ() : WindowMove::kRestartAtY;
    if (Z->markSide == 0 && Z->markCount <= 1) {
        if (gapX < Y->left - X->right - 10 || Above(SizeRatio(hY, hZ), 190) ||
            (Above(SizeRatio(wY, wZ), 165) && std::abs(wZ - wY) > 5))
            return WindowMove::kRestartAtY;
        if (gapX >= Z->left - Y->right - 4 && 2 * wX >= wZ && 2 * wZ >= wX && hX < (15 * hZ) / 10) {
            AbsorbParts(tree, labels, X, Z);
            return WindowMove::kAfterX;
        }
    }
    return WindowMove::kRestartAtY;
}

}  // namespace

void ArabicModule::MergeSmallParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth) {
    std::vector<ArabicCharNode*> win;
    bool pieceStart = true;
    for (CharNode* c = line ? line->firstChild : nullptr; c;) {
        if (c->space) {
            win.clear();
            pieceStart = true;
            c = c->next;
            continue;
        }
        if (!IsPart(c)) {
            c = c->next;
            continue;
        }
        ArabicCharNode* part = AsArabic(c);
        if (!win.empty() && part->left <= win.back()->left) {
            win.clear();
            c = c->next;
            continue;
        }
        const bool startsPiece = pieceStart;
        pieceStart = false;
        // A first part of a piece without a rising tail leaves the window at
        // once.
        if (win.empty() && startsPiece && !(part->tailShape == 1 && part->markCount == 0)) {
            c = c->next;
            continue;
        }
        win.push_back(part);
        switch (JudgeWindow(tree, labels, win, penWidth)) {
            case WindowMove::kKeep: c = c->next; break;
            case WindowMove::kReset:
                win.clear();
                c = c->next;
                break;
            case WindowMove::kRestartAtY:
                c = win[1];
                win.clear();
                break;
            case WindowMove::kAfterX:
                c = win[0]->next;
                win.clear();
                break;
            case WindowMove::kAfterY:
                c = win[1]->next;
                win.clear();
                break;
            case WindowMove::kYIsX:
                win.erase(win.begin());
                c = c->next;
                break;
        }
    }
}

void ArabicModule::MergeNarrowParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t penWidth,
                                    int32_t markWidth, int32_t markHeight) {
    const int32_t a = penWidth, mw = markWidth, mh = markHeight;
    const int32_t f = (15 * ((15 * a) / 10 < (15 * mh) / 10 ? a : mh)) / 10;
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        if (!IsLoneIsolated(c)) continue;
        ArabicCharNode* S = AsArabic(c);
        const int32_t w = CharWidth(S), h = CharHeight(S);
        // 1. A raised stroke: an apostrophe, or with a second one a double
        // quote.
        if (h < 4 * mh && h > w && w <= 2 * mw && S->bottom - S->meanBaseline > f) {
            CharNode* q = c->next != nullptr ? c->next->next : nullptr;
            if (IsPart(q) && AsArabic(q)->form == 0 && q->bottom - AsArabic(q)->meanBaseline > f &&
                CharHeight(q) > CharWidth(q) && CharWidth(q) <= 2 * mw && q->left - S->right < 2 * CharWidth(q) &&
                CharHeight(q) < 4 * mh) {
                AbsorbParts(tree, labels, S, q);
                S->presetClass = 85;
            } else {
                S->presetClass = 84;
            }
            continue;
        }
        // 2. Two halves of one narrow letter.
        CharNode* q = c->next;
        if (q != nullptr && q->space) q = q->next;
        if (!IsLoneIsolated(q)) continue;
        const ArabicCharNode* Q = AsArabic(q);
        if (h >= w && q->left - S->right <= 1 && w < 5 * mw && h < 5 * mh && std::abs(q->top - S->top) < a / 2 &&
            std::abs(q->bottom - S->bottom) < a / 2 && SizeRatio(w, CharWidth(q)) * 10 <= 786431 &&
            SizeRatio(h, CharHeight(q)) * 10 <= 786431 && !S->rowCrossings && !Q->rowCrossings)
            AbsorbParts(tree, labels, S, q);
    }
}

bool ArabicModule::BuildPartImages(CharNode* line, const LabelImage& labels) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    const int32_t W = labels.width;
    int32_t b = -1;  // none: the extensions reach column 0 at most
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (!IsPart(c)) continue;
        ArabicCharNode* p = AsArabic(c);
        const int32_t longer = std::max(CharWidth(p), CharHeight(p));
        const int32_t H = longer >= 36 ? longer / 9 : 4;
        p->ownBox = BoxRect{p->left, p->top, p->right, p->bottom};
        p->ownValue = static_cast<uint16_t>(p->value);
        int32_t uL = p->left, uR = p->right, uT = std::max(p->top, p->bottom), uB = std::min(p->top, p->bottom);
        for (const ArabicCharNode* m = p->nextMark; m; m = m->nextMark) {
            uL = std::min<int32_t>(uL, m->left), uR = std::max<int32_t>(uR, m->right);
            uT = std::max<int32_t>(uT, std::max(m->top, m->bottom));
            uB = std::min<int32_t>(uB, std::min(m->top, m->bottom));
        }
        const CharNode* N = PartAfter(c);
        int32_t x0 = uL, x1 = uR, own0 = p->left, own1 = p->right;
        const int32_t leftReach = b < uL ? std::max(b + 1, uL - H) : uL;
        switch (p->form) {
            case 1:
                x0 = leftReach;
                own0 = std::max(b, x0);
                break;
            case 2:
                x0 = leftReach;
                x1 = N == nullptr ? uR + 1 : N->left > uR ? std::min(uR + 1, N->left - 1) : uR;
                own0 = std::max(b, x0);
                own1 = N == nullptr ? x1 : std::min<int32_t>(N->left, x1);
                break;
            case 3:
                x1 = N == nullptr ? uR + H : N->left > uR ? std::min(uR + H, N->left - 1) : uR;
                own1 = N == nullptr ? x1 : std::min<int32_t>(N->left, x1);
                break;
            default: break;
        }
        x0 = std::max(0, x0);
        if (W > 0) x1 = std::min(W - 1, x1);
        x1 = std::max(x0, x1);
        const int32_t w = x1 - x0 + 1, h = uT - uB + 1;
        auto* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h)));
        if (image == nullptr) return false;
        std::memset(image, 255, static_cast<size_t>(w) * static_cast<size_t>(h));
        const auto Ink = [&](int32_t label, int32_t from, int32_t to, int32_t low, int32_t high) {
            from = std::max({from, x0, 0}), to = std::min({to, x1, W - 1});
            low = std::max({low, uB, 0}), high = std::min({high, uT, labels.height - 1});
            for (int32_t y = low; y <= high; ++y)
                for (int32_t x = from; x <= to; ++x)
                    if (labels.labels[static_cast<size_t>(x) + static_cast<size_t>(W) * static_cast<size_t>(y)] ==
                        static_cast<uint16_t>(label))
                        image[static_cast<size_t>(y - uB) * w + static_cast<size_t>(x - x0)] = 0;
        };
        Ink(p->label, own0, own1, std::min(p->top, p->bottom), std::max(p->top, p->bottom));
        for (const ArabicCharNode* m = p->nextMark; m; m = m->nextMark)
            Ink(m->label, m->left, m->right, std::min(m->top, m->bottom), std::max(m->top, m->bottom));
        std::free(p->bitmap);
        p->bitmap = image;
        p->left = static_cast<int16_t>(x0), p->right = static_cast<int16_t>(x1);
        p->top = static_cast<int16_t>(uT), p->bottom = static_cast<int16_t>(uB);
        if (p->form == 2 || p->form == 3) b = p->ownBox.right;
    }
    return true;
}

bool ArabicModule::DropAttachedMarks(CharNode* line) {
    if (line == nullptr) return false;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (IsMark(c)) {
            if (c->prev != nullptr)
                c->prev->next = c->next;
            else
                line->firstChild = c->next;
            if (c->next != nullptr) c->next->prev = c->prev;
            c->prev = c->next = nullptr;
        }
        c = next;
    }
    return line->firstChild != nullptr;
}

}  // namespace engine::arabic
