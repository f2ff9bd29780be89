#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "modules/common/lang_module.h"

// Word corrections shared by the language modules: a lower-ranked candidate
// that turns an unknown word into a listed one, the letter case of listed
// words, and corrected texts for words whose glyphs were cut or joined
// wrongly ("rn" read for "m"). Each module configures them with its own class
// sets and confusion pairs.
namespace engine::modules {

// What the recogniser produced (seen) and what it may stand for (meant).
struct WordConfusion {
    const char* seen;
    const char* meant;
};

// 10 x letters meant + letters seen: 11, 12, 13, 21, 22, 23, 32 or 33.
constexpr int ConfusionKind(const WordConfusion& pair) {
    int seen = 0, meant = 0;
    while (pair.seen[seen] != 0) ++seen;
    while (pair.meant[meant] != 0) ++meant;
    return 10 * meant + seen;
}

// A "t" whose bar meets the next "w", cut in the wrong place: the pair read
// "hv" or "nv" ("nvo", "nvee" for "two", "twee"). The Latin modules' word
// edits share these rows.
inline constexpr WordConfusion kCutTwConfusions[] = {{"hv", "tw"}, {"nv", "tw"}};

// The rows of `a`, then those of `b`, then those of `c`: a module's table
// built around shared rows.
template <size_t A, size_t B, size_t C>
constexpr std::array<WordConfusion, A + B + C> JoinConfusions(const WordConfusion (&a)[A], const WordConfusion (&b)[B],
                                                              const WordConfusion (&c)[C]) {
    std::array<WordConfusion, A + B + C> rows{};
    size_t n = 0;
    for (const WordConfusion& row : a) rows[n++] = row;
    for (const WordConfusion& row : b) rows[n++] = row;
    for (const WordConfusion& row : c) rows[n++] = row;
    return rows;
}

// A module's word-correction tables, as the codes of the classes concerned.
struct WordCorrectionTables {
    // Glyphs whose first candidate is trusted less (a wider distance limit).
    const char* lenientCodes;
    // Letters whose two cases share one shape.
    const char* caseShapeCodes;
    // Marks that may stand for a letter between two parts of a word.
    const char* joinMarkCodes;
    // Confusion pairs; within one kind they are tried in this order.
    const WordConfusion* confusions;
    int32_t confusionCount;
    // The language's commonest words, small letters, each between spaces
    // (" the of and "); null for none. See CorrectRareWordOfPoorScan.
    const char* commonWords = nullptr;
};

constexpr int kMaxWordHypotheses = 20;
constexpr int kMaxSubstitutions = 5;
constexpr int kMaxHypothesisWord = 29;
// The longest word any module searches corrections for; one multi-letter
// change may lengthen its text by one letter.
constexpr int kLongestEditedWord = 40;

// Results of a word's correction search (WordHypotheses and the modules' own
// searches): no list, a word too long or nothing found; the word known; one
// hypothesis of cost 0; several hypotheses.
constexpr int kNoHypotheses = -1;
constexpr int kWordKnown = 0;
constexpr int kOneSureHypothesis = 1;
constexpr int kSeveralHypotheses = 2;

struct WordSubstitution {
    uint16_t position;  // letter of the word the hypotheses were made for
    uint16_t kind;      // ConfusionKind of the pair used
};

// A corrected word: cost 0 for the word itself or one multi-letter change,
// 3 for each single-letter change.
struct WordHypothesis {
    char text[kLongestEditedWord + 2];
    int32_t cost;
    WordSubstitution substitutions[kMaxSubstitutions];
    uint16_t substitutionCount;
};

// Inserts in ascending order of cost after the records of equal cost; a list
// holds at most kMaxWordHypotheses, and a record that would come after the
// last place is not inserted.
void InsertWordHypothesis(WordHypothesis* list, int32_t* count, const char* text, int32_t cost,
                          const WordSubstitution* substitutions, int substitutionCount);

// How a module searches the corrected texts of a word: its word test, its
// confusion pairs, the order in which the multi-letter kinds are tried and
// the longest word searched (at most kLongestEditedWord).
struct WordEditSearch {
    std::function<bool(const char* text)> known;
    const WordConfusion* confusions;
    int32_t confusionCount;
    const uint8_t* multiKinds;
    int32_t multiKindCount;
    int32_t longestWord;
    // When set, false for a position whose glyph may not be cut into two
    // (a kind 21 change): a glyph read with confidence is one letter.
    std::function<bool(int position)> mayCut;
    // When set, false for a position whose glyph may not be changed by the
    // one-letter confusion (a kind 11 change), such as an accent the image
    // shows taken away.
    std::function<bool(int position, const WordConfusion& pair)> mayReplace;
};

// Adds the corrected texts of an unknown word of 2 to search.longestWord
// letters to the list: the first multi-letter change that makes a known word
// (cost 0, result 1, nothing else tried), else every known text from one
// single-letter change, and from two for words of 8 letters or more, alone
// or with one multi-letter change (cost 3 a single-letter change; result 0);
// failing those, one single-letter confusion made at several places, then
// two or three letters each read as two glyphs (cost 3 a change).
int SearchWordEditList(const WordEditSearch& search, const char* word, WordHypothesis* list, int32_t* count);

// Rewrites the word of `length` glyphs from `first` (their first classes
// holding codes) into the text of `h`, merging and cutting glyphs as its
// changes say. A glyph cut in two gives its right half `splitDistance`, or
// its own best distance when that is 0.
void ApplyWordHypothesis(LayoutTree* tree, CharNode* line, CharNode* first, int length, const WordHypothesis& h,
                         uint16_t splitDistance);

// A doubtful glyph's candidate that its word could take instead of its
// first reading: the glyph, its place in the word, the candidate's rank, how
// much farther it lies than the first (the cost) and its letter, lowered.
struct DoubtfulChange {
    CharNode* node;
    int position, candidate;
    uint32_t cost;
    char letter;
};
// The distance a doubtful glyph's candidate adds to its first reading; none
// for one the classifier lists out of order, nearer than the first.
uint32_t CostOver(const CharNode* node, int candidate);
// How much farther than the usual limit the candidates of a doubtful glyph
// are taken (in 128ths of its first distance).
constexpr uint32_t kDoubtfulWiden = 16;
// Words up to this long take one changed glyph at most: two changes make
// too many short words of the list.
constexpr int kLongestOneChangeWord = 5;
// Makes the word read `text` (n letters) a listed one (`listed`) by the
// cheapest of `changes`: one glyph, else two at different places in a word
// longer than kLongestOneChangeWord. The candidates taken move to the front
// of their glyphs; false, nothing changed, when no change lists the word.
bool TakeCheapestListedChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                              const std::function<bool(const char*)>& listed);
// True for a line whose small letters stand fewer work-image rows than
// about 17 px type gives (hinted for a screen or not): there a glyph read
// well may still be the wrong letter, as on a poor line.
bool IsSmallType(const LineMetrics& rows);
// True when the word (bytes of Latin-1) holds a vowel, y and the accented
// vowels among them: a run of consonants is an abbreviation ("mm", "cc",
// "vs"), never what a misread glyph of a word stood for.
bool HasVowel(const char* word);

}  // namespace engine::modules
