// The word-guided split of a West European line: glyphs that are typical
// products of two touching letters, or that read poorly, are cut at a thin
// column when the pieces read well, the word list vouches for them and a
// few letter-shape tests agree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

using namespace modules::line_support;
using modules::CountDigitsOutside;
using modules::kNoScore;
using modules::NodeScore;
using modules::WordTemplateForSplit;

namespace {

// Cap on the candidate cuts kept for one glyph. Each of them can cost up to two recognitions.
constexpr int kMaxThinColumns = 256;
constexpr uint8_t kSplitSource = 64;

// A zero byte is ink. There is no bounds check, so callers must keep x and y inside the bitmap.
bool Ink(const CharNode* g, int x, int y) {
    return g->bitmap[static_cast<size_t>(y) * Width(g) + x] == 0;
}

// Per column, the ink pixels of rows [y0, y1).
std::vector<int> ColumnInk(const CharNode* g, int y0, int y1) {
    // Rows beyond the bitmap are clamped away, so an empty range gives all zeros, still with one
    // entry per column.
    std::vector<int> counts(static_cast<size_t>(Width(g)), 0);
    for (int y = std::max(y0, 0); y < std::min(y1, Height(g)); ++y)
        for (int x = 0; x < Width(g); ++x) counts[x] += Ink(g, x, y) ? 1 : 0;
    return counts;
}

uint16_t Code(const modules::LangModule& module, uint16_t cls) {
    return CodeOf(module, cls);
}

// A piece of a glyph (or a trial glyph), recognised and positioned.
using Piece = modules::CutPiece;

uint16_t PieceCode(const modules::LangModule& module, const Piece& piece) {
    return CodeOf(module, piece.list.classes[0]);
}

// The arguments that stay the same for all trial readings of one glyph. It only borrows the
// context and the class mask, so it must not outlive the call that builds it.
struct SplitCall {
    LineContext& context;
    int W, H;
    const uint16_t* classMask;
    uint16_t classFlags;
    bool slanted;
};

// The class mask and flags reach only the module's own recogniser. Without a mask, or with a trial
// recogniser installed, the reading goes through RecognizeTrial, which gets neither.
bool ReadBitmap(const SplitCall& call, const uint8_t* bits, const BoxRect& box, CandidateList* out) {
    if (call.classMask == nullptr || modules::TrialRecognizerInstalled())
        return modules::RecognizeTrial(call.context, bits, box, out, call.W, call.H);
    return WestEuropeanModule::RecognizeBitmap(call.context, bits, box.left, box.top, box.right, box.bottom, out,
                                               call.W, call.H, call.classMask, call.classFlags) > 0;
}

// Needs a piece that has already been read, since the score comes from its candidates. The
// neighbours passed are those of the whole glyph, so a piece is judged against the letters around
// the glyph and not against the other piece. The score is the distance of a candidate that fits
// the position, which need not be the first one.
void Position(const SplitCall& call, const CharNode* g, Piece* piece) {
    const modules::LangModule& module = *call.context.module;
    piece->flags = modules::ComputePositionClass(
        module, piece->box.left, piece->box.top, piece->box.right, piece->box.bottom, g->prev, g->next,
        call.context.metrics, call.context.metrics.typicalWidth, call.context.metrics.typicalHeight, call.slanted);
    piece->score =
        modules::FittingCandidateDistance(module, piece->list.classes, piece->list.distances,
                                          std::min<int>(piece->list.count, modules::kCandidateSlots), piece->flags);
}

// Columns a..b of the glyph as a recognised piece; false when it cannot be
// made (no ink, no memory) or read.
bool MakePiece(const SplitCall& call, const CharNode* g, int a, int b, Piece* out) {
    if (!EndsOnMemoryShortage(
            [&] { out->bits = modules::CropBitmapColumns(g->bitmap, modules::BoxOf(g), a, b, &out->box); }))
        return false;
    if (!out->bits || !ReadBitmap(call, out->bits.get(), out->box, &out->list)) return false;
    Position(call, g, out);
    return true;
}

bool IsStroke(uint16_t code) {
    return code == 'I' || code == 'l' || code == '|' || code == '1';
}

// The letter pairs a glyph may not be cut into: 0 refused, 1 accepted.
bool PairAllowed(const CharNode* g, int glyphCode, int a, int b, int X, int mode, int cut) {
    // Most tests here ask how badly the whole glyph reads. "M" and "U" use its raw first distance,
    // while "F" and "d" use X, the distance already adjusted by the caller. A "d" with X = 2400 is
    // refused as "c" and "l", but "c" and "i" pass because IsStroke does not include "i".
    const bool vee = (a == 'v' || a == 'V') && (b == 'v' || b == 'V');
    if ((glyphCode == 'W' || glyphCode == 'w') && vee) return WestEuropeanModule::UpperInkRunAcrossCut(g, cut);
    if (glyphCode == 'm' && a == 'r' && b == 'n') return false;
    if (glyphCode == 'M' && a == 'n' && b == 'n') return g->distances[0] >= 2100;
    if (glyphCode == 'U' && (a == 'I' || a == 'l') && b == 'J') return g->distances[0] >= 2500;
    if (glyphCode == 'F' && (a == 'I' || a == 'l') && (b == ':' || b == '=')) return !(mode == 3 && X <= 2499);
    if (glyphCode == 'd' && (a == 'c' || a == 'C') && IsStroke(static_cast<uint16_t>(b))) return X > 2499;
    return true;
}

// The glyph followed by the first `columns` columns of the next one, rows
// matched from the bottom.
NodeBitmap GlyphWithNextColumns(const CharNode* g, const CharNode* next, int columns, BoxRect* box) {
    // The next glyph's columns follow directly, without the gap between the boxes. Rows it lacks
    // stay 255, which is paper, and rows above this glyph's height are dropped. Without memory the
    // result is null and the box is left unset, so test the bitmap first.
    const int w = Width(g), h = std::min(Height(g), Height(next)), wn = Width(next);
    const int width = w + columns;
    NodeBitmap bits = NewNodeBitmap(static_cast<size_t>(width) * Height(g), 255);
    if (!bits) return bits;
    for (int y = 0; y < Height(g); ++y) {
        std::memcpy(bits.get() + static_cast<size_t>(y) * width, g->bitmap + static_cast<size_t>(y) * w, w);
        if (y < h)
            std::memcpy(bits.get() + static_cast<size_t>(y) * width + w, next->bitmap + static_cast<size_t>(y) * wn,
                        std::min(columns, wn));
    }
    *box = BoxRect{g->left, g->top, static_cast<int16_t>(g->right + columns), g->bottom};
    return bits;
}

// The node takes a piece (bitmap, box, candidates, position and ink) and
// fits its candidates to the position.
void TakePiece(LineContext& context, CharNode* node, Piece&& piece) {
    // The fit works on the node, so the piece's candidates and position must be stored there
    // first.
    modules::TakePiece(node, std::move(piece));
    WestEuropeanModule::EnforcePositionFit(context, node);
}

}  // namespace

// Looks for a gap in the right quarter of the glyph: a row between a quarter and seven eighths of
// the height with less than a third of the ink of the fullest row there. With w = 20 and h = 24
// these are columns 15 to 19 and rows 6 to 20; if the fullest row has 5 pixels, the limit is 1 and
// only an empty row counts. If the fullest row has under 3 pixels, the limit is 0 and the answer
// is false.
bool WestEuropeanModule::RightStemBroken(const CharNode* g) {
    if (g == nullptr || g->bitmap == nullptr) return false;
    const int w = Width(g), h = Height(g);
    std::vector<int> rows(static_cast<size_t>(h), 0);
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 3 * w / 4; x < w; ++x) rows[y] += Ink(g, x, y) ? 1 : 0;
        largest = std::max(largest, rows[y]);
    }
    const int f = largest / 3;
    for (int y = h / 4; y < 7 * h / 8; ++y)
        if (rows[y] < f) return true;
    return false;
}

// Row 0 is the bottom, so the count covers the lower two thirds, and only the middle half of the
// columns is tested. A stroke width of 5 gives a limit of 3, so a column with 2 ink pixels is
// thin. A stroke width of 0 gives a limit of 0, which no column can be under.
bool WestEuropeanModule::HasThinLowerColumn(const CharNode* g, int strokeWidth) {
    if (g == nullptr || g->bitmap == nullptr || Height(g) <= 1) return false;
    const int w = Width(g);
    const std::vector<int> counts = ColumnInk(g, 0, 2 * Height(g) / 3);
    for (int x = w / 4; x < 3 * w / 4; ++x)
        if (counts[x] < (strokeWidth + 1) / 2) return true;
    return false;
}

// Finds the shift at which the glyph best matches itself, in two stages. Column counts of the
// lower two thirds pick the shift, between a fifth and half of the width; then the pixels of the
// upper half must confirm it. The period is written only on success.
bool WestEuropeanModule::FindRepeatPeriod(const CharNode* g, int* period) {
    if (g == nullptr || g->bitmap == nullptr) return false;
    const int w = Width(g), h = Height(g);
    const std::vector<int> counts = ColumnInk(g, 0, 2 * h / 3);
    int d = 0, best = -1;
    for (int i = w / 2; i > w / 5; --i) {
        int alike = 0;
        // Two columns are alike when their counts differ by at most 3. The raw number of matches
        // is compared, not a share, and a larger shift compares more columns.
        for (int j = 0; j < i && j + i < w; ++j) alike += std::abs(counts[j] - counts[j + i]) < 4 ? 1 : 0;
        if (alike > best) best = alike, d = i;  // the larger shift wins a tie
    }
    if (d <= 0) return false;
    int equal = 0, total = 0;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < d && x + d < w; ++x) {
            ++total;
            equal += Ink(g, x, y) == Ink(g, x + d, y) ? 1 : 0;
        }
    // The percentage is cut to a whole number, so 84 is needed. Of 120 compared pixels, 100 equal
    // give 83 and fail, while 101 give 84 and pass.
    if (total == 0 || equal * 100 / total <= 83) return false;
    *period = d;
    return true;
}

// Measures the unbroken run of inked columns through the cut, in the upper half and within the
// middle of the glyph. The cut column counts once for each side. With w = 40 and a cut at 20, ink
// in columns 16 to 24 gives 5 + 5 = 10, which is not above 10; one more column passes.
bool WestEuropeanModule::UpperInkRunAcrossCut(const CharNode* g, int cut) {
    if (g == nullptr || g->bitmap == nullptr) return false;
    const int w = Width(g), h = Height(g);
    if (cut < 0 || cut >= w) return false;
    const std::vector<int> counts = ColumnInk(g, h / 2, h);
    int run = 0;
    for (int x = cut; x > w / 4 && counts[x] > 0; --x) ++run;
    for (int x = cut; x < 3 * w / 4 && counts[x] > 0; ++x) ++run;
    return run > w / 4;
}

// Tries the thin columns as cuts, keeps the best pair of pieces, then applies the vetoes. C must
// hold one ink count per column of the glyph, and X is the adjusted distance that both pieces
// normally have to beat. The tree is changed only after the last veto, so a refused glyph keeps
// its bitmap and candidates.
bool WestEuropeanModule::SplitOneGlyphByWordCheck(LineContext& context, LayoutTree* tree, CharNode* g, int W, int H,
                                                  const uint16_t* C, int X, int mode, const uint16_t* classMask,
                                                  uint16_t classFlags, const uint8_t*, bool slanted) {
    if (context.module == nullptr || g == nullptr || g->bitmap == nullptr || C == nullptr) return false;
    const modules::LangModule& module = *context.module;
    const SplitCall call{context, W, H, classMask, classFlags, slanted};
    const int w = Width(g), h = Height(g);
    const uint16_t glyphClass = g->classes[0];
    const int glyphCode = Code(module, glyphClass);
    const bool brokenStem = glyphCode == 'd' && RightStemBroken(g);

    // The word with the glyph's letter twice: the pieces' letters go there.
    char text[modules::kMaxWordText + 4] = {};
    int q = 0, L = 0;
    WordTemplateForSplit(module, g, text, &q, &L, 2);
    // The word list is asked only when the template is long enough and has no digit outside the
    // two slots for the pieces.
    const bool wordTrial = L >= 2 && CountDigitsOutside(text, q, 2) == 0;

    constexpr int limit = 2100;
    // Keeps cuts away from the edges. For w = 24 the cuts lie in columns 6 to 17, or 3 to 20 for a
    // joined glyph.
    int margin = w / 4;
    if (g->joined) margin /= 2;
    margin = std::max(margin, 2);
    int bestMax = X;
    // Starting limits for the weighted sum tested below. For X = 1600 the second limit is 1500 in
    // mode 1, 1000 in mode 2 and 1100 otherwise, so mode 1 accepts the weakest pairs and mode 2
    // demands the best.
    int bestMin = mode == 1 ? X * 15 / 16 : mode == 2 ? X * 10 / 16 : X * 11 / 16;

    // Columns with little ink.
    long sum = 0;
    for (int x = 0; x < w; ++x) sum += C[x];
    const int mean = static_cast<int>(sum / std::max(w, 1));
    // A column is thin when its ink is below t / 4, about 1.25 times the mean but at most three
    // quarters of the height. For h = 24, a mean of 8 gives a limit of 10, and a mean of 16 is
    // capped at 18.
    const int t = ((mean * 5) & ~3) > h * 3 ? h * 3 : mean * 5;
    // Wide type is sampled more coarsely: W = 32 tries every second column, while W up to 21 tries
    // each one.
    const int step = std::max((W + 10) / 16, 1);
    std::vector<int> columns;
    for (int x = margin; x <= w - margin - 1 && static_cast<int>(columns.size()) < kMaxThinColumns; x += step)
        if (C[x] < t / 4) columns.push_back(x);

    auto isDigit = [&](const CharNode* n) {
        return n != nullptr && !n->space && modules::ClassCategory(module.description, n->classes[0]) == 8;
    };
    // Between two digits, an "M" or "W" of either case may be cut into pieces that read worse: the
    // ceiling rises from 2100 to 2700, though X still applies.
    const bool guarded = (glyphCode == 'M' || glyphCode == 'W' || glyphCode == 'm' || glyphCode == 'w') &&
                         isDigit(g->prev) && isDigit(g->next);

    Piece bestLeft, bestRight;
    int bestL = 0, bestR = 0, bestCut = -1;
    bool bestSupported = false;
    for (int x : columns) {
        Piece left, right;
        if (!MakePiece(call, g, 0, x, &left)) continue;
        int l = left.score;
        // The left piece is judged first, which saves reading the right one when the cut is
        // already hopeless. The limit tightens as better cuts lower bestMax.
        if (l > X || l * 2 > bestMax * 3 || ((left.flags & 0x10) && !(left.flags & 0x200))) continue;
        // Column x belongs to both pieces, so the thin column's ink is not lost to either.
        if (!MakePiece(call, g, x, w - 1, &right)) continue;
        int r = right.score;
        const uint16_t a = PieceCode(module, left), b = PieceCode(module, right);
        auto area = [](const Piece& p) { return (p.box.top - p.box.bottom + 1) * (p.box.right - p.box.left + 1); };
        // If one piece still reads as the whole glyph and the other is a dot or a dash of at most
        // 12 pixels of box area, the cut only shaves off a speck, so it is skipped.
        if (left.list.classes[0] == glyphClass && (b == '.' || (b == '-' && area(right) < 13))) continue;
        if (right.list.classes[0] == glyphClass && (a == '.' || (a == '-' && area(left) <= 12))) continue;
        bool supported = false;
        if (wordTrial) {
            // Scores are clamped before narrowing to 16 bits; otherwise a huge distance could wrap
            // round to a good one.
            uint16_t scores[2] = {static_cast<uint16_t>(std::min(l, 0xFFFF)),
                                  static_cast<uint16_t>(std::min(r, 0xFFFF))};
            const uint16_t classes[2] = {left.list.classes[0], right.list.classes[0]};
            supported = LookupWordWithPieces(scores, classes, 2, text, q, nullptr);
            // The lookup's scores replace the readings only when it supports the pieces, and they
            // then decide the tests below.
            if (supported) l = scores[0], r = scores[1];
        }
        // Pairs accepted at once: a slanted "p" or "y" whose left piece
        // reads "9", a "d" with a broken stem cut into "c" and "i".
        const bool atOnce = (slanted && (glyphCode == 'p' || glyphCode == 'y') && a == '9') ||
                            (!slanted && brokenStem && a == 'c' && b == 'i');
        const int lo = std::min(l, r), hi = std::max(l, r);
        // The worse piece counts double. With X = 1600 and a second limit of 1100 the sum must
        // stay below 4300: pieces of 1500 and 1200 give 4200 and pass, 1500 and 1400 give 4400 and
        // fail. A piece read as ":" is also refused.
        const bool refused = !atOnce && (hi * 2 + lo >= bestMin + bestMax * 2 || hi >= X ||
                                         ((hi >= limit || lo >= 2100) && (hi >= 2700 || !guarded || lo >= 2700)) ||
                                         a == ':' || b == ':');
        if (refused) continue;
        bestLeft = std::move(left), bestRight = std::move(right);
        bestL = l, bestR = r, bestCut = x, bestSupported = supported;
        // Two pieces this good end the search; later columns are not tried even if they might
        // score lower.
        if (atOnce || (l <= 1599 && r <= 1599)) break;
        // From here on a cut must beat this pair's weighted sum, so an equal one later does not
        // replace it.
        bestMax = hi, bestMin = lo;
    }

    if (bestCut < 0) {
        if (columns.empty() || (glyphCode != 'h' && glyphCode != 'n')) return false;
        // An "h" or "n" that is the first half of an "m" with its
        // neighbour stays whole.
        const CharNode* next = g->next;
        // The width test ensures that the neighbour really has the w / 2 columns that are copied
        // from it.
        if (next != nullptr && !next->space && next->bitmap != nullptr && Width(next) >= w / 2 + 1) {
            BoxRect box{};
            NodeBitmap bits = GlyphWithNextColumns(g, next, w / 2, &box);
            CandidateList list;
            if (bits && ReadBitmap(call, bits.get(), box, &list))
                for (int i = 0; i < std::min<int>(list.count, 3); ++i)
                    if (Code(module, list.classes[i]) == 'm' && list.distances[i] <= 2100) return false;
        }
        // Otherwise the glyph may repeat with a period: cut after the first.
        int d = 0;
        if (!FindRepeatPeriod(g, &d)) return false;
        Piece left, right;
        // The right piece covers one more period, ending at column 2d or at the glyph's last
        // column.
        if (!MakePiece(call, g, 0, d, &left) || !MakePiece(call, g, d, std::min(2 * d, w - 1), &right)) return false;
        bool rightT = false;
        for (int i = 0; i < std::min<int>(right.list.count, 3); ++i) {
            const uint16_t c = Code(module, right.list.classes[i]);
            rightT = rightT || c == 't' || c == 'r';
        }
        // This path has no score limit and no word check, so the right piece must have "t" or "r"
        // among its first three readings.
        if (!rightT) return false;
        bestL = left.score, bestR = right.score, bestCut = d, bestSupported = false;
        bestLeft = std::move(left), bestRight = std::move(right);
    }

    // The vetoes see only the winning pair. If it is refused the glyph stays whole, and the
    // runner-up cut is not tried.
    if (!PairAllowed(g, glyphCode, PieceCode(module, bestLeft), PieceCode(module, bestRight), X, mode, bestCut))
        return false;
    if (!bestSupported && CutsOffCapitalBowl(static_cast<uint16_t>(glyphCode), g->distances[0],
                                             PieceCode(module, bestLeft), PieceCode(module, bestRight)))
        return false;
    // A letter is not cut into marks and digits alone (a "J" into "]" and
    // the "-" of its serif) unless the word list vouches for the pieces.
    auto isLetter = [&](uint16_t cls) { return modules::IsLetterClass(module.description, cls); };
    if (isLetter(glyphClass) && !bestSupported && !isLetter(bestLeft.list.classes[0]) &&
        !isLetter(bestRight.list.classes[0]))
        return false;

    // The left piece gets a new node before the glyph, and the glyph's own node becomes the right
    // piece, so pointers to it stay valid. If the insertion fails, the glyph has not been touched
    // yet.
    CharNode* added = LayoutTree::InsertChar(tree, g->parent, g->prev, g, bestLeft.box, g->value);
    if (added == nullptr) return false;
    added->joined = 0;
    TakePiece(context, added, std::move(bestLeft));
    TakePiece(context, g, std::move(bestRight));
    // Must come after TakePiece, which gives the nodes the candidates as read. The word list's
    // scores then replace the first distances, but only for pairs that are good on both sides.
    if (bestSupported && bestL <= 1599 && bestR <= 1599) {
        added->distances[0] = static_cast<uint16_t>(bestL);
        g->distances[0] = static_cast<uint16_t>(bestR);
    }
    return true;
}

// Walks the line once, works out which glyphs are doubtful enough, and passes those on with an
// adjusted distance and a mode. Returns true if at least one glyph was cut.
bool WestEuropeanModule::SplitGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                bool slanted, BITMAPPTR image, const uint16_t* classMask,
                                                uint16_t classFlags, const uint8_t* wordList,
                                                const uint8_t* categories) {
    if (line == nullptr) return false;
    // The context is the caller's, so the module set here stays set after the return.
    if (context.module == nullptr) context.module = &const_cast<modules::LangModule&>(State());
    const modules::LangModule& module = *context.module;
    auto isMark = [&](const CharNode* n) {
        const uint16_t cls = n->classes[0];
        const uint8_t category = categories != nullptr && cls < kClassCount
                                     ? categories[cls]
                                     : modules::ClassCategory(module.description, cls);
        return category == 16;
    };

    bool split = false;
    CharNode* nextWordAt = line->firstChild;
    bool known = false;
    int length = 0;
    for (CharNode* g = line->firstChild; g != nullptr;) {
        // Taken before any cut. New nodes go in before g, so neither half of a split glyph is
        // examined again in this pass.
        CharNode* following = g->next;
        // The word is looked up once, when the walk reaches its first glyph. The result holds for
        // all its glyphs, even after one of them has been cut.
        if (g == nextWordAt) {
            CharNode* first = nullptr;
            char text[modules::kMaxWordText + 1] = {};
            module.NextWord(g, &first, &nextWordAt, text, slanted);
            length = static_cast<int>(std::strlen(text));
            known = length > 0 && IsKnownWord(text) == 1;
        }
        if (g->space || g->bitmap == nullptr || g->candidateCount == 0) {
            g = following;
            continue;
        }
        const int code = Code(module, g->classes[0]);
        const int d0 = g->distances[0];
        const bool typical =
            code == 'w' || code == 'n' || code == 'U' || code == 'H' || code == 'd' || (slanted && code == 'p');
        // Letters that often hide a pair go on however well they read. Others need a distance of
        // at least 1001, or above 2300 if the glyph was merged.
        if (!typical && (g->merged ? d0 <= 2300 : d0 < 1001)) {
            g = following;
            continue;
        }
        // Gaps to the neighbours.
        auto gapTo = [](const CharNode* a, const CharNode* b) { return b->left - a->right - 1; };
        const int before = g->prev == nullptr || g->prev->space ? 100 : gapTo(g->prev, g);
        const int after = g->next == nullptr || g->next->space ? 100 : gapTo(g, g->next);
        // A glyph narrower than three times its smaller gap stands free and is unlikely to be two
        // touching letters. Gaps of 4 and 100 give K = 12; with 100 on both sides the test is off.
        const int K = before >= 100 && after >= 100 ? 0 : 3 * std::min(before, after);

        const bool mark = isMark(g);
        int u = g->positionSource == 1 ? d0 * 6 / 5 : d0;
        // A known word speaks for the present reading, so the distance shrinks and the pieces must
        // do better. A distance of 1800 becomes 1200 in a word of 7 letters and 1500 in one of 4.
        if (known && !mark) u = length > 5 ? u * 2 / 3 : u * 5 / 6;
        if (code == '"') {
            g = following;
            continue;
        }
        const int threshold = code == 'h' ? 1700 : g->keepMark ? 1900 : 1800;
        const int w = Width(g);
        const int d1 = g->candidateCount > 1 ? g->distances[1] : kNoScore;
        // Glyphs of ordinary width must pass the tests below, while very wide ones go straight to
        // the cut. With H = 30, widths up to 50 are tested, 51 to 75 only if u is at most 1600,
        // and 76 or more never.
        if ((w * 3 <= H * 5 || u <= 1600) && w * 2 <= H * 5) {
            if (w * 2 < W || w < K || (g->positionFlags & (0x10 | 0x20 | 0x40))) {
                g = following;
                continue;
            }
            bool goesOn = false;
            // A reading that is good or has no rival needs visible damage in the shape. Letters
            // without such a test here, "w" for one, stay whole.
            if (g->candidateCount == 1 || u < threshold) {
                if (code == 'd') {
                    goesOn = RightStemBroken(g);
                } else if (code == 'n' || code == 'U' || code == 'H') {
                    int stroke = 0;
                    // Called for the stroke width it reports; its answer is not used. If stroke
                    // stays 0, HasThinLowerColumn returns false.
                    HasThinNeck(g, &stroke, slanted, image);
                    goesOn = HasThinLowerColumn(g, stroke);
                }
            } else if (code == '&') {
                // Goes on above 2500, or from 2101 when the second candidate is within a tenth:
                // for d0 = 2200, a d1 below 2420.
                goesOn = !(u <= 2500 && (u < 2101 || g->candidateCount < 2 || d1 * 10 >= d0 * 11));
            } else if (code == 'h' || code == 'b') {
                // A close second candidate means doubt. For d0 = 2000 a d1 below 2200 always goes
                // on, and one from 2200 to 2399 only if the word is unknown and the glyph is no
                // mark.
                goesOn = !(d1 * 10 >= d0 * 11 && (known || d1 * 10 >= d0 * 12 || mark));
            } else {
                goesOn = true;
            }
            if (!goesOn) {
                g = following;
                continue;
            }
        }
        // Modes 1 and 2 change the starting limit for the pieces. Modes 3 and 4 share one limit
        // and differ only in the "F" rule of PairAllowed.
        const int mode = (code == 'h' || code == 'b') && !known && !mark ? 1 : code == '&' ? 2 : known ? 3 : 4;
        std::vector<uint16_t> ink(static_cast<size_t>(w), 0);
        modules::ColumnInkCounts(g->bitmap, w, Height(g), ink.data());
        if (SplitOneGlyphByWordCheck(context, tree, g, W, H, ink.data(), u, mode, classMask, classFlags, wordList,
                                     slanted))
            split = true;
        g = following;
    }
    return split;
}

}  // namespace engine::westeuro
