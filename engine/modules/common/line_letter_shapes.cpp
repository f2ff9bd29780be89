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
