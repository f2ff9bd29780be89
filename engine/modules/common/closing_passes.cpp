// The first closing pass: a word that the word list rejects takes its best
// corrected text, with the glyphs merged or split as the correction says.
// Runs once the candidates hold codes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/common/ligatures.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/common/word_correction.h"

namespace engine::modules {

using namespace line_support;

namespace {

constexpr int kMaxClosingWord = 253;
constexpr uint16_t kSplitGlyphDistance = 1800;

uint16_t CodeOfNode(const CharNode* n) {
    return n->space ? kSpaceCode : n->classes[0];
}

void SetCode(CharNode* n, char code) {
    n->classes[0] = static_cast<uint8_t>(code);
}

void UniteVertically(CharNode* into, const CharNode* other) {
    into->top = std::max(into->top, other->top);
    into->bottom = std::min(into->bottom, other->bottom);
}

// A glyph node after `after` holding `code`; null when the node block is
// exhausted.
CharNode* NewGlyphAfter(LayoutTree* tree, CharNode* line, CharNode* after, const BoxRect& box, int16_t value, char code,
                        uint16_t distance) {
    CharNode* n = LayoutTree::InsertChar(tree, line, after, after->next, box, value);
    if (n == nullptr) return nullptr;
    n->candidateCount = 1;
    SetCode(n, code);
    n->distances[0] = distance;
    return n;
}

}  // namespace

void ApplyWordHypothesis(LayoutTree* tree, CharNode* line, CharNode* first, int length, const WordHypothesis& h,
                         uint16_t splitDistance) {
    const char* T = h.text;
    const int textLength = static_cast<int>(std::strlen(T));
    auto at = [&](int x) { return x >= 0 && x < textLength ? T[x] : '\0'; };
    CharNode* cursor = first;
    int c = 0, d = 0;
    for (int s = 0; s < h.substitutionCount && cursor && c < length; ++s) {
        const int f = h.substitutions[s].position;
        if (f < c || f >= length) break;
        for (int step = c; step < f && cursor; ++step) cursor = cursor->next;
        if (cursor == nullptr) break;
        const int x = d + (f - c);
        CharNode* g0 = cursor;
        CharNode* g1 = g0->next;
        CharNode* g2 = g1 ? g1->next : nullptr;
        int consumed = 0, produced = 0;
        CharNode* last = g0;
        switch (h.substitutions[s].kind) {
            case 11:
                SetCode(g0, at(x));
                consumed = produced = 1;
                break;
            case 12:
                if (g1 == nullptr) return;
                SetCode(g0, at(x));
                g0->right = g1->right;
                UniteVertically(g0, g1);
                LayoutTree::ReleaseChar(tree, g1);
                consumed = 2, produced = 1;
                break;
            case 13:
                if (g2 == nullptr) return;
                SetCode(g0, at(x));
                g0->right = g2->right;
                UniteVertically(g0, g1);
                UniteVertically(g0, g2);
                LayoutTree::ReleaseChar(tree, g1);
                LayoutTree::ReleaseChar(tree, g2);
                consumed = 3, produced = 1;
                break;
            case 21: {
                SetCode(g0, at(x));
                const int16_t m = static_cast<int16_t>((g0->left + g0->right) / 2);
                const BoxRect box{m, g0->top, g0->right, g0->bottom};
                g0->right = m;
                last = NewGlyphAfter(tree, line, g0, box, g0->value, at(x + 1),
                                     splitDistance != 0 ? splitDistance : g0->distances[0]);
                if (last == nullptr) return;
                consumed = 1, produced = 2;
                break;
            }
            case 22:
                if (g1 == nullptr) return;
                SetCode(g0, at(x));
                SetCode(g1, at(x + 1));
                last = g1;
                consumed = produced = 2;
                break;
            case 23: {
                if (g2 == nullptr) return;
                const int16_t m = static_cast<int16_t>((g0->left + g2->right) / 2);
                SetCode(g0, at(x));
                g0->right = m;
                UniteVertically(g0, g1);
                SetCode(g1, at(x + 1));
                g1->left = m;
                g1->right = g2->right;
                UniteVertically(g1, g2);
                LayoutTree::ReleaseChar(tree, g2);
                last = g1;
                consumed = 3, produced = 2;
                break;
            }
            case 32: {
                if (g1 == nullptr) return;
                const int span = g1->right + 1 - g0->left;
                const int16_t formerRight = g1->right;
                SetCode(g0, at(x));
                g0->right = static_cast<int16_t>(g0->left + span / 3);
                SetCode(g1, at(x + 1));
                g1->left = g0->right;
                g1->right = static_cast<int16_t>(g0->left + 2 * span / 3);
                const BoxRect box{g1->right, g1->top, formerRight, g1->bottom};
                last = NewGlyphAfter(tree, line, g1, box, g1->value, at(x + 2),
                                     splitDistance != 0 ? splitDistance : g1->distances[0]);
                if (last == nullptr) return;
                consumed = 2, produced = 3;
                break;
            }
            case 33:
                if (g2 == nullptr) return;
                SetCode(g0, at(x));
                SetCode(g1, at(x + 1));
                SetCode(g2, at(x + 2));
                last = g2;
                consumed = produced = 3;
                break;
            default: last = nullptr; break;
        }
        c = f + consumed;
        d = x + produced;
        cursor = last ? last->next : g0;
    }
}

namespace {

// A correction that turns digits into letters needs a word of two letters
// besides: "8O", read for "80" beside a price, is no misread "gO".
bool MayTakeDigitsAway(const std::string& word, const char* corrected) {
    if (CountDigits(corrected) >= CountDigits(word.c_str())) return true;
    const auto letters =
        std::count_if(word.begin(), word.end(), [](char ch) { return IsCodePageLetter(static_cast<uint8_t>(ch)); });
    return letters >= 2;
}

// A letter that hangs below the baseline.
bool Descends(char code) {
    return code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y';
}

// True when a row of the glyph's box holds no ink: the gap under the dot of
// an i or j. Unknown (true) without a bitmap.
bool HasBlankRow(const CharNode* g) {
    if (g->bitmap == nullptr) return true;
    const int w = g->right - g->left + 1, h = std::abs(g->top - g->bottom) + 1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(y) * w;
        if (std::all_of(row, row + w, [](uint8_t v) { return v != 0; })) return true;
    }
    return false;
}

// A stem read "i" that may be an "r" whose thin arm the cut took: no higher
// than the x-height, no gap under a dot, and no piece of the arm left beside
// its top (a raised mark there is the arm, broken off: the stem and the mark
// are one "r", not an "r" and a mark).
bool BareStemOfR(const CharNode* g) {
    if ((g->positionFlags & 4) != 0 || HasBlankRow(g)) return false;
    const CharNode* m = g->next;
    return m == nullptr || m->space || 2 * m->bottom <= g->top + g->bottom ||
           m->left - g->right > g->right - g->left + 1;
}

// True when the glyph is a plain bar, no "f" or "t": no row between its top
// and bottom fifth wider than its middle row width and a column (their bar
// crosses the stem at the x-height), and no row of the ends twice that
// width (the arm of an "f"; the threshold leaves a corner column or two on
// the ends of a bar). Unknown (false) without a bitmap, and on a glyph
// under `kPlainBarRows` rows: in small type noise or a blur takes the thin
// bar of a "t" or "f" as often as not.
bool PlainBar(const CharNode* g) {
    constexpr int kPlainBarRows = 24;
    if (g->bitmap == nullptr) return false;
    const int w = g->right - g->left + 1, h = std::abs(g->top - g->bottom) + 1;
    if (h < kPlainBarRows) return false;
    std::vector<int> widths(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(y) * w;
        int left = 0, right = w - 1;
        while (left < w && row[left] != 0) ++left;
        if (left == w) continue;
        while (row[right] != 0) --right;
        widths[y] = right - left + 1;
    }
    std::vector<int> sorted = widths;
    std::nth_element(sorted.begin(), sorted.begin() + h / 2, sorted.end());
    const int stem = sorted[h / 2];
    if (stem == 0) return false;
    for (int y = 0; y < h; ++y) {
        const bool end = 5 * y < h || 5 * y >= 4 * h;
        if (widths[y] > (end ? 2 * stem : stem + 1)) return false;
    }
    return true;
}

// A glyph read clearly (nearer than this) keeps its letter against a
// correction whose letter the classifier puts this many fifths of that
// distance away or farther, or not among its candidates at all: at such a
// distance the glyph plainly shows its own letter, however rare the word
// ("gcc" read well is no "gee", "-sn" no "-so"). Blurred and small type reads
// its letters farther and their look-alikes close behind, and stays open to
// the word.
constexpr uint16_t kClearReading = 1600;
constexpr uint32_t kClearMarginFifths = 9;
// A line whose small letters stand fewer work-image rows than this (type
// under about 20 px, doubled or not) is small type: a letter read well there
// may still be the wrong one, and the word decides.
constexpr int kClearXHeightRows = 17;

// True when the glyph reads its own letter clearly and `code` far behind it
// (kClearReading), or beyond the last of its candidates when these lie so
// far; a glyph of one candidate tells nothing of the others. Letters drawn as a bare stem ("l",
// "I", "1", "|", "i", "j", "!") differ in a serif or a dot the classifier
// weighs lightly, and so do a letter and its own capital: such a pair is
// never refused.
bool ReadClearlyOtherwise(const CharNode* g, char code) {
    if (g->candidateCount == 0 || g->distances[0] >= kClearReading || code == 0) return false;
    const char seen = static_cast<char>(g->classes[0]);
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lower(seen) == lower(code)) return false;
    static constexpr char kStems[] = "lI1|ij!";
    if (std::strchr(kStems, seen) != nullptr && std::strchr(kStems, code) != nullptr) return false;
    // A letter missing from the candidates lies beyond the last of them.
    const int count = std::min<int>(g->candidateCount, kCandidateSlots);
    uint32_t distance = g->distances[count - 1];
    for (int i = 1; i < count; ++i) {
        if (lower(static_cast<char>(g->classes[i])) == lower(code)) {
            distance = g->distances[i];
            break;
        }
    }
    return 5u * distance > kClearMarginFifths * g->distances[0];
}

// True when the glyph is an "i" or "j" whose dot stands apart over its stem
// (a blank row between them): no piece of a letter without a dot.
bool DottedStem(const CharNode* g) {
    return g->bitmap != nullptr && (g->classes[0] == 'i' || g->classes[0] == 'j') && HasBlankRow(g);
}

// Walks a correction's substitutions over the word's glyphs: `visit` gets
// the first glyph a substitution takes, its place in the word as read (f)
// and in the corrected text (x), and how many glyphs it takes and letters
// it gives; false from `visit` ends the walk with false. The walk ends
// (true) at a substitution out of order or past the word, or where the
// glyphs run out.
template <typename Visit>
bool WalkSubstitutions(const CharNode* first, int length, const WordHypothesis& h, Visit visit) {
    int c = 0, d = 0;
    const CharNode* cursor = first;
    for (int s = 0; s < h.substitutionCount && cursor; ++s) {
        const int f = h.substitutions[s].position;
        if (f < c || f >= length) break;
        for (int step = c; step < f && cursor; ++step) cursor = cursor->next;
        if (cursor == nullptr) break;
        const int x = d + (f - c);
        const int kind = h.substitutions[s].kind;
        const int consumed = kind % 10, produced = kind / 10;
        if (!visit(cursor, f, x, consumed, produced)) return false;
        for (int k = 0; k < consumed && cursor; ++k) cursor = cursor->next;
        c = f + consumed;
        d = x + produced;
    }
    return true;
}

// False when a correction reads a glyph as a letter its box or ink cannot
// hold: a letter that hangs below the baseline on a glyph between the
// baseline and the x-height ("Prev" is no "Prey" when the last glyph shows
// no tail), or a word's first letter as a dotted one on a stroke that rises
// above the x-height in one piece ("lt's" is "It's", not "it's"; inside a
// word the dot of a blurred i may have run into its stem), or a plain bar
// as an "f" or "t" ("lt" is no "ft"), or a glyph read clearly as a letter
// the correction's letter lies far behind (ReadClearlyOtherwise). Only
// letters that keep their glyph are judged so; merged and split glyphs have
// no box of their own yet, but glyphs united into fewer letters may not
// take a dotted "i" into a letter without a dot. The last two only in
// `largeType` (kClearXHeightRows).
bool FitsGlyphBoxes(const CharNode* first, int length, const WordHypothesis& h, bool largeType) {
    const char* T = h.text;
    const int textLength = static_cast<int>(std::strlen(T));
    return WalkSubstitutions(first, length, h, [&](const CharNode* cursor, int f, int x, int consumed, int produced) {
        if (consumed == produced) {
            const CharNode* g = cursor;
            for (int k = 0; k < consumed && g; ++k, g = g->next) {
                const char code = x + k < textLength ? T[x + k] : '\0';
                const char seen = static_cast<char>(g->classes[0]);
                if (Descends(code) && !Descends(seen) && (g->positionFlags & 2) != 0 && (g->positionFlags & 8) == 0)
                    return false;
                if (code == 'r' && seen == 'i' && !BareStemOfR(g)) return false;
                if ((code == 'f' || code == 't') && std::strchr("lI1|", seen) != nullptr && seen != 0 && PlainBar(g))
                    return false;
                if (f + k == 0 && (code == 'i' || code == 'j') && std::strchr("lI1|", seen) != nullptr && seen != 0 &&
                    (g->positionFlags & 4) != 0 && !HasBlankRow(g))
                    return false;
                if (largeType && ReadClearlyOtherwise(g, code)) return false;
            }
        } else if (largeType && consumed > produced) {
            // Glyphs united into fewer letters: a dotted "i" is no piece of
            // an "m" ("ing" is no "mg").
            const std::string meant(T + std::min(x, textLength), T + std::min(x + produced, textLength));
            const CharNode* g = cursor;
            for (int k = 0; k < consumed && g; ++k, g = g->next)
                if (DottedStem(g) && meant.find_first_of("ij") == std::string::npos) return false;
        }
        return true;
    });
}

// How far the classifier puts the letters a correction gives its glyphs
// past each glyph's own reading: the sum over the single-letter changes of
// the letter's distance among the glyph's candidates (either case), or just past the
// last candidate's when the letter is not among them, less the first. Two
// corrections of one cost are told apart by it: the one whose letters the
// glyphs also resemble ("lt" read for "It" is "It", the "I" a near
// candidate, not "ft", the "f" none).
uint32_t ChangedLettersDistance(const CharNode* first, int length, const WordHypothesis& h) {
    const char* T = h.text;
    const int textLength = static_cast<int>(std::strlen(T));
    const auto lower = [](int c) { return std::tolower(static_cast<unsigned char>(c)); };
    uint32_t total = 0;
    WalkSubstitutions(first, length, h, [&](const CharNode* cursor, int, int x, int consumed, int produced) {
        if (consumed == 1 && produced == 1 && x < textLength && cursor->candidateCount > 0) {
            const int n = std::min<int>(cursor->candidateCount, kCandidateSlots);
            uint32_t distance = cursor->distances[n - 1] + 1u;
            for (int i = 1; i < n; ++i) {
                if (cursor->classes[i] < 256 && lower(cursor->classes[i]) == lower(T[x])) {
                    distance = cursor->distances[i];
                    break;
                }
            }
            total += distance > cursor->distances[0] ? distance - cursor->distances[0] : 0;
        }
        return true;
    });
    return total;
}

// A word of l's and ones only, each l read next as a one not much farther,
// is a number ("11" read "ll"): a correction would make it some word
// ("fl"). The ones are taken instead; false when the word is no such
// number. A capital I stays (a roman numeral).
bool TakeOnesForStrokes(CharNode* first, int length) {
    int slots[kMaxClosingWord] = {};
    bool stroke = false;
    CharNode* g = first;
    for (int k = 0; k < length; ++k, g = g->next) {
        if (g == nullptr || g->space || g->candidateCount == 0 || (g->classes[0] != 'l' && g->classes[0] != '1'))
            return false;
        stroke = stroke || g->classes[0] != '1';
        slots[k] = g->classes[0] == '1' ? 0 : -1;
        if (slots[k] < 0 && g->candidateCount > 1 && g->classes[1] == '1' &&
            2u * g->distances[1] <= 3u * g->distances[0])
            slots[k] = 1;
        if (slots[k] < 0) return false;
    }
    if (!stroke) return false;
    g = first;
    for (int k = 0; k < length; ++k, g = g->next)
        if (slots[k] > 0) PromoteCandidate(g, slots[k]);
    return true;
}

// A word whose every glyph reads as a figure, or offers one among its
// candidates not much farther than its reading, is a number read as
// letters ("100" read "tOO"): the figure passes read it, a correction would
// make it some word ("too"). A capital I offers no figure (a roman
// numeral). Two glyphs that read as letters only are too little to tell a
// number from a short word whose strokes look like ones ("It", "in").
bool ReadsAsNumber(const CharNode* first, int length) {
    bool figureRead = false;
    const CharNode* g = first;
    for (int k = 0; k < length; ++k, g = g->next) {
        if (g == nullptr || g->space || g->candidateCount == 0 || g->classes[0] == 'I') return false;
        if (g->classes[0] < 128 && std::isdigit(g->classes[0])) {
            figureRead = true;
            continue;
        }
        const int n = std::min<int>(g->candidateCount, kCandidateSlots);
        bool figure = false;
        for (int i = 1; i < n && !figure; ++i)
            figure = g->classes[i] < 128 && std::isdigit(g->classes[i]) && 2u * g->distances[i] <= 3u * g->distances[0];
        if (!figure) return false;
    }
    return length >= 3 || figureRead;
}

// Corrects one word whose text starts at `first`; false when the word list
// has nothing to say about it (no list, or no correction found).
bool CorrectWord(LangModule& module, LineContext& context, CharNode* first, const std::string& word) {
    std::vector<WordHypothesis> list(kMaxWordHypotheses);
    int32_t count = 0;
    const int length = static_cast<int>(word.size());
    const int found = module.WordHypotheses(context.languageIndex, word.c_str(), list.data(), &count);
    const auto known = [&](const std::string& text) {
        return module.CheckWord(context.languageIndex, text.c_str()) != 0;
    };
    if (found == kWordKnown) {
        ReadWordLigatures(&context, context.tree, first, length, known, true);
        return true;
    }
    if (ReadWordLigatures(&context, context.tree, first, length, known, false)) return true;
    if (found < 0) return false;
    if (TakeOnesForStrokes(first, length)) return true;
    if (ReadsAsNumber(first, length)) return true;
    // Among the corrections as good as the best that the glyphs allow, the
    // one whose changed letters the classifier puts nearest its readings;
    // none when the glyphs allow none of them.
    int pick = count;
    uint32_t pickDistance = UINT32_MAX;
    const bool largeType = context.metrics.xHeight - context.metrics.baseline + 1 >= kClearXHeightRows;
    for (int k = 0; k < count && list[k].cost == list[0].cost; ++k) {
        if (!FitsGlyphBoxes(first, length, list[k], largeType)) continue;
        const uint32_t distance = ChangedLettersDistance(first, length, list[k]);
        if (distance < pickDistance) pick = k, pickDistance = distance;
    }
    if (pick < count && MayTakeDigitsAway(word, list[pick].text))
        ApplyWordHypothesis(context.tree, context.line, first, length, list[pick], kSplitGlyphDistance);
    return true;
}

}  // namespace

void LangModule::CorrectWordsByHypotheses(LineContext& context) {
    CharNode* line = context.line;
    if (line == nullptr || description.wordCorrection == nullptr) return;
    // A mark between two small letters, touching neither word space, may be
    // two letters joined in a way the classifier never saw ("ti" read "&"):
    // the run of letters around it is read as one word with the mark as a
    // pair of letters.
    auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && n->candidateCount > 0 && n->classes[0] < 128 && std::isalnum(n->classes[0]);
    };
    for (CharNode* n = line->firstChild; n; n = n->next) {
        if (n->space || n->candidateCount == 0 || n->classes[0] == 0 || n->classes[0] >= 128 ||
            std::strchr("&@#*+?%", static_cast<char>(n->classes[0])) == nullptr)
            continue;
        if (!letter(n->prev) || !letter(n->next) || !std::islower(n->prev->classes[0]) ||
            !std::islower(n->next->classes[0]))
            continue;
        CharNode* start = n;
        int length = 1;
        while (letter(start->prev)) start = start->prev, ++length;
        for (const CharNode* m = n->next; letter(m); m = m->next) ++length;
        if (length > kMaxClosingWord) continue;
        ReadWordGlyphAsLetterPair(context, start, length, [&](const std::string& text) {
            return CheckWord(context.languageIndex, text.c_str()) != 0;
        });
    }
    std::string word;
    CharNode* first = nullptr;
    for (CharNode* n = line->firstChild; n;) {
        const uint16_t code = CodeOfNode(n);
        const uint16_t previous = n->space ? kSpaceCode : n->prev ? n->prev->classes[0] : 0;
        const uint16_t following = n->space ? kSpaceCode : n->next ? n->next->classes[0] : 0;
        const bool lastNode = n->next == nullptr;
        const bool wordCharacter = !IsWordSeparator(previous, code, following);
        if (wordCharacter) {
            if (word.empty()) first = n;
            if (static_cast<int>(word.size()) < kMaxClosingWord) word.push_back(static_cast<char>(code & 0xFF));
            if (!lastNode) {
                n = n->next;
                continue;
            }
        } else if (code == '-' && lastNode) {
            return;  // a word broken at the line's end stays as it is
        }
        // The word ends at n.
        CharNode* resume = n->next;
        if (word.size() >= 2 && !CorrectWord(*this, context, first, word) && word[0] == '(' && word.size() >= 3)
            CorrectWord(*this, context, first->next, word.substr(1));  // an opening bracket before the word
        word.clear();
        n = resume;
    }
}

}  // namespace engine::modules
