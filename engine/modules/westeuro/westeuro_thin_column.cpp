// The fallback cut of a touching glyph: the best of its columns with little
// ink, the word around the glyph vouching for the pieces' letters, and
// fixed letter pairs that must not come from one glyph.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

using modules::line_support::Height;
using modules::line_support::Width;
using namespace split;

namespace {

constexpr int kMaxCandidateColumns = 256;
constexpr uint8_t kDigitCategory = 8;
constexpr uint8_t kMarkCategory = 16;

uint8_t CategoryOf(uint16_t cls) {
    return cls < kClassCount ? ClassCategories()[cls] : 0;
}

char LowerCode(uint16_t code) {
    return static_cast<char>(ToLowerLatin1(static_cast<uint8_t>(code & 0xFF)));
}

bool IsVee(uint16_t code) {
    return code == 'v' || code == 'V';
}

bool IsStem(uint16_t code) {
    return code == 'I' || code == 'l';
}

// A bare upright stroke, as any of the classes that read as one.
bool IsStroke(uint16_t code) {
    return IsStem(code) || code == '1' || code == '|';
}

int Area(const CutPiece& piece) {
    return (piece.box.top - piece.box.bottom + 1) * (piece.box.right - piece.box.left + 1);
}

// A piece that is only a dot or a short dash cut off the glyph.
bool IsCrumb(const CutPiece& piece, int dashArea) {
    const uint16_t code = BestCode(piece.list);
    return code == '.' || (code == '-' && Area(piece) < dashArea);
}

// An "M", "W", "m" or "w" between digits (neighbours that are spaces or
// absent aside) may be cut into pieces reading poorly.
bool IsGuarded(const CharNode* glyph) {
    const uint16_t code = BestCode(glyph);
    if (code != 'M' && code != 'W' && code != 'm' && code != 'w') return false;
    bool any = false;
    for (const CharNode* n : {glyph->prev, glyph->next}) {
        if (n == nullptr || n->space) continue;
        if (n->candidateCount == 0 || CategoryOf(n->classes[0]) != kDigitCategory) return false;
        any = true;
    }
    return any;
}

// The ink of the glyph's own hairlines: the middle of its columns between
// `from` and `to` lighter than `limit` (the bars and arches between its
// stems), 0 when it has none.
int HairlineInk(const uint16_t* C, int from, int to, int limit) {
    std::vector<uint16_t> light;
    for (int x = from; x <= to; ++x)
        if (C[x] > 0 && C[x] < limit) light.push_back(C[x]);
    if (light.empty()) return 0;
    std::nth_element(light.begin(), light.begin() + light.size() / 2, light.end());
    return light[light.size() / 2];
}

enum class PairVerdict { kAccept, kRefuse, kThinCheck };

// Letter pairs that one glyph is cut into only at a really thin column, or
// never.
PairVerdict JudgePair(const CharNode* glyph, const CutPiece& leftPiece, const CutPiece& rightPiece, int mode,
                      uint16_t X, int S) {
    const uint16_t whole = BestCode(glyph);
    const uint16_t left = BestCode(leftPiece.list), right = BestCode(rightPiece.list);
    const int d0 = glyph->candidateCount > 0 ? glyph->distances[0] : 0;
    const auto thinUnlessNarrowStrokes = [&] { return S < 3 ? PairVerdict::kRefuse : PairVerdict::kThinCheck; };
    // An "m" parted at an inner stem gives an "n" and a bare stem: a stem
    // no taller than the "n" is the m's own, not an "l", "I" or "1" (those
    // reach above the small letters, an "i" by its dot). How well the two
    // pieces read against the whole hangs on the classifier's training,
    // not on the glyph, so their heights decide.
    if (whole == 'm') {
        const auto height = [](const CutPiece& p) { return p.box.top - p.box.bottom + 1; };
        if ((IsStroke(left) && right == 'n' && height(leftPiece) <= height(rightPiece) + 1) ||
            (left == 'n' && IsStroke(right) && height(rightPiece) <= height(leftPiece) + 1))
            return PairVerdict::kRefuse;
    }
    if (((whole == 'W' || whole == 'w') && IsVee(left) && IsVee(right)) ||
        (whole == 'm' && left == 'r' && right == 'n'))
        return thinUnlessNarrowStrokes();
    if (whole == 'M' && left == 'n' && right == 'n')
        return d0 < 2100 ? thinUnlessNarrowStrokes() : PairVerdict::kAccept;
    if (whole == 'U' && IsStem(left) && right == 'J' && d0 < 2500) return PairVerdict::kRefuse;
    if (whole == 'F' && IsStem(left) && (right == ':' || right == '=') && mode == 3 && X <= 2499)
        return PairVerdict::kRefuse;
    if (whole == 'd' && (left == 'c' || left == 'C') &&
        (right == 'I' || right == 'l' || right == '|' || right == '1') && X <= 2499)
        return PairVerdict::kRefuse;
    return PairVerdict::kAccept;
}

}  // namespace

void WestEuropeanModule::WordWithRepeatedLetter(const CharNode* glyph, char* text, int* position, int* length,
                                                int repeat) {
    const auto inWord = [](const CharNode* n) {
        return !n->space && n->candidateCount > 0 && CategoryOf(n->classes[0]) != kMarkCategory;
    };
    const CharNode* start = glyph;
    while (start->prev != nullptr && inWord(start->prev)) start = start->prev;
    char letters[kSplitWordLetters] = {};
    int count = 0, at = -1;
    for (const CharNode* n = start; n != nullptr && count < kSplitWordLetters; n = n->next) {
        if (n != glyph && !inWord(n)) break;
        if (n == glyph) at = count;
        letters[count++] = LowerCode(n->candidateCount > 0 ? CodeOfClass(n->classes[0]) : ' ');
        if (n == glyph && !inWord(n)) break;
    }
    if (at < 0) {
        // The glyph lies beyond the letters kept: no word.
        text[0] = 0;
        *position = 0;
        *length = 0;
        return;
    }
    int out = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < (i == at ? std::max(repeat, 0) : 1); ++k) text[out++] = letters[i];
    text[out] = 0;
    *position = at;
    *length = count;
}

bool WestEuropeanModule::LookupWordWithPieces(uint16_t* distances, const uint16_t* classes, int count, char* text,
                                              int position, const uint8_t*) {
    for (int i = 0; i < count; ++i) {
        const uint8_t category = CategoryOf(classes[i]);
        if (category == kDigitCategory || category == kMarkCategory) return false;
        text[position + i] = LowerCode(CodeOfClass(classes[i]));
    }
    if (IsKnownWord(text) != 1) return false;
    for (int i = 0; i < count; ++i) distances[i] = static_cast<uint16_t>(distances[i] * 5 / 6);
    return true;
}

bool WestEuropeanModule::SplitAtThinColumn(LineContext& context, LayoutTree* tree, CharNode* glyph, int W, int H,
                                           const uint16_t* C, uint16_t X, int mode, const uint16_t* classMask,
                                           uint16_t classFlags, const uint8_t* wordList, int S) {
    if (glyph->bitmap == nullptr || glyph->left > glyph->right || glyph->bottom > glyph->top) return false;
    const Recognition rec{W, H, classMask, classFlags};
    const int w = Width(glyph), h = Height(glyph);
    char text[kSplitWordLetters + 2] = {};
    int q = 0, L = 0;
    WordWithRepeatedLetter(glyph, text, &q, &L, 2);

    const int limit = mode != 0 ? 2100 : 2500;
    int margin = mode != 0 ? w / 4 : W / 3;
    if (glyph->joined) margin /= 2;
    margin = std::max(margin, 2);
    int bestMax = X;
    int bestMin = X * (mode <= 1 ? 15 : mode == 2 ? 10 : 11) / 16;

    int64_t sum = 0;
    for (int x = 0; x < w; ++x) sum += C[x];
    const int M = static_cast<int>(sum / w);
    const int t = ((M * 5) & ~3) > h * 3 ? h * 3 : M * 5;
    const int step = std::max((W + 10) / 16, 1);
    std::vector<int> columns;
    if (!EndsOnMemoryShortage([&] { columns.reserve(kMaxCandidateColumns); })) return false;
    for (int x = margin; x <= w - margin - 1 && static_cast<int>(columns.size()) < kMaxCandidateColumns; x += step)
        if (C[x] < t / 4) columns.push_back(x);
    if (columns.size() < 2) return false;

    const bool guarded = IsGuarded(glyph);
    const bool wordCheck = L >= 2 && modules::CountDigitsOutside(text, q, 2) == 0;
    CutPiece bestL, bestR;
    int bestX = -1;
    bool bestWord = false, stopped = false;
    uint16_t bestl = 0, bestr = 0;
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        const int x = columns[i];
        CutPiece left, right;
        if (!MakePiece(context, glyph, 0, x, glyph->prev, glyph->next, rec, &left)) continue;
        if (left.score > X || left.score * 2 > bestMax * 3 || ((left.flags & 0x10) && !(left.flags & 0x200))) continue;
        if (!MakePiece(context, glyph, x, w - 1, glyph->prev, glyph->next, rec, &right)) continue;
        const uint16_t own = glyph->classes[0];
        if (left.list.classes[0] == own && IsCrumb(right, 13)) continue;
        if (right.list.classes[0] == own && IsCrumb(left, 13)) continue;
        uint16_t d[2] = {left.score, right.score};
        bool word = false;
        if (wordCheck) {
            const uint16_t classes[2] = {left.list.classes[0], right.list.classes[0]};
            word = LookupWordWithPieces(d, classes, 2, text, q, wordList);
        }
        const int lo = std::min(d[0], d[1]), hi = std::max(d[0], d[1]);
        // A column thinner than half a stroke is a join, however the pieces
        // read.
        const bool thin = S >= 3 && C[x] <= (S + 1) / 2;
        if (!thin && (hi * 2 + lo >= bestMin + bestMax * 2 || hi >= X ||
                      ((hi >= limit || lo >= 2100) && (hi >= 2700 || !guarded || lo >= 2700)) ||
                      BestCode(left.list) == ':' || BestCode(right.list) == ':'))
            continue;
        bestL = std::move(left), bestR = std::move(right);
        bestX = x, bestWord = word, bestl = d[0], bestr = d[1];
        if (d[0] <= 1599 && d[1] <= 1599) {
            stopped = true;
            break;
        }
        bestMax = hi, bestMin = lo;
    }
    if (bestX < 0) return false;
    const PairVerdict verdict = JudgePair(glyph, bestL, bestR, mode, X, S);
    if (verdict == PairVerdict::kRefuse) return false;
    if (verdict == PairVerdict::kThinCheck) {
        // A join is thinner than half a stroke and than the glyph's own
        // hairlines: an m's arch is as light as a stroke is wide, and a
        // cut through it is no join however the stroke was measured.
        const int hairline = HairlineInk(C, margin, w - margin - 1, t / 4);
        bool thin = false;
        for (int x = std::max(bestX - 2, 0); x <= std::min(bestX + 2, w - 1) && !thin; ++x)
            thin = C[x] <= (S + 2) / 2 && (hairline == 0 || C[x] < hairline);
        if (!thin) return false;
    }
    CharNode* node = modules::InsertSplitPiece(tree, glyph, std::move(bestL));
    if (node == nullptr) return false;
    modules::TakePiece(glyph, std::move(bestR));
    EnforcePositionFit(context, node);
    EnforcePositionFit(context, glyph);
    if (stopped && bestWord) {
        node->distances[0] = bestl;
        glyph->distances[0] = bestr;
    }
    return true;
}

}  // namespace engine::westeuro
