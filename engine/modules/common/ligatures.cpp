// Ligatures read as their letters: a glyph nearer a ligature of the shared
// ligature set than any letter of it is cut into one node a letter.
#include "modules/common/ligatures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

// A ligature read this near is believed; the shared distance scale calls a
// glyph within 1,699 confidently read.
constexpr uint32_t kLigatureDistance = 1699;
// A piece of a cut ligature the module reads this near is read confidently.
constexpr uint32_t kConfidentPiece = 1500;
// A ligature read this near is cut even where a piece reads poorly (the i
// of a "fi" whose dot the f's hook took, say).
constexpr uint32_t kSureLigature = ligatures::kSureDistance;
// A glyph the module reads poorly, or pieces of one whose union is read, is
// taken for a ligature this near: a ligature of a face the set never saw, or
// one whose join was lost in binarisation, stays a little off the shapes the
// set learnt, and the letters of the cut must still fit.
constexpr uint32_t kLooseLigatureDistance = 2047;
// A digit or capital among small letters that the ligature set reads
// nearest a ligature, clearly nearer than every letter, is taken for it this
// near when its letters make a known word.
constexpr uint32_t kFarLigatureDistance = 2559;

struct LigatureRead {
    int ligature = -1;  // index into kLigatureLetters, -1 none
    uint16_t distance = 0;
    // The further ligatures it reads as, each clearly nearer than every
    // letter too, nearest first: "fi", "ft" and "fj" look much alike, and
    // the one whose letters fit is taken.
    int otherCount = 0;
    int others[ligatures::kLigatureCount] = {};
    uint16_t otherDistances[ligatures::kLigatureCount] = {};
};

// The ligature set's nearest classes for a glyph bitmap, nearest first; the
// number found, 0 or less when none.
int ClassifyWithLigatureSet(const uint8_t* bitmap, int w, int h, ClassCandidate* list) {
    const ClassifierTables& set = ligatures::kClassifierTables;
    if (set.classCount != ligatures::kClassCount) return 0;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(w, h, bitmap, norm)) return 0;
    uint8_t features[kFeatureLength];
    ComputeGlyphFeatures(norm, w, h, features);
    ClassifierParams params;
    params.classCount = set.classCount;
    params.featureLength = set.featureLength;
    params.projectedLength = set.projectedLength;
    params.candidatesKept = kMaxCandidates;
    params.shift = ligatures::kShift;
    params.candidates = list;
    uint16_t classes[ligatures::kClassCount];
    for (int c = 0; c < ligatures::kClassCount; ++c) classes[c] = static_cast<uint16_t>(c);
    return ClassifyClassSubset(params, features, classes, ligatures::kClassCount, set);
}

// The ligature a glyph bitmap reads as, when its nearest class in the
// ligature set is a ligature clearly nearer than every letter and digit.
LigatureRead ReadAsLigature(const uint8_t* bitmap, int w, int h, uint32_t limit = kLigatureDistance) {
    LigatureRead read;
    ClassCandidate list[kMaxCandidates];
    const int found = ClassifyWithLigatureSet(bitmap, w, h, list);
    if (found <= 0 || list[0].cls < ligatures::kLetterClassCount || list[0].distance > limit) return read;
    uint32_t letter = 0xFFFFFFFF;
    for (int i = 1; i < found; ++i)
        if (list[i].cls < ligatures::kLetterClassCount) letter = std::min(letter, list[i].distance);
    // Nearer than every letter by a tenth at least.
    if (10 * static_cast<uint64_t>(list[0].distance) > 9 * static_cast<uint64_t>(letter)) return read;
    read.ligature = list[0].cls - ligatures::kLetterClassCount;
    read.distance = static_cast<uint16_t>(list[0].distance);
    for (int i = 1; i < found && list[i].cls >= ligatures::kLetterClassCount; ++i) {
        if (list[i].distance > limit ||
            10 * static_cast<uint64_t>(list[i].distance) > 9 * static_cast<uint64_t>(letter))
            break;
        read.others[read.otherCount] = list[i].cls - ligatures::kLetterClassCount;
        read.otherDistances[read.otherCount++] = static_cast<uint16_t>(list[i].distance);
    }
    return read;
}

// The letters ligatures are made of, and the module's class of each (the
// `letterClasses` passed around below, in this order).
constexpr char kLetters[] = "filtj";
constexpr int kLetterCount = sizeof kLetters - 1;

uint16_t LetterClass(const uint16_t* letterClasses, char letter) {
    return letterClasses[std::strchr(kLetters, letter) - kLetters];
}

// The i of a ligature often gives its dot to the f's hook, and the i or l
// of a cut one may keep a sliver of the f's bar: a piece standing for
// either fits every plain upright stroke the module reads it as.
bool IsUprightStroke(uint16_t code) {
    switch (code) {
        case 'i':
        case 'l':
        case 'I':
        case '1':
        case '|':
        case '!':
        case 0x00EC:  // i with an accent or none: a stroke with a mark the
        case 0x00ED:  // module may have added from the f's hook above it
        case 0x00EE:
        case 0x00EF:
        case 0x0131: return true;
        default: return false;
    }
}

// The column between `from` and `to` (inclusive) with the least ink; the
// middle one of a run of equals.
int LeastInkColumn(const uint16_t* ink, int from, int to) {
    int best = from, run = 0;
    for (int x = from; x <= to; ++x) {
        if (ink[x] < ink[best]) {
            best = x;
            run = 0;
        } else if (ink[x] == ink[best] && x == best + run + 1) {
            ++run;
        }
    }
    return best + run / 2;
}

// The letters of a ligature glyph: its pieces, cut at the ink valleys
// between them.
struct LetterPieces {
    int count = 0;
    NodeBitmap bits[3];
    BoxRect boxes[3] = {};
};

// Cuts a glyph into as many pieces as `letters` has letters, each cut at the
// least inked column of the middle part of its share of the width. False
// when a piece cannot be made.
bool CutAtValleys(const uint8_t* bitmap, const BoxRect& whole, const char* letters, LetterPieces* out) {
    const int w = whole.right - whole.left + 1, h = whole.top - whole.bottom + 1;
    const int count = static_cast<int>(std::strlen(letters));
    std::vector<uint16_t> ink(static_cast<size_t>(w), 0);
    ColumnInkCounts(bitmap, w, h, ink.data());
    // Each cut sits at the least inked column of the middle part of its share
    // of the width.
    int cuts[3] = {0, 0, 0};
    for (int k = 1; k < count; ++k) {
        const int centre = k * w / count;
        const int reach = std::max(1, w / (3 * count));
        cuts[k - 1] = LeastInkColumn(ink.data(), std::max(1, centre - reach), std::min(w - 2, centre + reach));
    }
    out->count = count;
    for (int k = 0; k < count; ++k) {
        const int a = k == 0 ? 0 : cuts[k - 1] + 1;
        const int b = k + 1 == count ? w - 1 : cuts[k];
        if (b < a) return false;
        out->bits[k] = CropBitmapColumns(bitmap, whole, a, b, &out->boxes[k]);
        if (!out->bits[k]) return false;
    }
    return true;
}

// Cuts a ligature glyph into its letters, unless the module reads a piece
// confidently as another letter. False when the glyph is no ligature or a
// piece cannot be made.
bool CutIntoLetters(LineContext& context, const uint8_t* bitmap, const BoxRect& whole, const char* letters,
                    uint16_t distance, const uint16_t* letterClasses, LetterPieces* out, bool joined = false) {
    if (!CutAtValleys(bitmap, whole, letters, out)) return false;
    const int h = whole.top - whole.bottom + 1;
    const int count = out->count;
    // The module's own reading of every piece must not gainsay its letter:
    // a piece it reads confidently as another letter (the t of a touching
    // "ft", say) means the glyph is no ligature.
    const LangModule& module = *context.module;
    const int W = context.glyphWidth > 0 ? context.glyphWidth : 2 * h / 3;
    const int H = context.glyphHeight > 0 ? context.glyphHeight : h;
    for (int k = 0; k < count; ++k) {
        // A t or j must always show itself: an f whose hook overlaps the
        // next letter (a dotless i in serif type set glyph by glyph) reads
        // near the "ft" ligature. An f cut from a ligature keeps the hook
        // and bar it shared with the next letter and may read poorly as a
        // lone f: with the ligature read confidently, that says nothing.
        const bool sure = letters[k] != 't' && letters[k] != 'j' &&
                          ((distance <= kSureLigature && !joined) ||
                           (letters[k] == 'f' && k + 1 < count && distance <= kLigatureDistance));
        CandidateList list;
        if (!RecognizeTrial(context, out->bits[k].get(), out->boxes[k], &list, W, H) || list.count == 0) {
            if (sure) continue;
            return false;
        }
        const uint16_t letter = LetterClass(letterClasses, letters[k]);
        const uint32_t first = list.distances[0];
        // A piece read poorly says nothing against a ligature read well;
        // one read only fairly must show its letters.
        if (first >= kConfidentPiece && sure) continue;
        bool fits = false;
        const bool stroke = letters[k] == 'i' || letters[k] == 'l';
        for (int i = 0; i < std::min<int>(list.count, kCandidateSlots) && !fits; ++i)
            fits = 4 * static_cast<uint32_t>(list.distances[i]) <= 5 * first &&
                   (list.classes[i] == letter || module.IsLookAlike(list.classes[i], letter) ||
                    (stroke && list.classes[i] < module.description.classCount &&
                     IsUprightStroke(module.description.alphabet[list.classes[i]])));
        if (!fits) return false;
    }
    return true;
}

// The node takes a piece of a cut glyph (its bitmap and box), read as the
// one class given: the k-th piece from the left, from 0.
void ReadPieceAs(CharNode* n, NodeBitmap bits, const BoxRect& box, uint16_t cls, uint16_t distance, int k) {
    SetNodeBitmap(n, std::move(bits));
    n->left = box.left, n->top = box.top, n->right = box.right, n->bottom = box.bottom;
    n->candidateCount = 1;
    std::memset(n->classes, 0, sizeof n->classes);
    std::memset(n->distances, 0, sizeof n->distances);
    n->classes[0] = cls;
    n->distances[0] = distance;
    n->status = 1;
    n->ligaturePiece = static_cast<uint8_t>(k + 1);
    n->pixelCount = CountInk(n->bitmap, Width(n), Height(n));
}

// The node becomes the ligature's letters, each read as its letter with the
// ligature's distance: the pieces before the last become new nodes before
// it, and it keeps the last.
void PlaceLetters(LayoutTree* tree, CharNode* node, LetterPieces& pieces, const char* letters, uint16_t distance,
                  const uint16_t* letterClasses) {
    // Letters that fit a ligature read loosely are as sure as those of one
    // read confidently.
    auto read = [&](CharNode* n, int k) {
        ReadPieceAs(n, std::move(pieces.bits[k]), pieces.boxes[k], LetterClass(letterClasses, letters[k]),
                    std::min<uint16_t>(distance, kLigatureDistance), k);
    };
    for (int k = 0; k + 1 < pieces.count; ++k) {
        CharNode* piece = LayoutTree::InsertChar(tree, node->parent, node->prev, node, pieces.boxes[k], node->value);
        if (piece == nullptr) return;
        read(piece, k);
    }
    read(node, pieces.count - 1);
}

// Cuts the node into one node a letter, each read as its letter with the
// ligature's distance, unless the module reads a piece confidently as
// another letter.
bool CutLigature(LineContext& context, CharNode* node, const char* letters, uint16_t distance,
                 const uint16_t* letterClasses) {
    LetterPieces pieces;
    if (!CutIntoLetters(context, node->bitmap, BoxOf(node), letters, distance, letterClasses, &pieces)) return false;
    PlaceLetters(context.tree, node, pieces, letters, distance, letterClasses);
    return true;
}

// A ligature touching a letter beside it ("fi" and "l" of "filled", "a"
// and "ffi" of "affixing"), the whole read poorly: the cut at an ink valley
// that leaves a ligature on one side and a letter the module reads
// confidently on the other, the worse of the two readings nearest. The
// right piece stays in the node, the left one goes to a new node before it;
// the ligature is then cut into its letters. A ligature rises to the f's
// height, a quarter above the line's middle glyph height (`smallHeight`, the
// small letters' in ordinary text) at least. False when no cut fits.
bool CutLigatureFromLetter(LineContext& context, CharNode* node, const uint16_t* letterClasses, int smallHeight) {
    const int w = Width(node), h = Height(node);
    std::vector<uint16_t> ink(static_cast<size_t>(w), 0);
    ColumnInkCounts(node->bitmap, w, h, ink.data());
    const BoxRect whole = BoxOf(node);
    const int W = context.glyphWidth > 0 ? context.glyphWidth : 2 * h / 3;
    const int H = context.glyphHeight > 0 ? context.glyphHeight : h;
    uint32_t best = std::min<uint32_t>(node->distances[0], kLigatureDistance + 1);
    int bestCut = -1;
    bool bestFirst = true;  // the ligature on the left
    LigatureRead bestLigature;
    CandidateList bestLetter;  // the module's reading of the letter beside it
    // The ligature is at least half as wide as tall, the letter a fifth.
    const int ligatureWidth = h / 2, letterWidth = std::max(2, h / 5);
    for (int c = std::min(ligatureWidth, letterWidth) - 1; c < w - letterWidth; ++c) {
        if (c < 1 || ink[c] > ink[c - 1] || ink[c] > ink[c + 1] || 3 * ink[c] > h) continue;
        BoxRect boxes[2] = {};
        const NodeBitmap pieces[2] = {CropBitmapColumns(node->bitmap, whole, 0, c, &boxes[0]),
                                      CropBitmapColumns(node->bitmap, whole, c + 1, w - 1, &boxes[1])};
        if (!pieces[0] || !pieces[1]) continue;
        for (int side = 0; side < 2; ++side) {
            const int lig = side, letter = 1 - side;
            if ((lig == 0 ? c + 1 : w - c - 1) < ligatureWidth || (letter == 0 ? c + 1 : w - c - 1) < letterWidth ||
                4 * (boxes[lig].top - boxes[lig].bottom + 1) < 5 * smallHeight)
                continue;
            const LigatureRead ligature = ReadAsLigature(pieces[lig].get(), boxes[lig].right - boxes[lig].left + 1,
                                                         boxes[lig].top - boxes[lig].bottom + 1);
            if (ligature.ligature < 0 || ligature.distance >= best) continue;
            CandidateList list;
            if (!RecognizeTrial(context, pieces[letter].get(), boxes[letter], &list, W, H) || list.count == 0) continue;
            const uint32_t worse = std::max<uint32_t>(ligature.distance, list.distances[0]);
            if (list.distances[0] >= kConfidentPiece || worse >= best) continue;
            best = worse, bestCut = c, bestFirst = lig == 0, bestLigature = ligature, bestLetter = list;
        }
    }
    if (bestCut < 0) return false;
    BoxRect leftBox{}, rightBox{};
    NodeBitmap left = CropBitmapColumns(node->bitmap, whole, 0, bestCut, &leftBox);
    NodeBitmap right = CropBitmapColumns(node->bitmap, whole, bestCut + 1, w - 1, &rightBox);
    if (!left || !right) return false;
    // The ligature's own letters must fit before anything changes.
    const char* letters = nullptr;
    uint16_t distance = 0;
    LetterPieces pieces;
    for (int i = -1; i < bestLigature.otherCount && letters == nullptr; ++i) {
        const int ligature = i < 0 ? bestLigature.ligature : bestLigature.others[i];
        distance = i < 0 ? bestLigature.distance : bestLigature.otherDistances[i];
        if (CutIntoLetters(context, bestFirst ? left.get() : right.get(), bestFirst ? leftBox : rightBox,
                           ligatures::kLigatureLetters[ligature], distance, letterClasses, &pieces))
            letters = ligatures::kLigatureLetters[ligature];
    }
    if (letters == nullptr) return false;
    const CandidateList& list = bestLetter;
    // The letter is a node of its own, before the node or in it.
    CharNode* letter = node;
    if (!bestFirst) {
        letter = LayoutTree::InsertChar(context.tree, node->parent, node->prev, node, leftBox, node->value);
        if (letter == nullptr) return false;
    }
    SetNodeBitmap(letter, std::move(bestFirst ? right : left));
    const BoxRect& box = bestFirst ? rightBox : leftBox;
    letter->left = box.left, letter->top = box.top, letter->right = box.right, letter->bottom = box.bottom;
    letter->candidateCount = list.count;
    std::memcpy(letter->classes, list.classes, sizeof letter->classes);
    std::memcpy(letter->distances, list.distances, sizeof letter->distances);
    letter->status = list.status;
    letter->pixelCount = CountInk(letter->bitmap, Width(letter), Height(letter));
    // The ligature's letters take the node's place before the letter, or the
    // node itself.
    CharNode* place = node;
    if (bestFirst) {
        place = LayoutTree::InsertChar(context.tree, node->parent, node->prev, node, pieces.boxes[0], node->value);
        if (place == nullptr) return false;
    }
    PlaceLetters(context.tree, place, pieces, letters, distance, letterClasses);
    return true;
}

// False when a piece of a broken ligature reads confidently as a letter or
// digit the ligature does not hold (an "r" the f's hook overhangs).
bool PieceFitsLigature(const LangModule& module, const CharNode* piece, const char* letters) {
    if (piece->candidateCount == 0 || piece->distances[0] >= kConfidentPiece) return true;
    const uint16_t cls = piece->classes[0];
    if (cls >= module.description.classCount) return true;
    const uint16_t code = module.description.alphabet[cls];
    if (code >= 128 || !std::isalnum(code) || IsUprightStroke(code)) return true;
    return std::strchr(letters, static_cast<char>(code)) != nullptr;
}

// A ligature the line's cut left in pieces (a thin join of the f's hook or
// bar and the next letter lost in binarisation: "fl" read as a "t" and an
// "l", the hook's end of a "fi" as a mark): a node and the one or two after
// it, each touching or overlapping the ones before, the first read poorly,
// whose union reads as a ligature nearer than the worst of them and
// cuts into its letters, become those letters. A ligature rises to the f's
// height (a quarter above `smallHeight`) and is half as wide as tall.
bool JoinBrokenLigature(LineContext& context, CharNode* node, const uint16_t* letterClasses, int smallHeight) {
    // The first piece holds the f: it rises above the small letters and
    // reads poorly.
    if (node->ligaturePiece || 4 * Height(node) < 5 * smallHeight ||
        (node->candidateCount > 0 && node->distances[0] < kConfidentPiece))
        return false;
    BoxRect box = BoxOf(node);
    NodeBitmap united;
    uint32_t worst = node->candidateCount > 0 ? node->distances[0] : 0xFFFF;
    CharNode* last = node;
    // The join lost lies above the small letters (the f's hook meeting an
    // l, an f or the place of an i's dot): some piece after the first
    // rises there too. An "r" beside an f whose hook overhangs it does not.
    bool rises = false;
    // Unites `piece` with the pieces before it; false when memory ran short.
    auto take = [&](CharNode* piece) {
        BoxRect joined{};
        NodeBitmap bits =
            UniteGlyphBitmaps(&joined, box, BoxOf(piece), united ? united.get() : node->bitmap, piece->bitmap);
        if (!bits) return false;
        united = std::move(bits), box = joined, last = piece;
        rises = rises || 4 * (piece->top - node->bottom + 1) >= 5 * smallHeight;
        worst = std::max<uint32_t>(worst, piece->candidateCount > 0 ? piece->distances[0] : 0xFFFF);
        return true;
    };
    for (int count = 2; count <= 3; ++count) {
        CharNode* next = last->next;
        if (next == nullptr || next->space || next->bitmap == nullptr || next->ligaturePiece) return false;
        if (next->left > box.right + 1 || next->left < box.left) return false;
        if (!take(next)) return false;
        // A piece wholly inside the union's columns, or a small mark in its
        // upper half that begins inside them (the end of an f's hook), is a
        // piece of it too.
        auto inside = [&](const CharNode* n) {
            if (n == nullptr || n->space || n->bitmap == nullptr || n->ligaturePiece || n->left < box.left ||
                n->left > box.right)
                return false;
            return n->right <= box.right || (2 * Width(n) <= smallHeight && 2 * Height(n) <= smallHeight &&
                                             2 * n->bottom >= box.top + box.bottom);
        };
        for (CharNode* piece = last->next; inside(piece); piece = last->next)
            if (!take(piece)) return false;
        const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
        if (!rises || 2 * w < h || w > 3 * h || 4 * h < 5 * smallHeight) continue;
        const LigatureRead read = ReadAsLigature(united.get(), w, h, kLooseLigatureDistance);
        if (read.ligature < 0 || read.distance >= worst) continue;
        LetterPieces pieces;
        for (int i = -1; i < read.otherCount; ++i) {
            const char* letters = ligatures::kLigatureLetters[i < 0 ? read.ligature : read.others[i]];
            const uint16_t distance = i < 0 ? read.distance : read.otherDistances[i];
            bool fits = true;
            for (const CharNode* piece = node->next; fits; piece = piece->next) {
                fits = PieceFitsLigature(*context.module, piece, letters);
                if (piece == last) break;
            }
            if (!fits || !CutIntoLetters(context, united.get(), box, letters, distance, letterClasses, &pieces, true))
                continue;
            while (node->next != last) LayoutTree::ReleaseChar(context.tree, node->next);
            LayoutTree::ReleaseChar(context.tree, last);
            node->left = box.left, node->top = box.top, node->right = box.right, node->bottom = box.bottom;
            SetNodeBitmap(node, std::move(united));
            PlaceLetters(context.tree, node, pieces, letters, distance, letterClasses);
            return true;
        }
    }
    return false;
}

}  // namespace

bool ReadsAsLigatureOf(const uint8_t* bitmap, int w, int h, uint16_t first, uint16_t second) {
    if (bitmap == nullptr || first != 'f' || 2 * w < h || w > 3 * h || h < 6) return false;
    const auto fits = [&](const char* letters) {
        const char next = letters[1];
        return second == static_cast<uint16_t>(next) ||
               ((next == 'i' || next == 'l') && IsUprightStroke(second) && second != 0x0131);
    };
    const LigatureRead read = ReadAsLigature(bitmap, w, h, kLooseLigatureDistance);
    if (read.ligature < 0) return false;
    for (int i = -1; i < read.otherCount; ++i)
        if (fits(ligatures::kLigatureLetters[i < 0 ? read.ligature : read.others[i]])) return true;
    return false;
}

bool ReadLigatures(LineContext& context, uint16_t classFlags) {
    if (context.line == nullptr || context.module == nullptr) return true;
    const ModuleDescription& description = context.module->description;
    uint16_t letterClasses[kLetterCount];
    for (int k = 0; k < kLetterCount; ++k) {
        letterClasses[k] = ClassWithCode(description, static_cast<uint16_t>(kLetters[k]));
        if (letterClasses[k] >= description.classCount) return true;
    }
    // Only letters are read as ligatures.
    if ((classFlags & 1) == 0) return true;
    return EndsOnMemoryShortage([&] {
        // The middle glyph height of the line.
        std::vector<int> heights;
        for (const CharNode* node = context.line->firstChild; node != nullptr; node = node->next)
            if (!node->space && node->bitmap != nullptr) heights.push_back(Height(node));
        if (heights.empty()) return;
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const int smallHeight = heights[heights.size() / 2];
        for (CharNode* node = context.line->firstChild; node != nullptr; node = node->next) {
            if (node->space || node->bitmap == nullptr) continue;
            const int w = Width(node), h = Height(node);
            if (h >= 6 && JoinBrokenLigature(context, node, letterClasses, smallHeight)) continue;
            // A ligature is as tall as an f and at least half as wide as tall.
            if (2 * w < h || w > 3 * h || h < 6) continue;
            const bool poor = node->candidateCount == 0 || node->distances[0] >= kConfidentPiece;
            const LigatureRead read =
                ReadAsLigature(node->bitmap, w, h, poor ? kLooseLigatureDistance : kLigatureDistance);
            if (read.ligature < 0) {
                // Wide enough for a ligature and a letter, and read poorly.
                if (4 * w >= 3 * h && poor) CutLigatureFromLetter(context, node, letterClasses, smallHeight);
                continue;
            }
            // The module's own reading, when nearer, stands; else the
            // nearest ligature whose letters fit is cut.
            for (int i = -1; i < read.otherCount; ++i) {
                const int ligature = i < 0 ? read.ligature : read.others[i];
                const uint16_t distance = i < 0 ? read.distance : read.otherDistances[i];
                if (node->candidateCount > 0 && node->distances[0] < distance) break;
                if (CutLigature(context, node, ligatures::kLigatureLetters[ligature], distance, letterClasses)) break;
            }
        }
    });
}

namespace {

bool IsSmallLetter(uint16_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 0xDF && code <= 0xFF && code != 0xF7);
}

// A small letter of the x-height alone: no ascender, no descender, no dot.
bool IsShortLetter(uint16_t code) {
    return code != 0 && code < 128 && std::strchr("acemnorsuvwxz", static_cast<char>(code)) != nullptr;
}

bool IsDigitOrCapital(uint16_t code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= 0xC0 && code <= 0xDE && code != 0xD7);
}

// The word's one digit or capital among small letters, or two side by side
// (a ligature the touching pass cut in two, "coITee"), read as the nearest
// ligature whose letters make the word known; see ReadWordGlyphAsLigature.
bool ReadGlyphAsLigature(LayoutTree* tree, CharNode* first, int length,
                         const std::function<bool(const std::string& text)>& known, bool knownWord) {
    std::string word;
    CharNode* glyph = nullptr;
    int at = -1, count = 0;
    CharNode* g = first;
    for (int k = 0; k < length; ++k, g = g->next) {
        if (g == nullptr || g->space || g->candidateCount == 0) return false;
        const uint16_t code = g->classes[0];
        if (IsDigitOrCapital(code)) {
            // A number, a word of capitals, a name.
            if (glyph != nullptr && (count == 2 || at + count != k)) return false;
            if (glyph == nullptr) glyph = g, at = k;
            ++count;
        } else if (!IsSmallLetter(code)) {
            return false;
        }
        word.push_back(static_cast<char>(code));
    }
    // In a word known as read, one digit or capital stands unless the set
    // reads it clearly as a ligature ("Gelds" for "fields", "Anal" for
    // "final"): see below.
    const bool figureInKnownWord = knownWord && glyph != nullptr && count == 1;
    if (knownWord && !figureInKnownWord) glyph = nullptr, at = -1, count = 0;
    // Without one, a small letter that has no ascender yet rises a quarter
    // above the word's lowest such letter: a ligature read as "n" or "m"
    // ("sunnowers", "nrst"). Only one such glyph.
    if (glyph == nullptr) {
        int low = 0x7FFF;
        g = first;
        for (int k = 0; k < length; ++k, g = g->next)
            if (IsShortLetter(g->classes[0])) low = std::min(low, g->top - g->bottom + 1);
        g = first;
        for (int k = 0; k < length; ++k, g = g->next) {
            if (!IsShortLetter(g->classes[0]) || 4 * (g->top - g->bottom + 1) < 5 * low) continue;
            if (glyph != nullptr) return false;
            glyph = g, at = k, count = 1;
        }
    }
    if (glyph == nullptr || glyph->bitmap == nullptr || count == length) return false;
    CharNode* second = count == 2 ? glyph->next : nullptr;
    if (second != nullptr && second->bitmap == nullptr) return false;
    // A number with the letters of an ordinal ("2nd", "1st") stays a number.
    if (at == 0 && count == 1 && word[0] >= '0' && word[0] <= '9' && length == 3) {
        const std::string tail = word.substr(1);
        if (tail == "st" || tail == "nd" || tail == "rd" || tail == "th") return false;
    }
    BoxRect box = BoxOf(glyph);
    NodeBitmap united;
    if (second != nullptr) {
        BoxRect joined{};
        united = UniteGlyphBitmaps(&joined, box, BoxOf(second), glyph->bitmap, second->bitmap);
        if (!united) return false;
        box = joined;
    }
    const uint8_t* bitmap = united ? united.get() : glyph->bitmap;
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    if (2 * w < h || w > 3 * h || h < 6) return false;
    ClassCandidate list[kMaxCandidates];
    const int found = ClassifyWithLigatureSet(bitmap, w, h, list);
    if (found <= 0) return false;
    // The set's nearest class a ligature nearer than every letter and digit
    // but the f by a tenth at least: a ligature of a design the set never
    // saw reads this way a little beyond the loose limit (an f with a stroke
    // joined on is near an f alone too), while a true figure or capital
    // keeps its own class nearest.
    constexpr uint16_t kSetClassOfF = 'f' - 'a';
    uint32_t nearestLetter = 0xFFFFFFFF;
    for (int i = 0; i < found; ++i)
        if (list[i].cls < ligatures::kLetterClassCount && list[i].cls != kSetClassOfF)
            nearestLetter = std::min(nearestLetter, list[i].distance);
    const bool clearLigature = list[0].cls >= ligatures::kLetterClassCount &&
                               list[0].distance <= kFarLigatureDistance &&
                               10 * static_cast<uint64_t>(list[0].distance) <= 9 * static_cast<uint64_t>(nearestLetter);
    if (knownWord && (list[0].cls < ligatures::kLetterClassCount || (figureInKnownWord && !clearLigature)))
        return false;
    for (int i = 0; i < found; ++i) {
        if (list[i].distance > (clearLigature && i == 0 ? kFarLigatureDistance : kLooseLigatureDistance)) break;
        if (list[i].cls < ligatures::kLetterClassCount) continue;
        const char* letters = ligatures::kLigatureLetters[list[i].cls - ligatures::kLetterClassCount];
        std::string text = word.substr(0, at) + letters + word.substr(at + count);
        if (!known(text)) continue;
        LetterPieces pieces;
        if (!CutAtValleys(bitmap, box, letters, &pieces)) return false;
        if (second != nullptr) {
            LayoutTree::ReleaseChar(tree, second);
            glyph->left = box.left, glyph->top = box.top, glyph->right = box.right, glyph->bottom = box.bottom;
            SetNodeBitmap(glyph, std::move(united));
        }
        static constexpr uint16_t kLetterCodes[kLetterCount] = {'f', 'i', 'l', 't', 'j'};
        PlaceLetters(tree, glyph, pieces, letters, static_cast<uint16_t>(list[i].distance), kLetterCodes);
        return true;
    }
    return false;
}

// Codes of the upright strokes a word of small letters may hold for an "l"
// or an "i".
bool IsStrokeCode(uint16_t code) {
    return code == '1' || code == 'I' || code == '|' || code == 'l' || code == 'i';
}

// The pieces' readings that may stand for a small letter: within a quarter
// of the piece's best, nearest first.
std::vector<std::pair<char, uint16_t>> SmallLetterReadings(const LangModule& module, const CandidateList& list) {
    std::vector<std::pair<char, uint16_t>> out;
    if (list.count == 0) return out;
    const uint32_t best = list.distances[0];
    for (int i = 0; i < std::min<int>(list.count, kCandidateSlots); ++i) {
        if (4 * static_cast<uint32_t>(list.distances[i]) > 5 * best) break;
        if (list.classes[i] >= module.description.classCount) continue;
        const uint16_t code = module.description.alphabet[list.classes[i]];
        if (code < 'a' || code > 'z') continue;
        if (std::none_of(out.begin(), out.end(), [&](const auto& r) { return r.first == code; }))
            out.emplace_back(static_cast<char>(code), list.distances[i]);
    }
    return out;
}

bool ReadGlyphAsLetterPair(LineContext& context, CharNode* first, int length,
                           const std::function<bool(const std::string& text)>& known) {
    std::string word;
    CharNode* glyph = nullptr;
    int at = -1, small = 0;
    std::vector<int> strokes;
    CharNode* g = first;
    for (int k = 0; k < length; ++k, g = g->next) {
        if (g == nullptr || g->space || g->candidateCount == 0) return false;
        const uint16_t code = g->classes[0];
        if (code >= 'a' && code <= 'z') {
            ++small;
        } else if (k > 0 && IsStrokeCode(code)) {
            strokes.push_back(k);
        } else if (code < 128 && (std::isdigit(code) || (k > 0 && std::isupper(code)) ||
                                  std::strchr("&@%#*+?", static_cast<char>(code)) != nullptr)) {
            if (glyph != nullptr) return false;
            glyph = g, at = k;
        } else {
            return false;
        }
        word.push_back(static_cast<char>(code));
    }
    if (glyph == nullptr || glyph->bitmap == nullptr || small < 2 || strokes.size() > 2) return false;
    // A figure that opens the word and stands further from the letter after
    // it than any two other neighbours of the word stand apart is a number
    // whose word space was lost ("9at" for "9 at"), not two joined letters.
    if (at == 0 && std::isdigit(glyph->classes[0])) {
        int widest = -1;
        g = first->next;
        for (int k = 1; k + 1 < length; ++k, g = g->next) widest = std::max(widest, g->next->left - g->right - 1);
        if (first->next->left - first->right - 1 > widest) return false;
    }
    // The glyph rises above the short letters and is wide enough for two.
    int low = 0x7FFF;
    g = first;
    for (int k = 0; k < length; ++k, g = g->next)
        if (IsShortLetter(g->classes[0])) low = std::min(low, g->top - g->bottom + 1);
    const int w = glyph->right - glyph->left + 1, h = glyph->top - glyph->bottom + 1;
    if (low == 0x7FFF || 4 * h < 5 * low || 2 * w < h || w < 6) return false;
    // The middle half's columns, least inked first; the three least are tried.
    std::vector<uint16_t> ink(static_cast<size_t>(w), 0);
    ColumnInkCounts(glyph->bitmap, w, h, ink.data());
    std::vector<int> cuts;
    for (int x = w / 4; x < w - w / 4 && x < w - 1; ++x) cuts.push_back(x);
    std::stable_sort(cuts.begin(), cuts.end(), [&](int a, int b) { return ink[a] < ink[b]; });
    if (cuts.size() > 3) cuts.resize(3);
    const BoxRect whole = BoxOf(glyph);
    const int W = context.glyphWidth > 0 ? context.glyphWidth : 2 * h / 3;
    const int H = context.glyphHeight > 0 ? context.glyphHeight : h;
    for (const int cut : cuts) {
        BoxRect boxes[2] = {};
        NodeBitmap bits[2] = {CropBitmapColumns(glyph->bitmap, whole, 0, cut, &boxes[0]),
                              CropBitmapColumns(glyph->bitmap, whole, cut + 1, w - 1, &boxes[1])};
        if (!bits[0] || !bits[1]) continue;
        CandidateList lists[2];
        if (!RecognizeTrial(context, bits[0].get(), boxes[0], &lists[0], W, H) ||
            !RecognizeTrial(context, bits[1].get(), boxes[1], &lists[1], W, H))
            continue;
        const auto left = SmallLetterReadings(*context.module, lists[0]);
        const auto right = SmallLetterReadings(*context.module, lists[1]);
        for (const auto& a : left) {
            for (const auto& b : right) {
                // Every reading of the word's strokes as "l" or "i".
                for (int mask = 0; mask < (1 << strokes.size()); ++mask) {
                    std::string text = word;
                    for (size_t s = 0; s < strokes.size(); ++s) text[strokes[s]] = (mask >> s) & 1 ? 'i' : 'l';
                    text = text.substr(0, at) + a.first + b.first + text.substr(at + 1);
                    if (!known(text)) continue;
                    g = first;
                    for (int k = 0; k < length; ++k, g = g->next)
                        if (IsStrokeCode(g->classes[0]) && g != glyph && k > 0) {
                            const int to = k < at ? k : k + 1;
                            g->classes[0] = static_cast<uint8_t>(text[to]);
                        }
                    CharNode* piece =
                        LayoutTree::InsertChar(context.tree, glyph->parent, glyph->prev, glyph, boxes[0], glyph->value);
                    if (piece == nullptr) return false;
                    const uint16_t codes[2] = {static_cast<uint16_t>(a.first), static_cast<uint16_t>(b.first)};
                    const uint16_t distances[2] = {a.second, b.second};
                    CharNode* nodes[2] = {piece, glyph};
                    for (int k = 0; k < 2; ++k)
                        ReadPieceAs(nodes[k], std::move(bits[k]), boxes[k], codes[k], distances[k], k);
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

bool ReadWordGlyphAsLetterPair(LineContext& context, CharNode* first, int length,
                               const std::function<bool(const std::string& text)>& known) {
    if (context.tree == nullptr || context.module == nullptr || first == nullptr || length < 3) return false;
    bool read = false;
    EndsOnMemoryShortage([&] { read = ReadGlyphAsLetterPair(context, first, length, known); });
    return read;
}

bool ReadWordGlyphAsLigature(LayoutTree* tree, CharNode* first, int length,
                             const std::function<bool(const std::string& text)>& known, bool knownWord) {
    if (tree == nullptr || first == nullptr || length < 2) return false;
    bool read = false;
    EndsOnMemoryShortage([&] { read = ReadGlyphAsLigature(tree, first, length, known, knownWord); });
    return read;
}

bool ReadWordLigatures(LineContext* context, LayoutTree* tree, CharNode* first, int length,
                       const std::function<bool(const std::string& text)>& known, bool knownWord) {
    if (knownWord) return ReadWordGlyphAsLigature(tree, first, length, known, true);
    if (ReadWordGlyphAsLigature(tree, first, length, known)) return true;
    return context != nullptr && ReadWordGlyphAsLetterPair(*context, first, length, known);
}

}  // namespace engine::modules
