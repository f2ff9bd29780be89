#pragma once

// The Latin words of an Arabic line read again with the English module.
// While the line's characters (in visual order) are walked, each one passes
// through a character step that weighs what speaks for an Arabic reading
// against what speaks for a Latin one and saves copies of characters whose
// Arabic reading the English one is likely to spoil; at each word's end a
// decision, helped by the word's pixels, marks the word to read again. Each
// marked word is read as a temporary line with language code 5, a few codes
// are restored from the copies, and a reading that passes the acceptance
// rules takes the place of the word's first reading.
//
// The rules are hand-set: each threshold is part of the behaviour.

#include <cstdint>
#include <vector>

#include "api/line/arabic_word_image.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"

namespace engine {

// Counts of one word (reset when a word starts).
struct WordStatistics {
    int32_t letterCount = 0;
    int32_t arabicConfident = 0;
    int32_t arabicDistanceSum = 0;
    int32_t latinCount = 0;
    int32_t latinDistanceSum = 0;
    int32_t overlapCount = 0;
    int32_t isolatedScore = 0;
    bool punctuationFramed = false;
    bool digitSeen = false;
    bool looseAlefLam = false;
    bool alefPair = false;
    bool lamSaved = false;
    bool parenOpen = false;
};

// A saved copy of a character: its box, value, kind and candidates.
struct SavedCharCopy {
    BoxRect box{};
    int16_t value = 0;
    int32_t kind = 0;
    CandidateList cand{};
    SavedCharCopy* next = nullptr;

    uint16_t code() const { return cand.codes[0]; }
};

// The copies of one line, chained in the order saved. The record after the
// last saved copy stays empty (code 0), so a store of n + 1 records holds at
// most n copies: when full it saves nothing more.
class CopyStore {
public:
    // False when there is no memory for the records.
    bool Reset(size_t records);
    // False (nothing saved) when the store is full.
    bool Save(const LayoutNode* node);
    int32_t saved() const { return m_saved; }
    const SavedCharCopy* first() const { return m_saved > 0 ? &m_slots[0] : nullptr; }

private:
    std::vector<SavedCharCopy> m_slots;
    int32_t m_saved = 0;
};

// What the character step knows of the current character and its
// neighbours: P before it, P2 before P, X after it, X2 after X. Heights,
// widths and boxes of missing neighbours keep the values last set.
struct CharNeighbours {
    const LayoutNode* N = nullptr;
    const LayoutNode* P = nullptr;
    const LayoutNode* P2 = nullptr;
    const LayoutNode* X = nullptr;
    const LayoutNode* X2 = nullptr;
    int32_t c = 0, d = 0, h = 0, w = 0;
    int32_t pc = 0, pd = 1000, ph = 0, pw = 0, gapP = 0, p2c = 0, p2h = 0, p2w = 0;
    int32_t xc = 0, xd = 1000, xh = 0, xw = 0, gapX = 0, x2c = 0;
    int32_t H = 0;
    BoxRect n{}, p{}, x{};
    BoxRect p2{-2, -2, -2, -2};
    BoxRect line{};
};

// Reads character `node` of `line` into `nb` (keeping the last values where
// a neighbour is missing).
void ReadCharNeighbours(const LayoutNode* node, const LayoutNode* line, CharNeighbours* nb);

// The character step: updates the word's statistics and may save copies of
// the character and of its successor.
void ArabicCharacterStep(const CharNeighbours& nb, WordStatistics* stats, CopyStore* store);

// How a word ends: at a space (closing is the space, P the word's last
// letter and P2 the letter before it) or at the line's end (no closing
// node; N, P and P2 the line's last three characters).
struct WordEnd {
    const LayoutNode* closing = nullptr;
    const LayoutNode* p2Node = nullptr;  // saved by one two-letter rule
    int32_t c = 0, pc = 0, p2c = 0;
    BoxRect wordBox{};
    int16_t wordValue = 0;
    BoxRect n{}, p{}, p2{};
};

// Sets the word's box, value, first letter and keep flag (0: read again);
// may save one copy.
void DecideWordReread(WordRecord* word, CopyStore* store, LetterRecord* firstLetter, const WordImage& image,
                      const WordStatistics& stats, const WordEnd& end);

// Reads the Latin words of an Arabic line (children in visual order) again
// with the English module. False only when there is no memory for the work
// records; the line is then unchanged.
bool RereadArabicLineWords(LayoutNode* line, const BITMAPPTR& image, LayoutTree* tree, const RecogModeOptions& options);

// Replaces the span of line's characters that newLine (and each line after
// it) covers by copies of its characters. False when the tree has no group
// or line no children, or when the pool runs out (the line then keeps its
// characters and nothing inserted stays); true otherwise.
bool ReplaceLineSpan(LayoutTree* tree, LayoutNode* line, LayoutNode* newLine);

// The passes of an Arabic line the Arabic module read: into visual order,
// Latin words read again, brackets mirrored, Latin and number runs kept left
// to right, and the whole line into reading order.
void ArrangeArabicLine(LayoutNode* line, const BITMAPPTR& image, LayoutTree* tree, const RecogModeOptions& options);

}  // namespace engine
