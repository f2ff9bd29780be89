// The English module's own closing passes over a recognised line (the
// candidates hold codes): spaces where a word changes case across a wide gap,
// run-together words split at their gaps, and brackets, digits and quotes
// repaired.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/node_box_geometry.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/letter_case.h"
#include "modules/common/line_letter_shapes.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/common/word_correction.h"
#include "modules/common/word_gaps.h"
#include "modules/english/english_module.h"

namespace engine::english {

using modules::CharNode;
using modules::LayoutTree;
using modules::LineConditions;
using modules::LineContext;
using namespace modules::line_support;

namespace {

constexpr size_t kMaxWordChars = 253;
constexpr int kMaxPiece = 30;

uint16_t CodeOfNode(const CharNode* n) {
    return n->space ? modules::kSpaceCode : n->classes[0];
}

bool IsSeparator(const CharNode* n) {
    const uint16_t previous = n->space ? modules::kSpaceCode : n->prev ? n->prev->classes[0] : 0;
    const uint16_t next = n->space ? modules::kSpaceCode : n->next ? n->next->classes[0] : 0;
    return modules::IsWordSeparator(previous, CodeOfNode(n), next) != 0;
}

bool IsLower(uint16_t c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}

// A space node in front of `glyph` covering (left, glyph's left - 1); null
// when the node block is exhausted.
CharNode* InsertSpaceBefore(LineContext& context, CharNode* glyph, int left) {
    const BoxRect box{static_cast<int16_t>(left), glyph->top, static_cast<int16_t>(glyph->left - 1), glyph->bottom};
    CharNode* space = LayoutTree::InsertChar(context.tree, context.line, glyph->prev, glyph, box, glyph->value);
    if (space == nullptr) return nullptr;
    space->space = 1;
    space->candidateCount = 1;
    std::memset(space->classes, 0, sizeof space->classes);
    space->distances[0] = 1;
    return space;
}

// Takes a piece that came apart from `glyph` back into it: the glyph's box
// grows to hold the piece, and the piece's node is released.
void TakePieceIntoGlyph(LineContext& context, CharNode* glyph, CharNode* piece) {
    BoxRect box = modules::BoxOf(glyph);
    UniteNodeBox(box, modules::BoxOf(piece));
    glyph->left = box.left, glyph->top = box.top, glyph->right = box.right, glyph->bottom = box.bottom;
    LayoutTree::ReleaseChar(context.tree, piece);
}

std::string TextOf(const std::vector<CharNode*>& word, size_t from = 0, size_t to = std::string::npos) {
    std::string s;
    for (size_t i = from; i < std::min(to, word.size()); ++i)
        s.push_back(static_cast<char>(CodeOfNode(word[i]) & 0xFF));
    return s;
}

bool Valid(LineContext& context, const std::string& word) {
    return context.module->CheckWord(context.languageIndex, word.c_str()) != 0;
}

}  // namespace

namespace {

// The line's "c" read as its own "e" where they are drawn alike, and the
// letters a face draws alike read as the line's words settle their shapes,
// by the English word list.
void LettersAsTheLinesShapes(LineContext& context) {
    const auto letter = [](uint16_t c) { return IsLower(c) || IsUpper(c); };
    const auto listed = [&context](const std::string& word) { return Valid(context, word); };
    modules::SameShapeAsTheLinesE(context.line, letter, listed);
    modules::ReadAsTheLinesOwnLetters(context.line, letter, listed);
}

}  // namespace

void EnglishModule::SplitAtCaseChange(LineContext& context) {
    if (context.line == nullptr) return;
    const int limit = context.module->charGapLimit;
    auto treat = [&](const std::vector<CharNode*>& word) {
        for (size_t j = 1; j < word.size(); ++j) {
            if (!IsUpper(CodeOfNode(word[j])) || !IsLower(CodeOfNode(word[j - 1]))) continue;
            CharNode* node = word[j];
            const int g = node->prev ? node->left - node->prev->right : 0;
            const bool wide = context.slant ? 3 * g >= 2 * limit : 10 * g >= 8 * limit + 5;
            if (!wide) continue;
            const int left = node->prev ? node->prev->right + 1 : node->left - 1;
            if (InsertSpaceBefore(context, node, left) == nullptr) return;
        }
    };
    std::vector<CharNode*> word;
    for (CharNode* n = context.line->firstChild; n;) {
        CharNode* next = n->next;
        if (!IsSeparator(n) || word.size() < 2) {
            if (word.size() < kMaxWordChars) word.push_back(n);
            if (next != nullptr) {
                n = next;
                continue;
            }
            if (word.size() < 2) break;
        }
        treat(word);
        word.clear();
        n = next;
    }
}

namespace {

// A space at a gap one column above the character limit, between two runs
// of letters that are not both words and whose join is a listed word, goes:
// on small text the limit lies only a column or two below the word gaps,
// and a letter's side bearing can reach it ("co re" for "core").
void JoinWordsBrokenAtTheLimit(LineContext& context) {
    const int limit = context.module->charGapLimit;
    if (limit <= 0) return;
    auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && (IsLower(CodeOfNode(n)) || IsUpper(CodeOfNode(n)));
    };
    for (CharNode* space = context.line->firstChild; space;) {
        CharNode* next = space->next;
        if (!space->space || !letter(space->prev) || !letter(next) || next->left - space->prev->right > limit + 1) {
            space = next;
            continue;
        }
        std::string before, after;
        for (const CharNode* n = space->prev; letter(n) && before.size() < static_cast<size_t>(kMaxPiece); n = n->prev)
            before.insert(before.begin(), static_cast<char>(CodeOfNode(n)));
        for (const CharNode* n = next; letter(n) && after.size() < static_cast<size_t>(kMaxPiece); n = n->next)
            after.push_back(static_cast<char>(CodeOfNode(n)));
        // A capital standing alone that is no word by itself ("C all", "C
        // hapter"): its open side leaves the ink far from the next letter
        // although their boxes lie closer than the character limit.
        const bool loneCapital = before.size() == 1 && IsUpper(static_cast<uint8_t>(before[0])) && before != "A" &&
                                 before != "I" && next->left - space->prev->right <= limit;
        // A lone small letter other than "a" is no English word ("th e",
        // "ha s", "m ore"), nor is what follows an "a" that makes a word with
        // it but none alone ("a ccount"): the side bearings of round and
        // narrow letters widen a gap inside a word of small text to the
        // limit and one column past it.
        const std::string& lone = before.size() == 1 ? before : after;
        const bool loneSmall = (before.size() == 1) != (after.size() == 1) && before.size() + after.size() >= 3 &&
                               IsLower(static_cast<uint8_t>(lone[0])) &&
                               (lone != "a" || (before == "a" && !Valid(context, after)));
        if ((loneCapital && after.size() >= 2) || loneSmall) {
            if (Valid(context, before + after)) LayoutTree::ReleaseChar(context.tree, space);
        } else if (before.size() >= 2 && after.size() >= 2 && Valid(context, before + after) &&
                   !(Valid(context, before) && Valid(context, after))) {
            LayoutTree::ReleaseChar(context.tree, space);
        }
        space = next;
    }
}

bool IsDigitCode(uint16_t c) {
    return c >= '0' && c <= '9';
}

// Whether the digits from word[at] on, walking by `step`, make a number a
// small word may part from: two digits or more, or one that no letter is
// read as ("or8" is more likely "org" than "or 8").
bool NumberBeside(const std::vector<CharNode*>& word, size_t at, int step) {
    int digits = 0;
    uint16_t digit = 0;
    for (size_t i = at; i < word.size() && IsDigitCode(CodeOfNode(word[i])); i += step) {
        digit = CodeOfNode(word[i]);
        if (++digits >= 2 || i == 0) break;
    }
    return digits >= 2 || (digits == 1 && std::strchr("2347", static_cast<char>(digit)) != nullptr);
}

// Small words that join a number to what it counts or places but never
// stand for a unit after it, as "th", "am" or "kg" do ("5th", "10am").
constexpr const char* kWordsBesideNumbers[] = {"of", "to", "for", "from",  "and",    "or",
                                               "at", "on", "by",  "until", "between"};

// A run of small letters that is one of kWordsBesideNumbers, with a number
// (NumberBeside) right before or after it inside one word, parts from it: small
// text whose word gaps are barely wider than its letter gaps runs
// "Page 17 of 204" together as "17of204". Whether it parted any.
bool SplitWordsFromNumbers(LineContext& context, const std::vector<CharNode*>& word) {
    bool parted = false;
    const size_t n = word.size();
    for (size_t start = 0; start < n;) {
        if (!IsLower(CodeOfNode(word[start]))) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < n && IsLower(CodeOfNode(word[end]))) ++end;
        const bool digitBefore = start > 0 && NumberBeside(word, start - 1, -1);
        const bool digitAfter = end < n && NumberBeside(word, end, 1);
        const bool wordBefore = start == 0 || digitBefore;
        const bool wordAfter = end == n || digitAfter;
        const std::string run = TextOf(word, start, end);
        const bool listed = std::any_of(std::begin(kWordsBesideNumbers), std::end(kWordsBesideNumbers),
                                        [&](const char* w) { return run == w; });
        if (listed && (digitBefore || digitAfter) && wordBefore && wordAfter) {
            for (CharNode* glyph : {digitBefore ? word[start] : nullptr, digitAfter ? word[end] : nullptr}) {
                if (glyph == nullptr) continue;
                const int left = std::min(glyph->prev->right + 1, glyph->left - 1);
                if (InsertSpaceBefore(context, glyph, left) != nullptr) parted = true;
            }
        }
        start = end;
    }
    return parted;
}

// Whether the ink of p and q lies on average less than a column farther
// apart, on the rows they share, than the empty columns between their boxes:
// an upright stem faces an upright stem across the gap ("h|r" of
// "Heathrow"). Faces give such stems their widest letter gaps, so a gap
// there below the character limit tells nothing of a word's end; where a
// word ends beside a round or open side the ink lies farther apart (small
// old-style type: "cups|of", "lands|at", "pitch|of" 1.2 columns or more
// beyond the boxes, the "h|r" of "Heathrow" 0.3-0.9). False without bitmaps.
bool StemToStemGap(const CharNode* p, const CharNode* q) {
    const int mean = modules::MeanInkGapTenths(p, q);
    return mean >= 0 && mean <= 10 * std::max(0, q->left - p->right);
}

}  // namespace

void EnglishModule::SplitJoinedWords(LineContext& context) {
    if (context.line == nullptr) return;
    // Words are parted and joined by the list: their letters first.
    LettersAsTheLinesShapes(context);
    JoinWordsBrokenAtTheLimit(context);
    const int limit = context.module->charGapLimit;
    const bool S = context.slant;
    int ended = 0;  // words ended so far, the empty ones included
    auto spaceBefore = [&](CharNode* glyph) {
        const int left = glyph->prev ? std::min(glyph->prev->right + 1, glyph->left - 1) : glyph->left - 1;
        return InsertSpaceBefore(context, glyph, left) != nullptr;
    };
    auto treat = [&](const std::vector<CharNode*>& word, bool hyphenEnded, bool atLineEnd, bool firstOfLine) {
        const int n = static_cast<int>(word.size());
        const std::string text = TextOf(word);
        if (SplitWordsFromNumbers(context, word)) return;
        if (n < 3 || (n <= kMaxPiece && Valid(context, text))) return;
        // Type of one pitch: gaps beside narrow letters are no word gaps.
        // Only a word that holds a mark or a figure, as names of files and
        // commands do: letters alone at one pitch may be proportional words
        // run together ("yourjourney"), which the split below parts.
        const modules::GlyphNarrow narrowLetter = [](const CharNode* g) {
            return CodeIn(CodeOfNode(g), modules::kNarrowLetters);
        };
        const bool lettersOnly = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
        if (!lettersOnly && modules::EvenPitch(word, narrowLetter)) return;
        if ((text.rfind("if", 0) == 0 || text.rfind("of", 0) == 0) && (S || word[2]->left - word[1]->right >= 2) &&
            Valid(context, text.substr(2))) {
            spaceBefore(word[2]);
            return;
        }
        std::vector<int> gap;
        if (!EndsOnMemoryShortage([&] { gap.resize(n - 1); })) return;
        int sum = 0;
        for (int i = 0; i + 1 < n; ++i) sum += gap[i] = std::max(0, word[i + 1]->left - word[i]->right);
        const int average = sum / (n - 1);
        int m = 0, G = gap[0];
        for (int i = 1; i + 1 < n; ++i) {
            if (gap[i] > G || (gap[i] >= G - 1 && CodeOfNode(word[i + 1]) == 'i' && i >= 2)) m = i, G = gap[i];
        }
        // The widest gap first; where later gaps are as wide, the first of
        // them that parts two listed words. Below the character limit not
        // between two upright stems: an unlisted word ("Heathrow") parts
        // there into two listed ones.
        for (int i = m; (G >= 2 || (G >= 1 && S)) && i + 1 < n; ++i) {
            if (i != m && gap[i] != G) continue;
            const int h = i + 1;
            if (h <= kMaxPiece && n - h <= kMaxPiece && Valid(context, text.substr(0, h)) &&
                Valid(context, text.substr(h))) {
                const bool refused = hyphenEnded || ((firstOfLine || atLineEnd) && h <= 2 && n - h < 3);
                if (!refused && 10 * G >= 8 * limit && (G >= limit || !StemToStemGap(word[i], word[h]))) {
                    spaceBefore(word[h]);
                    return;
                }
                break;
            }
        }
        // Three or more words run together (small text, whose word gaps are
        // barely wider than its letter gaps): split at every gap at least t
        // wide and at none narrower, for the widest t that leaves listed
        // words only, each split gap above 0.8 of the character limit.
        if (!hyphenEnded) {
            std::vector<int> widths(gap);
            std::sort(widths.begin(), widths.end());
            widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
            for (auto t = widths.rbegin(); t != widths.rend(); ++t) {
                if (10 * *t <= 8 * limit || (*t < 2 && !S)) break;
                std::vector<int> starts{0};
                for (int i = 0; i + 1 < n; ++i)
                    if (gap[i] >= *t) starts.push_back(i + 1);
                if (starts.size() < 3) continue;
                starts.push_back(n);
                bool listed = true;
                for (size_t s = 0; s + 1 < starts.size() && listed; ++s) {
                    const int length = starts[s + 1] - starts[s];
                    const std::string piece = text.substr(starts[s], length);
                    listed = length <= kMaxPiece && (length >= 2 || piece == "a" || piece == "A" || piece == "I") &&
                             Valid(context, piece);
                }
                if (!listed) continue;
                for (size_t s = 1; s + 1 < starts.size(); ++s)
                    if (!spaceBefore(word[starts[s]])) return;
                return;
            }
        }
        if (n < 13 || Valid(context, text)) return;
        int o = n, shortPieces = 0;
        std::vector<int> splits;
        while (o > 0) {
            int found = 0;
            for (int p = std::min(kMaxPiece, o); p >= 2 && found == 0; --p) {
                const int start = o - p;
                const bool gapBefore = start == 0 || (gap[start - 1] > average && (gap[start - 1] >= 2 || S));
                if (gapBefore && Valid(context, text.substr(start, p))) found = p;
            }
            if (found == 0) break;
            shortPieces += found < 3;
            if (o - found > 0) splits.push_back(o - found);
            o -= found;
        }
        if (splits.size() < 2 || shortPieces >= 2) return;
        for (int at : splits)
            if (!spaceBefore(word[at])) return;
    };
    std::vector<CharNode*> word;
    for (CharNode* n = context.line->firstChild; n;) {
        CharNode* next = n->next;
        const bool separator = IsSeparator(n);
        // A dollar sign before a digit begins an amount, never a word's end
        // after a small letter ("or$4"; a capital may be a currency's
        // prefix, "US$5").
        if (separator && !n->space && CodeOfNode(n) == '$' && n->prev != nullptr && !n->prev->space &&
            IsLower(CodeOfNode(n->prev)) && next != nullptr && !next->space && IsDigitCode(CodeOfNode(next)))
            spaceBefore(n);
        if (!separator) {
            if (word.size() < kMaxWordChars) word.push_back(n);
            if (next != nullptr) {
                n = next;
                continue;
            }
        }
        const bool firstOfLine = ended == 0;
        ++ended;
        treat(word, separator && CodeOfNode(n) == '-', next == nullptr && !separator, firstOfLine);
        word.clear();
        n = next;
    }
}

namespace {

// Walks the words of a line whose characters are those `isWordChar` accepts;
// a "-" at the line's end ends the walk without its word.
template <typename IsWordChar, typename Treat>
void WalkWords(CharNode* line, IsWordChar isWordChar, Treat treat) {
    std::vector<CharNode*> word;
    for (CharNode* n = line->firstChild; n;) {
        CharNode* next = n->next;
        if (!n->space && isWordChar(CodeOfNode(n))) {
            if (next == nullptr && CodeOfNode(n) == '-') return;
            if (word.size() < kMaxWordChars) word.push_back(n);
            if (next != nullptr) {
                n = next;
                continue;
            }
        }
        if (!word.empty()) treat(word);
        word.clear();
        n = next;
    }
}

bool IsAlnum(uint16_t c) {
    return IsLower(c) || IsUpper(c) || (c >= '0' && c <= '9');
}

// The letters read as digits in a number, as (source, digit).
constexpr const char* kDigitLookAlikes[] = {"o0", "O0", "l1", "I1", "z2", "s5", "S5", "b6"};

// The digit a (source, digit) table gives for `c`, 0 for none.
template <size_t N>
char PairedDigit(const char* const (&pairs)[N], uint16_t c) {
    for (const char* pair : pairs)
        if (pair[0] == c) return pair[1];
    return 0;
}

char DigitFor(uint16_t c) {
    return PairedDigit(kDigitLookAlikes, c);
}

// Old-style figures stand at the x-height like small letters: their 1 reads
// "l" or "I" and their round 0 "o" or "O", so a number may hold no digit at
// all ("IOO", "lO:OO"). A word of such look-alikes alone is that number when
// it holds a round one and either joins two groups with a colon or full
// stop, or holds a capital beside an "l" or in three glyphs or more; "II",
// "IO", "lo" and "loo" stay letters.
bool OldStyleFigures(const std::string& text) {
    int lookAlikes = 0, rounds = 0, joins = 0;
    bool lower = false, capital = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (CodeIn(c, "oOlI")) {
            ++lookAlikes;
            rounds += c == 'o' || c == 'O';
            lower = lower || c == 'l';
            capital = capital || c == 'O' || c == 'I';
        } else if (CodeIn(c, ":.") && i > 0 && i + 1 < text.size() &&
                   CodeIn(static_cast<uint8_t>(text[i - 1]), "oOlI") &&
                   CodeIn(static_cast<uint8_t>(text[i + 1]), "oOlI")) {
            ++joins;
        } else if (!CodeIn(c, "-:.$%,")) {
            return false;
        }
    }
    return rounds > 0 && lookAlikes >= 2 && (joins > 0 || (capital && (lower || lookAlikes >= 3)));
}

// The middle width of the line's spaces; 0 on a line of fewer than two.
int MiddleSpaceWidth(const CharNode* line) {
    std::vector<int> widths;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (n->space) widths.push_back(n->right - n->left + 1);
    if (widths.size() < 2) return 0;
    std::sort(widths.begin(), widths.end());
    return widths[widths.size() / 2];
}

// A "1" read "f" stands apart from the figures after it: its flag leaves a
// gap that the spaces pass takes for a word's ("June f 4.", "the f 970s").
// A lone "f" before a figure with a space between them narrower than half
// the line's other spaces (their middle one) is joined to the figure, for
// the pass below to read as a "1".
void SpacesAfterOnesReadF(LineContext& context) {
    const int typical = MiddleSpaceWidth(context.line);
    if (typical == 0) return;
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        CharNode* space = n->next;
        if (n->space || CodeOfNode(n) != 'f' || (n->prev != nullptr && !n->prev->space) || space == nullptr ||
            !space->space || space->next == nullptr || space->next->space || !IsDigitCode(CodeOfNode(space->next)) ||
            2 * (space->right - space->left + 1) > typical)
            continue;
        LayoutTree::ReleaseChar(context.tree, space);
    }
}

// The figures of one number parted by a space the rules for marks put after
// a colon or comma, or a gap a figure's side bearing widened: "6: 40",
// "$1, 027.16", "27.1 6". Such a gap is narrower than half the line's other
// spaces (their middle one) and no wider than the character limit, where a
// space typed after the mark is as wide as any. The space goes between:
// - an hour of one or two figures and its colon, and two figures;
// - one to three figures and a comma, in a word that begins with a figure
//   or a dollar sign, and three figures (thousands); after a dollar sign
//   the one glyph before the comma may be a "1" still read as a letter;
// - two figures.
// The figures after the space are counted to the end of their run: "3,
// 2021" and "1, 2, 3" keep their spaces.
void SpacesInsideNumbers(LineContext& context) {
    const int typical = MiddleSpaceWidth(context.line);
    if (typical == 0) return;
    const int limit = context.module->charGapLimit;
    const auto figure = [](const CharNode* n) { return n != nullptr && !n->space && IsDigitCode(CodeOfNode(n)); };
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        CharNode* space = n->next;
        if (n->space || space == nullptr || !space->space || !figure(space->next)) continue;
        const int gap = space->next->left - n->right - 1;
        if (2 * gap > typical || (limit > 0 && gap > limit)) continue;
        // The figures before the mark (or the figure itself) and after the
        // space, and the first glyph of the word before.
        int before = 0, after = 0;
        const CharNode* m = figure(n) ? n : n->prev;
        for (; figure(m); m = m->prev) ++before;
        const CharNode* first = n;
        while (first->prev != nullptr && !first->prev->space) first = first->prev;
        for (const CharNode* q = space->next; figure(q); q = q->next) ++after;
        const uint16_t mark = CodeOfNode(n);
        bool join = false;
        if (mark == ':')
            join = before >= 1 && before <= 2 && after == 2;
        else if (mark == ',')
            join = before <= 3 && after == 3 && (before >= 1 || n->prev == first->next) &&
                   (figure(first) || CodeOfNode(first) == '$');
        else
            join = before >= 1 && after >= 1;
        if (join) LayoutTree::ReleaseChar(context.tree, space);
    }
}

// A "1" whose flag curls down and whose foot serif is a hairline (as modern
// and light serif faces draw it) reads "(" or "f": "$(2", "7:(5", "f998",
// "9ff", "fO:OO". A bracket hangs below the baseline, and neither it nor an
// "f" stands among figures. Such a glyph is a "1" (a "(" only when its foot
// stands on the baseline) in a part of a number word between its hyphens,
// colons and full stops that holds figures, their marks and letters read as
// figures alone, when the part holds a figure, or the word does and the part
// no such letter ("3-f"), or a round "O" or "0" stands after the glyph and
// the part is no listed word ("fO" but not "Of"); and the glyph must stand
// beside a figure, a mark or another of its kind, or before a round ("2of"
// is left to the word checks). A bracket that opens the word and closes
// later on the line ("(212)") stays, and so does an "f" second in its part
// after a round or a stem: "of" or "if" run into the number after it
// ("0f12").
void OnesReadAsBracketsOrF(LineContext& context) {
    const int baseline = context.metrics.baseline;
    const bool measured = context.metrics.xHeight > baseline;
    const auto isJoiner = [](uint16_t c) { return CodeIn(c, "-:."); };
    WalkWords(
        context.line, [](uint16_t c) { return IsAlnum(c) || CodeIn(c, "$%,-:.("); },
        [&](const std::vector<CharNode*>& word) {
            // A bracket that opens the word and is closed later on the line
            // stays, whatever its foot (noise moves it).
            bool closed = false;
            for (const CharNode* m = word.back()->next; m != nullptr && !closed; m = m->next)
                closed = !m->space && CodeIn(CodeOfNode(m), ")]}");
            const auto standsAsOne = [&](size_t i) {
                const uint16_t c = CodeOfNode(word[i]);
                return c == 'f' || (c == '(' && measured && word[i]->bottom >= baseline - 1 && !(i == 0 && closed));
            };
            const auto notLetter = [&](size_t i) {
                if (i >= word.size()) return false;
                const uint16_t c = CodeOfNode(word[i]);
                return IsDigitCode(c) || CodeIn(c, "$%,-:.") || standsAsOne(i);
            };
            const bool wordFigure =
                std::any_of(word.begin(), word.end(), [](const CharNode* n) { return IsDigitCode(CodeOfNode(n)); });
            const auto treatPart = [&](size_t from, size_t to) {
                std::vector<size_t> ones;
                bool figure = false, lookAlike = false, roundAfterOne = false;
                for (size_t i = from; i < to; ++i) {
                    const uint16_t c = CodeOfNode(word[i]);
                    if (IsDigitCode(c)) {
                        figure = true;
                    } else if (standsAsOne(i)) {
                        ones.push_back(i);
                    } else if (DigitFor(c) != 0) {
                        lookAlike = true;
                    } else if (!(c == '(' && i == 0) && !CodeIn(c, "$%,")) {
                        return;
                    }
                    roundAfterOne = roundAfterOne || (!ones.empty() && CodeIn(c, "O0"));
                }
                if (ones.empty()) return;
                // "of" or "if" run into the number after it ("0f12").
                if (CodeOfNode(word[ones.front()]) == 'f' && ones.front() == from + 1 &&
                    CodeIn(CodeOfNode(word[from]), "0oO1lIi"))
                    return;
                if (!figure && !(wordFigure && !lookAlike) &&
                    !(roundAfterOne && !Valid(context, TextOf(word, from, to))))
                    return;
                for (size_t i : ones) {
                    const bool roundAfter = i + 1 < to && CodeIn(CodeOfNode(word[i + 1]), "oO");
                    if (!notLetter(i + 1) && !roundAfter && !(i > 0 && notLetter(i - 1))) return;
                }
                for (size_t i : ones) word[i]->classes[0] = '1';
            };
            size_t from = 0;
            for (size_t i = 0; i <= word.size(); ++i) {
                if (i < word.size() && !isJoiner(CodeOfNode(word[i]))) continue;
                if (i > from) treatPart(from, i);
                from = i + 1;
            }
        });
}

// Whether glyph `g` is a percent sign's slash with its rings or dots apart
// from it: two ink pieces or more, the largest the slash reaching from the
// glyph's foot half to its top half, another wholly in the upper half and
// left of the slash's middle, and where `both`, a third wholly in the lower
// half and right of it. A figure is one piece of ink; a "7" of a face that
// parts its arm from its stem leaves the arm along the top, as wide as the
// glyph, not a dot at its corner; the dot of an "i" or a "j" stands over
// the stem. False without a bitmap.
bool DotsBesideASlash(const CharNode* g, bool both) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || w < 3 || h < 4) return false;
    std::vector<int32_t> label;
    std::vector<modules::InkPiece> pieces;
    if (!EndsOnMemoryShortage([&] { pieces = modules::LabelInkPieces(g->bitmap, w, h, 0, &label); })) return false;
    if (pieces.size() < (both ? 3u : 2u)) return false;
    const auto slash = std::max_element(pieces.begin(), pieces.end(),
                                        [](const auto& a, const auto& b) { return a.pixels < b.pixels; });
    if (2 * slash->bottom >= h || 2 * slash->top < h) return false;
    bool upper = false, lower = false;
    for (auto p = pieces.begin(); p != pieces.end(); ++p) {
        if (p == slash || 2 * (p->right - p->left + 1) > w + 1) continue;
        const int side = (p->left + p->right) - (slash->left + slash->right);
        upper = upper || (2 * p->bottom >= h - 1 && side < 0);
        lower = lower || (2 * p->top <= h - 1 && side > 0);
    }
    return upper && (lower || !both);
}

// A percent sign whose slash touches neither circle, as light and old-style
// faces draw it, comes apart into a round, a slash and a round ("0/o"): the
// first round high, the second low, the slash rising from the foot of the
// one to the head of the other. The three become one "%".
void MergePercentPieces(LineContext& context) {
    const auto round = [](const CharNode* n) { return n && !n->space && CodeIn(n->classes[0], "oO0"); };
    for (CharNode* a = context.line->firstChild; a && a->next && a->next->next; a = a->next) {
        CharNode* slash = a->next;
        CharNode* b = slash->next;
        if (!round(a) || slash->space || slash->classes[0] != '/' || !round(b)) continue;
        const int height = a->top - b->bottom + 1;
        const bool stacked = 2 * a->bottom > b->top + b->bottom && 2 * b->top < a->top + a->bottom;
        const bool spans = 5 * (slash->top - slash->bottom + 1) >= 4 * height;
        const bool near = b->left - a->right - 1 < slash->right - slash->left + 1 + (a->right - a->left + 1);
        if (!stacked || !spans || !near) continue;
        a->classes[0] = '%';
        a->right = std::max(b->right, slash->right);
        a->top = std::max({a->top, slash->top, b->top});
        a->bottom = std::min({a->bottom, slash->bottom, b->bottom});
        LayoutTree::ReleaseChar(context.tree, slash);
        LayoutTree::ReleaseChar(context.tree, b);
    }
    // A slash that touches one circle leaves two pieces ("100%" read
    // "10006"): after a figure, a round and a round, figure or slash beside
    // it, one whose foot stands above the other's middle or whose top stays
    // below it (figures of one line share their foot and top), are one "%".
    const auto piece = [](const CharNode* n) { return n && !n->space && CodeIn(n->classes[0], "oO0689/"); };
    for (CharNode* a = context.line->firstChild; a && a->next; a = a->next) {
        CharNode* b = a->next;
        if (a->prev == nullptr || a->prev->space || !IsDigitCode(a->prev->classes[0]) || !piece(a) || !piece(b))
            continue;
        const bool stacked = 2 * a->bottom > b->top + b->bottom || 2 * b->top < a->top + a->bottom;
        const bool near = b->left - a->right - 1 < std::min(a->right - a->left + 1, b->right - b->left + 1);
        if (!stacked || !near) continue;
        a->classes[0] = '%';
        a->right = std::max(a->right, b->right);
        a->top = std::max(a->top, b->top);
        a->bottom = std::min(a->bottom, b->bottom);
        LayoutTree::ReleaseChar(context.tree, b);
    }
    // A percent sign whose slash touches neither ring, drawn small (as tall
    // as the small letters) or with dots for rings, is cut otherwise: one
    // glyph of three pieces that reads as a letter or a figure ("71%" read
    // "71z", then "712"), or the upper ring with the slash as a glyph that
    // reads as a figure or a stroke ("7", "/", ">") and the lower one apart
    // below its middle, read as a stop ("100%" read "1007."). After a
    // figure, a glyph holding both rings apart beside its slash
    // (`DotsBesideASlash`), or the upper one only with a small piece beside
    // it at its lower right, is one "%". A glyph read "%" already keeps the
    // full stop after it ("2.5%.") but takes a ring read "o" or "0" there,
    // a quarter of its height or taller: its lower ring cut off ("100%0").
    for (CharNode* a = context.line->firstChild; a; a = a->next) {
        if (a->space || a->prev == nullptr || a->prev->space || !IsDigitCode(a->prev->classes[0])) continue;
        if (DotsBesideASlash(a, true)) {
            a->classes[0] = '%';
            continue;
        }
        CharNode* b = a->next;
        if (b == nullptr || b->space) continue;
        const bool low = 2 * b->top < a->top + a->bottom && b->bottom <= a->bottom + 1;
        const bool right = b->left + b->right > a->left + a->right && b->left - a->right - 1 <= Width(b);
        const bool small = 2 * Width(b) <= Width(a) + 1;
        if (!low || !right) continue;
        if (CodeOfNode(a) == '%') {
            // The lower ring itself, cut from a sign read whole ("100%0").
            if (!CodeIn(CodeOfNode(b), "oO0") || 4 * (b->top - b->bottom + 1) < a->top - a->bottom + 1) continue;
        } else if (!small || !DotsBesideASlash(a, false)) {
            continue;
        }
        a->classes[0] = '%';
        a->right = std::max(a->right, b->right);
        a->bottom = std::min(a->bottom, b->bottom);
        LayoutTree::ReleaseChar(context.tree, b);
    }
}

// Small letters of clean type this many rows tall or more, counted as on a
// doubled line, keep the tail of a comma under any cut: type of about 16 px
// and larger.
constexpr int kTailKeepingXHeightRows = 17;

// True where the tail of a comma may be lost: small type, or a line the
// binarisation measured noisy or blurred. A line whose picture was not
// measured may be either.
bool CommaTailsMayBeLost(const LineContext& context) {
    const LineConditions& conditions = context.conditions;
    const int rows = context.metrics.xHeight - context.metrics.baseline + 1;
    if (!conditions.known || conditions.noisy || conditions.blurred) return true;
    return (conditions.doubled ? rows : 2 * rows) < kTailKeepingXHeightRows;
}

// A light comma whose thin tail the threshold or a blur took is as low and
// round as a full stop. A sentence goes on in small letters after a comma,
// not after a full stop: a full stop that ends a word of small letters and
// is followed by a word that begins with a small letter is a comma ("said.
// and" is "said, and"). Letters whose capitals share their shape (c, o, s,
// w ...), and "l" beside "I", may be a capital misread as small and begin
// a sentence; a word with a full stop inside ("a.m.") is an abbreviation.
// The word before may be a name of four letters or more.
//
// A tail is lost only in small type and in noisy or blurred lines
// (`CommaTailsMayBeLost`); in clean large type the comma keeps it, and a
// full stop before small letters is a full stop ("files. dpkg", "etc. and").
void FullStopBeforeSmallLettersIsAComma(const LineContext& context) {
    if (!CommaTailsMayBeLost(context)) return;
    CharNode* line = context.line;
    for (CharNode* stop = line->firstChild; stop && stop->next && stop->next->next; stop = stop->next) {
        if (stop->space || stop->classes[0] != '.' || !stop->next->space) continue;
        int letters = 0;
        const CharNode* p = stop->prev;
        for (; p && !p->space && IsLower(p->classes[0]); p = p->prev) ++letters;
        // A name may end the clause ("on Friday, and"); a title before a
        // name ("Mr.", "Mrs.") is too short.
        if (p && !p->space && IsUpper(p->classes[0]) && letters >= 3) p = p->prev;
        if (letters < 2 || (p && !p->space)) continue;
        const CharNode* first = stop->next->next;
        const CharNode* second = first->next;
        if (first->space || !IsLower(first->classes[0]) || CodeIn(first->classes[0], "cklopsuvwxyz")) continue;
        if (second == nullptr || second->space || !IsLower(second->classes[0])) continue;
        // An address goes on with more full stops or slashes
        // ("www. example.com").
        const CharNode* q = second;
        while (q && !q->space && !CodeIn(q->classes[0], "./@")) q = q->next;
        if (q && !q->space) continue;
        stop->classes[0] = ',';
    }
}

}  // namespace

namespace {

// A thousands comma whose tail the threshold took reads as a full stop:
// "1,027.16" read "1.027.16". A number of figures with two full stops, the
// first after one to three figures and before exactly three, the second
// before one or two, has a decimal point only at the second: the first is
// a comma. A number with one stop ("8.849") may be a decimal and stays;
// one with three or more (an address, "192.168.100.12") stays too.
void ThousandsStopsBeforeADecimalStop(CharNode* line) {
    WalkWords(
        line, [](uint16_t c) { return IsDigitCode(c) || c == '.'; },
        [](const std::vector<CharNode*>& word) {
            // The number is a word of its own, after a space or a currency
            // sign, before a space or a mark; a stop may end the sentence.
            const CharNode* before = word.front()->prev;
            const CharNode* after = word.back()->next;
            if (before != nullptr && !before->space && CodeOfNode(before) != '$') return;
            if (after != nullptr && !after->space && !CodeIn(CodeOfNode(after), ",;:%)!?")) return;
            std::string text = TextOf(word);
            if (text.size() > 1 && text.back() == '.') text.pop_back();
            const size_t first = text.find('.');
            if (first == std::string::npos || first < 1 || first > 3) return;
            const size_t second = text.find('.', first + 1);
            if (second != first + 4 || text.find('.', second + 1) != std::string::npos) return;
            const size_t tail = text.size() - second - 1;
            if (tail < 1 || tail > 2) return;
            word[first]->classes[0] = ',';
        });
}

// Whether the top and the bottom rows of glyph `g`'s ink are the tips of a
// bar through it: each a run no wider than a fifth of the glyph (one pixel
// at least) about its middle column, where the round top and foot of an
// "S", an "s" or a figure spread wider. False without a bitmap.
bool InkTipsOfABar(const CharNode* g) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || w < 4 || h < 6) return false;
    const auto tip = [&](int y) {
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (g->bitmap[static_cast<size_t>(y) * w + x] == 0) {
                if (first < 0) first = x;
                last = x;
            }
        return first >= 0 && last - first + 1 <= std::max(1, w / 5) && 4 * std::abs(first + last - (w - 1)) <= 2 * w;
    };
    return tip(0) && tip(h - 1);
}

// A dollar sign whose bar barely stands out of its "S" (a thin bar, blur or
// small type) reads "S", "s" or "5", and the number rule below then makes
// it a 5 ("$248" read "5248"). The bar shows in the box: the glyph hangs
// below the baseline and under the foot of the digit after it, and stands
// as tall as a capital. Such a glyph that begins a word before a digit (or
// a "1" read as a stroke letter, or as an "i" before a figure or a stop: its
// flag stood off as a dot) and reads "$" within 1.35 times its best
// reading is "$". Digits stand on the baseline, and an old-style 5 that
// hangs below it stops about at the small letters' height. In small or
// blurred type the bar may hang one row only, as a round foot overshoots;
// it then also rises over the digit's top, so the glyph stands two rows or
// more taller than the digit after it, which a round foot alone does not.
// Beside old-style figures that hang below the baseline (a quarter of the
// small letters' height) the digit's top and foot measure nothing: the
// glyph must then hang that far under the baseline itself ("S4" of such a
// face stays, its round foot overshooting by a row or two).
// Some faces draw the sign as tall as the small letters only, its bar
// standing out a row above and below ("$45" read "545" and "$4" read "s4"
// at 12 px): a glyph short of a capital's height that rises over the x-height
// about as far as it hangs under the baseline, whose top and bottom rows
// are the bar's narrow tips, and that reads "$" within 1.35 times its best
// reading before a digit is the sign.
// A sign drawn with a double bar reads "8" with or without a "$" among its
// readings ("$12" read "812"). No 8 hangs below the baseline (an old-style
// one rises from it): a glyph read "8" before a digit, as tall as a capital
// and hanging a quarter of the small letters' height under the baseline and
// the digit's foot is the sign. A "#" stays whatever it hangs: some faces
// slant its legs below the baseline ("#12").
void DollarSignsWithShortBars(const LineContext& context) {
    const int baseline = context.metrics.baseline, xHeight = context.metrics.xHeight;
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        const CharNode* next = n->next;
        if (n->space || next == nullptr || next->space || !CodeIn(CodeOfNode(n), "Ss58")) continue;
        if (n->prev != nullptr && !n->prev->space && CodeOfNode(n->prev) != '(') continue;
        const CharNode* after = next->next;
        const bool numberAfter =
            after != nullptr && !after->space && (IsDigitCode(CodeOfNode(after)) || CodeIn(CodeOfNode(after), ".,"));
        const bool digitNext = IsDigitCode(CodeOfNode(next));
        if (!digitNext && !CodeIn(CodeOfNode(next), "Il") && !(CodeOfNode(next) == 'i' && numberAfter)) continue;
        const int count = std::min<int>(n->candidateCount, modules::kCandidateSlots);
        int best = 0, dollar = 0;
        for (int i = 0; i < count; ++i) {
            if (best == 0 || n->distances[i] < best) best = n->distances[i];
            if (n->classes[i] == '$' && dollar == 0) dollar = n->distances[i];
        }
        const int band = xHeight - baseline;
        const int rise = n->top - xHeight, drop = baseline - n->bottom;
        const bool capitalTall = 3 * rise >= band;
        // An old-style figure after it that hangs below the baseline (a
        // quarter of the small letters' height) is no measure of the sign's
        // top and foot: the sign must then hang as far under the baseline.
        const bool nextHangs = 4 * (baseline - next->bottom) >= band;
        const int foot = nextHangs ? baseline : next->bottom;
        const bool deepUnderBaseline = 4 * drop >= band;
        // Two rows: a round foot overshoots the baseline by one at most.
        const bool taller = !nextHangs && (n->top - next->top) + (foot - n->bottom) >= 2;
        const bool hangs =
            (nextHangs ? deepUnderBaseline : n->bottom <= baseline - 2 || (n->bottom < baseline && taller)) &&
            n->bottom < foot && capitalTall;
        const bool smallSign = digitNext && !capitalTall && rise >= 1 && drop >= 1 && drop <= 2 * rise &&
                               rise <= 2 * drop && InkTipsOfABar(n);
        const bool deep =
            digitNext && capitalTall && deepUnderBaseline && 4 * (foot - n->bottom) >= band && n->top >= next->top - 1;
        const bool likely = dollar > 0 && 20 * dollar <= 27 * best;
        if (((hangs || smallSign) && likely) || (deep && CodeOfNode(n) == '8')) n->classes[0] = '$';
    }
}

// Whether a "(" before `n` on its line is still open there.
bool InsideBrackets(const CharNode* n) {
    int open = 0;
    for (const CharNode* m = n->prev; m != nullptr; m = m->prev) {
        const uint16_t c = CodeOfNode(m);
        if (c == ')') --open;
        if (c == '(' && ++open > 0) return true;
    }
    return false;
}

// A small or light "y" whose short arm the threshold took leaves its long
// stroke, which reads ")"; the bowl of a small "D" or "P" parted from its
// stem does too ("I)ear"). No closing bracket stands before a letter, and
// none closes what no "(" on the line opened. Such a ")" beside a letter of
// its word is a "y" where the word list knows the word with the "y"
// ("pla)ed", ")our", "Sunda)s"), even when it knows it without the stroke
// too ("our", "fort"): the stroke is ink of the image. Where the word before
// it and the one the "y" opens are both listed, they part there. After a
// stem that opens a word of small letters, the stem and the ")" are one "D"
// or "P", whichever alone makes a listed word (a "p" where the stem hangs
// below the bowl).
void StrokesReadAsClosingBrackets(LineContext& context) {
    auto isLetter = [](char c) { return IsLower(static_cast<uint8_t>(c)) || IsUpper(static_cast<uint8_t>(c)); };
    WalkWords(
        context.line, [](uint16_t c) { return IsAlnum(c) || c == ')' || c == '('; },
        [&](const std::vector<CharNode*>& word) {
            const std::string text = TextOf(word);
            if (text.find(')') == std::string::npos || text.find('(') != std::string::npos || Valid(context, text))
                return;
            std::string changed = text;
            std::vector<size_t> at;
            for (size_t i = 0; i < text.size(); ++i) {
                // Closing a word, only after three letters: "a)", "b)" and
                // "iv)" number the items of a list.
                const bool besideLetter =
                    (i + 1 < text.size() && isLetter(text[i + 1])) ||
                    (i >= 3 && isLetter(text[i - 1]) && isLetter(text[i - 2]) && isLetter(text[i - 3]));
                if (text[i] == ')' && besideLetter && !InsideBrackets(word[i])) {
                    changed[i] = 'y';
                    at.push_back(i);
                }
            }
            if (at.empty()) return;
            if (Valid(context, changed)) {
                for (size_t i : at) word[i]->classes[0] = 'y';
                return;
            }
            // Small text runs a word into the one a "y" opens ("keep)our"):
            // the two words apart, both listed.
            if (at.size() == 1 && at.front() >= 2 && at.front() + 2 < text.size()) {
                const size_t i = at.front();
                if (Valid(context, text.substr(0, i)) && Valid(context, changed.substr(i)) &&
                    InsertSpaceBefore(context, word[i], word[i - 1]->right + 1) != nullptr)
                    word[i]->classes[0] = 'y';
                return;
            }
            if (text.size() < 3 || !CodeIn(static_cast<uint8_t>(text[0]), "Il|") || text[1] != ')' ||
                !IsLower(static_cast<uint8_t>(text[2])) || at.front() != 1)
                return;
            const std::string rest = text.substr(2);
            const bool asD = Valid(context, "D" + rest), asP = Valid(context, "P" + rest);
            if (asD == asP) return;
            CharNode* stem = word[0];
            CharNode* bowl = word[1];
            // A stem reaching a quarter of its height below the bowl is a
            // small "p"'s.
            const bool descends = 4 * (bowl->bottom - stem->bottom) > stem->top - stem->bottom + 1;
            stem->classes[0] = asD ? 'D' : descends ? 'p' : 'P';
            TakePieceIntoGlyph(context, stem, bowl);
        });
}

// A question mark whose dot the threshold took, or that parted from it,
// reads "7". A "7" that ends a word of two or more small letters ("tonight7",
// "home7") at the end of the line or before a capital is that question
// mark: figures do not follow small letters so.
void QuestionMarksReadAsSevens(CharNode* line) {
    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c); },
        [&](const std::vector<CharNode*>& word) {
            const size_t n = word.size();
            if (n < 3 || CodeOfNode(word[n - 1]) != '7') return;
            if (!IsLower(CodeOfNode(word[n - 2])) || !IsLower(CodeOfNode(word[n - 3]))) return;
            for (size_t i = 0; i + 1 < n; ++i)
                if (!IsLower(CodeOfNode(word[i])) && !IsUpper(CodeOfNode(word[i]))) return;
            // A question ends the line or a sentence: not "from7 until", a
            // number run into the word before it.
            const CharNode* next = word[n - 1]->next;
            while (next != nullptr && next->space) next = next->next;
            if (next != nullptr && !IsUpper(CodeOfNode(next))) return;
            word[n - 1]->classes[0] = '?';
        });
}

// The small letters that set the line's band.
constexpr char kBandLetters[] = "acemnosuvwxz";

// The lowest top of the line's glyphs read "t" on the small letters'
// baseline (`foot`) that rise two rows or more above their top (`small`);
// 0 when none does.
int RisingTTop(const CharNode* line, int small, int foot) {
    int lowest = 0;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && CodeOfNode(n) == 't' && std::abs(n->bottom - foot) <= 1 && n->top >= small + 2 &&
            (lowest == 0 || n->top < lowest))
            lowest = n->top;
    return lowest;
}

// The arm of a small "r" that the threshold parted from its stem reads as a
// mark of its own, a ".", "-", "," or a quote, and the stem as "i" or "l"
// ("Satui.day", "whei-e", "Octobel.."), or the arm is lost and the stem
// alone reads "l" ("liblaly"). A stem with such a mark beside it whose foot
// stands above the stem's middle (a full stop sits on the baseline, "i.e.")
// and within two columns of it is an "r" (when the stem stops in the lower
// half of the band above the small letters); so is a stem read "l" or "I"
// that stops at the small letters' top where the line has ascenders: an "l"
// and a capital reach above it in every face. The stem with its serifs may
// also read "t" or, half as wide as it is tall, "z" ("Mt-.", "quaztez\"").
// Of a word the list does not know, such stems (four at most) are taken as
// "r" where that makes the word listed; a word of two letters ("ol.") only
// by an arm beside its stem. A listed word is changed only where a stem no
// higher than the small letters (an "i" with its dot and an "l" rise above
// them, and a "t" where the line's other "t"s do) has its arm beside it
// ("Mt-.", "Mi.." for "Mr.").
void ArmsOfRReadAsMarks(LineContext& context) {
    const auto& rows = context.metrics;
    const bool ascenders = rows.xHeight > rows.baseline && rows.top - rows.xHeight >= 3;
    const auto isMark = [](uint16_t c) { return CodeIn(c, ".-,'`\""); };
    int smallTop = 0, foot = 0;
    const bool band = SmallLetterBand(context.line, kBandLetters, &smallTop, &foot);
    const int tTop = band ? RisingTTop(context.line, smallTop, foot) : 0;
    // A stem with its serifs read as a letter that is no stem: a "t" only
    // on a line whose "t"s rise two rows above it (old-style faces draw
    // the "t" short).
    const auto stemReadAsLetter = [&](const CharNode* n) {
        const uint16_t c = CodeOfNode(n);
        if (!band || std::abs(n->bottom - foot) > 1 || n->top > smallTop) return false;
        if (c == 't') return tTop > 0 && n->top + 2 <= tTop;
        return CodeIn(c, "ilI1|") || (c == 'z' && 2 * Width(n) <= n->top - n->bottom + 1);
    };
    WalkWords(
        context.line, [&](uint16_t c) { return IsAlnum(c) || isMark(c); },
        [&](const std::vector<CharNode*>& word) {
            // The word's letters: marks that open or end it are no part of it.
            size_t first = 0, last = word.size();
            while (first < last && !IsAlnum(CodeOfNode(word[first]))) ++first;
            const auto stripped = [&](const std::string& text) {
                size_t from = 0, to = text.size();
                while (from < to && isMark(static_cast<uint8_t>(text[from]))) ++from;
                while (to > from && isMark(static_cast<uint8_t>(text[to - 1]))) --to;
                return text.substr(from, to - from);
            };
            const std::string text = TextOf(word);
            const std::string bare = stripped(text);
            if (bare.size() < 2) return;
            const bool known = Valid(context, bare);
            struct Site {
                size_t stem;
                size_t arm;  // word.size() when the arm is lost
            };
            std::vector<Site> sites;
            for (size_t i = first; i < last && sites.size() < 4; ++i) {
                CharNode* stem = word[i];
                const bool serifs = stemReadAsLetter(stem);
                if ((known || !CodeIn(CodeOfNode(stem), "ilI1|")) && !serifs) continue;
                // The stem of an "f" whose hook parted rises well above the
                // small letters; an "r"'s stops at their top.
                const bool tall = ascenders && 2 * (stem->top - rows.xHeight) >= rows.top - rows.xHeight;
                if (i + 1 < last && isMark(CodeOfNode(word[i + 1])) && !tall) {
                    const CharNode* arm = word[i + 1];
                    // The arm stands right of the stem (an "i"'s dot stands
                    // over it); in a listed word an apostrophe is one.
                    const bool beside =
                        arm->left + arm->right > 2 * stem->right && !(known && CodeIn(CodeOfNode(arm), "'`,"));
                    if (2 * arm->bottom > stem->top + stem->bottom && arm->left - stem->right - 1 <= 2 && beside) {
                        sites.push_back({i, i + 1});
                        continue;
                    }
                }
                if (!known && bare.size() >= 3 && ascenders && (CodeIn(CodeOfNode(stem), "lI") || serifs) &&
                    stem->top <= rows.xHeight && stem->bottom <= rows.baseline + 1)
                    sites.push_back({i, word.size()});
            }
            if (sites.empty()) return;
            // Every arm beside its stem first ("quat-tet-." is "quarter.",
            // not "quartet-."), then the fewest stems without their arms.
            const unsigned count = 1u << sites.size();
            unsigned best = 0;
            int bestScore = 0;
            for (unsigned mask = 1; mask < count; ++mask) {
                int arms = 0;
                for (size_t k = 0; k < sites.size(); ++k)
                    if ((mask & (1u << k)) != 0 && sites[k].arm < word.size()) ++arms;
                const int score = 8 * arms + 5 - (std::popcount(mask) - arms);
                if (score <= bestScore) continue;
                std::string changed = text;
                for (size_t k = sites.size(); k-- > 0;) {
                    if ((mask & (1u << k)) == 0) continue;
                    changed[sites[k].stem] = 'r';
                    if (sites[k].arm < word.size()) changed.erase(sites[k].arm, 1);
                }
                const std::string letters = stripped(changed);
                if (letters.size() < 2 || !Valid(context, letters)) continue;
                best = mask;
                bestScore = score;
            }
            if (best == 0) return;
            for (size_t k = 0; k < sites.size(); ++k) {
                if ((best & (1u << k)) == 0) continue;
                word[sites[k].stem]->classes[0] = 'r';
                if (sites[k].arm < word.size()) TakePieceIntoGlyph(context, word[sites[k].stem], word[sites[k].arm]);
            }
        });
}

// The apostrophe of a contraction is a speck of small type that the
// threshold can take whole ("dont", "hasnt"). A word of four letters or
// more the list does not know is given one back before a contraction's
// ending ("t", "ll", "re", "ve", "m", "d") where exactly one place makes a
// listed word and its letters stand two columns apart or more.
void ApostrophesOfContractions(LineContext& context) {
    WalkWords(
        context.line, [](uint16_t c) { return IsLower(c) || IsUpper(c); },
        [&](const std::vector<CharNode*>& word) {
            const std::string text = TextOf(word);
            if (text.size() < 4 || Valid(context, text)) return;
            size_t place = 0;
            int found = 0;
            for (const char* ending : {"t", "ll", "re", "ve", "m", "d"}) {
                const size_t length = std::strlen(ending);
                if (text.size() <= length + 1 || text.compare(text.size() - length, length, ending) != 0) continue;
                const size_t at = text.size() - length;
                if (Valid(context, text.substr(0, at) + "'" + text.substr(at))) place = at, ++found;
            }
            if (found != 1) return;
            const CharNode* before = word[place - 1];
            CharNode* after = word[place];
            // Where the apostrophe stood, its letters stand apart.
            if (after->left - before->right - 1 < 2) return;
            const int16_t left = static_cast<int16_t>(before->right + 1);
            const int16_t right = static_cast<int16_t>(std::max<int>(left, after->left - 1));
            const int16_t top = std::max(before->top, after->top);
            const BoxRect box{left, top, right, static_cast<int16_t>(top - (top - after->bottom) / 4)};
            CharNode* mark =
                LayoutTree::InsertChar(context.tree, context.line, word[place - 1], after, box, after->value);
            if (mark == nullptr) return;
            mark->candidateCount = 1;
            std::memset(mark->classes, 0, sizeof mark->classes);
            mark->classes[0] = '\'';
            mark->distances[0] = 2000;
        });
}

// Old-style figures read as letters that no digit context of their own
// turns back: the number pass above needs two figures or a figure first.
// Letters that stand for figures here: the stroke "1" (l, I), the round "0"
// (o, O), the "2" at the small letters' height (z), the hanging "9" (g) and
// the "5" (S).
char OldStyleDigitFor(uint16_t c) {
    constexpr const char* kPairs[] = {"o0", "O0", "l1", "I1", "z2", "g9", "S5"};
    return PairedDigit(kPairs, c);
}

bool IsDigitChar(char c) {
    return IsDigitCode(static_cast<uint8_t>(c));
}

// Whether every character of `text` is a figure or a letter standing for
// one, and at least one is such a letter.
bool FiguresAndLookAlikes(const std::string& text) {
    bool lookAlike = false;
    for (char c : text) {
        if (OldStyleDigitFor(static_cast<uint8_t>(c)) != 0)
            lookAlike = true;
        else if (!IsDigitChar(c))
            return false;
    }
    return lookAlike;
}

// An old-style "1" as narrow as the short "t" of its face reads "t": a "t"
// and nothing but rounds after it ("too", "to").
bool ShortTAndRounds(const std::string& text) {
    return text.size() >= 2 && text[0] == 't' && text.find_first_not_of("oO0", 1) == std::string::npos;
}

// How far the ink of glyph `g` reaches right of its stem in its upper half:
// the crossbar of a "t" at the small letters' height.
// The stem's right edge is the rightmost ink of the rows from a quarter to
// a half of the glyph's height, above a "t"'s hooked foot and a "1"'s foot
// serifs; an old-style "1" has ink only left of it up there (its flag).
// -1 without a bitmap or for a glyph under 6 rows.
int InkRightOfStem(const CharNode* g) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || h < 6 || w < 1) return -1;
    const auto rightmost = [&](int y) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(y) * w;
        for (int x = w - 1; x >= 0; --x)
            if (row[x] == 0) return x;
        return -1;
    };
    std::vector<int> stem;
    for (int y = h / 4; y <= h / 2; ++y)
        if (const int r = rightmost(y); r >= 0) stem.push_back(r);
    if (stem.empty()) return -1;
    std::sort(stem.begin(), stem.end());
    const int stemRight = stem[stem.size() / 2];
    int reach = 0;
    for (int y = h / 2 + 1; y <= h - 1; ++y) reach = std::max(reach, rightmost(y) - stemRight);
    return reach;
}

// Whether the "t" that opens a word of a "t" and rounds is an old-style "1"
// read as the short "t", judged against the line's other "t": its ink
// reaches right of its stem less than half as far as theirs does (two
// columns or more; their middle one), and it is an eighth of their height
// shorter or taller, two rows or more. The crossbar alone does not tell:
// the bar of a "t" of Roman type reaches mostly left of the stem, and its
// right end is lost in small type; its height above the small letters
// does. Without another "t" on the line nothing is changed.
bool OneReadAsT(const CharNode* line, const CharNode* glyph) {
    const int reach = InkRightOfStem(glyph);
    if (reach < 0) return false;
    std::vector<int> reaches, heights;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next) {
        if (n == glyph || n->space || CodeOfNode(n) != 't') continue;
        if (const int r = InkRightOfStem(n); r >= 0) reaches.push_back(r), heights.push_back(n->top - n->bottom + 1);
    }
    if (reaches.empty()) return false;
    std::sort(reaches.begin(), reaches.end());
    std::sort(heights.begin(), heights.end());
    const int typical = reaches[reaches.size() / 2], height = heights[heights.size() / 2];
    const int apart = std::abs(glyph->top - glyph->bottom + 1 - height);
    return typical >= 2 && 2 * reach < typical && apart >= 2 && 8 * apart >= height;
}

void WriteOneAndZeros(const std::vector<CharNode*>& glyphs, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) glyphs[i]->classes[0] = i == from ? '1' : '0';
}

void WriteFigures(const std::vector<CharNode*>& glyphs, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const char digit = OldStyleDigitFor(CodeOfNode(glyphs[i]));
        if (digit != 0) glyphs[i]->classes[0] = static_cast<uint8_t>(digit);
    }
}

// Whether the word after the glyph `last` (past one space) is a unit of
// measure that follows a number.
bool BeforeAUnit(const CharNode* last) {
    static constexpr const char* kUnits[] = {"Hz",      "kHz",   "MHz",     "GHz",   "kg",    "km",     "cm",
                                             "mm",      "ml",    "mph",     "kW",    "V",     "W",      "minutes",
                                             "seconds", "hours", "degrees", "pages", "miles", "percent"};
    const CharNode* n = last->next;
    if (n == nullptr || !n->space) return false;
    std::string next;
    for (n = n->next; n != nullptr && !n->space; n = n->next) next.push_back(static_cast<char>(CodeOfNode(n)));
    while (!next.empty() && CodeIn(static_cast<uint8_t>(next.back()), ",.:;!?)")) next.pop_back();
    for (const char* unit : kUnits)
        if (next == unit) return true;
    return false;
}

// The English ordinal ending of a number.
const char* OrdinalEnding(const std::string& digits) {
    const int last = digits.back() - '0';
    const int tens = digits.size() >= 2 ? digits[digits.size() - 2] - '0' : 0;
    if (tens == 1) return "th";
    return last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
}

// Words whose letters read as old-style figures where the line says they
// are a number:
// - before "a.m." or "p.m." an hour ("II a.m.", "I p.m.");
// - a part of a range, time or code between hyphens, colons or full stops
//   beside a part of figures ("lo-4", "7:IS", "g-5"), of two letters or
//   more, or one "z", "g" or round ("I-95" keeps its letter);
// - an ordinal whose figures read as letters, when the ending fits the
//   number ("Sth" is 5th, "lOth" 10th; "Ist" is 1st, "znd" 2nd);
// - a word of such letters with a "z" or "g", which reads as no figure of
//   lining type, that the word list does not know without its closing
//   marks, on a line that holds a figure ("Iz", "zo", "zozo", "Igg8", a
//   lone "z"); a "g" after a number is its unit ("250g", "5 g");
// - a stroke and rounds ("Io", "lo", "IOO") on a line that holds a figure,
//   but not right after a number;
// - a "t" and rounds, the old-style "1" read as a short "t", as the hour of
//   a time ("to:oo") or before a percent sign ("too%"), or anywhere when
//   the "t" is unlike the line's other "t" (OneReadAsT).
void OldStyleFiguresInNumberContext(LineContext& context) {
    CharNode* line = context.line;
    bool lineHasFigure = false;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        lineHasFigure = lineHasFigure || (!n->space && IsDigitCode(CodeOfNode(n)));

    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c) || CodeIn(c, "$%,-:."); },
        [&](const std::vector<CharNode*>& word) {
            const std::string text = TextOf(word);
            // Without the marks that close it.
            size_t end = text.size();
            while (end > 0 && CodeIn(static_cast<uint8_t>(text[end - 1]), ",.:;-")) --end;
            if (end == 0) return;
            const std::string bare = text.substr(0, end);

            // A "t" and rounds whose "t" is no "t" of the line's ("until
            // to.", "to-4", "too degrees"): an old-style "10", "100" or
            // "1000"; the other parts of rounds are its figures ("10:oo").
            bool oneAsT = false;
            for (size_t i = 0, from = 0; i <= end; ++i) {
                if (i < end && !CodeIn(static_cast<uint8_t>(text[i]), "-:.")) continue;
                if (i - from <= 4 && ShortTAndRounds(text.substr(from, i - from)) && OneReadAsT(line, word[from])) {
                    WriteOneAndZeros(word, from, i);
                    oneAsT = true;
                }
                from = i + 1;
            }
            if (oneAsT) {
                for (size_t i = 0, from = 0; i <= end; ++i) {
                    if (i < end && !CodeIn(static_cast<uint8_t>(text[i]), "-:.")) continue;
                    if (i > from && text.find_first_not_of("oO", from) >= i) WriteFigures(word, from, i);
                    from = i + 1;
                }
                return;
            }

            // An hour before "a.m." / "p.m.".
            const CharNode* after = word.back()->next;
            if (after != nullptr && after->space && after->next != nullptr && !after->next->space &&
                CodeIn(CodeOfNode(after->next), "ap") && after->next->next != nullptr &&
                CodeOfNode(after->next->next) == '.' && after->next->next->next != nullptr &&
                CodeOfNode(after->next->next->next) == 'm' && end == text.size() && bare.size() <= 2 &&
                FiguresAndLookAlikes(bare)) {
                WriteFigures(word, 0, end);
                return;
            }

            // Ordinals.
            if (end >= 3 && !Valid(context, bare)) {
                const std::string ending = bare.substr(end - 2);
                const std::string figures = bare.substr(0, end - 2);
                if (FiguresAndLookAlikes(figures)) {
                    std::string digits = figures;
                    for (char& c : digits)
                        if (!IsDigitChar(c)) c = OldStyleDigitFor(static_cast<uint8_t>(c));
                    if (ending == OrdinalEnding(digits)) {
                        WriteFigures(word, 0, end - 2);
                        return;
                    }
                }
            }

            // Parts beside a part of figures.
            std::vector<std::pair<size_t, size_t>> parts;  // [from, to) between joiners
            for (size_t i = 0, from = 0; i <= end; ++i) {
                if (i < end && !CodeIn(static_cast<uint8_t>(text[i]), "-:.")) continue;
                parts.emplace_back(from, i);
                from = i + 1;
            }
            if (parts.size() >= 2) {
                const auto allFigures = [&](size_t k) {
                    const auto [from, to] = parts[k];
                    if (from >= to) return false;
                    for (size_t i = from; i < to; ++i)
                        if (!IsDigitChar(text[i])) return false;
                    return true;
                };
                std::vector<size_t> change;
                for (size_t k = 0; k < parts.size(); ++k) {
                    const auto [from, to] = parts[k];
                    const std::string part = text.substr(from, to - from);
                    if (part.empty() || !FiguresAndLookAlikes(part)) continue;
                    if (part.size() == 1 && !CodeIn(static_cast<uint8_t>(part[0]), "zgoO")) continue;
                    if ((k > 0 && allFigures(k - 1)) || (k + 1 < parts.size() && allFigures(k + 1)))
                        change.push_back(k);
                }
                for (size_t k : change) WriteFigures(word, parts[k].first, parts[k].second);
                if (!change.empty()) return;
                // The number of a model or part after its letters ("XR-zoo"):
                // two parts across a hyphen, capitals then figures and their
                // look-alikes, on a line that holds a figure.
                if (parts.size() == 2 && text[parts[0].second] == '-' && lineHasFigure) {
                    const auto [from, to] = parts[1];
                    const std::string letters = text.substr(parts[0].first, parts[0].second - parts[0].first);
                    const bool capitals =
                        letters.size() >= 2 && std::all_of(letters.begin(), letters.end(),
                                                           [](char c) { return IsUpper(static_cast<uint8_t>(c)); });
                    if (capitals && to - from >= 2 && FiguresAndLookAlikes(text.substr(from, to - from))) {
                        WriteFigures(word, from, to);
                        return;
                    }
                }
                // A time whose hour is an old-style "10" read "to" ("to:oo"):
                // two parts across a colon, one a "t" and rounds, the other
                // figures or rounds.
                if (parts.size() == 2 && text[parts[0].second] == ':') {
                    const std::string hour = text.substr(parts[0].first, parts[0].second - parts[0].first);
                    const std::string minutes = text.substr(parts[1].first, parts[1].second - parts[1].first);
                    if (ShortTAndRounds(hour) && minutes.size() == 2 &&
                        minutes.find_first_not_of("oO0123456789") == std::string::npos) {
                        WriteOneAndZeros(word, parts[0].first, parts[0].second);
                        WriteFigures(word, parts[1].first, parts[1].second);
                        return;
                    }
                }
            }

            // A decade whose "s" read "5" ("1970s" read "19705"): the "s"
            // stands on the baseline where an old-style "5" hangs below it
            // (the word's other hanging figures say the face's figures are
            // old-style), and is shorter than a lining figure.
            if (end >= 3 && bare[end - 1] == '5' && bare[end - 2] == '0') {
                bool figures = true;
                for (size_t i = 0; i + 1 < end; ++i) figures = figures && IsDigitChar(bare[i]);
                const CharNode* zero = word[end - 2];
                const CharNode* last = word[end - 1];
                const int height = zero->top - zero->bottom + 1;
                bool oldStyle = false;
                int tallest = zero->top;
                for (size_t i = 0; i + 2 < end; ++i) {
                    oldStyle = oldStyle || 5 * (zero->bottom - word[i]->bottom) >= height;
                    tallest = std::max<int>(tallest, word[i]->top);
                }
                const bool onBaseline = last->bottom >= zero->bottom - 1;
                const bool shorter = 6 * (tallest - last->top) >= tallest - zero->bottom + 1;
                if (figures && height > 0 && onBaseline && (oldStyle || shorter)) {
                    word[end - 1]->classes[0] = 's';
                    return;
                }
            }

            // A number whose figures after its first read as letters ("3So",
            // "2S"); a "g" after figures is a unit.
            if (IsDigitChar(bare[0]) && bare.back() != 'g' && FiguresAndLookAlikes(bare) && !Valid(context, bare)) {
                WriteFigures(word, 0, end);
                return;
            }

            // A number before a percent sign or a unit ("zoo%", "So Hz", "IS
            // minutes"), of two glyphs or more, or one "z", "g" or round.
            const std::string figures = !bare.empty() && bare.back() == '%' ? bare.substr(0, end - 1) : bare;
            const bool longEnough =
                figures.size() >= 2 || (figures.size() == 1 && CodeIn(static_cast<uint8_t>(figures[0]), "zgoO"));
            if (longEnough && FiguresAndLookAlikes(figures) &&
                (figures.size() < bare.size() || (end == text.size() && BeforeAUnit(word.back())))) {
                WriteFigures(word, 0, figures.size());
                return;
            }

            // A "t" and rounds before a percent sign ("too%"): the old-style
            // "100" whose "1" reads as the short "t".
            if (bare.size() >= 3 && bare.back() == '%' && ShortTAndRounds(bare.substr(0, end - 1))) {
                WriteOneAndZeros(word, 0, end - 1);
                return;
            }

            // A stroke and rounds on a line of figures ("until Io", "lo
            // or zoo"): an old-style "10", "100" or "1000". Two glyphs are
            // taken even where the word list knows them ("lo"); a longer
            // known word ("loo") stays, and so does a word right after a
            // number, where a small "t" read "l" is the "to" of a range
            // ("25 lo 30").
            const CharNode* before = word.front()->prev;
            const bool afterNumber =
                before != nullptr && before->space && before->prev != nullptr && IsDigitCode(CodeOfNode(before->prev));
            if (lineHasFigure && !afterNumber && bare.size() >= 2 && bare.size() <= 4 &&
                CodeIn(static_cast<uint8_t>(bare[0]), "lI") && bare.find_first_not_of("oO", 1) == std::string::npos &&
                (bare.size() == 2 || !Valid(context, bare))) {
                WriteFigures(word, 0, end);
                return;
            }

            // Words with a "z" or "g" on a line of figures.
            if (!lineHasFigure || bare.find_first_of("zg") == std::string::npos) return;
            for (char c : bare)
                if (!IsDigitChar(c) && !CodeIn(static_cast<uint8_t>(c), "oOlIzg$%,:.-")) return;
            if (Valid(context, bare)) return;
            if (bare.back() == 'g') {
                // A unit after its number.
                if (end >= 2 && IsDigitChar(bare[end - 2])) return;
                if (end == 1 && afterNumber) return;
            }
            WriteFigures(word, 0, end);
        });
}

// The smallest distance among the glyph's candidates of the classes
// `codes`; INT32_MAX for none.
int32_t CandidateDistance(const CharNode* n, const char* codes) {
    int32_t best = INT32_MAX;
    for (int k = 0; k < n->candidateCount; ++k)
        if (CodeIn(n->classes[k], codes)) best = std::min<int32_t>(best, n->distances[k]);
    return best;
}

// Of the old-style figures only "0", "1" and "2" stand on the baseline at
// the small letters' height; "3", "4", "5", "7" and "9" hang below it and
// "6" and "8" rise above it, and lining figures all stand as tall as the
// capitals. A glyph in a word of figures read as one of the others that
// neither hangs nor rises (its foot on the baseline, its top no more than
// a fifth above the small letters) is the nearest of "0", "1" and "2" among
// its candidates when that reads within 1.25 times its distance (the "2"
// of a face never trained on read "3": "12" read "13", "4.2%" "4.3%").
// Calls `treat` on each word of the line made of figures and their marks
// alone, with at least one figure.
template <typename Treat>
void WalkWordsOfFigures(CharNode* line, Treat treat) {
    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c) || CodeIn(c, "$%,-:./"); },
        [&](const std::vector<CharNode*>& word) {
            bool figure = false;
            for (const CharNode* n : word) {
                const uint16_t c = CodeOfNode(n);
                if (IsDigitCode(c))
                    figure = true;
                else if (!CodeIn(c, "$%,-:./"))
                    return;
            }
            if (figure) treat(word);
        });
}

// A glyph standing on the baseline no taller than a fifth above the small
// letters and at least half their height: where old-style figures stand.
bool StandsAtSmallHeight(const CharNode* n, int baseline, int xHeight) {
    return std::abs(n->bottom - baseline) <= std::max(1, xHeight / 8) && 5 * (n->top - baseline) <= 6 * xHeight &&
           2 * (n->top - n->bottom + 1) >= xHeight;
}

void SmallFiguresReadAsTallOrHanging(LineContext& context) {
    const int baseline = context.metrics.baseline;
    const int xHeight = context.metrics.xHeight - baseline;
    if (xHeight < 6) return;
    WalkWordsOfFigures(context.line, [&](const std::vector<CharNode*>& word) {
        for (CharNode* n : word) {
            if (!CodeIn(CodeOfNode(n), "3456789")) continue;
            if (!StandsAtSmallHeight(n, baseline, xHeight)) continue;
            int best = -1;
            for (int k = 1; k < n->candidateCount; ++k)
                if (CodeIn(n->classes[k], "012") && (best < 0 || n->distances[k] < n->distances[best])) best = k;
            if (best < 0 || 4 * int64_t{n->distances[best]} > 5 * int64_t{n->distances[0]}) continue;
            std::swap(n->classes[0], n->classes[best]);
            std::swap(n->distances[0], n->distances[best]);
        }
    });
}

// Old-style "1" and "2" both stand on the baseline at the small letters'
// height, and neither reads well as a figure: the "1", a stem with a flag
// and a foot serif, reads "I", "l" or, in small type, "z" better than as
// any figure and comes out "2" once its word is taken for a number ("Ioo%"
// turned "zoo%" by the word list, "lz" written "22"); the wide "2" reads
// every figure poorly and "1" may win. Their widths tell them apart: the
// "1" is at most two thirds as wide as tall with its serifs, the "2" at
// least four fifths. Where the glyphs of a word are all figures and their
// marks, such a glyph (no taller than a fifth above the small letters, its
// foot on the baseline) read
// - "2", narrower than three quarters of its height, is a "1" when a
//   stroke candidate ("I", "l", "1") reads within 1.4 times its distance;
// - "1", at least three quarters as wide as tall, is a "2" when a "2", "z"
//   or "Z" candidate reads within 1.2 times its distance (a glyph that
//   wide is no stroke, whatever its stroke readings say).
// Figures as tall as the capitals (lining figures) are left alone.
void OldStyleOnesAndTwosByShape(LineContext& context) {
    const int baseline = context.metrics.baseline;
    const int xHeight = context.metrics.xHeight - baseline;
    if (xHeight < 6) return;
    WalkWordsOfFigures(context.line, [&](const std::vector<CharNode*>& word) {
        for (CharNode* n : word) {
            const uint16_t c = CodeOfNode(n);
            if (c != '1' && c != '2') continue;
            const int height = n->top - n->bottom + 1, width = Width(n);
            if (!StandsAtSmallHeight(n, baseline, xHeight)) continue;
            if (c == '2' && 4 * width < 3 * height) {
                const int32_t stroke = CandidateDistance(n, "Il1");
                if (stroke != INT32_MAX && 10 * int64_t{stroke} <= 14 * int64_t{n->distances[0]}) n->classes[0] = '1';
            } else if (c == '1' && 4 * width >= 3 * height) {
                const int32_t two = CandidateDistance(n, "2zZ");
                if (two != INT32_MAX && 5 * int64_t{two} <= 6 * int64_t{n->distances[0]}) n->classes[0] = '2';
            }
        }
    });
}

// A letter read right before a figure of its word, in a code or number the
// word list does not know ("B12" read "Bf2", "Bi2" or "Bt2", "12" read
// "l2"): a figure the classifier never learnt (a flagged "1" of an
// old-style or a Didone face) reads as the letter it resembles, and the
// figure beside it says which reading the word wants. Such a glyph, a
// small letter or a stroke ("I", "|") at the word's start or after a
// figure or a capital (no "O" or "I", a round or stroke the number passes
// read: "2023/0457" read "2023JOq57"), takes its nearest figure candidate
// when that reads within 1.3 times its distance; the word must end in
// figures after it, one of them no "1" or "0" (those stand for strokes and
// rounds as often: "Doll" read "Do11" is no code). A small letter after a
// small letter ("mp3"), letters after the figures (units, ordinal endings:
// "5th", "250g", a decade's "s") and a word the other figure passes read
// ("i97os") are left alone.
void LettersBeforeFiguresReadAsFigures(LineContext& context) {
    WalkWords(
        context.line, [](uint16_t c) { return IsAlnum(c); },
        [&](const std::vector<CharNode*>& word) {
            if (word.size() < 2 || Valid(context, TextOf(word))) return;
            // The figures that close the word; the glyph judged stands
            // right before them.
            size_t at = word.size();
            bool telling = false;
            for (; at > 0 && IsDigitCode(CodeOfNode(word[at - 1])); --at)
                if (!CodeIn(CodeOfNode(word[at - 1]), "01")) telling = true;
            if (at == 0 || at == word.size() || !telling) return;
            CharNode* n = word[--at];
            const uint16_t c = CodeOfNode(n);
            if (!(IsLower(c) || CodeIn(c, "I|"))) return;
            if (at > 0 && !IsDigitCode(CodeOfNode(word[at - 1])) &&
                (!IsUpper(CodeOfNode(word[at - 1])) || CodeIn(CodeOfNode(word[at - 1]), "OI")))
                return;
            int best = -1;
            for (int k = 1; k < n->candidateCount; ++k)
                if (IsDigitCode(n->classes[k]) && (best < 0 || n->distances[k] < n->distances[best])) best = k;
            if (best < 0 || 10 * int64_t{n->distances[best]} > 13 * int64_t{n->distances[0]}) return;
            std::swap(n->classes[0], n->classes[best]);
            std::swap(n->distances[0], n->distances[best]);
        });
}

// A capital drawn as its small letter ("O" and "o", "S" and "s") is told
// from it by its height alone, and a reading of a cut whose rows came out
// a little off takes a small "o" for the capital ("closed On public"). A
// word's first letter read as such a capital whose top stands at most a
// row above the middle top of the line's small letters, while the line's
// capitals and ascenders (their middle top) rise four rows or more above
// them, is the small letter where that makes a listed word.
void CapitalsAsShortAsSmallLetters(LineContext& context) {
    int small = 0, foot = 0;
    if (!SmallLetterBand(context.line, kBandLetters, &small, &foot)) return;
    std::vector<int> tall;
    for (const CharNode* n = context.line->firstChild; n != nullptr; n = n->next)
        if (!n->space && CodeIn(CodeOfNode(n), "bdhklABDEFHKLMNPRT")) tall.push_back(n->top);
    if (tall.empty()) return;
    std::sort(tall.begin(), tall.end());
    const int tallTop = tall[tall.size() / 2];
    if (tallTop < small + 4) return;
    WalkWords(
        context.line, [](uint16_t c) { return IsLower(c) || IsUpper(c); },
        [&](const std::vector<CharNode*>& word) {
            CharNode* first = word.front();
            const uint16_t c = CodeOfNode(first);
            if (!CodeIn(c, "COSVWXZ") || first->top > small + 1 || std::abs(first->bottom - foot) > 1) return;
            std::string text = TextOf(word);
            text[0] = static_cast<char>(c + ('a' - 'A'));
            if (!Valid(context, text)) return;
            first->classes[0] = static_cast<uint8_t>(text[0]);
        });
}

// A small "r" read as "t": in small serif type the arm of an "r" ends in a
// blob that joins the stem's top serif into a bar, or the arm parts and the
// stem with its serifs reads "t" alone. The height tells them apart: a "t"
// rises above the small letters in every face, if only by a row in
// old-style ones, an "r" stops at their top. A glyph read "t" on the small
// letters' baseline whose top stands no higher than their middle top is an
// "r" where the line's other "t"s rise above those letters by two rows or
// more and two rows above the glyph, every one of them (a face whose "t"s
// read short, a row above the small letters or none, is left alone),
// where that makes a listed word ("to" of an old-style "10" stays, and so
// do the words of an unreadable line).
void ShortTsReadAsR(LineContext& context) {
    int top = 0, foot = 0;
    if (!SmallLetterBand(context.line, kBandLetters, &top, &foot)) return;
    const auto onBaseline = [&](const CharNode* n) { return std::abs(n->bottom - foot) <= 1; };
    const int tTop = RisingTTop(context.line, top, foot);
    if (tTop == 0) return;
    WalkWords(
        context.line, [](uint16_t c) { return IsAlnum(c); },
        [&](const std::vector<CharNode*>& word) {
            std::string text = TextOf(word);
            std::vector<size_t> sites;
            for (size_t i = 0; i < word.size(); ++i)
                if (text[i] == 't' && onBaseline(word[i]) && word[i]->top <= top && word[i]->top + 2 <= tTop)
                    sites.push_back(i);
            if (sites.empty()) return;
            for (size_t i : sites) text[i] = 'r';
            if (!Valid(context, text)) return;
            for (size_t i : sites) word[i]->classes[0] = 'r';
        });
}

// A tall "l" whose top serif slants like a flag reads "1", and the glyph of
// a doubled "l" reads "1" twice, where no dictionary pass mends a word with
// two figures ("wi11", "fa11", "Ca11"). A word of letters and ones, a small
// letter among them, three glyphs or more, that the list does not know is
// read with "l" for every "1" where that makes it listed. A code of
// capitals and figures ("A11", "B12") holds no small letter, and a short
// one ("1a") is left.
void OnesAmongSmallLetters(LineContext& context) {
    WalkWords(
        context.line, [](uint16_t c) { return IsAlnum(c); },
        [&](const std::vector<CharNode*>& word) {
            std::string text = TextOf(word);
            bool small = false, one = false;
            for (char c : text) {
                const uint8_t u = static_cast<uint8_t>(c);
                if (u >= '0' && u <= '9' && u != '1') return;
                small = small || IsLower(u);
                one = one || u == '1';
            }
            if (text.size() < 3 || !small || !one || Valid(context, text)) return;
            std::replace(text.begin(), text.end(), '1', 'l');
            if (!Valid(context, text)) return;
            for (size_t i = 0; i < word.size(); ++i)
                if (CodeOfNode(word[i]) == '1') word[i]->classes[0] = 'l';
        });
}

// At 12-16 px the dot of an "i" can run into its stem, and the glyph reads
// "1" or "l" ("is" read "1s" or "ls", "in." read "1n."). A word of letters
// with one "1" among them, or else one "l", and another small letter, that
// the list does not know, and would not know with an "l" there either, is
// read with an "i" there where the glyph offers one among its candidates
// and that makes the word listed. Two glyphs are enough: "1s", "1t", "1n"
// and "1f" are no numbers, and of two-letter words the one with the "i"
// is the common one ("is" before "ls").
void DottedIsReadAsOnes(LineContext& context) {
    WalkWords(
        context.line, [](uint16_t c) { return IsLower(c) || IsUpper(c) || c == '1'; },
        [&](const std::vector<CharNode*>& word) {
            if (word.size() < 2) return;
            std::string text = TextOf(word);
            // The one "1" of the word, else its one "l".
            const auto ones = std::count(text.begin(), text.end(), '1');
            const auto ells = std::count(text.begin(), text.end(), 'l');
            const char stroke = ones > 0 ? '1' : 'l';
            const auto small = std::count_if(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            if ((ones > 0 ? ones : ells) != 1 || small == ells || Valid(context, text)) return;
            const int site = static_cast<int>(text.find(stroke));
            if (site == 0 && text.substr(1) == "st") return;  // "1st"
            CharNode* g = word[static_cast<size_t>(site)];
            bool offers = false;
            for (int k = 1; k < g->candidateCount && !offers; ++k) offers = g->classes[k] == 'i';
            if (!offers) return;
            text[static_cast<size_t>(site)] = 'l';
            if (word.size() > 2 && Valid(context, text)) return;
            text[static_cast<size_t>(site)] = 'i';
            if (!Valid(context, text)) return;
            g->classes[0] = 'i';
        });
}

// An old-style "1" is a stem with a flag at the small letters' height and
// reads "I" or "l" far better than as a figure ("B12" read "BI2"). A
// stroke letter read so, no taller than a fifth above the small letters
// (a capital or an "l" reaches higher), its foot on the baseline and a
// figure touching it in its word, is that "1". After a small letter it is
// left alone: there the stroke is more likely a word's last letter whose
// space before the number was lost ("ofl4-18"), and making it a figure
// would only help that joined reading win.
void ShortStrokesBesideFigures(LineContext& context) {
    const int baseline = context.metrics.baseline;
    const int xHeight = context.metrics.xHeight - baseline;
    if (xHeight < 6) return;
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        if (n->space || !CodeIn(CodeOfNode(n), "Il")) continue;
        if (n->prev != nullptr && !n->prev->space && IsLower(CodeOfNode(n->prev))) continue;
        const bool beside = (n->prev != nullptr && !n->prev->space && IsDigitCode(CodeOfNode(n->prev))) ||
                            (n->next != nullptr && !n->next->space && IsDigitCode(CodeOfNode(n->next)));
        if (!beside) continue;
        if (std::abs(n->bottom - baseline) > std::max(1, xHeight / 8) || 5 * (n->top - baseline) > 6 * xHeight)
            continue;
        n->classes[0] = '1';
    }
}

// Whether a stroke read "1" shows no flag: the ink joined to its stem
// reaches no further left of the stem in its top quarter than right of it.
// A "1" bends its flag down to the left from its top; a capital "I" is a
// bare stem or carries its serifs on both sides. Ink parted from the stem
// by a clear column (an opening quote united with the stroke) is no flag.
bool StemWithoutFlag(const CharNode* g) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || h < 6 || w < 1) return false;
    const auto ink = [&](int x, int y) { return g->bitmap[static_cast<size_t>(y) * w + x] == 0; };
    std::vector<int> lefts, rights;
    for (int y = h / 3; y <= 2 * h / 3; ++y) {
        int l = -1, r = -1;
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) {
                if (l < 0) l = x;
                r = x;
            }
        if (l >= 0) lefts.push_back(l), rights.push_back(r);
    }
    if (lefts.empty()) return false;
    std::sort(lefts.begin(), lefts.end());
    std::sort(rights.begin(), rights.end());
    const int stemLeft = lefts[lefts.size() / 2], stemRight = rights[rights.size() / 2];
    if (stemRight < stemLeft || 4 * (stemRight - stemLeft + 1) > h) return false;
    // The ink joined to the stem (eight neighbours): the pieces its middle
    // row passes through.
    std::vector<int32_t> label;
    modules::LabelInkPieces(g->bitmap, w, h, 0, &label);
    std::vector<int32_t> stemPieces;
    const int y0 = h / 2;
    for (int x = stemLeft; x <= stemRight; ++x)
        if (const int32_t p = label[static_cast<size_t>(y0) * w + x];
            p >= 0 && std::find(stemPieces.begin(), stemPieces.end(), p) == stemPieces.end())
            stemPieces.push_back(p);
    const auto joined = [&](int x, int y) {
        const int32_t p = label[static_cast<size_t>(y) * w + x];
        return p >= 0 && std::find(stemPieces.begin(), stemPieces.end(), p) != stemPieces.end();
    };
    int left = 0, right = 0;
    bool top = false;
    for (int y = h - std::max(2, h / 4); y < h; ++y)  // row 0 is the foot
        for (int x = 0; x < w; ++x) {
            if (!joined(x, y)) continue;
            top = true;
            left = std::max(left, stemLeft - x);
            right = std::max(right, x - stemRight);
        }
    return top && left <= right;
}

// A mark that opens or closes a word, rising above the small letters from
// above their middle, is a quote, whatever it was read as. At 12-16 px the
// two ticks of a double quote fuse into one blob that reads as a full
// stop, hyphen or tilde ("-I don't", ".I", "so,.") or as a single
// apostrophe: none of those stands so high at a word's edge (a hyphen or
// dash sits at the small letters' middle, a stop and a comma on the
// baseline). The blob is a double quote when it is at least as wide as it
// is tall or the line quotes with double quotes elsewhere (one tick of the
// pair may be lost to the grey), else a single one; an apostrophe read as
// such stays one but for those two. Inside a word nothing changes ("don't",
// "O'Neill").
void RaisedMarksAtWordEdgesAsQuotes(LineContext& context) {
    int small = 0, foot = 0;
    if (!SmallLetterBand(context.line, kBandLetters, &small, &foot) || small - foot < 4) return;
    const auto wordGlyph = [](const CharNode* n) { return n != nullptr && !n->space && IsAlnum(CodeOfNode(n)); };
    bool doubleQuotes = false;
    for (const CharNode* n = context.line->firstChild; n != nullptr; n = n->next)
        doubleQuotes = doubleQuotes || (!n->space && CodeOfNode(n) == 0x22);
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        if (n->space || n->candidateCount == 0) continue;
        const uint16_t c = CodeOfNode(n);
        if (!CodeIn(c, ".,-~'`^")) continue;
        // Opening: a space or the line's start before it, a letter or digit
        // after it, clear of its columns (an i's dot stands over its stem).
        const bool opens = (n->prev == nullptr || n->prev->space) && wordGlyph(n->next) && n->right < n->next->left;
        // Closing: a space or the line's end after it, a letter or digit
        // before it or before the comma or stop it follows.
        const CharNode* before = n->prev;
        while (before != nullptr && !before->space && CodeIn(CodeOfNode(before), ",.!?")) before = before->prev;
        const bool closes = (n->next == nullptr || n->next->space) && wordGlyph(before) && before->right < n->left;
        if (!opens && !closes) continue;
        // Its top above the small letters, its foot above their middle.
        if (2 * n->bottom <= small + foot || n->top <= small + 1) continue;
        const int w = Width(n), h = n->top - n->bottom + 1;
        const bool twoTicks = (w >= h && w >= 3) || doubleQuotes;
        if ((c == '\'' || c == '`') && !twoTicks) continue;
        n->classes[0] = twoTicks ? 0x22 : '\'';
    }
}

// A "1" standing alone before a word of small letters is the pronoun "I"
// when its glyph shows no flag ("1 would like"; an opening quote before it
// may have been united with it: "I don't" read "1 don't"). A "1" with its
// flag is left a figure ("1 cup").
void FlaglessOnesBeforeWords(LineContext& context) {
    const auto plainWordAfter = [](const CharNode* n) {
        const CharNode* q = n->next != nullptr ? n->next->next : nullptr;
        if (q == nullptr || q->space || !IsLower(CodeOfNode(q))) return false;
        for (; q != nullptr && !q->space; q = q->next) {
            const uint16_t c = CodeOfNode(q);
            if (!IsLower(c) && c != '\'' && !(CodeIn(c, ",.;:!?") && (q->next == nullptr || q->next->space)))
                return false;
        }
        return true;
    };
    // Alone, or after an opening quote that stands alone before it.
    const auto opensWord = [](const CharNode* n) {
        const CharNode* p = n->prev;
        if (p != nullptr && !p->space && CodeIn(CodeOfNode(p), "\"'")) p = p->prev;
        return p == nullptr || p->space;
    };
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        if (n->space || CodeOfNode(n) != '1' || !opensWord(n) || n->next == nullptr || !n->next->space) continue;
        if (plainWordAfter(n) && StemWithoutFlag(n)) n->classes[0] = 'I';
    }
}

// How many columns the right edge of a glyph read "h" draws in at its foot,
// -1 when the glyph shows no bowl. A leg stands upright to the baseline, or
// turns out at its foot; the bowl of a "b" narrows toward its foot, and in
// small type its lower arc, fainter than the stem, may be lost with the ink
// that closed it, leaving an "h" ("band" read "hand"). The right edge of
// the middle rows of the small letters' band (from a quarter to three
// quarters of its height: the leg, or the bowl at its widest) is set
// against that of the glyph's two lowest rows: both must lie left of it,
// the lowest by a third of the bowl's width or more. The stem (its right
// edge taken from the rows above the small letters) must stand in the left
// third of the glyph, and the lowest row must hold ink apart from it (else
// the leg is merely cut short).
int FootDrawsIn(const CharNode* g, int small, int foot) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || w < 4 || h < 3 || small - foot < 6 || g->top <= small + 1) return -1;
    const auto rightmost = [&](int y) {
        const uint8_t* row = g->bitmap + static_cast<size_t>(y) * w;
        for (int x = w - 1; x >= 0; --x)
            if (row[x] == 0) return x;
        return -1;
    };
    const auto middle = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1 : v[v.size() / 2];
    };
    std::vector<int> stem, edge;
    for (int y = small + 1 - g->bottom; y < h; ++y)
        if (const int r = rightmost(y); r >= 0) stem.push_back(r);
    const int band = small - foot;
    for (int y = std::max(0, foot + band / 4 - g->bottom); y <= std::min(h - 1, foot + 3 * band / 4 - g->bottom); ++y)
        if (const int r = rightmost(y); r >= 0) edge.push_back(r);
    const int stemRight = middle(stem), edgeRight = middle(edge);
    if (stemRight < 0 || edgeRight < 0 || 3 * stemRight >= w) return -1;
    const int lowest = rightmost(0), next = rightmost(1);
    if (lowest <= stemRight + 1 || next < 0 || next >= edgeRight || 3 * (edgeRight - lowest) < edgeRight - stemRight)
        return -1;
    return edgeRight - lowest;
}

// A "b" whose bowl lost its foot, read "h": a glyph read "h" on the
// baseline whose right edge draws in toward its foot by two columns or
// more is the "b" where that makes a listed word ("hack" and "he" are
// listed too: the glyph decides, the list only keeps out junk words).
// Lines measured noisy or blurred are left alone: grain and blur shape
// feet of their own.
void BowlsReadAsH(LineContext& context) {
    if (context.conditions.noisy || context.conditions.blurred) return;
    int small = 0, foot = 0;
    if (!SmallLetterBand(context.line, kBandLetters, &small, &foot)) return;
    WalkWords(
        context.line, [](uint16_t c) { return IsLower(c) || IsUpper(c); },
        [&](const std::vector<CharNode*>& word) {
            std::string text = TextOf(word);
            std::vector<size_t> sites;
            for (size_t i = 0; i < word.size(); ++i)
                if (text[i] == 'h' && std::abs(word[i]->bottom - foot) <= 1 && FootDrawsIn(word[i], small, foot) >= 2)
                    sites.push_back(i);
            if (sites.empty()) return;
            for (size_t i : sites) text[i] = 'b';
            if (!Valid(context, text)) return;
            for (size_t i : sites) word[i]->classes[0] = 'b';
        });
}

// Whether the bracket `n` reads has a partner on the line: a closing one
// after an opening one, an opening one before a closing one.
bool BracketHasPartner(const CharNode* n) {
    static constexpr const char* kOpen = "([{";
    static constexpr const char* kClose = ")]}";
    const uint16_t c = CodeOfNode(n);
    const char* open = std::strchr(kOpen, static_cast<char>(c));
    if (open != nullptr) {
        const uint16_t partner = static_cast<uint8_t>(kClose[open - kOpen]);
        for (const CharNode* m = n->next; m != nullptr; m = m->next)
            if (!m->space && CodeOfNode(m) == partner) return true;
        return false;
    }
    const uint16_t partner = static_cast<uint8_t>(kOpen[std::strchr(kClose, static_cast<char>(c)) - kClose]);
    for (const CharNode* m = n->prev; m != nullptr; m = m->prev)
        if (!m->space && CodeOfNode(m) == partner) return true;
    return false;
}

// Small type draws a stem with serifs or a curled foot ("l", "f", "t") near
// a bracket's shape, and the classifier takes the bracket by a little ("o["
// for "of", "[eave", "coo[,", "a[[" for "all"). A bracket in a run of
// letters with no partner on the line is a letter when one of its letter
// candidates lies close behind it (within three quarters again of its
// distance) and makes the run a listed word: of the readings that do, the
// one that costs the least distance. A "t" stops below the line's tallest
// letters: a bracket that reaches their top is no "t" ("wi[[" is "will",
// not "wilt"). A capital only opens the word ("aIl", "III" for "I'll").
// Two such brackets in one run at most.
void LettersReadAsBrackets(LineContext& context) {
    constexpr size_t kMaxSites = 2;
    constexpr int kMaxOptions = 3;
    const auto isBracket = [](uint16_t c) { return CodeIn(c, "()[]{}"); };
    WalkWords(
        context.line, [&](uint16_t c) { return IsLower(c) || IsUpper(c) || isBracket(c); },
        [&](const std::vector<CharNode*>& word) {
            std::vector<size_t> sites;
            for (size_t i = 0; i < word.size(); ++i)
                if (isBracket(CodeOfNode(word[i]))) sites.push_back(i);
            if (sites.empty() || sites.size() > kMaxSites || sites.size() == word.size()) return;
            // A letter or figure that labels an item of a list ("a)").
            if (word.size() == 2 && sites.front() == 1 && CodeOfNode(word[1]) == ')') return;
            const modules::LineMetrics& rows = context.metrics;
            const int ascenders = rows.top - rows.xHeight;
            const auto reachesTop = [&](const CharNode* n) {
                return rows.xHeight > rows.baseline && ascenders > 0 && 4 * (rows.top - n->top) < ascenders;
            };
            // Each site's letter candidates close behind the bracket.
            std::vector<std::vector<int>> options;
            for (size_t i : sites) {
                const CharNode* n = word[i];
                if (BracketHasPartner(n)) return;
                std::vector<int> letters;
                const uint32_t d0 = n->distances[0];
                for (int k = 1; k < std::min<int>(n->candidateCount, modules::kCandidateSlots); ++k) {
                    const uint16_t c = n->classes[k];
                    const bool letter = IsLower(c) || (IsUpper(c) && i == 0);
                    if (!letter || 4u * n->distances[k] > 7u * d0 || (c == 't' && reachesTop(n))) continue;
                    if (static_cast<int>(letters.size()) < kMaxOptions) letters.push_back(k);
                }
                if (letters.empty()) return;
                options.push_back(std::move(letters));
            }
            const std::string text = TextOf(word);
            std::vector<int> best, pick(sites.size(), 0);
            uint32_t bestCost = UINT32_MAX;
            for (;;) {
                std::string changed = text;
                uint32_t cost = 0;
                for (size_t s = 0; s < sites.size(); ++s) {
                    const CharNode* n = word[sites[s]];
                    const int k = options[s][pick[s]];
                    changed[sites[s]] = static_cast<char>(n->classes[k] & 0xFF);
                    cost += modules::CostOver(n, k);
                }
                if (cost < bestCost && Valid(context, changed)) best = pick, bestCost = cost;
                size_t s = 0;
                while (s < sites.size() && ++pick[s] == static_cast<int>(options[s].size())) pick[s++] = 0;
                if (s == sites.size()) break;
            }
            if (best.empty()) return;
            for (size_t s = 0; s < sites.size(); ++s) {
                CharNode* n = word[sites[s]];
                MoveCandidateToFront(n->classes, n->distances, options[s][best[s]]);
            }
        });
}

// An apostrophe inside a word ("don't", "It's", "O'Neill") is a short
// stroke at the top, and the classifier, which sees its shape without its
// place, may read it as the stem of an "l", an "I" or a "1". Every stem
// letter stands on the baseline: a stroke read so between two letters of
// its word, apart from both, whose foot stands above the middle of the small
// letters and whose top rises above them is the apostrophe.
void RaisedStrokesBetweenLetters(const LineContext& context) {
    const modules::LineMetrics& rows = context.metrics;
    const int band = rows.xHeight - rows.baseline;
    if (band < 2) return;
    const auto letter = [](const CharNode* n) {
        return n != nullptr && !n->space && (IsLower(CodeOfNode(n)) || IsUpper(CodeOfNode(n)));
    };
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        if (n->space || !CodeIn(CodeOfNode(n), "lI1|i") || !letter(n->prev) || !letter(n->next)) continue;
        const bool raised = 2 * (n->bottom - rows.baseline) >= band && n->top > rows.xHeight;
        const bool apart = n->left + n->right > 2 * n->prev->right && n->left + n->right < 2 * n->next->left;
        const bool stroke = n->top - n->bottom + 1 >= 2 * Width(n) - 1;
        if (raised && apart && stroke) n->classes[0] = '\'';
    }
}

// A colon or a semicolon whose dots stand apart reads as two marks, the
// upper dot as a stop or a quote and the lower one as a stop or a comma
// ("minutes;" read "minutes,." or "minutes,\""). Two marks beside each
// other whose columns overlap, the one wholly above the other and no higher
// than the small letters (a quote rises above them), are one: a ";" where
// the lower one is a comma, a ":" where it is a stop.
void StackedMarksAsColons(LineContext& context) {
    const modules::LineMetrics& rows = context.metrics;
    const int band = rows.xHeight - rows.baseline;
    if (band < 3) return;
    const auto mark = [](const CharNode* n) { return n != nullptr && !n->space && CodeIn(CodeOfNode(n), ".,'`\""); };
    for (CharNode* p = context.line->firstChild; p != nullptr && p->next != nullptr; p = p->next) {
        CharNode* q = p->next;
        if (!mark(p) || !mark(q)) continue;
        CharNode* upper = p->bottom > q->top ? p : q->bottom > p->top ? q : nullptr;
        if (upper == nullptr) continue;
        CharNode* lower = upper == p ? q : p;
        const bool overlap = std::max(p->left, q->left) <= std::min(p->right, q->right);
        const bool inBand =
            upper->top <= rows.xHeight + std::max(1, band / 4) && 3 * (upper->bottom - rows.baseline) >= band;
        const bool foot = CodeIn(CodeOfNode(lower), ".,") && 3 * (lower->top - rows.baseline) < 2 * band;
        if (!overlap || !inBand || !foot) continue;
        p->classes[0] = CodeOfNode(lower) == ',' ? ';' : ':';
        TakePieceIntoGlyph(context, p, q);
    }
}

// How a bracket's glyph draws its ends: square where the top and the foot
// rows of its ink leave the stem's outer edge at a corner (the binarisation
// may round the corner's last pixel off), round where the stroke bends in
// over its last rows, two columns or more in its end row and still one in
// the row within, as a parenthesis does however squarely a face draws it.
enum class BracketEnds { kUnknown, kSquare, kRound };

BracketEnds EndsOfBracket(const CharNode* g, bool opening) {
    const int w = Width(g), h = g->top - g->bottom + 1;
    if (g->bitmap == nullptr || w < 2 || h < 10 || h < 3 * w) return BracketEnds::kUnknown;
    // The column nearest the outer side holding ink in row y; w when none.
    const auto outer = [&](int y) {
        for (int i = 0; i < w; ++i) {
            const int x = opening ? i : w - 1 - i;
            if (g->bitmap[static_cast<size_t>(y) * w + x] == 0) return i;
        }
        return w;
    };
    int stem = w;
    for (int y = h / 4; y < h - h / 4; ++y) stem = std::min(stem, outer(y));
    if (stem >= w) return BracketEnds::kUnknown;
    int square = 0, round = 0;
    for (const auto& [end, within] : {std::pair{h - 1, h - 2}, std::pair{0, 1}}) {
        const int a = outer(end) - stem, b = outer(within) - stem;
        if (a <= 1 && b <= 0) ++square;
        if (a >= 2 && b >= 1) ++round;
    }
    return square == 2 ? BracketEnds::kSquare : round == 2 ? BracketEnds::kRound : BracketEnds::kUnknown;
}

// Some faces draw parentheses nearly square, straight stems whose ends bend
// in at a rounded corner, and the classifier reads them "[" and "]"
// ("(212)" read "[212]"). A square bracket's arms leave its stem at a
// corner: a "[" or "]" whose ends both begin inside the stem's outer edge
// is a parenthesis. Brackets pair: one whose partner on the line is of the
// other kind takes that kind where its own ends do not show a square
// bracket ("(212]" is "(212)"), and where they show one the partner follows
// when its own ends are round.
void RoundOrSquareBrackets(const LineContext& context) {
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        const uint16_t c = CodeOfNode(n);
        if (!CodeIn(c, "[]")) continue;
        if (EndsOfBracket(n, c == '[') == BracketEnds::kRound) n->classes[0] = c == '[' ? '(' : ')';
    }
    std::vector<CharNode*> open;
    for (CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        const uint16_t c = CodeOfNode(n);
        if (CodeIn(c, "([")) open.push_back(n);
        if (!CodeIn(c, ")]") || open.empty()) continue;
        CharNode* first = open.back();
        open.pop_back();
        const bool round = CodeOfNode(first) == '(';
        if (round == (c == ')')) continue;
        CharNode* square = round ? n : first;
        CharNode* other = round ? first : n;
        if (EndsOfBracket(square, square == first) != BracketEnds::kSquare) {
            square->classes[0] = square == first ? '(' : ')';
        } else if (EndsOfBracket(other, other == first) == BracketEnds::kRound) {
            continue;
        } else {
            other->classes[0] = other == first ? '[' : ']';
        }
    }
}

}  // namespace

bool EnglishModule::FixBracketsDigitsQuotes(LineContext& context) {
    CharNode* line = context.line;
    if (line == nullptr) return true;

    RaisedStrokesBetweenLetters(context);
    LettersReadAsBrackets(context);
    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c) || CodeIn(c, "()/[\\-"); },
        [&](const std::vector<CharNode*>& word) {
            std::string text = TextOf(word);
            if (text.find_first_of("()[EJ") == std::string::npos || Valid(context, text)) return;
            const bool openE = text.front() == 'E';
            const bool closeJ = text.back() == 'J' && std::count(text.begin(), text.end(), 'J') == 1;
            if (openE || closeJ) {
                if (openE) text.front() = '[';
                if (closeJ) text.back() = ']';
                std::string bare;
                for (char c : text)
                    if (!CodeIn(static_cast<uint8_t>(c), "()[]")) bare.push_back(c);
                bool caseChange = false;
                for (size_t i = 1; i < bare.size(); ++i)
                    caseChange = caseChange ||
                                 (IsLower(static_cast<uint8_t>(bare[i - 1])) && IsUpper(static_cast<uint8_t>(bare[i])));
                if (bare.empty() || !Valid(context, bare) || caseChange) return;
                if (openE) word.front()->classes[0] = '[';
                if (closeJ) word.back()->classes[0] = ']';
                return;
            }
            // A "(" is the bowl of a "c", or a stem curled at its foot; a "["
            // is a stem with serifs at top and foot, an "l" or a capital
            // "I": the small letter first.
            std::string untouched;
            std::vector<size_t> at;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '(' || text[i] == '[')
                    at.push_back(i);
                else
                    untouched.push_back(text[i]);
            }
            if (at.empty() || (!untouched.empty() && Valid(context, untouched))) return;
            static constexpr char kReadings[][2] = {{'c', 'l'}, {'c', 'I'}, {'l', 'l'}};
            for (const auto& reading : kReadings) {
                std::string changed = text;
                for (size_t i : at) changed[i] = text[i] == '(' ? reading[0] : reading[1];
                if (!Valid(context, changed)) continue;
                for (size_t i : at) word[i]->classes[0] = static_cast<uint8_t>(changed[i]);
                return;
            }
        });

    StrokesReadAsClosingBrackets(context);
    QuestionMarksReadAsSevens(line);
    ArmsOfRReadAsMarks(context);
    ApostrophesOfContractions(context);
    MergePercentPieces(context);
    FullStopBeforeSmallLettersIsAComma(context);
    LettersAsTheLinesShapes(context);
    SpacesAfterOnesReadF(context);
    SpacesInsideNumbers(context);
    OnesReadAsBracketsOrF(context);
    DollarSignsWithShortBars(context);

    // A "1" with a long flag reads "f" when blurred or noisy; the zeros after
    // it then read "o" or "O" ("foo", "fOO%"). Small letters stand at the
    // x-height, zeros as tall as the "1": an "f" and two or more rounds
    // nearly as tall as it, with nothing else but a closing "%", are a number.
    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c) || c == '%'; },
        [&](const std::vector<CharNode*>& word) {
            size_t n = word.size();
            if (n > 0 && CodeOfNode(word[n - 1]) == '%') --n;
            if (n < 3 || CodeOfNode(word[0]) != 'f') return;
            const int tall = word[0]->top - word[0]->bottom + 1;
            for (size_t i = 1; i < n; ++i) {
                if (!CodeIn(CodeOfNode(word[i]), "oO0") || 10 * (word[i]->top - word[i]->bottom + 1) < 8 * tall) return;
            }
            word[0]->classes[0] = '1';
            for (size_t i = 1; i < n; ++i) word[i]->classes[0] = '0';
        });

    // A number word: digits, "$", "%" and "," with letters that look like
    // digits. Hyphens, colons and full stops may stand between its parts (a
    // range, a time, a decimal point) and are left as they are. A word with
    // one digit is read as a number only when it begins with that digit and
    // its letters are round or stroke look-alikes (o, O, l, I: "1OO"), and a
    // final "s" after digits (or the round O of old-style figures) is a
    // plural ("1970s"), not a 5. A word after a dollar sign is an amount.
    // A word with a part of letters that look like no digit (a code,
    // "5591-AX-207" read "SS91-AX-207") is judged part by part between its
    // hyphens, colons and full stops.
    bool memory = true;
    const auto isJoiner = [](char c) { return CodeIn(static_cast<uint8_t>(c), "-:."); };
    // True when the glyphs were read as a number or need not be; false when
    // a letter that looks like no digit stands in the way.
    const auto readNumber = [&](const std::vector<CharNode*>& word) {
        const std::string text = TextOf(word);
        const auto isNumberChar = [](char c) { return CodeIn(static_cast<uint8_t>(c), "$%,0123456789"); };
        const auto numberChars = std::count_if(text.begin(), text.end(), isNumberChar);
        const auto digits = std::count_if(text.begin(), text.end(),
                                          [](char c) { return CodeIn(static_cast<uint8_t>(c), "0123456789"); });
        bool roundOnly = true;
        for (char c : text)
            if (!isNumberChar(c) && !isJoiner(c) && !CodeIn(static_cast<uint8_t>(c), "oOlI")) roundOnly = false;
        size_t last = text.size();
        while (last > 0 && isJoiner(text[last - 1])) --last;
        bool plural = last > 0 && text[last - 1] == 's';
        for (size_t i = 0; plural && i + 1 < last; ++i)
            if (!isNumberChar(text[i]) && !isJoiner(text[i]) && !CodeIn(static_cast<uint8_t>(text[i]), "oO"))
                plural = false;
        const bool digitFirst = !text.empty() && text[0] >= '0' && text[0] <= '9';
        // After a dollar sign comes an amount: "$SO" is $50, "$i.3" $1.3.
        const bool amount = text.size() >= 2 && text[0] == '$';
        if (numberChars < 2 && !amount && !(digits >= 1 && digitFirst && roundOnly) &&
            !(roundOnly && OldStyleFigures(text) && !Valid(context, text)))
            return true;
        std::vector<uint16_t> mapped;
        if (!EndsOnMemoryShortage([&] { mapped.resize(text.size()); })) {
            memory = false;
            return true;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(text[i]);
            if (isNumberChar(text[i]) || isJoiner(text[i]) || (plural && i + 1 == last)) {
                mapped[i] = c;
            } else if (DigitFor(c) != 0) {
                mapped[i] = static_cast<uint8_t>(DigitFor(c));
            } else if (amount && (c == 'i' || c == 't')) {
                mapped[i] = '1';  // a 1 whose flag stands off as a dot, or an old-style 1 as short as a "t"
            } else {
                return false;
            }
        }
        for (size_t i = 0; i < text.size(); ++i) word[i]->classes[0] = mapped[i];
        return true;
    };
    WalkWords(
        line, [](uint16_t c) { return IsAlnum(c) || CodeIn(c, "$%,-:."); },
        [&](const std::vector<CharNode*>& word) {
            if (!memory || readNumber(word) || !memory) return;
            std::vector<CharNode*> part;
            for (size_t i = 0; i <= word.size(); ++i) {
                if (i < word.size() && !isJoiner(static_cast<char>(CodeOfNode(word[i])))) {
                    part.push_back(word[i]);
                    continue;
                }
                if (part.size() < word.size() && !part.empty()) readNumber(part);
                part.clear();
            }
        });
    if (!memory) return false;
    OldStyleFiguresInNumberContext(context);
    SmallFiguresReadAsTallOrHanging(context);
    OldStyleOnesAndTwosByShape(context);
    ShortStrokesBesideFigures(context);
    LettersBeforeFiguresReadAsFigures(context);
    ThousandsStopsBeforeADecimalStop(line);
    SpacesInsideNumbers(context);
    ShortTsReadAsR(context);
    OnesAmongSmallLetters(context);
    DottedIsReadAsOnes(context);
    CapitalsAsShortAsSmallLetters(context);

    // An "l" standing alone is no English word: it is a "1" or an "I"
    // misread, whichever the glyph's own candidates rank first; before a
    // word of small letters only (no digit, no abbreviation's full stop
    // inside) it is the pronoun when "I" is among them.
    auto beforePlainWord = [](const CharNode* n) {
        const CharNode* q = n->next != nullptr ? n->next->next : nullptr;
        if (q == nullptr || q->space || !IsLower(CodeOfNode(q))) return false;
        for (; q != nullptr && !q->space; q = q->next) {
            const uint16_t c = CodeOfNode(q);
            if (!IsLower(c) && !(CodeIn(c, ",.;:!?") && (q->next == nullptr || q->next->space))) return false;
        }
        return true;
    };
    for (CharNode* n = line->firstChild; n; n = n->next) {
        if (n->space || n->classes[0] != 'l' || (n->prev != nullptr && !n->prev->space) ||
            (n->next != nullptr && !n->next->space))
            continue;
        const bool pronoun = beforePlainWord(n);
        for (int k = 1; k < n->candidateCount; ++k) {
            if ((n->classes[k] == '1' && !pronoun) || n->classes[k] == 'I') {
                std::swap(n->classes[0], n->classes[k]);
                std::swap(n->distances[0], n->distances[k]);
                break;
            }
        }
    }
    BowlsReadAsH(context);
    auto raised = [](const CharNode* n) {
        return !n->space && CodeIn(n->classes[0], "'.") && (n->positionFlags & 128);
    };
    for (CharNode* p = line->firstChild; p && p->next; p = p->next) {
        CharNode* q = p->next;
        if (!raised(p) || !raised(q) || q->left - p->right - 1 > 3 * Width(p)) continue;
        p->classes[0] = 0x22;
        p->right = q->right;
        p->top = std::max(p->top, q->top);
        p->bottom = std::min(p->bottom, q->bottom);
        LayoutTree::ReleaseChar(context.tree, q);
    }
    RaisedMarksAtWordEdgesAsQuotes(context);
    FlaglessOnesBeforeWords(context);
    RoundOrSquareBrackets(context);
    StackedMarksAsColons(context);
    modules::CaseShownByHangAndHeight(line);
    modules::NearTiesTakeTheCaseOfTheirPlace(line,
                                             [&context](const std::string& word) { return Valid(context, word); });
    modules::SizeOnlyLettersTakeTheirCase(line);
    return true;
}

}  // namespace engine::english
