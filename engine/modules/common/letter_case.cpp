// The case of letters drawn alike in both cases, told by their height.
#include "modules/common/letter_case.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "modules/common/line_stage_support.h"

namespace engine::modules {

namespace {

constexpr char kSureSmall[] = "aemnr";
constexpr char kSureCapitals[] = "ABDEFHLMNRT";
constexpr char kSizeOnlySmall[] = "cosvwxz";
constexpr char kSizeOnlyCapitals[] = "COSVWXZ";
// Letters of the small letters' band whose capitals stand taller and are
// drawn otherwise.
constexpr char kBandLetters[] = "aemnruAEMNRU";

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

// Gives the glyph `wanted` as its first candidate: the candidate moves to
// the front, or the first candidate takes its code.
void TakeCode(CharNode* n, uint16_t wanted) {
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
        TakeCode(n, wanted);
    }
}

namespace {

// Letters that stand on the baseline in both cases, whose feet give the
// line's baseline where a glyph stands.
constexpr char kStandingLetters[] = "abcdefhiklmnorstuvwxzABCDEFGHIKLMNORSTUVWXZ";

// The baseline under glyph `at`: the middle foot of the seven glyphs
// nearest to it read as letters that stand on the baseline in both cases,
// so that a line set a little aslant keeps its own foot at each place; 0
// with fewer than three such letters on the line (`found` false).
int FootNear(const CharNode* line, const CharNode* at, bool* found) {
    std::vector<std::pair<int, int>> feet;  // distance, foot
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (n == at || n->space || n->candidateCount == 0 || !line_support::CodeIn(n->classes[0], kStandingLetters))
            continue;
        feet.emplace_back(std::abs((n->left + n->right) - (at->left + at->right)), std::min(n->top, n->bottom));
    }
    *found = feet.size() >= 3;
    if (!*found) return 0;
    const size_t keep = std::min<size_t>(feet.size(), 7);
    std::partial_sort(feet.begin(), feet.begin() + static_cast<std::ptrdiff_t>(keep), feet.end());
    std::vector<int> nearest;
    for (size_t i = 0; i < keep; ++i) nearest.push_back(feet[i].second);
    std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(keep / 2), nearest.end());
    return nearest[keep / 2];
}

// A first distance the classifier gives a glyph it reads plainly.
constexpr uint32_t kWellRead = 1600;

// Whether the classifier reads the glyph as its first letter clearly: well,
// or a little less well with every other letter far behind (the tall "n"
// of a face whose capital "N" is drawn so, which no learnt "N" is like).
bool ReadClearly(const CharNode* n) {
    if (n->distances[0] < kWellRead) return true;
    if (n->distances[0] >= 5 * kWellRead / 4) return false;
    const uint16_t first = n->classes[0];
    const auto folded = [](uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + ('a' - 'A')) : c; };
    const int count = std::min<int>(n->candidateCount, kCandidateSlots);
    for (int k = 1; k < count; ++k)
        if (folded(n->classes[k]) != folded(first)) return 10u * n->distances[k] >= 14u * n->distances[0];
    return true;
}

bool HasCandidate(const CharNode* n, uint16_t code) {
    const int count = std::min<int>(n->candidateCount, kCandidateSlots);
    for (int k = 1; k < count; ++k)
        if (n->classes[k] == code) return true;
    return false;
}

// Whether the word that begins at glyph `first` (its letters up to the
// first glyph that is none) is one the word list holds only with a capital
// ("Friday", "June"): a word of three letters or more, listed capitalised
// and not in small letters.
bool ListedOnlyCapitalised(const CharNode* first, const std::function<bool(const std::string&)>& listed) {
    if (!listed) return false;
    std::string word;
    for (const CharNode* n = first; n != nullptr && !n->space && n->candidateCount > 0 && IsAsciiLetter(n->classes[0]);
         n = n->next)
        word += static_cast<char>(n->classes[0]);
    if (word.size() < 3) return false;
    word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    if (listed(word)) return false;
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return listed(word);
}

}  // namespace

void CaseShownByHangAndHeight(CharNode* line) {
    if (line == nullptr) return;
    const CaseHeights heights = MeasureCaseHeights(line, CodeOfFirst);
    const int s = heights.small;
    if (s <= 0) return;
    const auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && IsAsciiLetter(n->classes[0]);
    };
    const auto smallLetter = [&](const CharNode* n) {
        return letter(n) && n->classes[0] >= 'a' && n->classes[0] <= 'z';
    };
    const auto figure = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && n->classes[0] >= '0' && n->classes[0] <= '9';
    };
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        // A letter of a word or of an abbreviation ("p.m."), not one among
        // figures ("10p").
        if (!letter(n) || (!letter(n->prev) && !letter(n->next) && (figure(n->prev) || figure(n->next)))) continue;
        const uint16_t code = n->classes[0];
        const bool hanging = line_support::CodeIn(code, "pyPY");
        const bool ownCapital = line_support::CodeIn(code, "aemnruAEMNRU");
        if (!hanging && !ownCapital && code != 'J') continue;
        bool found = false;
        const int foot = FootNear(line, n, &found);
        if (!found) continue;
        const int low = std::min(n->top, n->bottom), high = std::max(n->top, n->bottom);
        // Rows below the baseline, and the glyph's height above it.
        const int hang = foot - low, above = high - foot + 1;
        const bool small = code >= 'a' && code <= 'z';
        const uint16_t other = static_cast<uint16_t>(small ? code - ('a' - 'A') : code + ('a' - 'A'));
        if (code == 'J') {
            // A "J" stands as tall as the capitals, whether or not it hangs;
            // a glyph read so whose top stops at the small letters' is a
            // "j" whose dot stood apart.
            if (CaseBySizeVerdict(heights, above) < 0 && HasCandidate(n, other)) TakeCode(n, other);
            continue;
        }
        if (hanging) {
            // A small "p" or "y" hangs below the baseline, its capital
            // stands on it: a glyph whose ink reaches a quarter of the
            // small letters' height below the baseline and whose top stops
            // short of the capitals is the small letter; one standing on
            // the baseline as tall as the capitals the capital, but not
            // after a small letter, where a descender cut off by a blur
            // is likelier than a capital.
            if (!small && 4 * hang >= s && CaseBySizeVerdict(heights, above) < 0)
                TakeCode(n, other);
            else if (small && 10 * hang <= s && CaseBySizeVerdict(heights, above) > 0 && !smallLetter(n->prev))
                TakeCode(n, other);
            continue;
        }
        // A letter of the small letters' band whose capital is drawn
        // otherwise ("n" and "N"): a glyph standing on the baseline as
        // tall as the capitals, read well, is that capital at a word's
        // start or after a capital: a face's capital drawn like its small
        // letter made tall ("No" of Radis Sans). An "h" has its stem above
        // the arch, and reads so.
        const int verdict = CaseBySizeVerdict(heights, above);
        if (small && std::abs(hang) * 10 <= s && verdict > 0 && !smallLetter(n->prev) &&
            (HasCandidate(n, other) || ReadClearly(n)))
            TakeCode(n, other);
        else if (!small && verdict < 0 && std::abs(hang) * 10 <= s && HasCandidate(n, other))
            TakeCode(n, other);
    }
}

void NearTiesTakeTheCaseOfTheirPlace(CharNode* line, const std::function<bool(const std::string&)>& listed,
                                     bool lowerInsideSentence) {
    if (line == nullptr) return;
    const CaseHeights heights = MeasureCaseHeights(line, CodeOfFirst);
    const auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && IsAsciiLetter(n->classes[0]);
    };
    const auto small = [](uint16_t c) { return c >= 'a' && c <= 'z'; };
    for (CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (!letter(n) || line_support::CodeIn(n->classes[0], kSizeOnlySmall) ||
            line_support::CodeIn(n->classes[0], kSizeOnlyCapitals) || line_support::CodeIn(n->classes[0], "JjpyPY"))
            continue;
        const uint16_t code = n->classes[0];
        const uint16_t other = static_cast<uint16_t>(small(code) ? code - ('a' - 'A') : code + ('a' - 'A'));
        // The distances of the two readings; a pass that gave the glyph its
        // code without its distance left the classifier's own further on.
        const int count = std::min<int>(n->candidateCount, kCandidateSlots);
        uint32_t same = n->distances[0], twin = 0;
        bool sameFound = false;
        for (int k = 1; k < count; ++k) {
            if (n->classes[k] == code && !sameFound) same = n->distances[k], sameFound = true;
            if (n->classes[k] == other && twin == 0) twin = n->distances[k];
        }
        if (twin == 0) continue;
        const bool wordStart = !letter(n->prev) && letter(n->next);
        const bool stroke = code == 'i' || code == 'I';
        // A capital between small letters, not a stroke ("I" and "l" are
        // told apart by other passes).
        const bool insideSmallWord = letter(n->prev) && small(n->prev->classes[0]) && !small(code) && !stroke;
        // "I'm", "I'll", "I'd", "I've": no English word opens "i'".
        if (code == 'i' && !letter(n->prev) && n->next != nullptr && !n->next->space && n->next->classes[0] == '\'' &&
            letter(n->next->next) && 100u * twin <= 130u * same) {
            TakeCode(n, other);
            continue;
        }
        if (wordStart && 100u * twin <= 106u * same) {
            // Two readings as near as the classifier can tell: a letter of
            // the small letters' band ("m" and "M") takes the case its
            // height shows, where it shows one; otherwise the word's place
            // in its sentence decides.
            const int verdict = line_support::CodeIn(code, kBandLetters) ? CaseBySizeVerdict(heights, GlyphRows(n)) : 0;
            bool capital = verdict > 0;
            if (verdict == 0) capital = ListedOnlyCapitalised(n, listed) || OpensSentence(n, CodeOfFirst);
            if (capital != small(code)) continue;
            // Where the sentence may not lower a capital (German nouns, or
            // names no word list tells) only the height lowers one.
            if (!capital && verdict == 0 && !lowerInsideSentence) continue;
            // A word of capitals keeps them ("ISBN").
            if (!capital && !small(n->next->classes[0])) continue;
            TakeCode(n, other);
        } else if (insideSmallWord && 100u * twin <= 130u * same &&
                   (letter(n->next) || n->next == nullptr || n->next->space)) {
            // A capital after a small letter stays only where the
            // classifier holds it clearly apart from its small letter.
            TakeCode(n, other);
        }
    }
}

}  // namespace engine::modules
