/*
 * Repairs one recognised text line in place: ApplyCjkLineRules drives the passes, which share the
 * line's child list and each node's candidate list, slot 0 being the current reading. The passes
 * look at neighbours through prev and next, so the children are sorted before each stage that
 * depends on them. On turned lines, dots are merged first; then SplitNodeAtInkGaps cuts glyphs
 * into pieces marked with code 0, and SplitStrokeNumerals groups and labels those pieces. Context
 * and comma rules follow on every line handled. The CjkCodeForms tables supply the codes for each
 * character set, and the Classify functions decide whether a candidate may be put in front.
 */
#include "postproc/linepost/cjk_line_rules.h"

#include <algorithm>
#include <cstdlib>

#include "base/data_file.h"
#include "base/image/mono_crop.h"
#include "base/ink_profile.h"
#include "postproc/linepost/candidate_ops.h"
#include "postproc/linepost/line_utils.h"

namespace engine {

namespace {

// Keeps the tables below readable lead byte first while storing the engine's order: D(0xA440)
// becomes 0x40A4.
constexpr uint16_t D(uint16_t leadFirst) {
    return DbcsCode(leadFirst);
}

// The four tables are filled by position, so the entries must follow the field order of
// CjkCodeForms exactly. A 0 stands for a form the set lacks, and AddCandidateWithClass ignores a
// code of 0.
constexpr CjkCodeForms kBig5Forms = {D(0xA143),
                                     D(0xA1B3),
                                     D(0xA141),
                                     D(0xA142),
                                     D(0xA440),
                                     D(0xA447),
                                     D(0xA454),
                                     D(0xA451),
                                     D(0xA1A8),
                                     0,
                                     D(0xA1AB),
                                     D(0xA2B9),
                                     D(0xA2BD),
                                     0,
                                     D(0xC6B5),
                                     D(0xA15F),
                                     D(0xA160),
                                     D(0xA1A6),
                                     {D(0xA440), D(0xA447), D(0xA454), D(0xA57C), D(0xA4AD), D(0xA4BB), D(0xA443),
                                      D(0xA44B), D(0xA445), D(0xA451), D(0xA1B3)}};
constexpr CjkCodeForms kGbForms = {D(0xA1A3),
                                   D(0xA1F0),
                                   D(0xA3AC),
                                   D(0xA1A2),
                                   D(0xD2BB),
                                   D(0xB6FE),
                                   D(0xC8FD),
                                   D(0xCAAE),
                                   D(0xA1B1),
                                   D(0xA1B0),
                                   D(0xA3E0),
                                   D(0xA2F1),
                                   D(0xA2F5),
                                   D(0xC1CB),
                                   0,
                                   D(0xA1D0),
                                   D(0xA6E1),
                                   D(0xA3A7),
                                   {D(0xD2BB), D(0xB6FE), D(0xC8FD), D(0xCBC4), D(0xCEE5), D(0xC1F9), D(0xC6DF),
                                    D(0xB0CB), D(0xBEC5), D(0xCAAE), D(0xA1F0)}};
constexpr CjkCodeForms kSjisForms = {D(0x8142),
                                     D(0x815A),
                                     D(0x8143),
                                     D(0x8141),
                                     D(0x88EA),
                                     D(0x93F1),
                                     D(0x8E4F),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     D(0x8166),
                                     {D(0x88EA), D(0x93F1), D(0x8E4F), D(0x8E6C), D(0x8CDC), D(0x985A), D(0x8EB5),
                                      D(0x94AA), D(0x8BE3), D(0x8F5C), D(0x815A)}};
constexpr CjkCodeForms kKsForms = {D(0xA1A3),
                                   D(0xA1DB),
                                   D(0xA3AC),
                                   D(0xA1A2),
                                   D(0xECE9),
                                   D(0xECA3),
                                   D(0xDFB2),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   D(0xA1D2),
                                   D(0xA1D3),
                                   D(0xA3A7),
                                   {D(0xECE9), D(0xECA3), D(0xDFB2), D(0xDECC), D(0xE7E9), D(0xD7BF), D(0xF6D2),
                                    D(0xF8A2), D(0xCEFA), D(0xE4A8), D(0xA1DB)}};

// Box edges are inclusive, hence the + 1: left 10 and right 14 make a width of 5.
int32_t Width(const LayoutNode* n) {
    return n->box.right - n->box.left + 1;
}
// The vertical axis points up, so top is the larger value; the comparisons of heights and bottoms
// below rely on this.
int32_t Height(const LayoutNode* n) {
    return n->box.top - n->box.bottom + 1;
}

void UniteInto(LayoutNode* p, const LayoutNode* q) {
    p->box.left = std::min(p->box.left, q->box.left);
    p->box.right = std::max(p->box.right, q->box.right);
    p->box.top = std::max(p->box.top, q->box.top);
    p->box.bottom = std::min(p->box.bottom, q->box.bottom);
}

// The first dot of a run takes its next node and becomes `code`.
void MergeDotInto(LayoutTree* tree, LayoutNode* dot, uint16_t code) {
    // The neighbour must be read and its box united before it is released. A dot without a
    // neighbour is left as it was.
    LayoutNode* next = dot->next;
    if (next == nullptr) return;
    UniteInto(dot, next);
    dot->cand.codes[0] = code;
    dot->cand.dist[0] = 0;
    LayoutTree::ReleaseChar(tree, next);
}

// The stroke label of k grouped pieces (see SplitStrokeNumerals).
uint16_t StrokeLabel(const LayoutNode* p, int k, const LayoutNode* line, int32_t meanHeight,
                     const CjkCodeForms& forms) {
    // For k above 1 the caller has already united the pieces into p, so these sizes describe the
    // whole group.
    const int32_t w = Width(p), h = Height(p);
    const int32_t cx = (p->box.left + p->box.right) / 2;
    const int32_t lineWidth = line->box.right - line->box.left + 1;
    const int32_t lineHeight = line->box.top - line->box.bottom + 1;
    const bool leftQuarter = cx - line->box.left < lineWidth / 4;
    if (k == 1) {
        // The flat shape is tested before the dot, so a piece 31 wide and 10 high is a one even if
        // it is low enough to pass as a dot.
        if (3 * h < w) return forms.one;
        if (leftQuarter && h < meanHeight / 4) return '.';
        return forms.one;
    }
    if (k == 2) return leftQuarter && h < lineHeight / 3 ? ':' : forms.two;
    return forms.three;
}

}  // namespace

const CjkCodeForms& CjkFormsFor(int16_t code) {
    switch (code) {
        case 2: return kGbForms;
        case 3: return kSjisForms;
        case 4: return kKsForms;
        default: return kBig5Forms;
    }
}

void ApplyCjkLineRules(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line) {
    // Lines with any other flow orientation are left untouched, including their child order.
    if (NodeFlowOrient(line) != 0) return;
    const int16_t c = options.language;
    const int32_t t = options.rotation;
    LayoutTree::SortChildrenByX(line, 1);
    if (t == 1 || t == 3) {
        MergeDotPairs(tree, line);
        SplitStrokeNumerals(image, options, tree, line);
    }
    // The passes above may have inserted, united and released nodes, so the order is established
    // again before neighbours are compared.
    LayoutTree::SortChildrenByX(line, 1);
    ApplyCjkContextRules(c, tree, line, t, options.classFlags);
    // ApplyCommaRules compares each node with its prev and next, so the sort flag chosen here
    // decides which neighbours it sees for rotations 2 and 3. The last line of the function puts
    // the usual order back.
    LayoutTree::SortChildrenByX(line, t == 2 || t == 3 ? 0 : 1);
    ApplyCommaRules(c, line);
    if (t == 2 || t == 3) LayoutTree::SortChildrenByX(line, 1);
}

// Counts consecutive dots and acts when the run ends. Exactly two dots merge into a colon, and one
// dot followed by a comma or apostrophe into a semicolon; a run of three or more stays as it is,
// so an ellipsis is not damaged.
void MergeDotPairs(LayoutTree* tree, LayoutNode* line) {
    int run = 0;
    LayoutNode* runStart = nullptr;
    LayoutNode* p = line->child;
    while (p) {
        // Saved first because the semicolon merge releases p itself, the node right after
        // runStart.
        LayoutNode* next = p->next;
        if (p->cand.codes[0] == '.') {
            if (run == 0) runStart = p;
            run += 1;
        } else {
            if (run == 2) {
                MergeDotInto(tree, runStart, ':');
            } else if (run == 1 && (p->cand.codes[0] == ',' || p->cand.codes[0] == '\'')) {
                MergeDotInto(tree, runStart, ';');
            }
            run = 0;
        }
        p = next;
    }
    // A pair that closes the line has no following node to end its run inside the loop.
    if (run == 2) MergeDotInto(tree, runStart, ':');
}

int SplitNodeAtInkGaps(const BITMAPPTR& image, LayoutTree* tree, LayoutNode* p) {
    BITMAPPTR crop{};
    if (CropRotateBitmap(p->box, 0, &crop, image) < 0) return 0;
    // The cut-out can be smaller than the box where the box leaves the image.
    BoxRect inside = p->box;
    // Piece positions are measured from the corner of the cut-out, so the offsets added below must
    // come from the clipped box, not from p's own.
    ClipNodeBox(&inside, image.header->biWidth, image.header->biHeight);
    const int32_t w = crop.header->biWidth, h = crop.header->biHeight;
    auto* profile = static_cast<uint16_t*>(ZeroAlloc(0, w * static_cast<int32_t>(sizeof(uint16_t))));
    if (profile == nullptr) {
        std::free(crop.header);
        return 0;
    }
    ProjectInkProfile(static_cast<uint16_t>(w), static_cast<uint16_t>(h), crop.bits, 0, 0, w - 1, h - 1, profile, 0);
    int pieces = 0;
    int32_t x = 0;
    while (x < w) {
        while (x < w && profile[x] == 0) ++x;
        const int32_t a = x;
        while (x < w && profile[x] > 0) ++x;
        const int32_t b = x - 1;
        // Drops runs one column wide, and also the empty run after trailing blanks, where a is w
        // and b is w - 1. With ink in columns 0-2 and 5, only 0-2 becomes a piece.
        if (b <= a) continue;
        BoxRect box{static_cast<int16_t>(a), static_cast<int16_t>(h - 1), static_cast<int16_t>(b), 0};
        TrimBoxToInk(crop, &box);
        // Moves the trimmed box from cut-out to image coordinates. With inside.left 100 and
        // inside.bottom 50, columns 3-7 and rows 2-20 become left 103, right 107, bottom 52 and
        // top 70.
        const BoxRect pieceBox{
            static_cast<int16_t>(inside.left + box.left), static_cast<int16_t>(inside.bottom + box.top),
            static_cast<int16_t>(inside.left + box.right), static_cast<int16_t>(inside.bottom + box.bottom)};
        // Each piece goes directly before p, after the pieces already placed, so they stay in
        // column order and a caller can remove them again through p->prev.
        LayoutNode* piece = LayoutTree::InsertChar(tree, p->parent, p->prev, p, pieceBox, 0);
        // A failed insertion is not counted, so the result matches the nodes really added.
        if (piece == nullptr) continue;
        piece->cand.count = 0;
        // Code 0 is the mark by which SplitStrokeNumerals finds the pieces that still need a
        // label.
        piece->cand.codes[0] = 0;
        piece->cand.dist[0] = 0;
        piece->resultFlag = 0;
        pieces += 1;
    }
    std::free(profile);
    std::free(crop.header);
    // The extra 1 keeps a successful cut without pieces (1) apart from a failure (0).
    return pieces + 1;
}

// Works in two passes: the first cuts suspicious glyphs into unlabelled pieces, the second joins
// up to three neighbouring pieces and names the group by their number.
void SplitStrokeNumerals(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line) {
    const CjkCodeForms& forms = CjkFormsFor(options.language);
    const int32_t lineHeight = line->box.top - line->box.bottom + 1;
    int64_t heightSum = 0, counted = 0;
    for (const LayoutNode* p = line->child; p; p = p->next) {
        if (p->cand.codes[0] == 32 || Height(p) <= lineHeight / 2) continue;
        heightSum += Height(p);
        counted += 1;
    }
    const int32_t meanHeight = counted > 0 ? static_cast<int32_t>(heightSum / counted) : lineHeight;

    for (LayoutNode* p = line->child; p;) {
        // Taken before the cut, since p may be released; the new pieces lie before p, so this pass
        // does not visit them.
        LayoutNode* next = p->next;
        const uint16_t code = p->cand.codes[0];
        const int32_t w = Width(p), h = Height(p);
        const bool numeral = code == forms.one || code == forms.two || code == forms.three;
        // Stroke numerals are tried whatever their shape, a dash only when more than twice as high
        // as wide, and other glyphs only above four times, unless they came from the Latin pass.
        if ((code == '-' && h > 2 * w) || numeral || (h > 4 * w && p->attr != kLatinPassAttr)) {
            const int n = SplitNodeAtInkGaps(image, tree, p) - 1;
            // A two or three that falls into too few pieces keeps its node, and the pieces just
            // inserted are removed. After a failed cut n is -1, so the loop removes nothing.
            if ((code == forms.two && n < 2) || (code == forms.three && n < 3)) {
                for (int i = 0; i < n && p->prev; ++i) LayoutTree::ReleaseChar(tree, p->prev);
            } else {
                LayoutTree::ReleaseChar(tree, p);
            }
        }
        p = next;
    }

    for (LayoutNode* p = line->child; p; p = p->next) {
        if (p->cand.codes[0] != 0) continue;
        int k = 1;
        for (LayoutNode* q = p->next; q && q->cand.codes[0] == 0 && k < 3; q = q->next) {
            const int32_t span = std::max(p->box.right, q->box.right) - std::min(p->box.left, q->box.left);
            // A group may span at most 1.1 times the mean height, worked out in integers: with a
            // mean of 40, a span of 44 still joins and 45 ends the group.
            if (int64_t{span} * 10 > int64_t{meanHeight} * 11) break;
            k += 1;
        }
        for (int i = 1; i < k; ++i) {
            UniteInto(p, p->next);
            // Releasing p->next brings the following piece into its place, so the same expression
            // serves for each of the k - 1 pieces.
            LayoutTree::ReleaseChar(tree, p->next);
        }
        p->cand.count = 1;
        p->cand.dist[0] = 1;
        PlaceCandidateAt(p, StrokeLabel(p, k, line, meanHeight, forms), 0);
    }
}

void ApplyCommaRules(int16_t code, LayoutNode* line) {
    const CjkCodeForms& forms = CjkFormsFor(code);
    // Only the traditional code 1 reads its full-width comma here; code 0
    // has none.
    const uint16_t fullComma = code == 0 ? 0 : forms.fullComma;
    for (LayoutNode* p = line->child; p; p = p->next) {
        const uint16_t c = p->cand.codes[0];
        const LayoutNode* o = p->prev;
        if (o == nullptr || (c != ',' && (fullComma == 0 || c != fullComma))) continue;
        // A comma whose bottom is at or above the middle of the previous glyph is really an
        // apostrophe. If that glyph has bottom 10 and height 30, the limit is 25. The first node
        // has no such reference and is skipped.
        if (p->box.bottom >= o->box.bottom + Height(o) / 2) {
            AddCandidateWithClass(code, p, 0xC0, c == ',' ? uint16_t('\'') : forms.apostrophe);
        }
    }
    const int32_t lineHeight = line->box.top - line->box.bottom + 1;
    for (LayoutNode* p = line->child; p; p = p->next) {
        if (p->cand.codes[0] != 'l' || p->next == nullptr || p->next->cand.codes[0] != 32) continue;
        if (2 * Height(p) >= lineHeight) continue;
        const int n = std::min<int>(p->cand.count, kMaxCandidates);
        for (int i = 1; i < n; ++i) {
            // The comma must already be among the candidates; this rule reorders them and does not
            // insert one.
            if (p->cand.codes[i] != ',') continue;
            std::swap(p->cand.codes[0], p->cand.codes[i]);
            std::swap(p->cand.aux[0], p->cand.aux[i]);
            break;
        }
    }
}

bool IsZeroOrNumeral(int16_t code, uint16_t c) {
    if (c == '0' || c == 'O' || c == 'o') return true;
    // No table has a 0 among its numerals, so an empty code is not taken for a numeral.
    for (uint16_t n : CjkFormsFor(code).numerals) {
        if (n == c) return true;
    }
    return false;
}

// Letters outside the list come back unchanged. The list must mirror the one in ToLowerLookalike
// so that the two functions undo each other. A double-byte code would be cut down to its lead byte
// here, so callers must pass single-byte codes.
uint8_t ToUpperLookalike(uint8_t c) {
    switch (c) {
        case 'c':
        case 'i':
        case 'j':
        case 'k':
        case 'o':
        case 'p':
        case 's':
        case 'u':
        case 'v':
        case 'w':
        case 'x':
        case 'z': return static_cast<uint8_t>(c - 32);
        default: return c;
    }
}

uint8_t ToLowerLookalike(uint8_t c) {
    switch (c) {
        case 'C':
        case 'I':
        case 'J':
        case 'K':
        case 'O':
        case 'P':
        case 'S':
        case 'U':
        case 'V':
        case 'W':
        case 'X':
        case 'Z': return static_cast<uint8_t>(c + 32);
        default: return c;
    }
}

uint32_t ClassifyAsciiCode(uint16_t c) {
    uint32_t cls = 0;
    // The tests run in this order and the first match supplies the class; 0 means that none of
    // them knows the code.
    if (IsAsciiPunctuation(c, &cls) || LatinCaseClass(c, &cls) || IsDigitClass(c, &cls)) return cls;
    return 0;
}

namespace {

using ClassTest = bool (*)(uint16_t, uint32_t*);

// Codes up to 255 are single-byte and go to the ASCII tests; above that, the symbol test takes
// precedence over the ideograph test of the set.
uint32_t ClassifyDouble(uint16_t c, ClassTest symbol, ClassTest ideograph) {
    if (c <= 255) return ClassifyAsciiCode(c);
    uint32_t cls = 0;
    if (symbol(c, &cls) || ideograph(c, &cls)) return cls;
    return 0;
}

}  // namespace

uint32_t ClassifyBig5Code(uint16_t c) {
    return ClassifyDouble(c, IsBig5Symbol, IsBig5Ideograph);
}
uint32_t ClassifyGbCode(uint16_t c) {
    return ClassifyDouble(c, IsGbSymbol, IsGbIdeograph);
}
uint32_t ClassifySjisCode(uint16_t c) {
    return ClassifyDouble(c, IsSjisSymbol, IsSjisKanji);
}
uint32_t ClassifyKsCode(uint16_t c) {
    return ClassifyDouble(c, IsKsSymbol, IsKsHangulOrHanja);
}

void AddCandidateWithClass(int16_t code, LayoutNode* p, uint32_t mask, uint16_t c) {
    uint32_t classes = ClassifyAsciiCode(c);
    if (code == 3) {
        classes |= ClassifySjisCode(c);
    } else if (code == 4) {
        classes |= ClassifyKsCode(c);
    } else {
        // Codes 0, 1 and 2 share this branch, so a character may qualify through its Big5 or its
        // GB class.
        classes |= ClassifyBig5Code(c) | ClassifyGbCode(c);
    }
    // A code without any known class passes; the mask only rejects codes whose class is known and
    // does not match. Classes 0x40 pass a mask of 0xC0, while 0x20 is refused.
    if (c == 0 || (classes != 0 && (classes & mask) == 0)) return;
    CandidateList& l = p->cand;
    const int count = std::min<int>(l.count, kMaxCandidates);
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (l.codes[i] == c) {
            at = i;
            break;
        }
    }
    if (at == 0) return;
    // Read before the shift, which overwrites slot `at`; a candidate that was already listed keeps
    // its own values.
    const uint16_t aux = at > 0 ? l.aux[at] : 0, dist = at > 0 ? l.dist[at] : 0;
    // With candidates A B C, bringing up C gives C A B and the count stays 3, while a new X gives
    // X A B C. When the list is full, a new code pushes out the last one.
    const int last = at > 0 ? at : std::min(count, kMaxCandidates - 1);
    // Runs from the back so that each entry is copied before it is overwritten.
    for (int i = last; i > 0; --i) {
        l.codes[i] = l.codes[i - 1];
        l.aux[i] = l.aux[i - 1];
        l.dist[i] = l.dist[i - 1];
    }
    l.codes[0] = c;
    l.aux[0] = aux;
    l.dist[0] = dist;
    if (at < 0) l.count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
}

}  // namespace engine
