// The West European punctuation and digit stage: letters read as brackets,
// slashes or parentheses, guillemets and quotes read as letters, digits read
// as letters, a few misread Italian short words, and two raised marks joined
// into a double quote. Changes are kept when the word list accepts the
// changed word, except the Italian fixed words, the final n-u-grave pair,
// the digit runs and the quotes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

namespace {

using modules::line_support::CandidateCount;
using modules::line_support::CodeIn;
using modules::line_support::IsSpaceOrMissing;

constexpr int16_t kItalian = 5, kSpanish = 6, kSwedish = 7, kPortuguese = 8, kNorwegian = 9, kDanish = 10;
constexpr uint16_t kLeftGuillemet = 0xAB, kRightGuillemet = 0xBB;
constexpr uint16_t kAGrave = 0xE0, kUAcute = 0xFA, kUGrave = 0xF9;

// Letters that stand for digits in a run of digits.
struct DigitLookAlike {
    char digit;
    char letter;
};
constexpr DigitLookAlike kDigitLookAlikes[] = {{'0', 'o'}, {'0', 'O'}, {'1', 'l'}, {'1', 'I'},
                                               {'2', 'z'}, {'5', 's'}, {'5', 'S'}, {'6', 'b'}};

bool IsLetterOrDigit(uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0xC0 && c <= 0xFF);
}

// Word characters: narrow words take letters, digits and ( ) / [ \ and
// hyphens; wide words apostrophes too.
bool InNarrowWord(uint16_t c) {
    return IsLetterOrDigit(c) || CodeIn(c, "()/[\\-");
}
bool InWideWord(uint16_t c) {
    return InNarrowWord(c) || c == '\'';
}

// Calls treat(word, breaksSoFar) for every word of the line whose glyphs
// `inWord` takes; breaksSoFar counts the breaking glyphs up to and including
// the one that ended the word (the line's end is no break). `treat` may
// change, release or insert glyphs of its word only.
template <typename InWord, typename Treat>
void ForEachWord(CharNode* line, InWord inWord, Treat treat) {
    std::vector<CharNode*> word;
    int breaks = 0;
    for (CharNode* n = line->firstChild; n;) {
        CharNode* next = n->next;
        const bool part = inWord(CodeOfGlyph(n));
        if (part) {
            if (word.size() < kMaxContextWord) word.push_back(n);
            if (next != nullptr) {
                n = next;
                continue;
            }
        } else {
            ++breaks;
        }
        if (!word.empty() && !treat(word, breaks)) return;
        word.clear();
        n = next;
    }
}

std::string TextOf(const std::vector<CharNode*>& word) {
    std::string s;
    for (const CharNode* n : word) s.push_back(static_cast<char>(CodeOfGlyph(n)));
    return s;
}

uint8_t At(const std::string& s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

// Joins glyph `from`'s box into `into` up to `from`'s right edge.
void UniteInto(CharNode* into, const CharNode* from) {
    into->right = from->right;
    into->top = std::max(into->top, from->top);
    into->bottom = std::min(into->bottom, from->bottom);
}

// Whether the glyphs from `from` up to the next space or the line's end are
// a word of letters; an empty run (the line's end) counts as one.
bool LettersUpToSpace(const CharNode* from, bool forward, bool* any) {
    int letters = 0;
    for (const CharNode* x = from; x != nullptr && !x->space; x = forward ? x->next : x->prev) {
        const uint16_t c = CodeOfGlyph(x);
        if (c >= '0' && c <= '9') return false;
        if (IsLetterOrDigit(c)) ++letters;
    }
    if (letters >= 2) *any = true;
    return true;
}

// The mean width of the line's small round and arched letters (a, e, n, o,
// u), which are about as wide as a figure; 0 with fewer than two of them.
int MeanSmallLetterWidth(const CharNode* line) {
    int sum = 0, count = 0;
    for (const CharNode* x = line->firstChild; x != nullptr; x = x->next)
        if (!x->space && CodeIn(CodeOfGlyph(x), "aenou")) sum += x->right - x->left + 1, ++count;
    return count >= 2 ? sum / count : 0;
}

// A zero standing alone among words of letters is the letter O where the
// language writes "o" as a word ("O museu", "pane o pasta"), the glyph reads
// nearly as well as an O and is as wide as one: figures are set about as
// wide as the small letters a, e, n, o and u (a zero at most 1.16 times
// their mean width in the faces seen), a capital O a quarter wider, so a
// zero less than a fifth wider than they are keeps its reading.
void ReadLoneZeroAsLetter(CharNode* line, int16_t languageIndex) {
    // The word list holds no one-letter words.
    if (languageIndex != kItalian && languageIndex != kSpanish && languageIndex != kPortuguese) return;
    const int small = MeanSmallLetterWidth(line);
    if (small == 0) return;
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (CodeOfGlyph(g) != '0' || !IsSpaceOrMissing(g->prev)) continue;
        if (5 * (g->right - g->left + 1) < 6 * small) continue;
        const CharNode* after = g->next;
        while (after != nullptr && !after->space && CodeIn(CodeOfGlyph(after), ",.;:!?")) after = after->next;
        if (!IsSpaceOrMissing(after)) continue;
        bool wordBeside = false;
        if (!LettersUpToSpace(g->prev != nullptr ? g->prev->prev : nullptr, false, &wordBeside) ||
            !LettersUpToSpace(after != nullptr ? after->next : nullptr, true, &wordBeside) || !wordBeside)
            continue;
        for (int k = 1; k < CandidateCount(g); ++k) {
            if (g->classes[k] != 'O' && g->classes[k] != 'o') continue;
            if (static_cast<uint64_t>(g->distances[k]) * 10 <= static_cast<uint64_t>(g->distances[0]) * 13)
                SetGlyphCode(g, g->classes[k]);
            break;
        }
    }
}

// A lone upright stroke between two words is the word "i" where the
// language writes it as one (Italian, Swedish, Norwegian, Danish): on a poor
// scan the dot of an "i" runs into its stem or is lost, and the glyph reads
// "l", "|" or, with grain on the stem, "t" or "f", none of them a word
// there. A capital "I" after a small letter is one too, except in Danish,
// whose "I" is a pronoun; a "1" may be a number and stays.
void ReadLoneStrokeAsI(CharNode* line, int16_t languageIndex) {
    if (languageIndex != kItalian && languageIndex != kSwedish && languageIndex != kNorwegian &&
        languageIndex != kDanish)
        return;
    const auto letter = [](const CharNode* x, bool small) {
        if (x == nullptr || x->space) return false;
        const uint16_t c = CodeOfGlyph(x);
        if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7)) return true;
        return !small && ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7));
    };
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        if (g->space || g->prev == nullptr || g->next == nullptr || !g->prev->space || !g->next->space) continue;
        const uint16_t c = CodeOfGlyph(g);
        const bool stroke = CodeIn(c, "l|tf") || (c == 'I' && languageIndex != kDanish);
        if (stroke && letter(g->prev->prev, true) && letter(g->next->next, false)) SetGlyphCode(g, 'i');
    }
}

// The small letters that set the line's x-height band.
constexpr char kBandLetters[] = "acemnorsuvwxz";

// The glyph's top is within a quarter of the band between the x-height and
// the line's small letters with ascenders (b, d, h, k, l; their median top)
// of those letters' top; false on a line without two of them or without
// its x-height band.
bool RisesToTallLetters(const CharNode* line, const CharNode* glyph) {
    int xTop = 0, xBottom = 0;
    if (!SmallLetterBand(line, kBandLetters, &xTop, &xBottom)) return false;
    std::vector<int> tops;
    for (const CharNode* x = line->firstChild; x != nullptr; x = x->next)
        if (!x->space && CodeIn(CodeOfGlyph(x), "bdhkl")) tops.push_back(x->top);
    if (tops.size() < 2) return false;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    const int tall = tops[tops.size() / 2], band = tall - xTop;
    return band >= 2 && 4 * (tall - glyph->top) <= band;
}

// A figure or sign whose box keeps to the zones of a small letter is that
// letter, when it stands against a letter of a word: a dollar sign rises
// above the capitals and falls below the line, and a figure eight stands as
// tall as the capitals (the old-style eight rises as high), so a "$" within
// the x-height band is an "s", an "8" from the x-height down below the line
// is a "g" (noise grown onto the letter in a grainy picture makes them read
// so) and an "8" within the band a small "s" whose ends touch its spine (or
// a closed "a", SmallLetterForEight).
// The small letter an "8" within the x-height band stands for: an "s", or
// an "a" whose closed bowl and top curve the classifier put first of the
// two among its candidates.
uint16_t SmallLetterForEight(const CharNode* g) {
    for (int k = 1; k < CandidateCount(g); ++k)
        if (g->classes[k] == 's' || g->classes[k] == 'a') return g->classes[k];
    return 's';
}

void ReadLetterShapedSigns(CharNode* line) {
    int top = 0, bottom = 0;
    if (!SmallLetterBand(line, kBandLetters, &top, &bottom)) return;
    const int margin = std::max(1, (top - bottom + 1) / 5);
    const auto letter = [](const CharNode* n) {
        if (n == nullptr || n->space) return false;
        const uint16_t c = CodeOfGlyph(n);
        return IsLetterOrDigit(c) && !(c >= '0' && c <= '9');
    };
    for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
        const uint16_t c = CodeOfGlyph(g);
        if ((c != '$' && c != '8') || g->space || !(letter(g->prev) || letter(g->next))) continue;
        if (g->top > top + margin) continue;
        if (c == '$' && g->bottom >= bottom - margin)
            SetGlyphCode(g, 's');
        else if (c == '8' && g->bottom <= bottom - margin)
            SetGlyphCode(g, 'g');
        else if (c == '8' && g->bottom >= bottom - margin)
            SetGlyphCode(g, SmallLetterForEight(g));
    }
}

// A speck of noise after the line's closing mark that no word gap parts
// from it reads as a mark glued on ("aftenen..", "tid:,"), or as a quote
// after one ("buena. \""). What belongs there stands close: a closing quote
// against the stop, the dots of an ellipsis a dot or two apart, each as
// large as the stop. So a stop, comma, quote or backquote that ends the
// line more than twice the closing mark's width after it goes, or more than
// its width after it with under a third of its ink, and a lone double quote
// a word gap after it; the closing mark (a stop, question or exclamation
// mark, colon or semicolon) ends a word of letters or figures.
void DropSpecksAfterClosingMark(CharNode* line, LayoutTree* tree) {
    for (;;) {
        CharNode* g = line->firstChild;
        while (g != nullptr && g->next != nullptr) g = g->next;
        if (g == nullptr || g->space || !CodeIn(CodeOfGlyph(g), ".,'`\"")) return;
        CharNode* space = g->prev != nullptr && g->prev->space ? g->prev : nullptr;
        CharNode* stop = space != nullptr ? space->prev : g->prev;
        if (stop == nullptr || stop->space || !CodeIn(CodeOfGlyph(stop), ".!?:;")) return;
        const CharNode* before = stop->prev;
        if (before == nullptr || before->space || !IsLetterOrDigit(CodeOfGlyph(before))) return;
        const int stopWidth = stop->right - stop->left + 1, gap = g->left - stop->right - 1;
        const bool speck = gap > 2 * stopWidth || (gap > stopWidth && 3 * g->pixelCount < stop->pixelCount);
        if (space != nullptr ? CodeOfGlyph(g) != '"' : !speck) return;
        LayoutTree::ReleaseChar(tree, g);
        if (space != nullptr) LayoutTree::ReleaseChar(tree, space);
    }
}

// A speck of noise in the margin of a grey, grainy picture, set apart
// from the text by a word gap, reads as a mark of its own: ". La fen\xEAtre",
// "bitte. '". A word of the line's first or last place that is one mark
// which never stands alone there (a stop, comma, quote or accent before the
// first word; a stop, comma, quote or accent after the last one) is such a
// speck and goes. A dash opening a line of dialogue, and the spaced colon,
// semicolon, question and exclamation marks that French sets at a
// sentence's end, stay. Lines without a letter or figure are left whole.
void DropLoneEdgeMarks(CharNode* line, LayoutTree* tree) {
    bool text = false;
    for (const CharNode* g = line->firstChild; g != nullptr && !text; g = g->next)
        text = !g->space && IsLetterOrDigit(CodeOfGlyph(g));
    if (!text) return;
    // The glyph of a one-glyph word at the line's edge, `forward` from the
    // start; the space beside it, for release with it.
    auto lone = [&](bool forward, CharNode** space) -> CharNode* {
        CharNode* g = line->firstChild;
        while (!forward && g != nullptr && g->next != nullptr) g = g->next;
        if (g == nullptr || g->space) return nullptr;
        CharNode* s = forward ? g->next : g->prev;
        if (s == nullptr || !s->space) return nullptr;
        CharNode* beyond = forward ? s->next : s->prev;
        if (beyond == nullptr || beyond->space) return nullptr;
        *space = s;
        return g;
    };
    CharNode* space = nullptr;
    if (CharNode* g = lone(true, &space); g != nullptr && CodeIn(CodeOfGlyph(g), ".,'`^~:;")) {
        LayoutTree::ReleaseChar(tree, g);
        LayoutTree::ReleaseChar(tree, space);
    }
    if (CharNode* g = lone(false, &space); g != nullptr && CodeIn(CodeOfGlyph(g), ".,'`^~")) {
        LayoutTree::ReleaseChar(tree, g);
        LayoutTree::ReleaseChar(tree, space);
    }
    DropSpecksAfterClosingMark(line, tree);
}

}  // namespace

void WestEuropeanModule::ReplacePairInWord(CharNode* line, int16_t languageIndex, const uint8_t* pattern,
                                           const uint8_t* replacement) {
    if (line == nullptr) return;
    auto known = [&](const std::string& s) { return CheckWordMorphology(languageIndex, s.c_str()) > 0; };
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int) {
        std::string text = TextOf(word);
        if (text.size() <= 3 || known(text)) return true;
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (At(text, i) != pattern[0] || At(text, i + 1) != pattern[1]) continue;
            text[i] = static_cast<char>(replacement[0]);
            text[i + 1] = static_cast<char>(replacement[1]);
            if (known(text) || known(text.substr(0, text.size() - 1))) {
                SetGlyphCode(word[i], replacement[0]);
                SetGlyphCode(word[i + 1], replacement[1]);
            }
            break;
        }
        return true;
    });
}

bool WestEuropeanModule::CheckPunctuationAndDigits(CharNode* line, LayoutTree* tree, int16_t languageIndex) {
    if (line == nullptr) return true;
    const int16_t L = languageIndex;
    auto known = [&](const std::string& s) { return !s.empty() && CheckWordMorphology(L, s.c_str()) > 0; };

    // 1. Italian short words; letters read as brackets and parentheses.
    ForEachWord(line, InNarrowWord, [&](const std::vector<CharNode*>& word, int) {
        const std::string text = TextOf(word);
        const size_t n = text.size();
        if (L == kItalian) {
            if (text == "aLI") {
                SetGlyphCode(word[1], 'l');
                SetGlyphCode(word[2], 'l');
            } else if (text == "d\xE0l") {
                SetGlyphCode(word[1], 'a');
            } else if (text == "iI") {
                SetGlyphCode(word[1], 'l');
            } else if (text == "Ia") {
                SetGlyphCode(word[0], 'l');
            } else if (text == "dze" && (word[0]->distances[0] > 1750 || word[1]->distances[0] >= 1751)) {
                SetGlyphCode(word[0], 'c');
                SetGlyphCode(word[1], 'h');
            }
        }
        const std::string current = TextOf(word);
        if (current.find_first_of("()[EJ") == std::string::npos || known(current)) return true;
        const bool open = current.front() == 'E', close = n >= 2 && current.back() == 'J';
        if (open || close) {
            std::string inner;
            for (size_t i = 0; i < n; ++i) {
                const char c = current[i];
                if ((open && i == 0) || (close && i + 1 == n) || CodeIn(static_cast<uint8_t>(c), " []")) continue;
                inner.push_back(c);
            }
            if (known(inner)) {
                if (open) SetGlyphCode(word.front(), '[');
                if (close) SetGlyphCode(word.back(), ']');
            }
            return true;
        }
        // A parenthesis is the bowl of a "c", a bracket the stem and serifs
        // of an "I". Failing those, a parenthesis that rises to the tall
        // small letters is an "l" whose hooked foot (drawn so in some faces,
        // bent by a blur in others) the classifier took for a bow; a "t",
        // whose foot bends alike, stops lower.
        for (const bool stems : {false, true}) {
            std::string changed, unchanged;
            std::vector<size_t> places;
            for (size_t i = 0; i < n; ++i) {
                const char c = current[i];
                if (c == '(' || c == '[') {
                    changed.push_back(c == '[' ? 'I' : stems ? 'l' : 'c');
                    places.push_back(i);
                } else if (c != ' ') {
                    changed.push_back(c);
                    unchanged.push_back(c);
                }
            }
            if (places.empty() || known(unchanged)) return true;
            if (stems && !std::all_of(places.begin(), places.end(),
                                      [&](size_t i) { return current[i] != '(' || RisesToTallLetters(line, word[i]); }))
                return true;
            if (!known(changed)) continue;
            for (size_t i : places) SetGlyphCode(word[i], current[i] == '[' ? 'I' : stems ? 'l' : 'c');
            return true;
        }
        return true;
    });

    // 2. A slash read for i or l; a right parenthesis read for l.
    ForEachWord(line, InNarrowWord, [&](const std::vector<CharNode*>& word, int) {
        std::string text = TextOf(word);
        const size_t n = text.size();
        if (known(text)) return true;
        const size_t slash = text.find('/');
        if (slash != std::string::npos && n >= 4) {
            for (char letter : {'i', 'l'}) {
                text[slash] = letter;
                if (known(text)) {
                    SetGlyphCode(word[slash], static_cast<uint8_t>(letter));
                    return true;
                }
            }
            text[slash] = '/';
        }
        const size_t paren = text.find(')');
        if (n > 3 && paren != std::string::npos && paren + 1 < n) {
            text[paren] = 'l';
            if (known(text)) SetGlyphCode(word[paren], 'l');
        }
        return true;
    });

    // 3. A final n, u-grave is m, i.
    ForEachWord(line, InNarrowWord, [&](const std::vector<CharNode*>& word, int) {
        const std::string text = TextOf(word);
        const size_t n = text.size();
        if (n > 3 && text[n - 2] == 'n' && At(text, n - 1) == kUGrave && !known(text)) {
            SetGlyphCode(word[n - 2], 'm');
            SetGlyphCode(word[n - 1], 'i');
        }
        return true;
    });

    // 4. n and an apostrophe read for r, i.
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int) {
        std::string text = TextOf(word);
        const size_t n = text.size();
        if (n <= 3 || known(text)) return true;
        const size_t at = text.find("n'");
        if (at == std::string::npos) return true;
        if (text.back() == '\'' && known(text.substr(0, n - 1))) return true;
        text[at] = 'r';
        text[at + 1] = 'i';
        if (known(text) || known(text.substr(0, n - 1))) {
            SetGlyphCode(word[at], 'r');
            SetGlyphCode(word[at + 1], 'i');
        }
        return true;
    });

    // 5. n and an accented u read for m, i.
    const uint8_t mi[2] = {'m', 'i'};
    const uint8_t nAcute[2] = {'n', static_cast<uint8_t>(kUAcute)};
    const uint8_t nGrave[2] = {'n', static_cast<uint8_t>(kUGrave)};
    ReplacePairInWord(line, L, nAcute, mi);
    ReplacePairInWord(line, L, nGrave, mi);

    // 6. Italian "a uri" run together: "a un" with its r and i joined.
    if (L == kItalian) {
        ForEachWord(line, InNarrowWord, [&](const std::vector<CharNode*>& word, int) {
            if (TextOf(word) != "auri") return true;
            CharNode *a = word[0], *u = word[1], *r = word[2], *i = word[3];
            if (u->left - a->right < 3 * (r->left - u->right)) return true;
            if (InsertSpaceBefore(tree, line, u, a->right + 1) == nullptr) return false;
            SetGlyphCode(r, 'n');
            UniteInto(r, i);
            LayoutTree::ReleaseChar(tree, i);
            return true;
        });
    }

    // 7. a-grave inside a word read for a.
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int) {
        std::string text = TextOf(word);
        const size_t n = text.size();
        if (n <= 3 || known(text)) return true;
        for (size_t i = 1; i + 1 < n; ++i) {
            if (At(text, i) != kAGrave) continue;
            text[i] = 'a';
            if (known(text)) SetGlyphCode(word[i], 'a');
            break;
        }
        return true;
    });

    // 8-10. Guillemets and quotes read as letters at a word's ends.
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int breaks) {
        const std::string text = TextOf(word);
        const size_t n = text.size();
        if (n > 3 && CodeIn(At(text, n - 1), "vox") && breaks >= 2 && !known(text) && known(text.substr(0, n - 1)))
            SetGlyphCode(word.back(), kRightGuillemet);
        return true;
    });
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int) {
        const std::string text = TextOf(word);
        if (text.size() > 3 && CodeIn(At(text, 0), "oqr") && !known(text) && known(text.substr(1)))
            SetGlyphCode(word.front(), kLeftGuillemet);
        return true;
    });
    ForEachWord(line, InWideWord, [&](const std::vector<CharNode*>& word, int) {
        const std::string text = TextOf(word);
        const size_t n = text.size();
        if (n < 4 || known(text)) return true;
        if (At(text, 0) == kUAcute && known(text.substr(1)))
            SetGlyphCode(word.front(), '"');
        else if (At(text, n - 1) == kUAcute && known(text.substr(0, n - 1)))
            SetGlyphCode(word.back(), kRightGuillemet);
        return true;
    });

    // 11. Letters read in runs of digits.
    bool memory = true;
    ForEachWord(
        line, [](uint16_t c) { return IsLetterOrDigit(c) || CodeIn(c, "$%,-"); },
        [&](const std::vector<CharNode*>& word, int) {
            std::vector<char> digits;
            if (!EndsOnMemoryShortage([&] { digits.assign(word.size(), 0); })) {
                memory = false;
                return false;
            }
            int digitCount = 0;
            for (size_t i = 0; i < word.size(); ++i) {
                const uint16_t c = CodeOfGlyph(word[i]);
                if (CodeIn(c, "$%,0123456789")) {
                    ++digitCount;
                    continue;
                }
                const auto row = std::find_if(std::begin(kDigitLookAlikes), std::end(kDigitLookAlikes),
                                              [c](const DigitLookAlike& d) { return d.letter == c; });
                if (row == std::end(kDigitLookAlikes)) return true;
                digits[i] = row->digit;
            }
            // One digit makes a number only when it leads round or stroke
            // look-alikes ("2O h 3O").
            const auto roundOrStroke = [&] {
                for (size_t i = 1; i < word.size(); ++i)
                    if (digits[i] != 0 && !CodeIn(CodeOfGlyph(word[i]), "oOlI")) return false;
                return true;
            };
            const uint16_t first = CodeOfGlyph(word.front());
            const bool digitFirst = first >= '0' && first <= '9';
            // Look-alikes joined by a point or colon to a digit are the
            // first part of a time or decimal ("lO.15" for "10.15").
            const CharNode* point = word.back()->next;
            const CharNode* after = point != nullptr ? point->next : nullptr;
            const bool beforeFraction = point != nullptr && !point->space && CodeIn(CodeOfGlyph(point), ".:") &&
                                        after != nullptr && !after->space && CodeOfGlyph(after) >= '0' &&
                                        CodeOfGlyph(after) <= '9';
            if (digitCount < 2 && !beforeFraction &&
                !(digitCount == 1 && digitFirst && word.size() > 1 && roundOrStroke()))
                return true;
            for (size_t i = 0; i < word.size(); ++i)
                if (digits[i] != 0) SetGlyphCode(word[i], static_cast<uint8_t>(digits[i]));
            return true;
        });
    if (!memory) return false;

    ReadLoneZeroAsLetter(line, L);
    ReadLoneStrokeAsI(line, L);

    // 12. Two raised marks close together are a double quote.
    for (CharNode* a = line->firstChild; a;) {
        CharNode* b = a->next;
        const auto raisedMark = [](const CharNode* g) {
            return g != nullptr && !g->space && CodeIn(g->classes[0], "'.") && (g->positionFlags & 0x80) != 0;
        };
        if (raisedMark(a) && raisedMark(b) && b->left - a->right - 1 <= 3 * (a->right - a->left + 1)) {
            SetGlyphCode(a, '"');
            UniteInto(a, b);
            LayoutTree::ReleaseChar(tree, b);
            b = a->next;
        }
        a = b;
    }
    ReadLetterShapedSigns(line);
    DropLoneEdgeMarks(line, tree);
    return true;
}

}  // namespace engine::westeuro
