#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "layout/text_lines.h"

// Text lines of Chinese, Japanese and Korean pages. The ink of the 1-bit page
// becomes one character node per connected component in the caller's page
// tree; the phase sequence measures the characters, repairs broken ones,
// decides which way each one reads, turns vertical text into a frame of its
// own (columns run along x there), chains the characters into lines and
// filters them; the entry writes one box per line.
//
// Boxes inside the tree follow the node convention (rows counted upward from
// the bottom stored row, top >= bottom); vertical nodes (flow 1) and the
// groups marked kGroupVerticalGiven keep their boxes in the turned frame:
// page point (x, y) at (H - 1 - y, x).
namespace engine::cjk {

// The page-tree block a size query answers.
constexpr int32_t kCjkWorkAreaSize = 2365504;
constexpr uint32_t kCjkNodeCount = 16384;
constexpr uint32_t kCjkPoolGrowth = 100;
// Group marks: vertical text given by the caller, or not.
constexpr int32_t kGroupVerticalGiven = 1001;
constexpr int32_t kGroupOtherFlow = 1002;
// Flow codes of the caller (bit 0 added: a Korean page).
constexpr int32_t kFlowCodeAuto = 0;
constexpr int32_t kFlowCodeHorizontal = 16;
constexpr int32_t kFlowCodeVertical = 32;
constexpr int32_t kFlowCodeUndecided = 4;
// The most lines a page keeps.
constexpr int32_t kMaxPageLines = 512;

// The mode word of the page layout; every call of FindTextLinesCJK sets it to
// 0xD0. The ink split runs when it has a bit outside 0xC0.
extern uint32_t CJKLayoutMode;

// The line finder: 2,365,504 for a size query (no work area, an image
// given); 0 with *count boxes written (at most maxBoxes; none and *count 0
// when maxBoxes <= 0); -1 for a missing image or header, an image that is not
// 1 bit per pixel or is beyond 32,767 pixels on a side, or a page without
// text. flow: 0 automatic, 16 horizontal, 32 vertical, plus 1 for Korean.
int32_t FindTextLinesCJK(BITMAPPTR* image, void* workArea, int32_t flow, int32_t* count, LineBoxRecord* lineBoxes,
                         int32_t maxBoxes);

// One horizontal run of ink in an image row.
struct InkRun {
    uint16_t first;
    uint16_t last;
    LayoutNode* component;
};

// Components: one group, one line, one character per 8-connected component
// (its ink count in the mark word). 1, or 0 when the run arrays or the group
// or line cannot be had.
int FindConnectedComponentsCJK(LayoutTree* tree, const BITMAPPTR& image);
int AddInkRun(int32_t first, int32_t end, int32_t row, InkRun* previous, InkRun* current, int32_t previousCount,
              int32_t* scan, int32_t* currentCount, LayoutTree* tree, LayoutNode* line, LayoutNode** lastInserted);
int DropSpeckComponents(InkRun* previous, InkRun* current, int32_t previousCount, int32_t currentCount,
                        LayoutTree* tree, LayoutNode** lastInserted);
void FilterNoiseComponentsCJK(int32_t pageWidth, int32_t pageHeight, LayoutTree* tree);

// The phase sequence. 1 when a group remains.
int RunLayoutPhasesCJK(LayoutTree* tree, int32_t flow, int32_t korean, const BITMAPPTR& image);
int RunLinePhasesCJK(LayoutTree* tree, int32_t flow, int16_t cw, int16_t ch, const BITMAPPTR& image);
void TurnMarkedGroups(const BITMAPPTR& image, LayoutTree* tree, int16_t type);
void TurnVerticalChars(const BITMAPPTR& image, LayoutTree* tree, int16_t type);
int DropSmallLinesAndChars(LayoutTree* tree);
int DropPageSizedChars(LayoutTree* tree, int32_t pageWidth, int32_t pageHeight);
int AbsorbOverlappingChars(LayoutTree* tree);
int MergeCharsByColumnProfile(LayoutTree* tree);

// Offered outside the sequence.
int DropOversizedChars(LayoutTree* tree);
int RegroupLineCharsCJK(LayoutTree* tree);
int SplitLineByCharLinks(LayoutTree* tree, LayoutNode* line);
int32_t CollectLinkedCharLabels(LayoutNode* first, LayoutNode* c, uint32_t* labels);
int CharsLinked(const LayoutNode* a, const LayoutNode* b);
void SplitLineByLabels(LayoutTree* tree, LayoutNode* line);
int MergeOverlappingLines(LayoutTree* tree, LayoutNode* group);

// Character size and character merges.
int EstimateCharSizeCJK(LayoutTree* tree, int16_t* cw, int16_t* ch, int16_t* cm, const BITMAPPTR& image);
int MergeBrokenCharsCJK(LayoutTree* tree, int32_t lw, int32_t lh, int32_t lmax, int32_t lw15, int16_t cw, int16_t ch,
                        int16_t* cm);
int MergeOverlappingCharsCJK(LayoutTree* tree, int16_t* cm);

// The four nearest neighbours of a character among its siblings.
struct CharNeighbours {
    LayoutNode* below = nullptr;
    LayoutNode* above = nullptr;
    LayoutNode* left = nullptr;
    LayoutNode* right = nullptr;
    int32_t gapBelow = 999, gapAbove = 999, gapLeft = 999, gapRight = 999;
};
int FindCharNeighbours(LayoutNode* group, LayoutNode* d, CharNeighbours* out, int32_t sizeCheck, int32_t largestHeight,
                       int32_t size);

// Flow orientation.
int SetTreeFlowOrient(LayoutTree* tree, int32_t code);
int32_t VoteTreeFlowOrient(LayoutTree* tree, int32_t code);
int DecideCharFlowOrient(LayoutNode* group, int32_t W, int32_t H, int16_t cw, int16_t ch, int16_t cm);
int ResolveUndecidedCharFlow(LayoutNode* group, int32_t W, int32_t H, int16_t cw, int16_t ch, int16_t cm);
uint16_t VoteCharFlowOrient(LayoutNode* group, LayoutNode* d, int32_t W, int32_t H, int16_t cw, int16_t ch, int16_t cm,
                            int32_t s65);

// Line building and line sizes.
int ChainCharsIntoLines(LayoutTree* tree);
BoxRect NeighbourSpanBox(const LayoutNode* node);
int ReleasePageSpanningBlobs(LayoutTree* tree, int32_t W, int32_t H);
int32_t DominantLineHeight(LayoutTree* tree, LayoutNode* group);
void ReorientSingleLineGroups(LayoutTree* tree, int32_t W, int32_t H, int16_t cw, int16_t ch);

// Line merges and splits of the line phases (each 1 when it changed the
// tree), and the ink split of wide characters.
int MergeLinesBySize(LayoutTree* tree, LayoutNode* group, int32_t size, int32_t flow, int32_t W, int32_t H);
// The searches of the size-guided merge. FindMergeCandidates fills cand (10
// entries) with lines beside A, *n its last index, *f that of the last
// later sibling; its result: > 0 A lies in a stacked structure, 0 the pair
// rules decide, -1 A is left alone, -2 A continues a row after a small mark
// (no size check), -3 the search linked lines in the label table itself.
int16_t FindMergeCandidates(LayoutTree* tree, LayoutNode* A, LayoutNode* B, LayoutNode** cand, int16_t* labels,
                            int32_t h, int32_t T, int16_t* n, int16_t* f, int32_t flow);
int IsMergeCandidate(const LayoutNode* A, const LayoutNode* P, int32_t h, int16_t count, LayoutNode* const* cand,
                     int32_t narrow);
int16_t TestStackedPair(const LayoutNode* S, LayoutNode* X, LayoutNode** cand, int16_t i0, int16_t n, int32_t wA,
                        int32_t h, int32_t T, int16_t* pairs, int32_t* pc);
// The nearest line of A's orientation and of about height h that starts
// right of the box U and continues A's row, or null.
LayoutNode* FindRowContinuation(LayoutNode* A, int32_t h, const BoxRect& U);
int MergeIntoWiderLines(LayoutTree* tree, LayoutNode* group);
// Mean height of a line's characters (0 without any); the least-squares line
// y = a x + b through its character centres (x the left edges), 0 when it is
// degenerate.
int32_t MeanCharHeight(const LayoutNode* line);
int FitCharCentreLine(const LayoutNode* line, float* a, float* b);
int MergeAlongFittedCentres(LayoutTree* tree, LayoutNode* group);
// Links S to L (forward) or L to S along S's fitted centre line; 1 when a
// link was written.
int LinkAlongFittedCentre(LayoutNode* L, LayoutNode* S, int32_t t, int32_t hL, int32_t cx, int32_t cy, int16_t* labels,
                          int32_t T15, int32_t forward);
// The line of item's orientation among parent's children that hosts the
// small fragment item (a dot, a stroke, a mark inside or beside it), or null;
// with useMarks, lines whose mark is 0 take no part. Nothing changes.
LayoutNode* FindHostLine(LayoutTree* tree, LayoutNode* parent, LayoutNode* item, int32_t useMarks);
int MergeHostedLines(LayoutTree* tree, LayoutNode* group);
int MergeShortLinePairs(LayoutTree* tree, LayoutNode* group);
// Joins side-by-side pieces of one line (1; 0 when its label table could not
// be had). The pair geometry (may set q's size to 0 when q is too tall for
// its size), a neighbour covering the gap with a like size (d and e: three
// halves of the pair's size sum, and the sum), a neighbour whose characters
// run across the gap (s, else null).
int JoinSideBySideLines(LayoutTree* tree, LayoutNode* group);
int IsSideBySidePair(const LayoutNode* p, LayoutNode* q, int32_t Hp, int32_t Wp, int32_t gap);
int SpansGapWithLikeSize(const LayoutNode* s, int32_t gapLeft, int32_t gapRight, int32_t gap, int32_t d, int32_t e);
LayoutNode* FindBridgingLine(LayoutNode* s, int32_t gapLeft, int32_t gapRight, int32_t gap);
// Reconciles horizontal and vertical lines on a page whose flow was decided
// automatically: fragments near a long line of the other orientation take
// its orientation and join it, crossing lines trade end characters, short
// lines are tried turned, small end pieces join wide lines. 1 when anything
// changed. Both loops stop after at most twice the page's line count rounds.
// The merge passes run in the first cycle only; later cycles classify and
// turn fragments. rounds, when given, receives the cycles run and the pass
// rounds run in the first cycle and in all later ones.
struct CrossMergeRounds {
    int32_t cycles = 0;
    int32_t firstCyclePasses = 0;
    int32_t laterPasses = 0;
};
int MergeTextLinesCJK(LayoutTree* tree, int16_t cw, int16_t ch, const BITMAPPTR& image,
                      CrossMergeRounds* rounds = nullptr);
// Pairs of lines trading characters back and forth: Note records a
// transfer's taker and giver; after the sixth success in a row with the two
// swapping roles the guard closes and Excludes both for the rest of the phase.
struct TransferRepeatGuard {
    const LayoutNode* taker = nullptr;
    const LayoutNode* giver = nullptr;
    int32_t count = 0;
    bool started = false, closed = false;
    void Note(const LayoutNode* L, const LayoutNode* other);
    bool Excludes(const LayoutNode* L) const { return closed && (L == taker || L == giver); }
};
// A line Q that can lead the fragment L: no compact fragment, long (100 px,
// three times its thickness), over half as thick as L, and apart from L
// across the flow by half L's height or along it by half its width.
int IsReferenceLine(const LayoutNode* L, const LayoutNode* Q, int32_t wL, int32_t hL, const BITMAPPTR& image);
// The fragments near L's nearest reference line take its orientation and
// are merged into L (turned too); 1 when a neighbour was merged.
int ReorientFragmentCluster(LayoutTree* tree, LayoutNode* L, int16_t Sv, const BITMAPPTR& image);
// L tried in the other orientation: merged into an aligned line beside it or
// its host line (1, L keeps its new orientation), else turned back exactly.
// The pairs hold {vertical, horizontal} values: half, 30 and 3 sizes.
int MergeTurnedLine(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int32_t T14, int16_t M, const BITMAPPTR& image,
                    const int32_t halves[2], const int32_t x30[2], const int32_t x3[2]);
// The nearest line of L's orientation beside L along its flow that fits its
// thickness and size is merged into L (1).
int MergeAlignedLine(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int32_t W, int32_t H, int32_t T14, int16_t M,
                     const int32_t halves[2], const int32_t x30[2], const int32_t x3[2]);
// The sizes of the cross-orientation merge: Sh and Sv replaced by the mean
// character size of the horizontal or vertical lines when that is over one
// and a half times theirs, and both raised to the larger when they differ by
// more than half (only towards an orientation the page has); lines without a
// character size get theirs. A = 4 M, G the fragment length limit.
struct CrossMergeSizes {
    int16_t Sh = 0, Sv = 0, M = 0;
    int32_t A = 0, G = 0;
};
CrossMergeSizes DeriveCrossMergeSizes(LayoutNode* group, int16_t Sh, int16_t Sv, int32_t W, int32_t H);
// The longest run of positions origin .. origin + length - 1 that the boxes
// of first and its following siblings leave uncovered and that a covered
// position follows (axis 1 columns, 0 rows): its length and start relative
// to origin (0 and -1 without one; the first of equal runs). 0, outputs
// untouched, when length is 0 or the counters cannot be had.
int LongestProjectionGap(const LayoutNode* first, int32_t origin, int32_t length, int32_t* longest, int32_t* start,
                         int32_t axis);
// 1 for a fragment (mark left as it was when compact, 1 when it has a wide
// inner gap), 0 with mark 2 for a line that is none.
int ClassifyLineFragment(LayoutNode* line, int32_t A, int32_t G);
// Small lines (at most two characters, no side over L's page height) inside
// L's search box and apart from L along its flow, at most twenty, are merged
// into L when the union of the first nineteen lies within a third of that
// height of L (1). *next, the caller's cursor, moves past a released line.
// L takes the end character of each crossing line of the other orientation
// (at most one from each) when that keeps it within 1.2 times its thickness;
// 1 when a giver kept characters (*other the last), emptied givers released.
int TransferCrossingChars(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int16_t Sh, int16_t Sv,
                          LayoutNode** other, const BITMAPPTR& image);
int MergeContainedFragments(LayoutTree* tree, LayoutNode* L, LayoutNode** next, int16_t Sv, const BITMAPPTR& image);
// Lines running across the gutter of a side-by-side pair are split at their
// own inner gap there (1). SplitLineAcrossGap: 1 when s was split; m is the
// smaller of the pair's mean size and the gap.
int SplitGapCrossingLines(LayoutTree* tree, LayoutNode* group);
int SplitLineAcrossGap(LayoutTree* tree, LayoutNode* group, LayoutNode* s, int32_t gapLeft, int32_t gapRight,
                       int32_t gap, int32_t m);
// Stacks of long horizontal lines (justified columns) learn their common
// margins; a line sticking out past them is split at a gap near the margin
// (1 when a split stood, else 0).
int SplitStackedLinesAtMargins(LayoutTree* tree, LayoutNode* group, int32_t W, int32_t H);
// One numbered line of the margin phase: its stack (0 none), whether it
// carries a cut, and the columns left of / right of which its characters are
// to be split off (0 none).
struct StackEntry {
    int16_t stack;
    int16_t cutFlag;
    int16_t leftCut;
    int16_t rightCut;
};
constexpr int kMarginLeft = 0;
constexpr int kMarginRight = 1;
// 1 when b is the next line of a's stack, -1 when it overlaps a in x too
// little, 0 otherwise (b's size becomes 0 when b is too tall for it).
int StackNeighbourTest(const LayoutNode* a, LayoutNode* b, int32_t Ha, int32_t Wa);
// The densest run of non-empty bins between from and to, bins at most reach
// apart (start -1, count 0, end -1 when there is none).
void FindDensestRun(const int32_t* histogram, int32_t from, int32_t to, int32_t* start, int32_t* count, int32_t* end,
                    int32_t reach);
// The width of the widest class (3 px) of gaps in the line, 999 when that
// class holds a single gap or for a null line.
int32_t WidestRepeatedGap(LayoutTree* tree, LayoutNode* group, const LayoutNode* line);
// Undoes the split of A and its next sibling when the stack's neighbours do
// not support it; 1 when undone.
int RejoinSplitPiece(LayoutTree* tree, LayoutNode* A, StackEntry* table, const LayoutNode* prev, int32_t spacing,
                     int side, int16_t k);
// Whether b sticks out of the columns [from, to] past a with a part that
// would split off: -2 not a stack neighbour, -1 within, 1 an overhang, 0 none;
// *outRow the row of b facing a.
int MarginOverhangTest(LayoutTree* tree, LayoutNode* group, const LayoutNode* a, LayoutNode* b, int32_t* outRow,
                       int32_t from, int32_t to, int32_t Ha, int32_t Wa);
// Long lines at the page's left or right edge strip are split at the gutter
// their gaps share (1 when it came to splitting, else 0). FindGapRun reports
// the widest dominant run of gap columns wider than 0.8 mean character sizes
// (1; 0 and all outputs 0 when there is none).
int SplitLinesAtColumnGaps(LayoutTree* tree, LayoutNode* group, int32_t W, int32_t H);
int FindGapRun(const int32_t* histogram, int32_t binCount, int32_t lineCount, int32_t sizeSum, int32_t* length,
               int32_t* start, int32_t* level);
int MergeEnclosedLines(LayoutTree* tree, LayoutNode* group);
// Characters two or more typical widths wide are cut at the ink valleys of
// the page (1). SplitCharAtInkValleys inserts the pieces before c and moves
// c's left edge (0); p is the typical pitch inside c. A line that finds no
// glyph grid of its own is taken after those of its group that do. After a
// line's cuts and rejoins, the components of a character lying in one cell
// join (JoinComponentsInCells) where inCells: text set in cells throughout
// (Chinese, Japanese; not Korean, whose syllables' parts the
// broken-character merge leaves apart as well and whose word spaces shift
// the cells), which also sets the grids' eitherOfTwo.
int SplitWideCharsByInk(LayoutTree* tree, const BITMAPPTR& image, bool inCells = true);
int SplitCharAtInkValleys(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, int32_t p,
                          uint16_t orient);
// Neighbours of the line, one of them made by the ink split (in made),
// both at least half the mean height (meanH) tall and together at most
// 1.25 typical widths (meanW) wide, are joined into the left one: one
// character that the touching had shared out between two clusters, or that
// a cut inside it divided. Returns the joins made.
// With a glyph grid (grid not null) where a phase is agreed, the union
// must instead lie in one cell and be at most 1.25 pitches wide.
struct LineGlyphGrid;
int RejoinSplitPieces(LayoutTree* tree, LayoutNode* line, std::vector<const LayoutNode*>& made, int64_t meanW,
                      int64_t meanH, const LineGlyphGrid* grid = nullptr);
// The glyph grid of a line set in cells of one pitch: the centres of the
// whole characters (narrower than 1.5 heights, at least 0.6 mean heights
// wide) of the line and of the lines of its group set in the same type
// (mean heights within a quarter) within three character heights above or
// below it, and the pitch, the mean distance of neighbouring whole
// characters one cell (0.7 to 1.6 mean heights) apart. False (no grid)
// unless three or more lie one cell apart and two thirds of those agree on
// the pitch within an eighth.
struct LineGlyphGrid {
    double pitch = 0;
    std::vector<double> anchors;  // sorted
    std::vector<double> own;      // the line's own, in its order
    // The nearest check of GridCutsInChar: kEitherOfTwo on pages set in
    // cells throughout (Chinese, Japanese), kNearest where word spaces
    // narrower than a cell shift the cells all along the line (Korean).
    bool eitherOfTwo = false;
};
constexpr int32_t kMaxGridCuts = 64;
int64_t LineMeanCharHeight(const LayoutNode* line);
bool FindLineGlyphGrid(const LayoutNode* line, LineGlyphGrid* grid);
// The cell boundaries that a character spanning left..right crosses with at
// least a quarter pitch on each side, at the phase most whole characters
// within 4.5 pitches agree on (at least three, and more than half of them):
// their count (up to capacity) into cuts, or -1 when no phase is agreed.
// With nearestAgree (a character under 1.5 typical widths, whole or two
// halves) the line's own whole characters nearest on either side within
// 2.5 pitches must sit on that phase too, else -1 (with grid.eitherOfTwo,
// where the nearest on a side stands off it, the next one on that side
// within 3.5 pitches may instead).
int GridCutsInChar(const LineGlyphGrid& grid, int32_t left, int32_t right, double* cuts, int32_t capacity,
                   bool nearestAgree = false);
// The phase GridCutsInChar works with: the offset of a cell centre from
// left, in [0, pitch), or -1 where none is agreed or the line's own whole
// characters nearest on either side stand off it (kNearest), or both of the
// two nearest on a side do (kEitherOfTwo).
enum class NearestCheck { kNone, kEitherOfTwo, kNearest };
double GridPhaseAt(const LineGlyphGrid& grid, int32_t left, int32_t right, NearestCheck check);
// Neighbouring characters of the line that no split made, each at least
// 0.4 of the line's mean height high and one of them narrower than a whole
// glyph, join where up to three of them together read as one character in
// a cell of the line's glyph grid: the union about as wide as tall, at
// least 0.75 mean heights high, at most 1.05 pitches wide and centred in
// the cell within a twelfth of a pitch, the nearest whole characters on
// either side on the same phase. Returns the characters released.
int JoinComponentsInCells(LayoutTree* tree, LayoutNode* line, const std::vector<const LayoutNode*>& made);
// Cuts c at the column of least ink within a sixth of a pitch of each of
// the count boundaries; the pieces go before c as SplitCharAtInkValleys
// puts them. Returns the pieces inserted.
int SplitCharOnGrid(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, const double* cuts,
                    int32_t count, double pitch, uint16_t orient);
// The ink extent (last ink - first ink + 1, or the box's full extent where
// there is none) per column of the page box (mode 0, over its rows) or per
// row (mode 1, over its columns); one entry per column or row into out.
void InkExtentProfile(int32_t W, int32_t H, const uint8_t* bits, const BoxRect& box, uint16_t* out, int32_t mode);

// Final filtering.
int FilterPageLines(LayoutTree* tree, const BITMAPPTR& image);
void SortChildrenByWidth(LayoutNode* node);
int RemoveEdgeLineClusters(LayoutTree* tree, LayoutNode* pageGroup, int32_t W, int32_t H);
int EdgeLineTest(const LayoutNode* a, const LayoutNode* b, int32_t widthA);

}  // namespace engine::cjk
