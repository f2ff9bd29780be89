/*
 * Places word spaces in a finished character line and cuts boxes that hold several characters into
 * single ones. For spaces, a first pass writes a type into each node's attr, a second collects the
 * gaps, SpaceGapThreshold turns them into one limit, and a last pass inserts nodes where a gap
 * exceeds it. The later passes read the types back from attr, so the labelling must come first.
 * For cuts, SplitBoxAtPitch chooses the positions and MakePieces turns them into boxes that fit
 * the ink.
 */
#include "modules/chinese/chinese_line_output.h"

#include <algorithm>

#include "base/ink_profile.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/cjk/cjk_line_segment.h"
#include "postproc/linepost/line_utils.h"

namespace engine::chinese {
namespace {

bool IsLetterOrDigitType(uint32_t type) {
    return type == kSpacingDigit || type == kSpacingLetter;
}

uint16_t FirstCode(const LayoutNode* node) {
    return node->cand.count > 0 ? node->cand.codes[0] : 0;
}

int NodeGap(const LayoutNode* before, const LayoutNode* after) {
    return std::max(0, after->box.left - before->box.right);
}

// Trims the box (image frame, node convention) to its ink; false when it
// holds none.
bool TrimPieceToInk(const BITMAPPTR& image, BoxRect* box) {
    // Clamping comes first so that the trim and the column test stay inside the image. Bottom is
    // the smaller row number here, hence bottom > top for an empty box.
    const int width = BitmapWidth(&image), height = BitmapHeight(&image);
    box->left = static_cast<int16_t>(std::max<int>(box->left, 0));
    box->bottom = static_cast<int16_t>(std::max<int>(box->bottom, 0));
    box->right = static_cast<int16_t>(std::min<int>(box->right, width - 1));
    box->top = static_cast<int16_t>(std::min<int>(box->top, height - 1));
    if (box->left > box->right || box->bottom > box->top) return false;
    TrimBoxToInk(image, box);
    // A box without ink ends as one pixel: keep it only when that is ink.
    return !(box->left == box->right && IsColumnBlank(image, *box, box->left));
}

}  // namespace

uint32_t CharTypeForSpacing(uint16_t code, bool simplified) {
    // Only the line's own set is tested, because the same two-byte code can be a character in both
    // Big5 and GB.
    if (!simplified && (IsBig5Ideograph(code, nullptr) || IsBig5Symbol(code, nullptr))) return kSpacingBig5;
    if (simplified && (IsGbIdeograph(code, nullptr) || IsGbSymbol(code, nullptr))) return kSpacingGb;
    if (IsLatinLetter(code)) return kSpacingLetter;
    if (IsAsciiDigit(code)) return kSpacingDigit;
    if (IsAsciiPunctuation(code, nullptr)) return kSpacingPunctuation;
    return kSpacingOther;
}

// Splits the counted gaps at a first limit into narrow and wide ones and derives the final limit
// from the two averages. Gaps 2, 2, 3, 2, 2, 12 have mean 3; the wide average is 12 and the narrow
// one 2 + 1 = 3, so the limit becomes 2 x 3 = 6. Four of the six gaps are under 3, which adds 5:
// only the gap of 12 exceeds 11.
int16_t SpaceGapThreshold(const SpaceGapRecord* records, int count, int longestRun) {
    int c = 0, sum = 0, small = 0;
    for (int i = 0; i < count; ++i) {
        if (records[i].flag != 0) continue;
        ++c;
        sum += records[i].gap;
        if (records[i].gap < 3) ++small;
    }
    if (c == 0) return 0;
    const int mean = sum / c;
    int t;
    if (c == 1) {
        t = mean + 1;
    } else if (c <= 4) {
        t = mean * (small + c) / c + 1;
    } else {
        t = mean;
    }
    int highSum = 0, highCount = 0, lowSum = 0, lowCount = 0;
    bool reachedDouble = false;
    for (int i = 0; i < count; ++i) {
        if (records[i].flag != 0) continue;
        const int g = records[i].gap;
        if (g > t) {
            highSum += g;
            ++highCount;
            if (g >= 2 * t) reachedDouble = true;
        } else {
            lowSum += g;
            ++lowCount;
        }
    }
    const int hm = highCount > 0 ? highSum / highCount : 0;
    const int lm = (lowCount > 0 ? lowSum / lowCount : 0) + 1;
    if (hm != 0 && lm != 0 && hm / lm > 0 && hm / lm <= 20) {
        const int m = lm == 1 ? lm + 1 : lm;
        const int t2 = highCount < 2 ? m * 3 / 2 : (m + 2 * hm) / 3 + 1;
        // Keeps the limit between 2m and 4m. With a single wide gap t2 is 3m / 2, so 2m is taken.
        t = t2 >= 2 * m ? std::min(t2, 4 * m) : 2 * m;
    }
    if (c < 3 && small > 0) return static_cast<int16_t>(t + 6);
    if (static_cast<double>(small) / c <= 0.2) return static_cast<int16_t>(longestRun > 9 || reachedDouble ? t : t + 3);
    return static_cast<int16_t>(t + 5);
}

int InsertWordSpacesInLine(LayoutTree* tree, LayoutNode* line, bool simplified) {
    if (line == nullptr) return 0;
    int nodes = 0;
    for (LayoutNode* n = line->child; n != nullptr; n = n->next) ++nodes;
    // The records array holds one gap per node below this limit; a longer line is left alone and
    // still counts as done.
    if (nodes >= kMaxSpacedNodes) return 1;
    int spaced = 0;
    for (LayoutNode* n = line->child; n != nullptr; n = n->next) {
        n->attr = CharTypeForSpacing(FirstCode(n), simplified);
        if (IsLetterOrDigitType(n->attr)) ++spaced;
    }
    if (spaced <= 3) return 1;
    SpaceGapRecord records[kMaxSpacedNodes];
    int count = 0, run = 0, longestRun = 0;
    for (LayoutNode* n = line->child; n != nullptr; n = n->next) {
        run = IsLetterOrDigitType(n->attr) ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        if (n->prev == nullptr) continue;
        // Relies on the order of the type values: both Chinese types lie below kSpacingDigit, so a
        // gap after a Chinese character does not enter the threshold.
        const bool counts = IsLetterOrDigitType(n->attr) && n->prev->attr >= kSpacingDigit;
        records[count++] = {static_cast<uint16_t>(NodeGap(n->prev, n)), static_cast<uint8_t>(counts ? 0 : 1)};
    }
    const int threshold = SpaceGapThreshold(records, count, longestRun);
    for (LayoutNode* n = line->child != nullptr ? line->child->next : nullptr; n != nullptr; n = n->next) {
        LayoutNode* p = n->prev;
        if (!IsLetterOrDigitType(n->attr) || !IsLetterOrDigitType(p->attr)) continue;
        int t = threshold;
        const uint16_t cn = FirstCode(n), cp = FirstCode(p);
        // '1' and 'l' are thin and tend to have more blank beside them, so their limit rises by a
        // fifth: 11 becomes 13.
        if (cn == '1' || cn == 'l' || cp == '1' || cp == 'l') t += t / 5;
        if (NodeGap(p, n) <= t) continue;
        const LayoutNode* beforeP = p->prev;
        const LayoutNode* afterN = n->next;
        const bool nDigit = n->attr == kSpacingDigit, pDigit = p->attr == kSpacingDigit;
        if (nDigit && pDigit) {
            // Keeps numbers whole: with a wide gap after the 2 of 1234, the 1 before it prevents
            // the space.
            if (beforeP == nullptr || IsAsciiDigit(FirstCode(beforeP))) continue;
        } else if ((nDigit && !pDigit) ||
                   (!nDigit && pDigit && beforeP != nullptr && !IsLetterOrDigitType(beforeP->attr))) {
            // Where letter and digit meet in these ways, a space needs another letter or digit
            // after n.
            if (afterN == nullptr || !IsLetterOrDigitType(afterN->attr)) continue;
        }
        if (cjk::InsertSpaceNode(tree, line, p, n) == nullptr) return 0;
    }
    return 1;
}

int MakePieces(BoxRect box, const int* cuts, int cutCount, const BITMAPPTR& image, int32_t flow, PitchPiece* piecesOut,
               int maxPieces) {
    if (piecesOut == nullptr || maxPieces <= 0 || image.header == nullptr) return 0;
    const int imageWidth = BitmapWidth(&image), imageHeight = BitmapHeight(&image);
    int count = 0;
    for (int j = 0; j <= cutCount && count < maxPieces; ++j) {
        BoxRect piece = box;
        // A cut is the last column of the piece on its left and the next piece starts one column
        // further, so pieces never overlap.
        piece.left = static_cast<int16_t>(j == 0 ? box.left : cuts[j - 1] + 1);
        piece.right = static_cast<int16_t>(j == cutCount ? box.right : cuts[j]);
        if (piece.left > piece.right) continue;
        // Ink can be trimmed only in the image's frame, so a vertical line's piece is turned there
        // and afterwards back, with width and height exchanged.
        if (flow == 1) cjk::TransformBoxOrientation(imageHeight, imageWidth, &piece, 1, cjk::CjkScript::kTraditional);
        if (!TrimPieceToInk(image, &piece)) continue;
        if (flow == 1) cjk::TransformBoxOrientation(imageWidth, imageHeight, &piece, 3, cjk::CjkScript::kTraditional);
        piecesOut[count++] = {piece, 0};
    }
    return count;
}

int SplitBoxAtPitch(BoxRect box, int cjkWidth, const BITMAPPTR& image, int32_t flow, PitchPiece* piecesOut,
                    int maxPieces) {
    if (cjkWidth <= 0) return 0;
    const int width = box.right - box.left + 1;
    // Rounds to the nearest count: a box 95 wide at pitch 30 gives (15 + 95) / 30 = 3, with cuts
    // 31 and 63 columns from the left.
    const int k = (cjkWidth / 2 + width) / cjkWidth;
    if (k < 1) return 0;
    int cuts[kMaxPitchPieces];
    const int cutCount = std::min(k - 1, kMaxPitchPieces);
    for (int j = 1; j <= cutCount; ++j) cuts[j - 1] = box.left + j * width / k;
    return MakePieces(box, cuts, cutCount, image, flow, piecesOut, std::min(maxPieces, kMaxPitchPieces));
}

bool IsOverWideNode(const BoxRect& box, int cjkWidth, int cjkHeight) {
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    // The middle test matches the rounding in SplitBoxAtPitch, so an accepted box gets a count of
    // at least two there: 45 wide at pitch 30 gives 45 + 15 = 60. The last test asks for a width
    // above 1.3 times the height.
    return 2 * height > cjkHeight && width + cjkWidth / 2 >= 2 * cjkWidth && 13 * height < 10 * width;
}

}  // namespace engine::chinese
