// The case of letters drawn alike in both cases, told by their height.
#include "modules/common/letter_case.h"

#include <algorithm>
#include <vector>

#include "modules/common/line_stage_support.h"

namespace engine::modules {

namespace {

constexpr char kSureSmall[] = "aemnr";
constexpr char kSureCapitals[] = "ABDEFHLMNRT";
constexpr char kSizeOnlySmall[] = "cosvwxz";
constexpr char kSizeOnlyCapitals[] = "COSVWXZ";

int GlyphRows(const CharNode* n) {
    return std::abs(n->top - n->bottom) + 1;
}

int MedianOf(std::vector<int>& values) {
    if (values.size() < 2) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

bool IsAsciiLetter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

uint16_t CodeOfFirst(const CharNode* n) {
    return n->candidateCount > 0 ? n->classes[0] : 0;
}

}  // namespace

CaseHeights MeasureCaseHeights(const CharNode* line, const std::function<uint16_t(const CharNode*)>& codeOf) {
    std::vector<int> small, capital;
    for (const CharNode* n = line != nullptr ? line->firstChild : nullptr; n != nullptr; n = n->next) {
        if (n->space || n->candidateCount == 0) continue;
        const uint16_t code = codeOf(n);
        if (line_support::CodeIn(code, kSureSmall)) small.push_back(GlyphRows(n));
        if (line_support::CodeIn(code, kSureCapitals)) capital.push_back(GlyphRows(n));
    }
    CaseHeights heights;
    heights.small = MedianOf(small);
    heights.capital = MedianOf(capital);
    // Capitals that stand no higher than a tenth above the small letters
    // are no measure of the capitals (small capitals, or misreadings).
    if (heights.small > 0 && heights.capital * 10 < heights.small * 11) heights.capital = 0;
    return heights;
}

int CaseBySizeVerdict(const CaseHeights& heights, int height) {
    const int s = heights.small, c = heights.capital;
    if (s <= 0) return 0;
    if (c > 0) {
        // Thirds of the band between the two heights: 3h against 2s + c
        // and s + 2c.
        if (3 * height >= s + 2 * c) return 1;
        if (3 * height <= 2 * s + c) return -1;
        return 0;
    }
    if (height * 10 >= s * 12) return 1;
    if (height * 10 <= s * 11) return -1;
    return 0;
}

bool OpensSentence(const CharNode* glyph, const std::function<uint16_t(const CharNode*)>& codeOf) {
    // Quotes and brackets (Latin-1 guillemets and the inverted marks of
    // Spanish among them) stand between a sentence's end and its first word.
    const auto opening = [&](const CharNode* n) {
        const uint16_t c = codeOf(n);
        return line_support::CodeIn(c, "\"'([") || c == 0xAB || c == 0xBB || c == 0xA1 || c == 0xBF;
    };
    const auto closing = [&](const CharNode* n) {
        const uint16_t c = codeOf(n);
        return line_support::CodeIn(c, "\"')]") || c == 0xAB || c == 0xBB;
    };
    const CharNode* p = glyph->prev;
    while (p != nullptr && !p->space && opening(p)) p = p->prev;
    if (p == nullptr) return true;
    if (!p->space) return false;
    while (p != nullptr && p->space) p = p->prev;
    while (p != nullptr && !p->space && closing(p)) p = p->prev;
    return p == nullptr || (!p->space && line_support::CodeIn(codeOf(p), ".!?"));
}

void SizeOnlyLettersTakeTheirCase(CharNode* line) {
    if (line == nullptr) return;
    const CaseHeights heights = MeasureCaseHeights(line, CodeOfFirst);
    if (heights.small <= 0) return;
    // A line whose ascenders and capitals (those no small letter is drawn
    // like) stand no fifth above its small letters shows no heights to
    // tell the cases by: a line of capitals, or boxes that were never
    // measured on an image.
    int tallest = 0;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && n->candidateCount > 0 &&
            (line_support::CodeIn(n->classes[0], kSureCapitals) || line_support::CodeIn(n->classes[0], "bdfhklt")))
            tallest = std::max(tallest, GlyphRows(n));
    if (tallest * 10 < heights.small * 12) return;
    const auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && IsAsciiLetter(n->classes[0]);
    };
    const auto letterOrFigure = [&](const CharNode* n) {
        return letter(n) ||
               (n != nullptr && !n->space && n->candidateCount > 0 && n->classes[0] >= '0' && n->classes[0] <= '9');
    };
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (n->space || n->candidateCount == 0) continue;
        const uint16_t code = n->classes[0];
        const bool small = line_support::CodeIn(code, kSizeOnlySmall),
                   capital = line_support::CodeIn(code, kSizeOnlyCapitals);
        if (!small && !capital) continue;
        // A letter of a word: a letter beside it, or nothing beside it but
        // marks (a one-letter word); not a letter among figures ("10o").
        const bool lettersBeside = letter(n->prev) || letter(n->next);
        const bool alone = !letterOrFigure(n->prev) && !letterOrFigure(n->next);
        if (!lettersBeside && !alone) continue;
        int verdict = CaseBySizeVerdict(heights, GlyphRows(n));
        const bool first = !letter(n->prev);
        if (verdict == 0 && first) verdict = OpensSentence(n, CodeOfFirst) ? 1 : -1;
        if (verdict == 0) continue;
        const uint16_t wanted = verdict > 0 ? static_cast<uint16_t>(small ? code - ('a' - 'A') : code)
                                            : static_cast<uint16_t>(capital ? code + ('a' - 'A') : code);
        if (wanted == code) continue;
        // Inside a word of small letters a capital is rare and a blurred or
        // noisy small letter easily a row too tall: there the height only
        // lowers a capital.
        const bool afterSmall = letter(n->prev) && n->prev->classes[0] >= 'a' && n->prev->classes[0] <= 'z';
        if (verdict > 0 && afterSmall) continue;
        const int count = std::min<int>(n->candidateCount, kCandidateSlots);
        int k = 1;
        while (k < count && n->classes[k] != wanted) ++k;
        if (k < count) {
            std::swap(n->classes[0], n->classes[k]);
            std::swap(n->distances[0], n->distances[k]);
        } else {
            n->classes[0] = wanted;
        }
    }
}

}  // namespace engine::modules
