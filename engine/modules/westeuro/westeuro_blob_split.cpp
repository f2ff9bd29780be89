// Letters set so tight that two or three of them run into one glyph ("zu"
// read "m", "ill" read "m", "equ" read "@"): the glyphs of a word the word
// list does not know are cut anywhere into two or three pieces, and the cuts
// are taken where every piece reads as a letter, fairly, and the word with
// the pieces' letters is one the word list knows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

using modules::line_support::Height;
using modules::line_support::Width;
using split::BestCode;
using split::CodeOfClass;
using split::CutPiece;
using split::MakePiece;
using split::Recognition;

namespace {

constexpr uint8_t kBlobDigitCategory = 8;
constexpr uint8_t kBlobMarkCategory = 16;
// The pieces of a glyph cut in two must read this well at least (their
// distances as fitted to their places); in three, where more cuts give the
// word list more chances to know a word by accident, better.
constexpr int kTwoPieceLimit = 2300;
constexpr int kThreePieceLimit = 1900;
// Words longer than this are left to the word correction.
constexpr int kBlobWordLetters = 30;
// The glyphs of one word tried, and the readings of each glyph weighed
// against the others'.
constexpr int kBlobsAWord = 3;
constexpr int kReadingsAGlyph = 12;

uint8_t BlobCategory(uint16_t cls) {
    return cls < kClassCount ? ClassCategories()[cls] : 0;
}

bool BlobLetter(uint16_t cls) {
    const uint8_t category = BlobCategory(cls);
    return cls < kClassCount && category != kBlobDigitCategory && category != kBlobMarkCategory &&
           modules::IsLetterClass(WestEuropeanModule::State().description, cls);
}

char LowerLetter(uint16_t cls) {
    return static_cast<char>(ToLowerLatin1(static_cast<uint8_t>(CodeOfClass(cls) & 0xFF)));
}

bool WideGlyphCode(uint16_t code) {
    return code == 'm' || code == 'w' || code == 'M' || code == 'W' || code == '@' || code == '&';
}

// A node of a word: a letter, or a wide glyph that letters may have made.
bool InBlobWord(const CharNode* n) {
    if (n == nullptr || n->space || n->candidateCount == 0) return false;
    return BlobCategory(n->classes[0]) != kBlobMarkCategory || WideGlyphCode(BestCode(n));
}

// A glyph worth cutting: as wide as two narrow letters, or read as one of
// the wide glyphs that tight letters make.
bool BlobCandidate(const CharNode* g, int W, int H) {
    if (g->bitmap == nullptr) return false;
    const int w = Width(g);
    if (w < 4 || 2 * Height(g) < H) return false;
    return WideGlyphCode(BestCode(g)) || 2 * w >= 3 * W || (5 * w >= 6 * W && split::NodeDistance(g) >= 2000);
}

// One reading of a glyph: whole as read (one piece), or cut in two or three
// at `cuts` (each column shared by the pieces on either side), with the
// worse piece's distance and the pieces' sum.
struct BlobReading {
    int count = 1;
    int cuts[2] = {};
    int hi = 0, sum = 0;
    uint16_t classes[3] = {};
};

bool ReadsBetter(const BlobReading& a, const BlobReading& b) {
    return a.hi < b.hi || (a.hi == b.hi && a.sum < b.sum);
}

// The piece's letter: its first candidate that fits its place, which the
// node made of it will read (its distance is the piece's score).
uint16_t PieceClass(const LineContext& context, const CutPiece& piece) {
    const int count = std::min<int>(piece.list.count, modules::kCandidateSlots);
    const int i =
        WestEuropeanModule::FirstFittingCandidate(piece.list.classes, count, piece.flags, 0, context.languageIndex);
    return piece.list.classes[i < count ? i : 0];
}

bool PieceReads(const LineContext& context, const CutPiece& piece, int limit) {
    return piece.list.count > 0 && piece.score < limit && BlobLetter(PieceClass(context, piece));
}

// The best cuts of the glyph into two or three letters reading fairly, best
// first, at most kReadingsAGlyph of them.
std::vector<BlobReading> CutReadings(LineContext& context, const CharNode* g, const Recognition& rec) {
    std::vector<BlobReading> readings;
    const int n = Width(g);
    const CharNode* prev = g->prev;
    const CharNode* next = g->next;
    // The left pieces ending at each column and the right pieces starting
    // at each, read once; each piece is at least a seventh of the glyph.
    const int margin = std::max(2, n / 7);
    std::vector<CutPiece> lefts(static_cast<size_t>(n)), rights(static_cast<size_t>(n));
    std::vector<char> leftOk(static_cast<size_t>(n), 0), rightOk(static_cast<size_t>(n), 0);
    for (int x = margin; x < n - margin; ++x) {
        if (MakePiece(context, g, 0, x, prev, next, rec, &lefts[x]) && PieceReads(context, lefts[x], kTwoPieceLimit))
            leftOk[x] = 1;
        if (MakePiece(context, g, x, n - 1, prev, next, rec, &rights[x]) &&
            PieceReads(context, rights[x], kTwoPieceLimit))
            rightOk[x] = 1;
    }
    // Two pieces, neither narrower than a fifth of the glyph.
    const int margin2 = std::max(2, n / 5);
    for (int x = margin2; x < n - margin2; ++x) {
        if (!leftOk[x] || !rightOk[x]) continue;
        BlobReading r;
        r.count = 2, r.cuts[0] = x;
        r.hi = std::max(lefts[x].score, rights[x].score), r.sum = lefts[x].score + rights[x].score;
        r.classes[0] = PieceClass(context, lefts[x]), r.classes[1] = PieceClass(context, rights[x]);
        readings.push_back(r);
    }
    // Three pieces: in large type every column of a pair would be many
    // trials for little, so the pairs of wide glyphs step over columns.
    const int step = std::max(1, n / 32);
    for (int x = margin; x < n - margin; x += step) {
        if (!leftOk[x] || lefts[x].score >= kThreePieceLimit) continue;
        for (int y = x + margin; y < n - margin; y += step) {
            if (!rightOk[y] || rights[y].score >= kThreePieceLimit) continue;
            CutPiece middle;
            if (!MakePiece(context, g, x, y, prev, next, rec, &middle) ||
                !PieceReads(context, middle, kThreePieceLimit))
                continue;
            BlobReading r;
            r.count = 3, r.cuts[0] = x, r.cuts[1] = y;
            r.hi = std::max<int>({lefts[x].score, middle.score, rights[y].score});
            r.sum = lefts[x].score + middle.score + rights[y].score;
            r.classes[0] = PieceClass(context, lefts[x]), r.classes[1] = PieceClass(context, middle);
            r.classes[2] = PieceClass(context, rights[y]);
            readings.push_back(r);
        }
    }
    // A glyph that reads well whole is cut only into pieces that read about
    // as well: an "N" read well is no "hi", nor a clear "m" an "rn" that a
    // compound of the word list happens to know.
    const int whole = split::NodeDistance(g);
    readings.erase(
        std::remove_if(readings.begin(), readings.end(), [&](const BlobReading& r) { return 4 * r.hi > 5 * whole; }),
        readings.end());
    std::sort(readings.begin(), readings.end(), ReadsBetter);
    if (readings.size() > kReadingsAGlyph) readings.resize(kReadingsAGlyph);
    return readings;
}

// Puts the pieces of the reading into the line: all but the last before
// the glyph, which keeps the last. False when nothing changed.
bool CommitReading(LineContext& context, LayoutTree* tree, CharNode* g, const Recognition& rec,
                   const BlobReading& reading) {
    const int n = Width(g);
    const int bounds[4] = {0, reading.cuts[0], reading.count == 3 ? reading.cuts[1] : n - 1, n - 1};
    CutPiece pieces[3];
    for (int i = 0; i < reading.count; ++i)
        if (!MakePiece(context, g, bounds[i], bounds[i + 1], g->prev, g->next, rec, &pieces[i])) return false;
    for (int i = 0; i + 1 < reading.count; ++i) {
        CharNode* node = modules::InsertSplitPiece(tree, g, std::move(pieces[i]));
        if (node == nullptr) return false;  // the store is full: the rest stays whole
        node->joined = 0;
        WestEuropeanModule::EnforcePositionFit(context, node);
    }
    modules::TakePiece(g, std::move(pieces[reading.count - 1]));
    WestEuropeanModule::EnforcePositionFit(context, g);
    return true;
}

// A word of the line: its nodes, the glyphs tried and their readings (the
// first of each the glyph whole).
struct BlobWordTrial {
    std::vector<CharNode*> nodes;
    std::vector<int> blobs;  // indices into nodes
    std::vector<std::vector<BlobReading>> readings;
    std::vector<int> chosen, best;
    int bestHi = 0, bestSum = 0;
    bool found = false;

    bool Known() const {
        char text[kBlobWordLetters * 3 + 1] = {};
        int out = 0;
        size_t blob = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (blob < blobs.size() && blobs[blob] == static_cast<int>(i)) {
                const BlobReading& r = readings[blob][chosen[blob]];
                if (r.count == 1) {
                    text[out++] = LowerLetter(nodes[i]->classes[0]);
                } else {
                    for (int k = 0; k < r.count; ++k) text[out++] = LowerLetter(r.classes[k]);
                }
                ++blob;
                continue;
            }
            text[out++] = LowerLetter(nodes[i]->classes[0]);
        }
        text[out] = 0;
        return IsKnownWord(text) == 1;
    }

    // Every choice of readings with at least one glyph cut: the one that
    // makes the word known with the best worse piece wins.
    void Search(size_t at, int hi, int sum, bool cut) {
        if (at == blobs.size()) {
            if (!cut || (found && (hi > bestHi || (hi == bestHi && sum >= bestSum)))) return;
            if (!Known()) return;
            found = true, best = chosen, bestHi = hi, bestSum = sum;
            return;
        }
        for (size_t k = 0; k < readings[at].size(); ++k) {
            const BlobReading& r = readings[at][k];
            chosen[at] = static_cast<int>(k);
            Search(at + 1, std::max(hi, r.hi), sum + r.sum, cut || r.count > 1);
        }
    }
};

}  // namespace

bool WestEuropeanModule::SplitBlobsOfUnknownWords(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                  const uint16_t* classMask, uint16_t classFlags) {
    if (line == nullptr) return false;
    if (context.module == nullptr) context.module = &const_cast<modules::LangModule&>(State());
    const Recognition rec{W, H, classMask, classFlags};
    bool split = false;
    CharNode* g = line->firstChild;
    while (g != nullptr) {
        if (!InBlobWord(g)) {
            g = g->next;
            continue;
        }
        BlobWordTrial word;
        bool digit = false;
        CharNode* after = g;
        for (; InBlobWord(after); after = after->next) {
            digit = digit || BlobCategory(after->classes[0]) == kBlobDigitCategory;
            if (BlobCandidate(after, W, H)) word.blobs.push_back(static_cast<int>(word.nodes.size()));
            word.nodes.push_back(after);
        }
        const int letters = static_cast<int>(word.nodes.size());
        const int blobs = static_cast<int>(word.blobs.size());
        if (digit || letters < 2 || letters > kBlobWordLetters || blobs == 0 || blobs > kBlobsAWord) {
            g = after;
            continue;
        }
        word.chosen.assign(word.blobs.size(), 0);
        word.readings.resize(word.blobs.size(), std::vector<BlobReading>(1));
        if (word.Known()) {
            g = after;
            continue;
        }
        for (size_t b = 0; b < word.blobs.size(); ++b) {
            std::vector<BlobReading> cuts = CutReadings(context, word.nodes[word.blobs[b]], rec);
            word.readings[b].insert(word.readings[b].end(), cuts.begin(), cuts.end());
        }
        word.Search(0, 0, 0, false);
        if (word.found) {
            for (size_t b = 0; b < word.blobs.size(); ++b) {
                const BlobReading& r = word.readings[b][word.best[b]];
                if (r.count > 1 && CommitReading(context, tree, word.nodes[word.blobs[b]], rec, r)) split = true;
            }
        }
        g = after;
    }
    return split;
}

}  // namespace engine::westeuro
