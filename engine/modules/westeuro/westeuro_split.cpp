// Cutting touching glyphs apart: which glyphs of a line are tried, the neck
// test on the line image, and the cuts at the glyph's cut columns. The
// fallback cut at a thin column is in westeuro_thin_column.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"
#include "modules/westeuro/westeuro_split_support.h"

namespace engine::westeuro {

using modules::line_support::Height;
using modules::line_support::Width;

namespace {

constexpr ClassSet kFragmentSet = MakeClassSet("clrvILV1`^([]'.|");

template <typename Seq = std::make_index_sequence<160>>
struct FragmentRow;
template <size_t... I>
struct FragmentRow<std::index_sequence<I...>> {
    static constexpr uint8_t value[160] = {kFragmentSet[I]...};
};

}  // namespace

const uint8_t (&kFragmentClassFlags)[160] = FragmentRow<>::value;

namespace split {

uint16_t CodeOfClass(uint16_t cls) {
    return cls < kClassCount ? kClassAlphabet[cls] : 0;
}

uint16_t BestCode(const CandidateList& list) {
    return list.count > 0 ? CodeOfClass(list.classes[0]) : 0;
}

uint16_t BestCode(const CharNode* node) {
    return node->candidateCount > 0 ? CodeOfClass(node->classes[0]) : 0;
}

uint16_t NodeDistance(const CharNode* node) {
    return WestEuropeanModule::FirstFittingDistance(node->classes, node->distances,
                                                    std::min<int>(node->candidateCount, modules::kCandidateSlots),
                                                    node->positionFlags);
}

uint16_t PositionOf(const LineContext& context, const BoxRect& box, const CharNode* prev, const CharNode* next) {
    return modules::ComputePositionClass(WestEuropeanModule::State(), box.left, box.top, box.right, box.bottom, prev,
                                         next, context.metrics, context.metrics.typicalWidth,
                                         context.metrics.typicalHeight, false);
}

namespace {

bool RecognizeWithLineClasses(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                              int W, int H) {
    const auto* rec = static_cast<const Recognition*>(context.trialData);
    return WestEuropeanModule::RecognizeBitmap(context, bitmap, box.left, box.top, box.right, box.bottom, out, W, H,
                                               rec->classMask, rec->classFlags) > 0;
}

}  // namespace

LineClassTrials::LineClassTrials(LineContext& context, const Recognition& rec)
    : context_(context), module_(context.module), recognizer_(context.recognizeTrial), data_(context.trialData) {
    if (context.module == nullptr) context.module = const_cast<modules::LangModule*>(&WestEuropeanModule::State());
    context.recognizeTrial = &RecognizeWithLineClasses;
    context.trialData = &rec;
}

LineClassTrials::~LineClassTrials() {
    context_.module = module_;
    context_.recognizeTrial = recognizer_;
    context_.trialData = data_;
}

bool MakePiece(LineContext& context, const CharNode* glyph, int first, int last, const CharNode* prev,
               const CharNode* next, const Recognition& rec, CutPiece* out) {
    const LineClassTrials trials(context, rec);
    return modules::MakePiece(context, glyph, first, last, prev, next, rec.W, rec.H, out);
}

bool KeepColumns(LineContext& context, CharNode* glyph, int first, int left, const CharNode* prev,
                 const Recognition& rec) {
    const BoxRect whole{glyph->left, glyph->top, glyph->right, glyph->bottom};
    BoxRect box{};
    modules::line_support::NodeBitmap bits;
    if (!EndsOnMemoryShortage(
            [&] { bits = modules::CropBitmapColumns(glyph->bitmap, whole, first, Width(glyph) - 1, &box); }))
        return false;
    if (!bits) return false;
    modules::line_support::SetNodeBitmap(glyph, std::move(bits));
    glyph->left = static_cast<int16_t>(left), glyph->top = box.top;
    glyph->right = box.right, glyph->bottom = box.bottom;
    Recognize(context, glyph, prev, glyph->next, rec);
    return true;
}

void Recognize(LineContext& context, CharNode* node, const CharNode* prev, const CharNode* next,
               const Recognition& rec) {
    WestEuropeanModule::RecognizeNode(context, node, rec.W, rec.H, rec.classMask, rec.classFlags);
    node->positionFlags = PositionOf(context, BoxRect{node->left, node->top, node->right, node->bottom}, prev, next);
    node->positionSource = node->positionFlags != 0 ? kSplitPositionScore : 0;
    node->pixelCount = modules::CountInk(node->bitmap, Width(node), Height(node));
}

}  // namespace split

using namespace split;

namespace {

bool IsVee(uint16_t code) {
    return code == 'v' || code == 'V';
}

bool IsDoubleVee(uint16_t code) {
    return code == 'w' || code == 'W';
}

// The ink of the line image at (x, y), rows from the bottom; outside the
// image is paper. Without a line image the glyph's own bitmap stands in for
// it.
struct LineImage {
    const uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    const CharNode* glyph = nullptr;

    LineImage(const BITMAPPTR& image, const CharNode* g) {
        if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) {
            if (g->bitmap != nullptr) glyph = g;
            return;
        }
        bits = image.bits;
        width = image.header->biWidth;
        height = std::abs(image.header->biHeight);
        stride = modules::line_support::RowBytes(width);
    }
    bool Ink(int x, int y) const {
        if (glyph != nullptr) {
            x -= glyph->left, y -= glyph->bottom;
            if (x < 0 || y < 0 || x >= Width(glyph) || y >= Height(glyph)) return false;
            return glyph->bitmap[static_cast<size_t>(y) * Width(glyph) + x] == 0;
        }
        if (bits == nullptr || x < 0 || y < 0 || x >= width || y >= height) return false;
        return ((bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1) == 0;
    }
};

// The mean length of the short horizontal ink runs of a region (runs longer
// than 7 pixels are no strokes); 0 without any.
int MeanStrokeWidth(const std::vector<uint8_t>& ink, int width, int rows, int from) {
    int64_t sum = 0, count = 0;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = ink.data() + static_cast<size_t>(y) * width;
        for (int x = from; x < width; ++x) {
            if (!row[x]) continue;
            int left = 0, right = 0;
            // In the first two columns only the ink to the right counts.
            if (x >= 2)
                while (left < 6 && x - left - 1 >= 0 && row[x - left - 1]) ++left;
            while (right < 6 && x + right + 1 < width && row[x + right + 1]) ++right;
            const int run = left + right + (x >= 2 ? 1 : 0);
            if (run > 7) continue;
            sum += run;
            ++count;
        }
    }
    return count == 0 ? 0 : static_cast<int>(sum / count);
}

// Whether the touching pass tries to split the glyph, on a line of typical
// height H, `gap` columns from its nearer neighbour. The neck test runs
// only where the cheaper tests leave the glyph in doubt.
bool WorthSplitting(const CharNode* glyph, int H, int gap, bool* neckTested, bool* neck, int* stroke, bool slanted,
                    BITMAPPTR image) {
    const int s = NodeDistance(glyph);
    const int w = Width(glyph), gh = Height(glyph);
    const uint16_t c = BestCode(glyph);
    const int n = std::min<int>(glyph->candidateCount, modules::kCandidateSlots);
    const int d0 = n > 0 ? glyph->distances[0] : 0, d1 = n > 1 ? glyph->distances[1] : 0;
    if (w * 2 > H * 5 || (w * 3 > H * 5 && s >= 1601)) return true;
    const bool mw = c == 'm' || c == 'w' || c == 'M' || c == 'W';
    auto test = [&] {
        *neckTested = true;
        *neck = WestEuropeanModule::HasThinNeck(glyph, stroke, slanted, image);
        return *neck;
    };
    // A narrow glyph read well enough is cut only at a thin neck; an m or
    // w read as badly as the wide ones are cut (two touching letters under
    // an m's width, "ka" at screen sizes) goes on to the full test, since
    // the line's typical height H moves with the accents over its letters.
    if ((w * 90 < H * 100 || w < gap * 4 || (gap * 6 >= H && w < H * 2)) &&
        (w * 9 < gh * 5 || (mw ? d0 < 2501 : d0 < 3000)))
        return test();
    const bool N = test();
    const int S = *stroke;
    if (s < 1900) return (S > 5 || c != 'm') && s >= 1426 && N && gap * 2 < S;
    if (c == '&') return s >= 2501 || (s >= 2101 && n >= 2 && d1 * 10 < d0 * 11);
    if (c != 'm' && c != 'M') return true;
    if (s >= 2501) return true;
    if (n < 2 || d0 * 12 <= d1 * 10) return false;
    return N;
}

// Whether the glyph stands just before a lone stem no taller than itself that
// reads as a stroke ("1", "l", "I", "|"): in small screen text the thin
// arch of an "n", "m" or "h" may break off its last stem, which then reads
// as a stroke while the rest of the letter joins the glyph before it ("en"
// read "a" and "1"). A stroke of a small letter's height between letters
// is no "l" or "1": the glyph may owe the stem its last columns.
bool BeforeBrokenOffStem(const CharNode* glyph, int H) {
    const CharNode* stem = glyph->next;
    if (stem == nullptr || stem->space || stem->candidateCount == 0) return false;
    const uint16_t c = BestCode(stem), own = BestCode(glyph);
    if (c != '1' && c != 'l' && c != 'I' && c != '|') return false;
    if (!((own >= 'a' && own <= 'z') || own >= 0xDF)) return false;
    const int gap = stem->left - glyph->right;
    if (gap < 0 || 4 * gap > H || 2 * Width(stem) > H || stem->top > glyph->top ||
        std::abs(stem->bottom - glyph->bottom) > 1 || 2 * Width(glyph) < H)
        return false;
    // A letter follows the stem (not a mark: a stem with its broken-off arm
    // beside it is an "r"), no nearer to it than the glyph before it: a
    // stem closer to the glyph after it is more likely that glyph's own.
    // Before an "n", "m" or "r", which a stem in front of them makes an "m"
    // or an "n" (the first stem of an "m" broke off), it must stand nearer
    // the glyph before it.
    const CharNode* after = stem->next;
    if (after == nullptr || after->space) return true;
    const uint16_t next = BestCode(after);
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next >= 0xC0;
    const bool arch = next == 'n' || next == 'm' || next == 'r';
    const int gapAfter = after->left - stem->right;
    return letter && (arch ? gapAfter > gap : gapAfter >= gap);
}

// The best two pieces a re-cut has found so far: the lowest total distance
// that is not a tenth worse than the glyphs' before the cut.
struct BestRecut {
    int before = 0;
    int total = 0;  // none found while 0
    CutPiece left, right;

    void Offer(CutPiece&& l, CutPiece&& r) {
        const int t = l.score + r.score;
        if (10 * t > 11 * before || (total != 0 && t >= total)) return;
        total = t;
        left = std::move(l);
        right = std::move(r);
    }
    bool TakeInto(CharNode* leftNode, CharNode* rightNode) {
        if (total == 0) return false;
        modules::TakePiece(leftNode, std::move(left));
        modules::TakePiece(rightNode, std::move(right));
        return true;
    }
};

// Reads a piece whose bitmap and box are already set (a union of a glyph
// and part of its neighbour) and scores its first candidate that fits its
// place between prev and next.
bool ReadUnitedPiece(LineContext& context, CutPiece* piece, const CharNode* prev, const CharNode* next,
                     const Recognition& rec) {
    if (WestEuropeanModule::RecognizeBitmap(context, piece->bits.get(), piece->box.left, piece->box.top,
                                            piece->box.right, piece->box.bottom, &piece->list, rec.W, rec.H,
                                            rec.classMask, rec.classFlags) <= 0)
        return false;
    piece->flags = PositionOf(context, piece->box, prev, next);
    piece->score = WestEuropeanModule::FirstFittingDistance(piece->list.classes, piece->list.distances,
                                                            std::min<int>(piece->list.count, modules::kCandidateSlots),
                                                            piece->flags);
    return true;
}

bool IsSmallLetter(uint16_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 0xDF && code <= 0xFF && code != 0xF7);
}

// The glyph's last columns joined to the stem after it: each column of the
// glyph's right two thirds is tried as a cut, the columns before it read
// alone and the rest read with the stem. The best cut whose two pieces both
// read as small letters under the whole-letter limit, and together not a
// tenth worse than the glyph and the stroke, is taken: the glyph keeps the
// columns before the cut, the stem takes the rest. A stroke of a small
// letter's height inside a word reads out of place whatever its distance,
// hence the tenth. The second piece is no stroke ("l", "i", "j"), and no
// "m": the glyph may hold two letters whose second ends in the stem ("an"
// read "a" and a stroke would become one "m").
bool RecutBeforeBrokenOffStem(LineContext& context, CharNode* glyph, const Recognition& rec) {
    constexpr uint16_t kLetterLimit = 2100;
    CharNode* stem = glyph->next;
    const int w = Width(glyph);
    BestRecut best{NodeDistance(glyph) + NodeDistance(stem), 0, {}, {}};
    for (int c = std::max(2, w / 3); c <= w - 2; ++c) {
        CutPiece left;
        if (!MakePiece(context, glyph, 0, c - 1, glyph->prev, stem, rec, &left)) continue;
        if (left.score >= kLetterLimit || !IsSmallLetter(BestCode(left.list))) continue;
        CutPiece right;
        BoxRect rest{};
        modules::line_support::NodeBitmap restBits;
        if (!EndsOnMemoryShortage([&] {
                restBits = modules::CropBitmapColumns(glyph->bitmap, modules::BoxOf(glyph), c, w - 1, &rest);
                if (restBits)
                    right.bits = modules::UniteGlyphBitmaps(&right.box, rest, modules::BoxOf(stem), restBits.get(),
                                                            stem->bitmap);
            }) ||
            !right.bits)
            continue;
        if (!ReadUnitedPiece(context, &right, glyph, stem->next, rec)) continue;
        const uint16_t code = BestCode(right.list);
        if (right.score >= kLetterLimit || !IsSmallLetter(code) || code == 'l' || code == 'i' || code == 'j' ||
            code == 'm')
            continue;
        best.Offer(std::move(left), std::move(right));
    }
    return best.TakeInto(glyph, stem);
}

// Whether the glyph is a stem of a small letter's height, read as a stroke,
// that touches the letter after it: the arm of an "r" may join the next
// letter while its stem stands apart ("fermée" read "fe1mée", the arm part
// of the "m").
bool BeforeLetterHoldingArm(const CharNode* stem, int H) {
    const CharNode* glyph = stem->next;
    if (glyph == nullptr || glyph->space || glyph->candidateCount == 0 || stem->candidateCount == 0) return false;
    const uint16_t c = BestCode(stem), own = BestCode(glyph);
    if (c != '1' && c != 'l' && c != 'I' && c != '|') return false;
    if (!((own >= 'a' && own <= 'z') || own >= 0xDF)) return false;
    return glyph->left - stem->right <= 1 && 2 * Width(stem) <= H && stem->top <= glyph->top &&
           std::abs(stem->bottom - glyph->bottom) <= 1 && 2 * Width(glyph) >= H;
}

// The stem joined to the first columns of the letter after it: each column
// of the letter's left third is tried as a cut, the columns before it read
// with the stem and the rest alone. The best cut whose first piece reads
// "r" and whose second reads as a small letter (no stroke), both under the
// whole-letter limit and together not a tenth worse than stem and letter,
// is taken.
bool RecutAfterArmlessStem(LineContext& context, CharNode* stem, const Recognition& rec) {
    constexpr uint16_t kLetterLimit = 2100;
    CharNode* glyph = stem->next;
    const int w = Width(glyph);
    BestRecut best{NodeDistance(stem) + NodeDistance(glyph), 0, {}, {}};
    for (int c = 1; c <= w / 3; ++c) {
        CutPiece right;
        if (!MakePiece(context, glyph, c, w - 1, stem, glyph->next, rec, &right)) continue;
        const uint16_t code = BestCode(right.list);
        if (right.score >= kLetterLimit || !IsSmallLetter(code) || code == 'l' || code == 'i' || code == 'j') continue;
        CutPiece left;
        BoxRect arm{};
        modules::line_support::NodeBitmap armBits;
        if (!EndsOnMemoryShortage([&] {
                armBits = modules::CropBitmapColumns(glyph->bitmap, modules::BoxOf(glyph), 0, c - 1, &arm);
                if (armBits)
                    left.bits =
                        modules::UniteGlyphBitmaps(&left.box, modules::BoxOf(stem), arm, stem->bitmap, armBits.get());
            }) ||
            !left.bits)
            continue;
        if (!ReadUnitedPiece(context, &left, stem->prev, glyph, rec)) continue;
        if (left.score >= kLetterLimit || BestCode(left.list) != 'r') continue;
        best.Offer(std::move(left), std::move(right));
    }
    return best.TakeInto(stem, glyph);
}

// Whether the glyph ends a word and its last columns hold ink only in its
// lowest rows: in small screen text (and in closely set print) a full stop
// may touch the foot of the letter before it through a grey pixel ("mit."
// read "mit", "Morgen." read "Morgeli"). Gives the first of those columns.
int TrailingFootColumn(const CharNode* glyph, int H) {
    if (glyph->next != nullptr && !glyph->next->space) return -1;
    const int w = Width(glyph), h = Height(glyph), rows = std::max(2, H / 3);
    if (glyph->bitmap == nullptr || w < 4 || h <= rows) return -1;
    int c = w;
    while (c > 0) {
        bool low = true;
        for (int y = rows; y < h && low; ++y) low = glyph->bitmap[static_cast<size_t>(y) * w + c - 1] != 0;
        if (!low) break;
        --c;
    }
    return c > 0 && w - c >= 2 && 2 * (w - c) <= H ? c : -1;
}

// A full stop cut off the end of a word: each column of the glyph's low
// last columns is tried as a cut; the best cut whose second piece reads as a
// full stop, a blob about as tall as wide, and whose first reads better
// than the whole glyph is taken. The glyph keeps the stop; the letter goes
// before it.
CharNode* CutOffTouchingStop(LineContext& context, LayoutTree* tree, CharNode* glyph, int from,
                             const Recognition& rec) {
    constexpr uint16_t kStopLimit = 2100;
    const int w = Width(glyph);
    const uint16_t whole = NodeDistance(glyph);
    CutPiece bestLeft, bestRight;
    int best = 0;
    for (int c = std::max(from, 2); c <= w - 2; ++c) {
        CutPiece right;
        if (!MakePiece(context, glyph, c, w - 1, glyph, glyph->next, rec, &right)) continue;
        if (BestCode(right.list) != '.' || right.score >= kStopLimit) continue;
        const int rw = right.box.right - right.box.left + 1, rh = std::abs(right.box.top - right.box.bottom) + 1;
        if (rh < 2 || rw > 2 * rh || rh > 2 * rw) continue;
        // The stop meets the letter at a neck: the column before the cut
        // holds at most half the ink of the stop's fullest column (a foot or
        // a tail that the letter ends in does not narrow so).
        auto inkOf = [&](int x) {
            int n = 0;
            for (int y = 0; y < Height(glyph); ++y) n += glyph->bitmap[static_cast<size_t>(y) * w + x] == 0;
            return n;
        };
        int fullest = 0;
        for (int x = c; x < w; ++x) fullest = std::max(fullest, inkOf(x));
        if (2 * inkOf(c - 1) > fullest) continue;
        CutPiece left;
        if (!MakePiece(context, glyph, 0, c - 1, glyph->prev, glyph, rec, &left)) continue;
        if (left.score >= whole) continue;
        const int t = left.score + right.score;
        if (best != 0 && t >= best) continue;
        best = t;
        bestLeft = std::move(left);
        bestRight = std::move(right);
    }
    if (best == 0) return nullptr;
    CharNode* letter = modules::InsertSplitPiece(tree, glyph, std::move(bestLeft));
    if (letter == nullptr) return nullptr;
    modules::TakePiece(glyph, std::move(bestRight));
    return letter;
}

// A glyph as it was before a cut: its fields and a copy of its bitmap.
struct UncutGlyph {
    CharNode node{};
    modules::line_support::NodeBitmap bits;
};

bool KeepUncut(const CharNode* glyph, UncutGlyph* out) {
    const size_t bytes = static_cast<size_t>(Width(glyph)) * Height(glyph);
    if (!EndsOnMemoryShortage([&] { out->bits = modules::line_support::NewNodeBitmap(bytes, 255); }) || !out->bits)
        return false;
    std::memcpy(out->bits.get(), glyph->bitmap, bytes);
    out->node = *glyph;
    return true;
}

// Whether the touching pass's cut into the pieces from `first` to `glyph`
// only took off the bowl of the capital the glyph read as.
bool CutOffBowlOfCapital(const UncutGlyph& uncut, const CharNode* first, const CharNode* glyph) {
    const CharNode& whole = uncut.node;
    if (whole.candidateCount == 0 || first == nullptr || first == glyph || first->next != glyph) return false;
    if (first->candidateCount == 0 || glyph->candidateCount == 0) return false;
    return WestEuropeanModule::CutsOffCapitalBowl(CodeOfClass(whole.classes[0]), whole.distances[0], BestCode(first),
                                                  BestCode(glyph));
}

// Puts the glyph back as it was before the cut and releases the pieces
// placed before it.
void UndoCut(LayoutTree* tree, CharNode* first, CharNode* glyph, UncutGlyph&& uncut) {
    for (CharNode* n = first; n != nullptr && n != glyph;) {
        CharNode* next = n->next;
        LayoutTree::ReleaseChar(tree, n);
        n = next;
    }
    CharNode* prev = glyph->prev;
    CharNode* next = glyph->next;
    CharNode* parent = glyph->parent;
    CharNode* firstChild = glyph->firstChild;
    uint8_t* bitmap = glyph->bitmap;
    *glyph = uncut.node;
    glyph->prev = prev, glyph->next = next, glyph->parent = parent, glyph->firstChild = firstChild;
    glyph->bitmap = bitmap;
    modules::line_support::SetNodeBitmap(glyph, std::move(uncut.bits));
}

// The typical glyph height up to which a line is small text here (type of
// about 14 px and less); in larger type a poor piece is more often a letter
// worn by the print than a cut in the wrong place.
constexpr int kSmallTextHeight = 15;

// A cut into two pieces of which one reads worse than a letter may have
// missed the place the letters touch ("København" read "Kotenhavn" at
// 11 px). Every column of the uncut glyph is tried instead; the best
// cut whose pieces both read as small letters (no strokes) under the
// whole-letter limit, and together better than the pieces of the first cut,
// replaces it. Only in small text.
void RecutTwoPiecesAtBestColumn(LineContext& context, LayoutTree* tree, CharNode* first, CharNode* glyph,
                                UncutGlyph&& uncut, const Recognition& rec) {
    constexpr uint16_t kLetterLimit = 2100;
    if (rec.H > kSmallTextHeight) return;
    if (first == nullptr || first == glyph || first->next != glyph) return;
    const int a = NodeDistance(first), b = NodeDistance(glyph);
    if (std::max(a, b) < kLetterLimit) return;
    CharNode whole = uncut.node;
    whole.bitmap = uncut.bits.get();
    const CharNode* prev = first->prev;
    const CharNode* next = glyph->next;
    // A stroke is no piece here (a stem cut off a letter reads as one), nor
    // a capital.
    const auto letter = [](uint16_t code) { return IsSmallLetter(code) && code != 'i' && code != 'l' && code != 'j'; };
    const int w = Width(&whole);
    CutPiece bestLeft, bestRight;
    int best = a + b;
    bool found = false;
    for (int c = 2; c <= w - 2; ++c) {
        CutPiece left, right;
        if (!MakePiece(context, &whole, 0, c - 1, prev, next, rec, &left) || left.score >= kLetterLimit ||
            !letter(BestCode(left.list)))
            continue;
        if (!MakePiece(context, &whole, c, w - 1, prev, next, rec, &right) || right.score >= kLetterLimit ||
            !letter(BestCode(right.list)))
            continue;
        const int total = left.score + right.score;
        if (total >= best) continue;
        best = total, found = true;
        bestLeft = std::move(left);
        bestRight = std::move(right);
    }
    if (!found) return;
    whole.bitmap = nullptr;
    UndoCut(tree, first, glyph, std::move(uncut));
    if (modules::InsertSplitPiece(tree, glyph, std::move(bestLeft)) == nullptr) return;
    modules::TakePiece(glyph, std::move(bestRight));
}

}  // namespace

void WestEuropeanModule::SplitTouchingGlyphs(LineContext& context, LayoutTree* tree, bool slanted,
                                             const uint16_t* classMask, BITMAPPTR image, uint16_t classFlags,
                                             const uint8_t* wordList, bool deslant) {
    if (tree == nullptr) return;
    for (CharNode* group = tree->firstGroup; group; group = group->next) {
        for (CharNode* line = group->firstChild; line; line = line->next) {
            uint16_t w16 = 0, h16 = 0;
            MeasureGlyphSize(line, &w16, &h16);
            const int H = h16, W = std::max<int>(w16, H * 2 / 3);
            if (H <= 0) continue;
            for (CharNode* glyph = line->firstChild; glyph; glyph = glyph->next) {
                if (glyph->merged || glyph->space || glyph->bitmap == nullptr) continue;
                auto gapTo = [](const CharNode* n, int gap) {
                    return n == nullptr || n->space ? 100 : std::max(gap, 0);
                };
                const int gl = gapTo(glyph->prev, glyph->prev ? glyph->left - glyph->prev->right : 0);
                const int gr = gapTo(glyph->next, glyph->next ? glyph->next->left - glyph->right : 0);
                const int gap = gl < 100 || gr < 100 ? std::min(gl, gr) : 0;
                bool tested = false, neck = false;
                int stroke = 0;
                if (BeforeBrokenOffStem(glyph, H) &&
                    RecutBeforeBrokenOffStem(context, glyph, Recognition{W, H, classMask, classFlags}))
                    continue;
                if (BeforeLetterHoldingArm(glyph, H) &&
                    RecutAfterArmlessStem(context, glyph, Recognition{W, H, classMask, classFlags}))
                    continue;
                if (const int foot = TrailingFootColumn(glyph, H); foot >= 0) {
                    CharNode* letter =
                        CutOffTouchingStop(context, tree, glyph, foot, Recognition{W, H, classMask, classFlags});
                    if (letter != nullptr) glyph = letter;
                }
                if (!WorthSplitting(glyph, H, gap, &tested, &neck, &stroke, slanted, image)) continue;
                if (!tested) HasThinNeck(glyph, &stroke, slanted, image);
                if (deslant && slanted) modules::DeslantGlyph(glyph);
                UncutGlyph uncut;
                const bool kept = KeepUncut(glyph, &uncut);
                CharNode* before = glyph->prev;
                // The pieces go before the glyph, which keeps the last one:
                // the walk goes on after it.
                SplitGlyphAtCuts(context, tree, glyph, W, H, classMask, classFlags, image, wordList, stroke);
                CharNode* first = before != nullptr ? before->next : line->firstChild;
                if (kept && CutOffBowlOfCapital(uncut, first, glyph))
                    UndoCut(tree, first, glyph, std::move(uncut));
                else if (kept)
                    RecutTwoPiecesAtBestColumn(context, tree, first, glyph, std::move(uncut),
                                               Recognition{W, H, classMask, classFlags});
            }
        }
    }
}

bool WestEuropeanModule::HasThinNeck(const CharNode* glyph, int* strokeWidth, bool slanted, BITMAPPTR image) {
    const LineImage lineImage(image, glyph);
    const int firstByte = std::max(glyph->left, int16_t{0}) / 8;
    const int endByte = (std::max<int>(glyph->right, 0) + 7) / 8;
    const int Wr = (endByte - firstByte) * 8;
    const int R = std::max(glyph->top - glyph->bottom, 0);
    const int L0 = std::max<int>(glyph->left, 0) - firstByte * 8;
    std::vector<uint8_t> ink;
    if (!EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(std::max(Wr, 0)) * R, 0); })) return false;
    if (Wr <= 0 || R == 0) {
        *strokeWidth = 0;
        return false;
    }
    for (int i = 0; i < R; ++i) {
        uint8_t* row = ink.data() + static_cast<size_t>(i) * Wr;
        const int shift = slanted ? static_cast<int>((static_cast<int64_t>(R - 1 - i) * 17560) >> 16) : 0;
        for (int x = 0; x < Wr; ++x) {
            if (!lineImage.Ink(firstByte * 8 + x, glyph->bottom + i)) continue;
            if (!slanted) {
                row[x] = 1;
                continue;
            }
            const int to = x + shift;
            if (to >= Wr - 1) continue;
            row[to] = row[to + 1] = 1;
        }
    }
    const int S = MeanStrokeWidth(ink, Wr, R, L0);
    *strokeWidth = S;
    if (S <= 3) return false;
    std::vector<int> V(static_cast<size_t>(Wr), 0);
    for (int x = 0; x < Wr; ++x) {
        int run = 0;
        for (int y = 0; y < R; ++y) {
            run = ink[static_cast<size_t>(y) * Wr + x] ? run + 1 : 0;
            V[x] = std::max(V[x], run);
        }
    }
    const int from = L0 + Wr / 4, to = 3 * Wr / 4;
    for (int x = from; x < to && x < Wr; ++x)
        if (V[x] <= (S + 1) / 2) return true;
    const int D = Wr / 10;
    for (int x = from; x < to && x < Wr; ++x) {
        if (V[x] != (S + 2) / 2) continue;
        bool left = Wr < 10;
        for (int k = 1; k <= D && !left; ++k) left = x - k >= 0 && V[x - k] >= S * 4 / 3;
        bool right = false;
        for (int k = 1; k <= D - 1 && !right; ++k) right = x + k < Wr && V[x + k] >= S * 6 / 5;
        if (left && right) return true;
    }
    return false;
}

int WestEuropeanModule::FindCutColumns(uint16_t* cuts, const CharNode* glyph, int W, const uint16_t* inkCounts,
                                       const uint16_t* inkSpans) {
    return modules::FindCutColumns(cuts, glyph, W, inkCounts, inkSpans, false);
}

int WestEuropeanModule::ChooseCuts(LineContext& context, uint16_t* cuts, int count, const CharNode* glyph, int W, int H,
                                   const uint16_t* classMask, uint16_t classFlags) {
    if (count != 1 && count != 2) return 0;
    const Recognition rec{W, H, classMask, classFlags};
    const LineClassTrials trials(context, rec);
    // A glyph is wide beside the typical width here, not the height.
    return modules::TryCutColumns(context, cuts, count, const_cast<CharNode*>(glyph), W, H, nullptr, W);
}

namespace {

// Two pieces that are the halves of one letter: "r" and "n" of an "m", two
// vees of a "w".
bool HalvesOfOneLetter(uint16_t left, uint16_t right, uint16_t whole) {
    if (left == 'r' && right == 'n') return whole == 'm';
    return IsVee(left) && IsVee(right) && IsDoubleVee(whole);
}

// The columns united again must read as that letter, and well.
constexpr int kWholeLetterLimit = 2100;

// Three or more cut columns: pieces are taken from the left, each either
// up to the next cut or, when it reads poorly or as part of a wider
// letter, up to the one after.
bool CutGreedily(LineContext& context, LayoutTree* tree, CharNode* glyph, const uint16_t* cuts, int k,
                 const Recognition& rec, int X) {
    const int w = Width(glyph), W = rec.W;
    const CharNode* before = glyph->prev;
    const int left0 = glyph->left;
    int p = 0, leftEdge = left0;
    int inserted = 0;  // pieces standing before the glyph
    // The last piece placed before the glyph and its first column: a piece
    // after it that is the other half of one letter with it joins it again.
    CharNode* last = nullptr;
    int lastStart = 0;
    auto piece = [&](int a, int b, CutPiece* out) {
        return MakePiece(context, glyph, a, b, glyph->prev, glyph->next, rec, out);
    };
    // The columns [lastStart, end] read as the letter whose halves `last`
    // and a piece reading `code` would be.
    auto rejoined = [&](uint16_t code, int end, CutPiece* out) {
        if (last == nullptr || last != glyph->prev) return false;
        const uint16_t lastCode = BestCode(last);
        if (!(lastCode == 'r' && code == 'n') && !(IsVee(lastCode) && IsVee(code))) return false;
        return piece(lastStart, end, out) && out->score < kWholeLetterLimit &&
               HalvesOfOneLetter(lastCode, code, BestCode(out->list));
    };
    // Places piece [from, to]: as a node before the glyph, or, for the
    // glyph's last columns, as the glyph itself. False when no node was
    // free.
    auto place = [&](CutPiece&& P, int from, int to, bool rest) {
        CutPiece whole;
        if (rejoined(BestCode(P.list), to, &whole)) {
            if (rest) {
                modules::TakePiece(glyph, std::move(whole));
                LayoutTree::ReleaseChar(tree, last);
                last = nullptr;
                --inserted;
            } else {
                modules::TakePiece(last, std::move(whole));
            }
            p = to, leftEdge = left0 + to;
            return true;
        }
        if (rest) {
            modules::TakePiece(glyph, std::move(P));
            return true;
        }
        CharNode* node = modules::InsertSplitPiece(tree, glyph, std::move(P));
        if (node == nullptr) return false;
        ++inserted;
        last = node, lastStart = from;
        p = to, leftEdge = left0 + to;
        return true;
    };
    for (int i = 0; i < k; ++i) {
        const int c = cuts[i];
        CutPiece A;
        if (!piece(p, c, &A)) continue;
        const int a = A.score;
        if ((a > 1900 || a > X) && (c - p) * 2 < W * 3) continue;
        const uint16_t aCode = BestCode(A.list);
        const bool fragment = A.list.count > 0 && A.list.classes[0] < 160 && kFragmentClassFlags[A.list.classes[0]];
        if ((a >= 1401 && a <= 1899) || fragment) {
            const bool lastCut = i + 1 == k;
            const int e = lastCut ? w - 1 : cuts[i + 1];
            if (e - p < W * 2) {
                CutPiece B;
                if (!piece(p, e, &B)) continue;
                const int b = B.score;
                const uint16_t bCode = BestCode(B.list);
                const bool vw = IsVee(aCode) && IsDoubleVee(bCode) && b < 2100;
                bool take = false;
                if (b < a && !vw) {
                    take = true;
                } else if (b < a || b * 10 < a * 12 || vw) {
                    CutPiece Rest;
                    if (!piece(c, e, &Rest)) continue;
                    const int r = Rest.score;
                    const uint16_t rCode = BestCode(Rest.list);
                    if (b < a) {
                        // A "v" and a rest that is no "v" reading better
                        // together than the "w" keep apart.
                        take = !(r + a <= b * 2 && !IsVee(rCode));
                    } else {
                        take = !(r + a <= b * 2) || (vw && IsVee(rCode));
                        // The rest up to the next cut may be only the first
                        // part of a wide letter (a "t" whose bar touches the
                        // serif of the "w" after it): the rest up to a later
                        // cut, or to the glyph's end, may read well beside
                        // the piece.
                        for (int j = i + 2; take && !lastCut && !(vw && IsVee(rCode)) && j <= k; ++j) {
                            const int e2 = j < k ? cuts[j] : w - 1;
                            if (e2 - c >= W * 2) break;
                            CutPiece Wider;
                            if (piece(c, e2, &Wider) && Wider.score < kWholeLetterLimit && Wider.score + a <= b * 2)
                                take = false;
                        }
                    }
                }
                if (take) {
                    if (lastCut) {
                        place(std::move(B), p, e, true);
                        return inserted > 0;
                    }
                    if (place(std::move(B), p, e, false)) ++i;
                    continue;
                }
            }
        }
        place(std::move(A), p, c, false);
    }
    if (inserted == 0) return false;
    KeepColumns(context, glyph, p, leftEdge, before, rec);
    CutPiece whole;
    if (rejoined(BestCode(glyph), w - 1, &whole)) {
        modules::TakePiece(glyph, std::move(whole));
        LayoutTree::ReleaseChar(tree, last);
        --inserted;
    }
    return inserted > 0;
}

// The pieces at the first `m` cuts go before the glyph, which keeps the
// rest.
bool CutAtColumns(LineContext& context, LayoutTree* tree, CharNode* glyph, const uint16_t* cuts, int m,
                  const Recognition& rec) {
    const CharNode* before = glyph->prev;
    const BoxRect whole{glyph->left, glyph->top, glyph->right, glyph->bottom};
    int p = 0;
    bool made = false;
    for (int j = 0; j < m; ++j) {
        BoxRect box{};
        modules::line_support::NodeBitmap bits;
        if (!EndsOnMemoryShortage([&] { bits = modules::CropBitmapColumns(glyph->bitmap, whole, p, cuts[j], &box); }))
            break;
        if (!bits) break;
        CharNode* node = LayoutTree::InsertChar(tree, glyph->parent, glyph->prev, glyph, box, glyph->value);
        if (node == nullptr) break;
        modules::line_support::SetNodeBitmap(node, std::move(bits));
        Recognize(context, node, before, glyph->next, rec);
        made = true;
        p = cuts[j];
    }
    if (!made) return false;
    KeepColumns(context, glyph, p, glyph->left + p, before, rec);
    return true;
}

bool ColumnCounts(const CharNode* node, std::vector<uint16_t>* counts) {
    if (!EndsOnMemoryShortage([&] { counts->assign(static_cast<size_t>(Width(node)), 0); })) return false;
    modules::ColumnInkCounts(node->bitmap, Width(node), Height(node), counts->data());
    return true;
}

}  // namespace

// A capital read well as one ("D", "Q") whose cut leaves a closing bracket
// on the right and another letter or mark on the left ("I)", "\xC7)") lost
// its bowl to the cut; a capital touching a real bracket reads as itself
// before it.
bool WestEuropeanModule::CutsOffCapitalBowl(uint16_t whole, uint32_t distance, uint16_t left, uint16_t right) {
    const bool capital = (whole >= 'A' && whole <= 'Z') || (whole >= 0xC0 && whole <= 0xDE && whole != 0xD7);
    return capital && distance <= 2100 && (right == ')' || right == ']' || right == '}' || right == '>') &&
           left != whole;
}

bool WestEuropeanModule::SplitGlyphAtCuts(LineContext& context, LayoutTree* tree, CharNode* glyph, int W, int H,
                                          const uint16_t* classMask, uint16_t classFlags, BITMAPPTR,
                                          const uint8_t* wordList, int strokeWidth) {
    if (glyph->bitmap == nullptr || glyph->left > glyph->right || glyph->bottom > glyph->top) return false;
    const Recognition rec{W, H, classMask, classFlags};
    const int w = Width(glyph), h = Height(glyph);
    std::vector<uint16_t> counts, spans;
    if (!EndsOnMemoryShortage([&] {
            counts.assign(static_cast<size_t>(w), 0);
            spans.assign(static_cast<size_t>(w), 0);
        }))
        return false;
    modules::ColumnInkCounts(glyph->bitmap, w, h, counts.data());
    modules::ColumnInkSpans(glyph->bitmap, w, h, spans.data());
    uint16_t cuts[modules::kMaxCutColumns];
    const int k = FindCutColumns(cuts, glyph, W, counts.data(), spans.data());
    const uint16_t X = NodeDistance(glyph);
    if (k > 2) return CutGreedily(context, tree, glyph, cuts, k, rec, X);
    if (k > 0) {
        const int m = ChooseCuts(context, cuts, k, glyph, W, H, classMask, classFlags);
        if (m > 0) return CutAtColumns(context, tree, glyph, cuts, m, rec);
    }
    CharNode* before = glyph->prev;
    if (!SplitAtThinColumn(context, tree, glyph, W, H, counts.data(), X, 0, classMask, classFlags, wordList,
                           strokeWidth))
        return false;
    if (k == 2 && glyph->prev != before) {
        // One part much wider than the other may still hold two glyphs.
        CharNode* piece = glyph->prev;
        const int a = piece->right - piece->left, b = glyph->right - glyph->left;
        CharNode* wider = nullptr;
        if (a * 2 > b * 3) wider = piece;
        if (b * 2 > a * 3) wider = glyph;
        std::vector<uint16_t> own;
        if (wider != nullptr && wider->bitmap != nullptr && ColumnCounts(wider, &own))
            SplitAtThinColumn(context, tree, wider, W, H, own.data(), NodeDistance(wider), 0, classMask, classFlags,
                              wordList, strokeWidth);
    }
    return true;
}

}  // namespace engine::westeuro
