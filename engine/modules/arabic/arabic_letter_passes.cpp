// The closing passes of an Arabic line that rebuild letters: two parts
// united into LAM-ALEF, SHEEN or DAD; a HAMZA, dots or teeth grown into the
// body recognised; the candidate promoted that the part's marks and shape
// support; parts holding two letters split; one ligature pair settled; every
// ligature turned into one node per letter; and the first candidate of every
// node mapped to its nominal letter.
//
// Rows count upward from the line image's lowest row; new nodes go just
// before (to the left of) the part they come from, after it in reading order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "modules/arabic/arabic_module.h"
#include "modules/common/line_recognition.h"

namespace engine::arabic {
namespace {

bool In(uint16_t c, std::initializer_list<uint16_t> set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

bool IsPart(const CharNode* n) {
    return n != nullptr && !n->space && AsArabic(n)->partKind == kLetterPart;
}

int32_t W(const CharNode* n) {
    return CharWidth(n);
}
int32_t H(const CharNode* n) {
    return CharHeight(n);
}

uint16_t LabelAt(const LabelImage& labels, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= labels.width || y >= labels.height) return 0;
    return labels.labels[static_cast<size_t>(x) + static_cast<size_t>(labels.width) * y];
}

// The leftmost and rightmost columns of the node's label in row y inside its
// box; false when the row has none.
bool RowExtent(const LabelImage& labels, const CharNode* n, int32_t y, int32_t* first, int32_t* last) {
    *first = -1;
    for (int32_t x = n->left; x <= n->right; ++x)
        if (LabelAt(labels, x, y) == static_cast<uint16_t>(n->label)) {
            if (*first < 0) *first = x;
            *last = x;
        }
    return *first >= 0;
}

// The row run: rightmost - leftmost + 1 of the label's pixels in the row, 1
// when the row has none.
int32_t RowRun(const LabelImage& labels, const CharNode* n, int32_t y) {
    int32_t a = 0, b = 0;
    return RowExtent(labels, n, y, &a, &b) ? b - a + 1 : 1;
}

// The number of runs of the node's label in column x inside its box.
int ColumnCrossings(const LabelImage& labels, const CharNode* n, int32_t x) {
    int runs = 0;
    bool inside = false;
    for (int32_t y = n->bottom; y <= n->top; ++y) {
        const bool ink = LabelAt(labels, x, y) == static_cast<uint16_t>(n->label);
        if (ink && !inside) ++runs;
        inside = ink;
    }
    return runs;
}

// One code of a pair by the part's form: the first for initial or isolated,
// the second for medial or final.
uint16_t ByForm(const ArabicCharNode* p, uint16_t startForm, uint16_t joinedForm) {
    return (p->form == 0 || p->form == 1) ? startForm : joinedForm;
}

void Replace(CharNode* node, uint16_t code) {
    ArabicModule::SetFirstCode(node, code);
    AsArabic(node)->ligatureCheck = 0;
}

// n becomes part of p: the union box, n's marks after p's, n's pixels
// relabelled to p's label; n is released. p's glyph image no longer covers
// its box and is dropped (nothing classifies the part again).
void Unite(LayoutTree* tree, const LabelImage* labels, ArabicCharNode* p, ArabicCharNode* n) {
    if (labels != nullptr && n->label != p->label)
        for (int32_t y = std::max<int32_t>(0, n->bottom); y <= std::min<int32_t>(labels->height - 1, n->top); ++y)
            for (int32_t x = std::max<int32_t>(0, n->left); x <= std::min<int32_t>(labels->width - 1, n->right); ++x) {
                uint16_t& v = labels->labels[static_cast<size_t>(x) + static_cast<size_t>(labels->width) * y];
                if (v == static_cast<uint16_t>(n->label)) v = static_cast<uint16_t>(p->label);
            }
    p->left = std::min(p->left, n->left), p->right = std::max(p->right, n->right);
    p->top = std::max(p->top, n->top), p->bottom = std::min(p->bottom, n->bottom);
    p->ownBox.left = std::min(p->ownBox.left, n->ownBox.left);
    p->ownBox.right = std::max(p->ownBox.right, n->ownBox.right);
    p->ownBox.top = std::max(p->ownBox.top, n->ownBox.top);
    p->ownBox.bottom = std::min(p->ownBox.bottom, n->ownBox.bottom);
    p->markCount = std::min<int32_t>(3, p->markCount + n->markCount);
    ArabicCharNode** tail = &p->nextMark;
    while (*tail != nullptr) tail = &(*tail)->nextMark;
    *tail = n->nextMark;
    n->nextMark = nullptr;
    p->pixelCount += n->pixelCount;
    std::free(p->bitmap);
    p->bitmap = nullptr;
    LayoutTree::ReleaseChar(tree, n);
}

// A new letter node of class `code` just before p, with p's box (or `box`),
// value and score; null when the store is exhausted.
CharNode* InsertBefore(LayoutTree* tree, CharNode* line, CharNode* p, uint16_t code, const BoxRect* box = nullptr) {
    const BoxRect b = box != nullptr ? *box : BoxRect{p->left, p->top, p->right, p->bottom};
    CharNode* n = LayoutTree::InsertChar(tree, line, p->prev, p, b, p->value);
    if (n == nullptr) return nullptr;
    ArabicCharNode* a = AsArabic(n);
    a->partKind = kLetterPart;
    a->form = AsArabic(p)->form;
    a->ligatureCheck = 0;
    a->meanBaseline = AsArabic(p)->meanBaseline;
    n->candidateCount = 1;
    n->distances[0] = p->distances[0];
    ArabicModule::SetFirstCode(n, code);
    return n;
}

void SetOnly(CharNode* p, uint16_t code) {
    ArabicModule::SetFirstCode(p, code);
    p->candidateCount = 1;
}

// The mark measures of pass 6: a single dot is close to the typical mark
// in width and about as high as wide.
bool IsSingleDot(const CharNode* mark, int32_t markWidth, int32_t markHeight) {
    if (mark == nullptr) return false;
    const int32_t e1 = 3 * markWidth >= 40 ? 3 * markWidth / 10 : 3;
    const int32_t e2 = 3 * markHeight >= 40 ? 3 * markHeight / 10 : 3;
    return W(mark) - markWidth <= e1 && W(mark) - H(mark) <= e2;
}

// The presentation form of a letter in a form (0 isolated, 1 initial, 2
// medial, 3 final); letters of two forms give isolated for initial and final
// for medial. 0 for a letter without forms.
uint16_t FormOf(uint16_t letter, int form) {
    int first = -1, count = 0;
    for (int c = kFirstFormClass; c < kFirstLamAlefClass; ++c)
        if (kBaseLetterMap[c] == letter) {
            if (first < 0) first = c;
            ++count;
        }
    if (first < 0) return 0;
    const uint16_t base = kClassAlphabet[first];
    if (count == 4) {
        static constexpr uint8_t kOffset[] = {0, 2, 3, 1};
        return static_cast<uint16_t>(base + kOffset[form & 3]);
    }
    if (count == 2) return static_cast<uint16_t>(base + ((form == 2 || form == 3) ? 1 : 0));
    return base;
}

struct LigatureLetters {
    uint16_t code;
    uint16_t letters[3];
};
constexpr LigatureLetters kLigatureLetters[] = {
    {0xFC08, {0x0628, 0x0645}},         {0xFC09, {0x0628, 0x0649}}, {0xFC0A, {0x0628, 0x064A}},
    {0xFC0E, {0x062A, 0x0645}},         {0xFC10, {0x062A, 0x064A}}, {0xFC12, {0x062B, 0x0645}},
    {0xFC31, {0x0641, 0x0649}},         {0xFC32, {0x0641, 0x064A}}, {0xFC3F, {0x0644, 0x062C}},
    {0xFC40, {0x0644, 0x062D}},         {0xFC41, {0x0644, 0x062E}}, {0xFC42, {0x0644, 0x0645}},
    {0xFC43, {0x0644, 0x0649}},         {0xFC44, {0x0644, 0x064A}}, {0xFC4E, {0x0646, 0x0645}},
    {0xFC4F, {0x0646, 0x0649}},         {0xFC50, {0x0646, 0x064A}}, {0xFC58, {0x064A, 0x0645}},
    {0xFC59, {0x064A, 0x0649}},         {0xFC6A, {0x0628, 0x0631}}, {0xFC6D, {0x0628, 0x0646}},
    {0xFC6E, {0x0628, 0x0649}},         {0xFC6F, {0x0628, 0x064A}}, {0xFC70, {0x062A, 0x0631}},
    {0xFC73, {0x062A, 0x0646}},         {0xFC74, {0x062A, 0x0649}}, {0xFC75, {0x062A, 0x064A}},
    {0xFC8B, {0x0646, 0x0632}},         {0xFC8E, {0x0646, 0x0649}}, {0xFC8F, {0x0646, 0x064A}},
    {0xFC91, {0x064A, 0x0631}},         {0xFC94, {0x064A, 0x0646}}, {0xFC95, {0x064A, 0x0649}},
    {0xFC9C, {0x0628, 0x062C}},         {0xFC9D, {0x0628, 0x062D}}, {0xFC9E, {0x0628, 0x062E}},
    {0xFC9F, {0x0628, 0x0645}},         {0xFCA0, {0x0628, 0x0647}}, {0xFCA1, {0x062A, 0x062C}},
    {0xFCA2, {0x062A, 0x062D}},         {0xFCA3, {0x062A, 0x062E}}, {0xFCA4, {0x062A, 0x0645}},
    {0xFCA5, {0x062A, 0x0647}},         {0xFCA6, {0x062B, 0x0645}}, {0xFCA8, {0x062C, 0x0645}},
    {0xFCAA, {0x062D, 0x0645}},         {0xFCAC, {0x062E, 0x0645}}, {0xFCB0, {0x0633, 0x0645}},
    {0xFCC9, {0x0644, 0x062C}},         {0xFCCA, {0x0644, 0x062D}}, {0xFCCB, {0x0644, 0x062E}},
    {0xFCCC, {0x0644, 0x0645}},         {0xFCCD, {0x0644, 0x0647}}, {0xFCCE, {0x0645, 0x062C}},
    {0xFCCF, {0x0645, 0x062D}},         {0xFCD0, {0x0645, 0x062E}}, {0xFCD1, {0x0645, 0x0645}},
    {0xFCD2, {0x0646, 0x062C}},         {0xFCD3, {0x0646, 0x062D}}, {0xFCD4, {0x0646, 0x062E}},
    {0xFCD5, {0x0646, 0x0645}},         {0xFCD6, {0x0646, 0x0647}}, {0xFCD8, {0x0647, 0x0645}},
    {0xFCDA, {0x064A, 0x062C}},         {0xFCDB, {0x064A, 0x062D}}, {0xFCDC, {0x064A, 0x062E}},
    {0xFCDD, {0x064A, 0x0645}},         {0xFD30, {0x0634, 0x0645}}, {0xFD88, {0x0644, 0x0645, 0x062D}},
    {0xFDC8, {0x0644, 0x0645, 0x062C}},
};
static_assert(std::size(kLigatureLetters) == kLigatureCount);

const LigatureLetters* LettersOf(uint16_t code) {
    for (const LigatureLetters& l : kLigatureLetters)
        if (l.code == code) return &l;
    return nullptr;
}

// ---- Pass 5 helpers ----

bool HamzaAboveScan(const LabelImage& labels, const CharNode* p, int32_t penWidth) {
    const int32_t b = p->bottom, t = p->top, h = H(p);
    if (b + 2 * penWidth >= t) return true;
    int32_t top = 0, gap = 0x7fffffff;
    for (int32_t y = t; y > b + 2 * penWidth; --y) {
        const int32_t run = RowRun(labels, p, y);
        if (y >= t - h / 4) {
            top = std::max(top, run);
        } else {
            if (run > top) return false;
            gap = std::min(gap, top - run);
        }
    }
    return gap >= 2;
}

}  // namespace

void ArabicModule::MergeTwoPartLetters(LayoutTree* tree, CharNode* line, LabelImage* labels, int32_t penWidth,
                                       int32_t markHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || !IsPart(c->next)) continue;
        ArabicCharNode* p = AsArabic(c);
        ArabicCharNode* n = AsArabic(c->next);
        if (p->form == 3 && n->form == 2 && n->ownBox.left - p->ownBox.right <= 2 && p->aspect != 0 && n->aspect == 2 &&
            p->extent == 2 && n->extent == 2 && p->columnCrossings && !p->rowCrossings && n->markCount == 0 &&
            W(n) < W(p)) {
            Unite(tree, labels, p, n);
            p->partCount = 1;
            Replace(p, p->markCount == 1 ? (p->markSide == 0 ? 0xFEF8 : 0xFEFA) : 0xFEFC);
            continue;
        }
        if (n->partCount != 1 || n->left - p->right > 1 || !n->crossingsWide || n->markCount != 0) continue;
        const int32_t wp = W(p), wn = W(n);
        // The highest row of n's left stroke.
        auto strokeTop = [&] {
            for (int32_t y = n->top; y > n->bottom; --y)
                if (labels != nullptr && LabelAt(*labels, n->left + 1, y) == static_cast<uint16_t>(n->label)) return y;
            return static_cast<int32_t>(n->bottom);
        };
        if (p->form == 3 && p->tailShape == 1 && p->markCount == 0 && p->partCount == 1) {
            const int64_t ratio = 65536LL * std::max(wp, wn) / std::max(1, std::min(wp, wn));
            if (10 * wn >= 12 * (H(n) - markHeight - penWidth) && 10 * ratio <= 983039) {
                const int32_t y = strokeTop();
                const uint16_t code = y < p->top + markHeight / 2 ? 0xFEBD : 0xFEB5;
                Unite(tree, labels, p, n);
                p->partCount = 1;
                Replace(p, code);
            }
        } else if (p->form == 2 && p->aspect == 1 && p->markCount == 0 && p->partCount == 1) {
            if (12 * (H(n) - markHeight - penWidth) <= 10 * wn && H(p) <= H(n) - markHeight && 15 * wp < 10 * wn &&
                wn < 8 * wp) {
                const int32_t y = strokeTop();
                const uint16_t code = y < p->top + markHeight / 2 ? 0xFEBF : 0xFEB7;
                Unite(tree, labels, p, n);
                p->partCount = 1;
                Replace(p, code);
            }
        }
    }
}

void ArabicModule::RecoverJoinedMarks(CharNode* line, const LabelImage& labels, int32_t penWidth, int32_t tallHeight,
                                      int32_t markWidth, int32_t markHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        const uint16_t code = CodeAt(c, 0);
        const int32_t b = c->bottom, t = c->top, h = H(c), mb = p->meanBaseline;
        const int32_t lo = std::max(b + penWidth, mb);
        const bool endForm = p->form == 0 || p->form == 3;
        const bool joinForm = p->form == 1 || p->form == 2;
        if (In(code, {'l', '|', 0xFEE1, 0xFE8D, 0xFE8E, 0x0661}) && endForm && p->aspect == 2 && p->markCount == 0) {
            const int32_t d = mb - penWidth - b;
            if (9 * markHeight <= 10 * d && 10 * d <= 20 * markHeight && t - mb > (15 * mb) / 10 - b)
                Replace(c, ByForm(p, 0xFE87, 0xFE88));
            else if (t - lo > tallHeight - penWidth && HamzaAboveScan(labels, c, penWidth))
                Replace(c, ByForm(p, 0xFE83, 0xFE84));
            continue;
        }
        if (In(code, {0xFEA9, 0xFEAA}) && endForm && p->aspect != 0 && p->markCount == 0 && !p->rowCrossings &&
            h - penWidth > tallHeight - penWidth - 9 * markHeight / 10) {
            const int32_t y0 = t - markHeight / 2;
            const int32_t bound = std::max(mb + markHeight, t - 2 * markHeight);
            if (bound >= y0) continue;
            int32_t largest = 0, smallest = 0x7fffffff;
            for (int32_t y = y0; y > bound; --y) {
                const int32_t run = RowRun(labels, c, y);
                largest = std::max(largest, run);
                smallest = std::min(smallest, run);
            }
            if (10 * smallest <= 7 * largest && smallest < markWidth)
                Replace(c, (p->extent == 1 || p->extent == 3) ? ByForm(p, 0xFEAF, 0xFEB0) : ByForm(p, 0xFEAB, 0xFEAC));
            continue;
        }
        const bool lam = In(code, {0xFEDF, 0xFEE0});
        const bool teeth = In(code, {0xFEA3, 0xFEA4, 0xFE8B, 0xFE8C, 0xFE97, 0xFE98, 0xFEE7, 0xFEE8}) ||
                           (lam && 10 * h < 9 * tallHeight);
        if (!teeth || !joinForm || p->aspect == 0 || p->markCount != 0) continue;
        if (!(t - lo > tallHeight - penWidth - 12 * markHeight / 10 || p->aspect == 2)) continue;
        // Band 1, over the stroke just above the baseline.
        int32_t s = 0, r = p->ownBox.right, rows = 0;
        const int32_t band1 = mb + markHeight / 2;
        for (int32_t y = band1; y < std::min(t, band1 + 3); ++y) {
            int32_t first = 0, last = 0;
            const bool ink = RowExtent(labels, c, y, &first, &last);
            s += ink ? last - first + 1 : 1;
            r = std::min(r, ink ? last : 0);
            ++rows;
        }
        int32_t avg = rows > 0 ? s / 3 : 0;
        if (p->aspect == 2) ++avg;
        // Band 2, down from the top.
        int32_t acc = 0, L = 0, S = 0x7fffffff, yS = t;
        const int32_t band2 = std::max(mb + markHeight, t - 3 * markHeight);
        for (int32_t y = t; y > band2; --y) {
            int32_t first = 0, last = 0;
            const bool ink = RowExtent(labels, c, y, &first, &last);
            if (y > t - markHeight) acc += r - (ink ? last : 0);
            if (y <= t - markHeight / 3) {
                const int32_t run = ink ? last - first + 1 : 1;
                L = std::max(L, run);
                if (run < S) S = run, yS = y;
            }
        }
        if (!(S < markWidth && S <= avg)) continue;
        const int32_t d = t - yS;
        const bool hamzaTooth = d > markHeight && L > markWidth && 10 * L > 12 * avg;
        if (lam) {
            if (10 * ((markHeight + 2 * acc) / std::max(1, 2 * markHeight)) <= 4 * std::min(penWidth, markHeight))
                continue;
            Replace(c, hamzaTooth ? ByForm(p, 0xFE8B, 0xFE8C) : ByForm(p, 0xFEE7, 0xFEE8));
        } else if (10 * d < 14 * markHeight) {
            if (10 * L >= 13 * markWidth)
                Replace(c, ByForm(p, 0xFE97, 0xFE98));
            else
                Replace(c, hamzaTooth ? ByForm(p, 0xFE8B, 0xFE8C) : ByForm(p, 0xFEE7, 0xFEE8));
        } else if (10 * L >= 14 * markWidth) {
            Replace(c, ByForm(p, 0xFE9B, 0xFE9C));
        } else if (hamzaTooth) {
            Replace(c, ByForm(p, 0xFE8B, 0xFE8C));
        }
    }
}

void ArabicModule::PromoteByStructure(CharNode* line, int32_t penWidth, int32_t tallHeight, int32_t markWidth,
                                      int32_t markHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        const uint16_t code = CodeAt(c, 0);
        const int k = std::min<int>(c->candidateCount, 4);
        const int all = std::min<int>(c->candidateCount, 10);
        auto promote = [&](uint16_t target, int from = 1, int end = -1) {
            if (PromoteCode(c, target, from, end < 0 ? k : end)) {
                p->ligatureCheck = 0;
                return true;
            }
            return false;
        };
        auto pair = [&](uint16_t a, uint16_t b) {
            // Whichever of the two comes first.
            for (int i = 1; i < k; ++i) {
                const uint16_t ci = CodeAt(c, i);
                if (ci == a || ci == b) return promote(ci);
            }
            return false;
        };
        if (p->partCount == 3) {
            static constexpr uint16_t kSeen[] = {0xFEB1, 0xFEB3, 0xFEB4, 0xFEB2};
            static constexpr uint16_t kSheen[] = {0xFEB5, 0xFEB7, 0xFEB8, 0xFEB6};
            const uint16_t* forms = p->markCount != 0 ? kSheen : kSeen;
            if (!In(code, {forms[0], forms[1], forms[2], forms[3]})) SetFirstCode(c, forms[p->form & 3]);
            p->ligatureCheck = 0;
            continue;
        }
        if (p->partCount == 2) {
            if (p->markCount != 0) {
                static constexpr uint16_t kDad[] = {0xFEBD, 0xFEBF, 0xFEC0, 0xFEBE};
                if (!In(code, {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0})) SetFirstCode(c, kDad[p->form & 3]);
                p->ligatureCheck = 0;
            } else {
                for (int i = 0; i < all; ++i) {
                    const uint16_t ci = CodeAt(c, i);
                    if (ci >= 0xFEB9 && ci <= 0xFEC0) {
                        if (i > 0) promote(ci, i, i + 1);
                        break;
                    }
                }
            }
            continue;
        }
        const bool endForm = p->form == 0 || p->form == 3;
        const bool joinForm = p->form == 1 || p->form == 2;
        const CharNode* mark = p->nextMark;
        const int32_t mw = mark ? W(mark) : 0, mh = mark ? H(mark) : 0;
        const int32_t b = c->bottom, h = H(c), w = W(c), mb = p->meanBaseline;
        const bool dot = IsSingleDot(mark, markWidth, markHeight);
        const bool nun = In(code, {0xFEE7, 0xFEE8}) && joinForm;
        if (nun && p->markSide == 0 && (p->markCount == 2 || (p->markCount == 1 && 10 * mw > 14 * markWidth))) {
            if (p->markCount == 1 && 10 * mh > 14 * markHeight)
                pair(0xFE8B, 0xFE8C);
            else
                pair(0xFE97, 0xFE98);
            continue;
        }
        if (nun && p->markCount == 1 && p->markSide == 0) {
            if (p->ownBox.left + 1 < mark->left && 3 * mw < w) pair(0xFEA7, 0xFEA8);
            continue;
        }
        if (In(code, {0xFE87, 0xFE88}) && endForm && p->markCount == 0) {
            if (10 * (mb - penWidth - b) < 8 * markHeight) pair(0xFE8D, 0xFE8E);
            continue;
        }
        if (code == 0x060C && p->extent == 2) {
            promote(0xFE8D, 1, all);
            continue;
        }
        if (In(code, {0xFEA9, 0xFEAA}) && endForm && p->aspect == 1 && p->markCount == 0) {
            if (p->extent == 2 && p->rowCrossings)
                pair(0xFEC2, 0xFEC4);
            else if (p->extent == 1)
                pair(0xFEAD, 0xFEAE);
            continue;
        }
        if (In(code, {0xFEAB, 0xFEAC}) && endForm && p->aspect == 1 && p->markCount == 1 && p->markSide == 0) {
            if (p->extent == 1) pair(0xFEAF, 0xFEB0);
            continue;
        }
        if (In(code, {0xFED7, 0xFED8}) && joinForm && p->markCount == 1 && p->markSide == 0 &&
            10 * mw < 12 * markWidth && c->distances[0] < 2300) {
            pair(0xFED3, 0xFED4);
            continue;
        }
        if (In(code, {0xFED3, 0xFED4}) && joinForm && p->markSide == 0 &&
            (p->markCount == 2 || (p->markCount == 1 && !dot))) {
            pair(0xFED7, 0xFED8);
            continue;
        }
        if (In(code, {0xFE99, 0xFE9A}) && endForm && p->extent == 2 && p->markCount == 1 && p->markSide == 0) {
            pair(0xFED9, 0xFEDA);
            continue;
        }
        if (code == 0xFEAD && p->form == 0 && p->markCount == 0 && p->extent == 2) {
            promote(0xFEDD);
            continue;
        }
        if (nun && p->markCount == 0 && p->aspect == 2 && h > tallHeight) {
            pair(0xFEDF, 0xFEE0);
            continue;
        }
        if (code == 0xFEEC && p->form == 2 && p->markCount == 0 && p->extent == 0) {
            promote(0xFEE4);
            continue;
        }
        if (In(code, {0xFE91, 0xFE92}) && joinForm && p->markSide == 1 &&
            (p->markCount == 2 || (p->markCount == 1 && !dot))) {
            pair(0xFEF3, 0xFEF4);
            continue;
        }
        if (In(code, {0xFEF3, 0xFEF4}) && joinForm && p->markCount == 1 && p->markSide == 1 &&
            10 * mw < 11 * markWidth && 10 * mw < 11 * (p->ownBox.right - p->ownBox.left + 1)) {
            pair(0xFE91, 0xFE92);
            continue;
        }
        if (code == 0x0660 && (b + c->top) / 2 <= mb) promote('.', 1, all);
    }
}

namespace {

// One piece of a part's image: columns from..to, cropped to their ink rows,
// read against the classes of `shape`.
struct RecutPiece {
    int32_t from = 0, to = -1;
    BoxRect box{};
    std::vector<uint8_t> image;
    modules::CandidateList list;
    int16_t found = -1;
    uint8_t form = 0;
    int markCount = 0;
};

bool MarkInColumns(const CharNode* part, const CharNode* mark, int32_t from, int32_t to) {
    const int32_t centre = (mark->left + mark->right) / 2 - part->left;
    return centre >= from && centre <= to;
}

void ReadPiece(LineContext& context, const ArabicCharNode* p, uint8_t form, uint8_t options, RecutPiece* piece) {
    piece->found = -1;
    piece->form = form;
    const int32_t W = CharWidth(p), H = CharHeight(p);
    int32_t low = H, high = -1;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = piece->from; x <= piece->to; ++x)
            if (p->bitmap[static_cast<size_t>(y) * W + x] == 0) low = std::min(low, y), high = std::max(high, y);
    if (high < 0) return;
    const int32_t w = piece->to - piece->from + 1, h = high - low + 1;
    piece->image.assign(static_cast<size_t>(w) * h, 255);
    for (int32_t y = low; y <= high; ++y)
        for (int32_t x = piece->from; x <= piece->to; ++x)
            piece->image[static_cast<size_t>(y - low) * w + (x - piece->from)] =
                p->bitmap[static_cast<size_t>(y) * W + x];
    piece->box = BoxRect{static_cast<int16_t>(p->left + piece->from), static_cast<int16_t>(p->bottom + high),
                         static_cast<int16_t>(p->left + piece->to), static_cast<int16_t>(p->bottom + low)};
    piece->markCount = 0;
    for (const ArabicCharNode* m = p->nextMark; m; m = m->nextMark)
        piece->markCount += MarkInColumns(p, m, piece->from, piece->to);
    const bool marked = piece->markCount != 0;
    static constexpr uint16_t kPlain[] = {0x1, 0x2, 0x4, 0x8}, kMarked[] = {0x10, 0x20, 0x40, 0x80};
    piece->found = ArabicModule::ClassifyGlyph(context, w, h, marked ? kMarked[form] : kPlain[form],
                                               piece->image.data(), &piece->list, options);
}

// Gives node n the piece: its box, image, form and reading.
void TakePiece(ArabicCharNode* n, const RecutPiece& piece) {
    n->left = piece.box.left, n->right = piece.box.right, n->top = piece.box.top, n->bottom = piece.box.bottom;
    n->ownBox = piece.box;
    std::free(n->bitmap);
    n->bitmap = static_cast<uint8_t*>(std::malloc(piece.image.size()));
    if (n->bitmap != nullptr) std::memcpy(n->bitmap, piece.image.data(), piece.image.size());
    n->form = piece.form;
    n->ligatureCheck = 0;
    n->candidateCount = piece.list.count;
    for (int i = 0; i < modules::kCandidateSlots; ++i) n->classes[i] = piece.list.classes[i];
    for (int i = 0; i < piece.list.count; ++i) n->distances[i] = piece.list.distances[i];
}

}  // namespace

bool ArabicModule::RecutWeakParts(LineContext& context, LayoutTree* tree, CharNode* line, int32_t tallHeight,
                                  int32_t penWidth, uint8_t options) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount == 0 || c->bitmap == nullptr) continue;
        ArabicCharNode* p = AsArabic(c);
        if (p->partKind != kLetterPart || (p->form != 0 && p->form != 3)) continue;
        const int32_t d0 = c->distances[0];
        const int32_t ownWidth = p->ownBox.right - p->ownBox.left + 1;
        if (d0 <= 2000 || ownWidth < tallHeight) continue;
        const int32_t W = CharWidth(c);
        const int32_t e = std::max<int32_t>(1, penWidth / 2);
        const int32_t step = std::max<int32_t>(1, W / 16);
        // Joined: the right piece starts the body or goes on with it, the left
        // one ends it. Touching: the right piece ends its body, the left one
        // stands alone.
        const uint8_t joinedRight = p->form == 0 ? 1 : 2, touchingRight = p->form == 0 ? 0 : 3;
        RecutPiece bestLeft, bestRight;
        // Both pieces must read better than the whole, together by a fifth.
        int32_t bestSum = 16 * d0 / 10, cut = -1;
        for (int32_t x = W / 4; x <= 3 * W / 4; x += step) {
            for (int hypothesis = 0; hypothesis < 2; ++hypothesis) {
                RecutPiece left, right;
                left.from = 0, left.to = std::min(W - 1, x + e);
                right.from = std::max<int32_t>(0, x - e), right.to = W - 1;
                ReadPiece(context, p, hypothesis == 0 ? 3 : 0, options, &left);
                if (left.found <= 0 || left.list.distances[0] >= d0) continue;
                ReadPiece(context, p, hypothesis == 0 ? joinedRight : touchingRight, options, &right);
                if (right.found <= 0) continue;
                const int32_t worse = std::max<int32_t>(left.list.distances[0], right.list.distances[0]);
                const int32_t sum = left.list.distances[0] + right.list.distances[0];
                // Pieces of a body are its letters, never a Latin letter or a
                // sign; and the cut never leaves a final ALEF inside a part (it
                // rises straight from its join), so a left piece read as one is
                // the upturned end of a wider letter.
                const uint16_t leftCode = kClassAlphabet[left.list.classes[0]];
                const bool letters = leftCode >= 0xFE80 && leftCode != 0xFE8D && leftCode != 0xFE8E &&
                                     kClassAlphabet[right.list.classes[0]] >= 0xFE80;
                if (letters && worse < d0 && sum < bestSum) {
                    bestSum = sum, cut = x;
                    bestLeft = std::move(left), bestRight = std::move(right);
                }
            }
        }
        if (cut < 0) continue;
        CharNode* n = LayoutTree::InsertChar(tree, line, c->prev, c, bestLeft.box, c->value);
        if (n == nullptr) return false;
        ArabicCharNode* a = AsArabic(n);
        a->partKind = kLetterPart;
        a->meanBaseline = p->meanBaseline;
        n->label = c->label;
        // The marks over the left piece's columns go with it.
        ArabicCharNode** tail = &a->nextMark;
        a->markCount = 0, a->markSide = 0;
        int keptCount = 0;
        uint8_t keptSide = 0;
        for (ArabicCharNode** link = &p->nextMark; *link != nullptr;) {
            ArabicCharNode* m = *link;
            if ((m->left + m->right) / 2 - p->left < cut) {
                *link = m->nextMark;
                m->nextMark = nullptr;
                *tail = m;
                tail = &m->nextMark;
                a->markSide = a->markCount == 0 ? m->markSide : a->markSide == m->markSide ? a->markSide : 2;
                ++a->markCount;
                continue;
            }
            keptSide = keptCount == 0 ? m->markSide : keptSide == m->markSide ? keptSide : 2;
            ++keptCount;
            link = &m->nextMark;
        }
        p->markCount = keptCount, p->markSide = keptSide;
        TakePiece(a, bestLeft);
        TakePiece(p, bestRight);
    }
    return true;
}

void ArabicModule::RereadLostJoins(LineContext& context, CharNode* line, int32_t penWidth, uint8_t options) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount == 0 || c->bitmap == nullptr) continue;
        ArabicCharNode* p = AsArabic(c);
        // An unmarked loop read as isolated HEH or TEH MARBUTA is doubtful
        // whatever its distance when a letter follows it closely: HEH joins
        // the letter after it and TEH MARBUTA ends its word, while an
        // initial MEEM whose join was lost looks just like them.
        const uint16_t code = CodeAt(c, 0);
        const bool loop = p->markCount == 0 && (code == 0xFEE9 || code == 0xFE93);
        if (p->form != 0 || (c->distances[0] <= 2000 && !loop)) continue;
        const CharNode* left = c->prev;
        if (left != nullptr && left->space) left = left->prev;
        if (!IsPart(left) || p->ownBox.left - AsArabic(left)->ownBox.right - 1 > penWidth) continue;
        // A join the picture lost leaves a letter that starts its body
        // standing alone, at most a pen width from the next letter; read
        // poorly as a letter of its own, it is read as an initial one.
        modules::CandidateList list;
        const int16_t found = ClassifyGlyph(context, CharWidth(c), CharHeight(c), p->markCount != 0 ? 0x20 : 0x2,
                                            c->bitmap, &list, options);
        // A loop is taken as initial whenever that reads nearer.
        if (found <= 0 || (loop ? list.distances[0] >= c->distances[0] : 10 * list.distances[0] >= 8 * c->distances[0]))
            continue;
        p->form = 1;
        c->candidateCount = list.count;
        for (int i = 0; i < modules::kCandidateSlots; ++i) c->classes[i] = list.classes[i];
        for (int i = 0; i < list.count; ++i) c->distances[i] = list.distances[i];
    }
}

bool ArabicModule::SplitCompositeParts(LayoutTree* tree, CharNode* line, const LabelImage& labels, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        if (p->ligatureCheck) continue;
        const uint16_t code = CodeAt(c, 0);
        if (p->footAfterAscender) {
            SetOnly(c, 0xFEDF);
            if (InsertBefore(tree, line, c, 0xFEE4) == nullptr) return false;
            continue;
        }
        if (p->partKind != kLetterPart) continue;
        const int32_t w = W(c);
        if (p->form == 3 && p->markSide == 2 && p->tailShape == 1 && p->markCount >= 1) {
            SetOnly(c, 0xFEF4);
            if (InsertBefore(tree, line, c, 0xFEE6) == nullptr) return false;
            continue;
        }
        if ((p->form == 0 || p->form == 3) && c->distances[0] > 2000 && (p->extent == 1 || p->extent == 3) &&
            10 * w > 11 * tallHeight && p->aspect == 0 && p->rowCrossings && p->columnCrossings && p->markCount < 2 &&
            p->markSide == 0 && p->partCount == 1 &&
            !In(code,
                {0xFEB9, 0xFEBA, 0xFEBD, 0xFEBE, 0xFEB1, 0xFEB2, 0xFEB5, 0xFEB6, 0xFEF1, 0xFEF2, 0xFEE5, 0xFEE6})) {
            const int32_t mid = (c->left + c->right) / 2;
            int32_t L2 = 0, L3 = 0, R2 = 0;
            for (int32_t x = c->left; x <= mid; ++x) {
                const int k = ColumnCrossings(labels, c, x);
                L2 += k == 2;
                L3 += k >= 3;
            }
            for (int32_t x = mid; x <= c->right; ++x) R2 += ColumnCrossings(labels, c, x) == 2;
            const CharNode* mark = p->markCount == 1 ? p->nextMark : nullptr;
            const bool markLeft = mark != nullptr && mark->left < c->left + w / 2;
            const bool markRight = mark != nullptr && !markLeft;
            uint16_t first;
            if (L2 < w / 4)
                first = markLeft ? 0xFEAF : 0xFEAD;
            else if (markLeft)
                first = p->meanBaseline >= mark->top ? 0xFE9D : 10 * L3 < 6 * L2 ? 0xFEA5 : 0xFECD;
            else
                first = 10 * L3 < 6 * L2 ? 0xFEA1 : 0xFEC9;
            c->candidateCount = 1;
            CharNode* n1 = InsertBefore(tree, line, c, first);
            if (n1 == nullptr) return false;
            SetFirstCode(c, R2 > w / 6 ? (markRight ? 0xFE86 : 0xFEEE) : (markRight ? 0xFEB0 : 0xFEAE));
            if (10 * w > 18 * tallHeight) {
                const BoxRect half{static_cast<int16_t>(mid), c->top, c->right, c->bottom};
                if (InsertBefore(tree, line, c, 0xFEAD, &half) == nullptr) return false;
            }
            continue;
        }
        CharNode* n = c->next;
        const uint16_t nc = n != nullptr && !n->space ? CodeAt(n, 0) : 0;
        if (n != nullptr &&
            ((code == 0xFEE8 && In(nc, {0xFE97, 0xFE98})) || (code == 0xFE92 && In(nc, {0xFEF3, 0xFEF4})))) {
            const ArabicCharNode* an = AsArabic(n);
            if (p->markCount == 1 && an->markCount == 2 && an->nextMark != nullptr && p->nextMark != nullptr &&
                an->nextMark->left <= c->right && 15 * W(p->nextMark) < 10 * W(an->nextMark))
                SetOnly(c, code == 0xFEE8 ? 0xFE98 : 0xFEF4);
            continue;
        }
        if (In(code, {0xFEDB, 0xFEDC}) && c->distances[0] > 2600 && 10LL * p->rowCrossingRatio > 196608) {
            // A KAF of aspect 2 has no second letter the test can name: no
            // node is made for it.
            if (p->aspect == 0 || p->aspect == 1)
                if (InsertBefore(tree, line, c, p->aspect == 0 ? 0xFE98 : 0xFEE0) == nullptr) return false;
            continue;
        }
        if (code == 0xFEDD && c->distances[0] > 2400 && 10LL * p->rowCrossingRatio > 131072) {
            SetOnly(c, 0xFEDF);
            if (InsertBefore(tree, line, c, 0xFEF0) == nullptr) return false;
        }
    }
    return true;
}

void ArabicModule::ResolveYehRehLigature(CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount < 2) continue;
        const ArabicCharNode* p = AsArabic(c);
        if (c->classes[0] != 0xFC91 || c->classes[1] != 0xFC6A || p->markCount != 1 || p->nextMark == nullptr) continue;
        if (10 * W(p->nextMark) < 13 * H(p->nextMark)) std::swap(c->classes[0], c->classes[1]);
    }
}

bool ArabicModule::DecomposeLigatures(LayoutTree* tree, CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount == 0) continue;
        const uint16_t code = CodeAt(c, 0);
        if (code >= 0xFEF5 && code <= 0xFEFC) {
            static constexpr uint16_t kAlef[] = {0xFE82, 0xFE84, 0xFE88, 0xFE8E};
            CharNode* n = InsertBefore(tree, line, c, kAlef[(code - 0xFEF5) / 2]);
            if (n == nullptr) return false;
            SetOnly(c, 0xFEDF);
            continue;
        }
        if (code < kFirstLigatureCode) continue;
        const LigatureLetters* l = LettersOf(code);
        if (l == nullptr) continue;
        const ArabicCharNode* p = AsArabic(c);
        if (l->letters[2] != 0) {
            CharNode* meem = InsertBefore(tree, line, c, FormOf(l->letters[1], 2));
            if (meem == nullptr || InsertBefore(tree, line, meem, FormOf(l->letters[2], 2)) == nullptr) return false;
            SetOnly(c, FormOf(l->letters[0], 1));
            continue;
        }
        // Isolated: initial then final; final: medial then final; initial:
        // initial then medial.
        const int firstForm = p->form == 3 ? 2 : 1;
        const int secondForm = p->form == 1 ? 2 : 3;
        if (InsertBefore(tree, line, c, FormOf(l->letters[1], secondForm)) == nullptr) return false;
        SetOnly(c, FormOf(l->letters[0], firstForm));
    }
    return true;
}

void ArabicModule::MapToBaseLetters(CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        const ArabicCharNode* p = AsArabic(c);
        // A part that could not be read is a space and stays one.
        if (c->space || c->candidateCount == 0 || (p->partKind != kLetterPart && p->partKind != kStandAloneMark))
            continue;
        const uint16_t v = c->classes[0];
        uint16_t code = v < kBaseLetterEntries ? kBaseLetterMap[v] : v;
        if (p->markSide == 1 && code == 0x064E) code = 0x0650;
        if (p->markSide == 1 && code == 0x064B) code = 0x064D;
        c->classes[0] = code;
    }
}

void ArabicModule::SettleDotlessAin(CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount < 2 || AsArabic(c)->markCount != 0) continue;
        const uint16_t code = CodeAt(c, 0);
        if (code < 0xFECD || code > 0xFED0) continue;
        // GHAIN's dot stands apart from its body: with no mark on the part,
        // the AIN of the same form wins unless the classifier puts it far off.
        const uint16_t ain = static_cast<uint16_t>(code - 4);
        const uint32_t limit = (15u * c->distances[0]) / 10;
        for (int i = 1; i < std::min<int>(c->candidateCount, 4) && c->distances[i] < limit; ++i)
            if (CodeAt(c, i) == ain) {
                PromoteCode(c, ain, i, i + 1);
                break;
            }
    }
}

bool ArabicModule::NarrowForSad(const ArabicCharNode* p, int32_t tallHeight) {
    const int32_t narrow = p->form == 2 || p->form == 3 ? 17 : 14;
    return 20 * (p->ownBox.right - p->ownBox.left + 1) < narrow * tallHeight;
}

void ArabicModule::SettleNarrowSad(CharNode* line, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount < 2 || AsArabic(c)->partCount != 1) continue;
        const ArabicCharNode* p = AsArabic(c);
        const uint16_t code = CodeAt(c, 0);
        const bool sad = code >= 0xFEB9 && code <= 0xFEC0;
        const bool tah = code >= 0xFEC1 && code <= 0xFEC8;
        if (!sad && !tah) continue;
        // SAD's and DAD's bowl, without its joining strokes, is about as
        // wide as an ALEF is tall (a little less at a word's start, where
        // the cut may give its tooth to the next letter); TAH's and ZAH's
        // stroke rises nearly as high. A part much narrower than the first,
        // or much lower than the second, that reads as one is a MEEM's loop
        // of the same form when the classifier finds MEEM about as near.
        if (sad && !NarrowForSad(p, tallHeight)) continue;
        if (tah && 2 * (p->ownBox.top - p->meanBaseline) >= tallHeight) continue;
        const uint16_t meem = static_cast<uint16_t>(0xFEE1 + (code - 0xFEB9) % 4);
        const uint32_t limit = (11u * c->distances[0]) / 10;
        for (int i = 1; i < std::min<int>(c->candidateCount, 4) && c->distances[i] < limit; ++i)
            if (CodeAt(c, i) == meem) {
                PromoteCode(c, meem, i, i + 1);
                break;
            }
    }
}

void ArabicModule::SettleShallowQaf(CharNode* line, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount < 2) continue;
        const uint16_t code = CodeAt(c, 0);
        if (code != 0xFED5 && code != 0xFED6) continue;
        // QAF at a word's or a piece's end hangs its bowl well below the
        // baseline; TEH MARBUTA, with the same two dots, sits on it. A part
        // that ends its word (nothing but a separator on its left) and falls
        // less than a quarter of the tall height below the baseline is TEH
        // MARBUTA of its form when that is close. A medial QAF cut off from
        // the letters after it sits on the baseline as well, but never ends
        // a word.
        if (c->prev != nullptr && !c->prev->space) continue;
        const int32_t fall = AsArabic(c)->meanBaseline - c->bottom;
        if (4 * fall >= tallHeight) continue;
        const uint16_t tehMarbuta = code == 0xFED5 ? 0xFE93 : 0xFE94;
        const uint32_t limit = (13u * c->distances[0]) / 10;
        const int end = std::min<int>(c->candidateCount, modules::kCandidateSlots);
        for (int i = 1; i < end && c->distances[i] < limit; ++i)
            if (CodeAt(c, i) == tehMarbuta) {
                PromoteCode(c, tehMarbuta, i, i + 1);
                break;
            }
    }
}

namespace {

// How many white regions the node's ink (its label inside its box) closes
// in: white that no white path joins to the box's edge.
int EnclosedWhiteRegions(const LabelImage& labels, const CharNode* n) {
    const int32_t w = W(n), h = H(n);
    if (w < 3 || h < 3) return 0;
    const uint16_t own = static_cast<uint16_t>(n->label);
    // 0 white not reached, 1 ink, 2 white reached.
    std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<int32_t> stack;
    const auto index = [&](int32_t x, int32_t y) { return static_cast<size_t>(y) * static_cast<size_t>(w) + x; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (LabelAt(labels, n->left + x, n->bottom + y) == own) seen[index(x, y)] = 1;
    const auto reach = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h || seen[index(x, y)] != 0) return;
        seen[index(x, y)] = 2;
        stack.push_back(static_cast<int32_t>(index(x, y)));
    };
    const auto spread = [&] {
        while (!stack.empty()) {
            const int32_t i = stack.back();
            stack.pop_back();
            const int32_t x = i % w, y = i / w;
            reach(x - 1, y), reach(x + 1, y), reach(x, y - 1), reach(x, y + 1);
        }
    };
    // The white joined to the box's edge first; each region left is closed in.
    for (int32_t x = 0; x < w; ++x) reach(x, 0), reach(x, h - 1);
    for (int32_t y = 0; y < h; ++y) reach(0, y), reach(w - 1, y);
    spread();
    int regions = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (seen[index(x, y)] == 0) {
                ++regions;
                reach(x, y);
                spread();
            }
    return regions;
}

// Whether the node's ink closes a loop.
bool EnclosesWhite(const LabelImage& labels, const CharNode* n) {
    return EnclosedWhiteRegions(labels, n) != 0;
}

}  // namespace

void ArabicModule::UniteThreeTeeth(LayoutTree* tree, CharNode* line, LabelImage* labels, int32_t tallHeight) {
    // A low tooth: no loop (no white closed in by its ink), rising less
    // than two thirds of the tall height above the baseline (some faces
    // draw SEEN's teeth half as tall as ALEF) and narrower than half of it.
    // The row crossings do not tell: a part's box holds the edges of the
    // teeth beside it, so a tooth cut between two others crosses its rows
    // twice.
    const auto lowTooth = [&](const CharNode* c) {
        const ArabicCharNode* p = AsArabic(c);
        return IsPart(c) && c->candidateCount != 0 && 3 * (p->ownBox.top - p->meanBaseline) < 2 * tallHeight &&
               2 * (p->ownBox.right - p->ownBox.left + 1) < tallHeight && !EnclosesWhite(*labels, c);
    };
    // Some faces draw a short stretch of the baseline between the teeth,
    // which belongs to no part; a longer one joins letters of their own.
    const auto apart = [&](const CharNode* left, const CharNode* right) {
        return 6 * (right->left - left->right - 1) > tallHeight;
    };
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        CharNode* m = c->next;
        CharNode* r = m != nullptr ? m->next : nullptr;
        if (r == nullptr || !lowTooth(c) || !lowTooth(m) || !lowTooth(r)) continue;
        ArabicCharNode* a = AsArabic(c);
        ArabicCharNode* b = AsArabic(m);
        ArabicCharNode* d = AsArabic(r);
        // The valleys between SEEN's three teeth are as deep as the joins
        // between letters, so it can come cut in three. Every other letter
        // on a tooth carries its dots or hamza on its own tooth; three
        // near teeth of one body with none on the outer ones and at
        // most SHEEN's dots above the middle one are one SEEN or SHEEN.
        // A left tooth taken as final with more of its body on its left is
        // joined on that side as well.
        const bool leftJoined =
            a->form == 2 || (a->form == 3 && IsPart(c->prev) && AsArabic(c->prev)->label == a->label);
        if (!leftJoined || b->form != 2 || (d->form != 1 && d->form != 2) || a->label != b->label ||
            b->label != d->label || apart(c, m) || apart(m, r) || a->markCount != 0 ||
            d->markCount != 0 || (b->markCount != 0 && b->markSide != 0))
            continue;
        const uint8_t form = d->form;
        const bool dots = b->markCount != 0;
        Unite(tree, labels, a, b);
        Unite(tree, labels, a, d);
        a->form = form;
        a->partCount = 1;
        Replace(a, dots ? (form == 1 ? 0xFEB7 : 0xFEB8) : (form == 1 ? 0xFEB3 : 0xFEB4));
    }
}

void ArabicModule::UniteDotlessTeeth(LayoutTree* tree, CharNode* line, LabelImage* labels) {
    // The teeth joined on both sides of BEH, TEH, THEH, NOON, YEH and YEH
    // WITH HAMZA, initial and medial.
    const auto joinedTooth = [](uint16_t c) {
        return In(c, {0xFE91, 0xFE92, 0xFE97, 0xFE98, 0xFE9B, 0xFE9C, 0xFEE7, 0xFEE8, 0xFEF3, 0xFEF4, 0xFE8B, 0xFE8C});
    };
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || !IsPart(c->next) || c->candidateCount == 0 || c->next->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        ArabicCharNode* n = AsArabic(c->next);
        // Every letter with a joined tooth carries dots or a hamza; two
        // touching teeth of one body without any are a SEEN cut between its
        // teeth (the valleys between them are as deep as a letter's join).
        if (p->form != 2 || (n->form != 1 && n->form != 2) || p->label != n->label ||
            n->ownBox.left - p->ownBox.right > 2 || p->markCount != 0 || n->markCount != 0 ||
            !joinedTooth(CodeAt(c, 0)) || !joinedTooth(CodeAt(n, 0)))
            continue;
        const uint8_t form = n->form;
        Unite(tree, labels, p, n);
        p->form = form;
        p->partCount = 1;
        Replace(p, form == 1 ? 0xFEB3 : 0xFEB4);
    }
}

void ArabicModule::SettleTallReh(CharNode* line, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount == 0 || AsArabic(c)->markCount != 0) continue;
        const uint16_t code = CodeAt(c, 0);
        if (code != 0xFEAD && code != 0xFEAE) continue;
        // REH's stroke falls below the baseline about as far as it rises
        // above it; a REH-like stroke that rises three times as far, at
        // least twice as high as wide and about as tall as the tall letters
        // is a LAM whose foot lost its join (at small sizes the thin join
        // can drop out of the picture).
        const int32_t mb = AsArabic(c)->meanBaseline;
        const int32_t rise = c->top - mb, fall = std::max(1, mb - c->bottom);
        if (rise < 3 * fall || H(c) < 2 * W(c) || 10 * H(c) < 8 * tallHeight) continue;
        Replace(c, code == 0xFEAD ? 0xFEDD : 0xFEDE);
    }
}

void ArabicModule::SettleLoopedReh(CharNode* line, const LabelImage& labels) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount < 2 || AsArabic(c)->markCount != 0) continue;
        const uint16_t code = CodeAt(c, 0);
        if (code != 0xFEAD && code != 0xFEAE) continue;
        // REH is one open stroke; WAW's head is a loop, which the
        // classifier often takes for REH's thicker start. An open loop (a
        // filled one at small sizes) decides nothing.
        const uint16_t waw = code == 0xFEAD ? 0xFEED : 0xFEEE;
        const uint32_t limit = (15u * c->distances[0]) / 10;
        for (int i = 1; i < std::min<int>(c->candidateCount, 4) && c->distances[i] < limit; ++i)
            if (CodeAt(c, i) == waw) {
                if (EnclosesWhite(labels, c)) PromoteCode(c, waw, i, i + 1);
                break;
            }
    }
}

void ArabicModule::SettleLowHeh(CharNode* line, const LabelImage& labels, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || c->candidateCount < 2 || AsArabic(c)->markCount != 0 || CodeAt(c, 0) != 0xFEEB) continue;
        // An initial HEH rises well above an initial MEEM's loop, to half
        // the tall height or more, and where its counters stay open it
        // closes two of them; MEEM closes one.
        if (2 * H(c) >= tallHeight || EnclosedWhiteRegions(labels, c) >= 2) continue;
        const uint32_t limit = (13u * c->distances[0]) / 10;
        for (int i = 1; i < std::min<int>(c->candidateCount, 4) && c->distances[i] < limit; ++i)
            if (CodeAt(c, i) == 0xFEE3) {
                PromoteCode(c, 0xFEE3, i, i + 1);
                break;
            }
    }
}

void ArabicModule::UniteEnclosedStrokes(LayoutTree* tree, CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr;) {
        CharNode* after = c->next;
        // A piece read as a stroke or sign that lies wholly inside another
        // part's box is a broken piece of that letter (a lam-alef's slanted
        // ALEF parted from it by a lost hairline), no character of its own.
        if (IsPart(c) && c->candidateCount != 0 &&
            In(CodeAt(c, 0), {'\\', '/', '|', '(', ')', '[', ']', '{', '}', 'l', 'I', '1', 0x0661}))
            for (CharNode* o = line->firstChild; o != nullptr; o = o->next) {
                if (o == c || !IsPart(o) || o->candidateCount == 0 || CharWidth(o) <= CharWidth(c)) continue;
                if (o->left <= c->left && c->right <= o->right && o->bottom <= c->bottom && c->top <= o->top) {
                    Unite(tree, nullptr, AsArabic(o), AsArabic(c));
                    break;
                }
            }
        c = after;
    }
}

void ArabicModule::UniteBrokenLamAlef(LayoutTree* tree, CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsPart(c) || !IsPart(c->next) || c->candidateCount == 0 || c->next->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        ArabicCharNode* n = AsArabic(c->next);
        const uint16_t code = CodeAt(c, 0);
        // In some faces the slanted ALEF of a joined lam-alef meets the
        // LAM's stroke only in a hairline that small sizes lose: the ALEF
        // alone looks like a lam-alef, the LAM's stroke like a final ALEF
        // of the letters on its right. A final ALEF never touches the
        // letter on its left; one that does, taller than that lam-alef, is
        // the LAM of it.
        if (code < 0xFEF5 || code > 0xFEFC || p->form != 0 || n->form != 3 || CodeAt(n, 0) != 0xFE8E ||
            n->markCount != 0 || n->left - p->right > 1 || n->top < p->top || p->label == n->label)
            continue;
        Unite(tree, nullptr, p, n);
        p->form = 3;
        p->partCount = 1;
        Replace(p, (code & 1u) != 0 ? static_cast<uint16_t>(code + 1) : code);  // the final form
    }
}

}  // namespace engine::arabic
