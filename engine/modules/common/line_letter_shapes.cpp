// The line's letters read by the shapes its words settle (line_letter_shapes.h).
#include "modules/common/line_letter_shapes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "modules/common/shape_rules.h"

namespace engine::modules {

namespace {

// The letter pairs of one shape that a face the classifier never learnt
// reads for each other: a glyph read `read` may be `meant`.
struct LetterPair {
    char read, meant;
};
constexpr LetterPair kLetterPairs[] = {{'o', 'a'}, {'a', 'o'}, {'e', 'c'}, {'c', 'e'}, {'o', 'e'},
                                       {'e', 'o'}, {'t', 'l'}, {'l', 't'}, {'l', 'i'}, {'i', 'l'}};

// Two glyphs drawn alike differ by at most this (ShapeDifference), and by
// at most kLoneAlike when one other word's glyph is enough to go by.
constexpr int kDrawnAlike = 4;
constexpr int kLoneAlike = 2;
// The glyph must lie nearer the meant letter's glyphs than the read one's by
// this much: where its word is listed only with the meant letter, and where
// it is listed both ways.
constexpr int kForcedMargin = 2;
constexpr int kListedMargin = 3;
// The meant letter's distance at most this many tenths of the first's.
constexpr int kCloseBehindTenths = 13;

// Where the line holds no glyph of the meant letter drawn alike, the
// glyph's own marks may still tell it: the meant letter's distance then at
// most this many tenths of the first's.
constexpr int kMarkedBehindTenths = 25;

// The longest word the pass looks up.
constexpr size_t kLongestLetterShapeWord = 64;

struct LineWord {
    std::vector<CharNode*> glyphs;
    std::string text;
    bool listed = false;
};

// A glyph that speaks for `letter` against `rival`.
struct ShapeWitness {
    const CharNode* glyph;
    size_t word;
    char letter, rival;
};

// The candidate slot of `code` after the first, -1 when absent.
int CandidateSlot(const CharNode* n, char code) {
    for (int k = 1; k < n->candidateCount && k < kCandidateSlots; ++k)
        if (n->classes[k] == static_cast<uint8_t>(code)) return k;
    return -1;
}

// Whether a digit stands against the word's first or last glyph: letters
// there may be figures misread ("17:3o"), which the marks of a letter do
// not tell.
bool BesideADigit(const LineWord& word) {
    const auto digit = [](const CharNode* n) {
        return n != nullptr && !n->space && n->classes[0] >= '0' && n->classes[0] <= '9';
    };
    return digit(word.glyphs.front()->prev) || digit(word.glyphs.back()->next);
}

// Whether the glyph holds ink at column x of row r, rows counted from its
// top.
bool InkAt(const CharNode* n, int w, int h, int x, int r) {
    return n->bitmap[static_cast<size_t>(h - 1 - r) * w + x] == 0;
}

// The longest run of rows with ink in column x or x + 1.
int LongestEdgeRun(const CharNode* n, int w, int h, int x) {
    int best = 0, run = 0;
    for (int r = 0; r < h; ++r) {
        run = InkAt(n, w, h, x, r) || InkAt(n, w, h, x + 1, r) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// An "a" has a stem down its right side; an "o" is as round there as at
// its left.
bool StemAtRight(const CharNode* n, int w, int h) {
    const int right = LongestEdgeRun(n, w, h, w - 2), left = LongestEdgeRun(n, w, h, 0);
    return 5 * right >= 3 * h && 3 * (right - left) >= h;
}

// Whether column x, from row r of a bar, meets blank and then ink going
// `step` rows up (-1) or down (+1).
bool CounterBeyond(const CharNode* n, int w, int h, int x, int r, int step) {
    bool blank = false;
    for (r += step; r >= 0 && r < h; r += step) {
        const bool ink = InkAt(n, w, h, x, r);
        if (!ink && !blank) blank = true;
        if (ink && blank) return true;
    }
    return false;
}

// An "e" has a bar across its bowl: in its middle rows a run of ink over
// most of its width, with the counter above it and blank below before the
// bowl's foot, in at least two columns, and the eye above it closed at the
// left.
bool BarAcrossBowl(const CharNode* n, int w, int h) {
    for (int r = h / 4; r <= 3 * h / 4; ++r) {
        int start = 0, bestStart = 0, best = 0;
        for (int x = 0; x <= w; ++x) {
            if (x < w && InkAt(n, w, h, x, r)) continue;
            if (x - start > best) best = x - start, bestStart = start;
            start = x + 1;
        }
        if (10 * best < 6 * w) continue;
        int crossed = 0;
        for (int x = bestStart; x < bestStart + best; ++x)
            crossed += CounterBeyond(n, w, h, x, r, -1) && CounterBeyond(n, w, h, x, r, 1);
        if (crossed < 2) continue;
        // The eye above the bar is closed at the left; above the bowl of an
        // "a" only its hook stands, at the right.
        const int middle = bestStart + best / 2;
        int above = r - 1;
        while (above >= 0 && InkAt(n, w, h, middle, above)) --above;
        if (above < 0) continue;
        for (int x = 0; 3 * x < w; ++x)
            if (InkAt(n, w, h, x, above)) return true;
    }
    return false;
}

// A "c" is open at the right: its middle rows hold no ink in the right half.
bool OpenAtRight(const CharNode* n, int w, int h) {
    const int from = (2 * h + 4) / 5, to = 3 * h / 5;
    if (from > to) return false;
    for (int r = from; r <= to; ++r)
        for (int x = w / 2; x < w; ++x)
            if (InkAt(n, w, h, x, r)) return false;
    return !BarAcrossBowl(n, w, h);
}

// Whether the glyph's ink shows the mark that tells `letter` from the other
// of its pair (an "a" from an "o", an "e" from an "o", a "c" from an "e");
// false where no mark is known or the glyph is too small to tell.
bool DrawsTheMarkOf(const CharNode* n, char letter, char rival) {
    if (n->bitmap == nullptr) return false;
    const int w = n->right - n->left + 1, h = n->top - n->bottom + 1;
    if (w < 4 || h < 6) return false;
    if (letter == 'a' && rival == 'o') return StemAtRight(n, w, h);
    if (letter == 'e' && rival == 'o') return BarAcrossBowl(n, w, h);
    if (letter == 'c' && rival == 'e') return OpenAtRight(n, w, h);
    return false;
}

// Whether a glyph read `read` is `meant` by its own marks: it draws the
// meant letter's mark, the classifier holds that letter among its
// candidates, none of the line's glyphs that speak for the read letter
// draws the mark and every one read as the meant letter that speaks for it
// does; where the word is listed both ways, the line must hold a glyph of
// the read letter drawn without it.
bool MarkedAsTheMeantLetter(const CharNode* n, char read, char meant, bool wordForces,
                            const std::vector<ShapeWitness>& witnesses) {
    if (!DrawsTheMarkOf(n, meant, read)) return false;
    const int slot = CandidateSlot(n, meant);
    if (slot < 0 || 10 * n->distances[slot] > kMarkedBehindTenths * n->distances[0]) return false;
    bool readUnmarked = false;
    int toRead = -1, toMeant = -1;
    for (const ShapeWitness& s : witnesses) {
        if (s.glyph == n || s.glyph->bitmap == nullptr) continue;
        const bool marked = DrawsTheMarkOf(s.glyph, meant, read);
        const int difference = ShapeDifference(n, s.glyph);
        if (difference >= 0 && s.rival == (s.letter == read ? meant : read) &&
            (s.letter == read || s.glyph->classes[0] == meant)) {
            int& best = s.letter == read ? toRead : toMeant;
            if (best < 0 || difference < best) best = difference;
        }
        if (s.letter == read && s.rival == meant) {
            if (marked) return false;
            readUnmarked = true;
        } else if (s.letter == meant && s.rival == read && s.glyph->classes[0] == meant && !marked) {
            return false;
        }
    }
    // A blurred "o" may lean to one side: "a" and "o" by the stem only
    // where the word is listed with the "a" alone.
    if (meant == 'a') return wordForces;
    // Listed both ways, the glyph must also lie nearer the line's settled
    // glyphs of the meant letter than those of the read one, where the
    // line holds both.
    return wordForces || (readUnmarked && (toMeant < 0 || toRead < 0 || toMeant < toRead));
}

}  // namespace

void ReadAsTheLinesOwnLetters(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                              const std::function<bool(const std::string& word)>& listed) {
    if (line == nullptr) return;
    std::vector<LineWord> words;
    {
        LineWord word;
        for (CharNode* n = line->firstChild;; n = n->next) {
            if (n != nullptr && !n->space && isLetter(n->classes[0])) {
                word.glyphs.push_back(n);
                word.text.push_back(static_cast<char>(n->classes[0] & 0xFF));
                continue;
            }
            if (!word.glyphs.empty() && word.glyphs.size() <= kLongestLetterShapeWord) {
                word.listed = listed(word.text);
                words.push_back(word);
            }
            word = LineWord{};
            if (n == nullptr) break;
        }
    }
    // Who speaks for which letter, and the glyphs whose word reads either way.
    std::vector<ShapeWitness> witnesses;
    struct Doubt {
        size_t word, at;
        char meant;
        bool wordForces;  // the word is listed only with `meant`
    };
    std::vector<Doubt> doubts;
    for (size_t w = 0; w < words.size(); ++w) {
        const LineWord& word = words[w];
        for (size_t i = 0; i < word.text.size(); ++i) {
            if (word.glyphs[i]->bitmap == nullptr) continue;
            for (const LetterPair& pair : kLetterPairs) {
                if (word.text[i] != pair.read) continue;
                std::string other = word.text;
                other[i] = pair.meant;
                const bool otherListed = listed(other);
                if (word.listed && !otherListed)
                    witnesses.push_back({word.glyphs[i], w, pair.read, pair.meant});
                else if (!word.listed && otherListed)
                    witnesses.push_back({word.glyphs[i], w, pair.meant, pair.read});
                if (otherListed) doubts.push_back({w, i, pair.meant, !word.listed});
            }
        }
    }
    std::vector<std::pair<CharNode*, char>> flips;
    for (const Doubt& d : doubts) {
        const LineWord& word = words[d.word];
        CharNode* n = word.glyphs[d.at];
        const char read = word.text[d.at];
        if (!BesideADigit(word) && MarkedAsTheMeantLetter(n, read, d.meant, d.wordForces, witnesses)) {
            flips.push_back({n, d.meant});
            continue;
        }
        // The classifier holds the other letter close behind.
        const int slot = CandidateSlot(n, d.meant);
        if (slot < 0 || 10 * n->distances[slot] > kCloseBehindTenths * n->distances[0]) continue;
        // The nearest glyph that speaks for each reading, and the other
        // words whose glyphs speak for the meant letter drawn alike.
        int toMeant = -1, toRead = -1;
        std::vector<size_t> alike;
        for (const ShapeWitness& s : witnesses) {
            if (s.glyph == n) continue;
            const bool forMeant = s.letter == d.meant && s.rival == read;
            const bool forRead = s.letter == read && s.rival == d.meant;
            if (!forMeant && !forRead) continue;
            const int difference = ShapeDifference(n, s.glyph);
            if (difference < 0) continue;
            int& best = forMeant ? toMeant : toRead;
            if (best < 0 || difference < best) best = difference;
            if (forMeant && s.word != d.word && difference <= kDrawnAlike &&
                std::find(alike.begin(), alike.end(), s.word) == alike.end())
                alike.push_back(s.word);
        }
        if (toMeant < 0 || toMeant > kDrawnAlike) continue;
        // A word listed both ways needs the read letter's own glyphs drawn
        // otherwise: a line without them tells nothing of its shape.
        if (!d.wordForces && toRead < 0) continue;
        const int margin = d.wordForces ? kForcedMargin : kListedMargin;
        if (toRead >= 0 && toRead < toMeant + margin) continue;
        const size_t needed = d.wordForces || toMeant <= kLoneAlike ? 1 : 2;
        if (alike.size() < needed) continue;
        flips.push_back({n, d.meant});
    }
    // A word takes its changes together, and only when they leave it listed.
    for (LineWord& word : words) {
        std::string text = word.text;
        std::vector<std::pair<CharNode*, char>> mine;
        for (const auto& f : flips) {
            const auto at = std::find(word.glyphs.begin(), word.glyphs.end(), f.first);
            if (at == word.glyphs.end()) continue;
            const size_t i = static_cast<size_t>(at - word.glyphs.begin());
            // A glyph offered two readings takes neither.
            if (text[i] != word.text[i]) {
                mine.clear();
                break;
            }
            text[i] = f.second;
            mine.push_back(f);
        }
        if (mine.empty() || !listed(text)) continue;
        for (const auto& f : mine) f.first->classes[0] = static_cast<uint8_t>(f.second);
    }
}

}  // namespace engine::modules
