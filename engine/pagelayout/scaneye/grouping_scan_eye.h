#pragma once

// CGroupingScanEye: groups the connected components of a strip image (one
// group holding one line of every component, as CCCList builds it) into text
// lines and keeps the main line (Group); or regroups a tree built from
// caller-given line and character boxes (Regroup). Both work in place and
// answer whether the tree still holds a group.
//
// Boxes are in the node convention (rows counted upward, top >= bottom).
// languageWord selects the script variants: 0x0400 Japanese, 0x0500 Korean,
// 0x1D00 Arabic, 0x2100 Thai, anything else the default rules.

#include <cstdint>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "base/image/image_tools.h"
#include "base/node_box_geometry.h"

namespace engine {

constexpr uint16_t kScanEyeJapanese = 0x0400;
constexpr uint16_t kScanEyeKorean = 0x0500;
constexpr uint16_t kScanEyeArabic = 0x1D00;
constexpr uint16_t kScanEyeThai = 0x2100;
// How tall, in percent of the strip's height, a character may be before the
// height estimates and edge filters treat it as oversized.
inline int32_t CharHeightCapPercent(int32_t imageHeight) {
    return imageHeight <= 200 ? 30 : 15;
}
// A line carrying this mark takes part in no line pair.
constexpr int32_t kLineMarkNoPair = 9999;
// Every group carries this mark once overlapping components are merged.
constexpr int32_t kGroupMarkMerged = 1002;

// The line merge passes are repeated while they report a change. Every merge
// removes a line, but a transfer of single characters can report a change
// without removing one, so the repetition is bounded.
constexpr int kMergePassLimit = 64;
// Runs pass() until it reports no change (a result other than 1), at most
// kMergePassLimit times; returns the number of runs.
template <class Pass>
int RepeatMergePass(Pass pass) {
    int runs = 0;
    while (runs < kMergePassLimit) {
        ++runs;
        if (pass() != 1) break;
    }
    return runs;
}

inline int32_t BoxW(const LayoutNode* n) {
    return NodeBoxWidth(n->box);
}
inline int32_t BoxH(const LayoutNode* n) {
    return NodeBoxHeight(n->box);
}
inline int32_t CentreX(const LayoutNode* n) {
    return (n->box.left + n->box.right) / 2;
}
inline int32_t CentreY(const LayoutNode* n) {
    return (n->box.top + n->box.bottom) / 2;
}
inline LayoutNode* FirstLineOf(const CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    return group != nullptr ? group->child : nullptr;
}
inline LayoutNode* LastChild(const LayoutNode* parent) {
    LayoutNode* c = parent->child;
    while (c != nullptr && c->next != nullptr) c = c->next;
    return c;
}

// Per-line statistics of the main line selection (all zero when the work
// memory cannot be had).
struct LineSideStats {
    uint16_t charCount;
    uint16_t leftCount;
    uint16_t rightCount;
    uint16_t height;
    uint16_t tallSide;
    uint16_t leftHeight;
    uint16_t rightHeight;
    uint16_t maxHeight;
    uint16_t edgeCount;
    uint16_t leftEdgeCount;
    uint16_t rightEdgeCount;
    uint16_t leftSmallCount;
    uint16_t rightSmallCount;
    uint16_t leftCentre;
    uint16_t rightCentre;
};

class CGroupingScanEye : public CGroupingBase {
public:
    explicit CGroupingScanEye(CHDBitmap* image);
    ~CGroupingScanEye() override = default;

    bool Group(CCNodeTree* tree) override;
    virtual bool Regroup(CCNodeTree* tree);

    // Stages of Group.
    bool MergeOverlappingChars(CCNodeTree* tree);
    bool ArabicCharsOverlap(const LayoutNode* a, const LayoutNode* b) const;
    bool RemoveSmallLines(CCNodeTree* tree);
    int FormAndMergeLines(CCNodeTree* tree, CHDBitmap* image);
    void ChainCharsIntoLines(CCNodeTree* tree);
    int MergeLinePass(CCNodeTree* tree);
    bool SelectMainLine(CCNodeTree* tree);
    // Arabic: slivers, outsized blobs and components far from the line's
    // size removed (always 1); one-character lines of small marks given to
    // their line (true when one was); the widest lines absorbing the pieces
    // of their text line (always 1); the main line kept (always true).
    int RemoveNoiseArabic(CCNodeTree* tree);
    bool AttachArabicMarks(CCNodeTree* tree);
    int AssembleArabicLines(CCNodeTree* tree);
    bool SelectArabicMainLine(CCNodeTree* tree);
    bool LineBoxInflated(const LayoutNode* line) const;

    // A second way to split lines: components labelled by vertical alignment
    // and nearness, each line split by label, and the lines of a group that
    // overlap or interleave merged again. False when a label buffer cannot
    // be had (the lines split so far stay split).
    bool SplitLinesByProximity(CCNodeTree* tree);
    bool LabelRelatedChars(CCNodeTree* tree, LayoutNode* line);
    bool MergeInterleavedLines(CCNodeTree* tree, LayoutNode* group);

    // Line pairs.
    void LineCharMetrics(const LayoutNode* line, int32_t* centre, int32_t* height, int32_t* count) const;
    LayoutNode* FindNearLine(LayoutNode* a, LayoutNode* b, int32_t hA, int32_t hB, int32_t nA, int32_t nB,
                             int32_t k) const;
    int KeepMostCentralLine(CCNodeTree* tree);
    int LinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA, int32_t nB) const;
    int JapaneseLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                               int32_t nB) const;
    int ThaiLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                           int32_t nB) const;
    int ArabicLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                             int32_t nB) const;
    int ArabicSideBySideCheck(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA, int32_t nB,
                              int32_t* merge, int32_t* candidate) const;
    // 1 when c, at least 1.2 charSize tall, reaches at least 0.3 charSize
    // below (above) the nearest full-size neighbour that decides.
    int CharHangsBelowNeighbours(const LayoutNode* c, uint32_t charSize) const;
    int CharRisesAboveNeighbours(const LayoutNode* c, uint32_t charSize) const;

    // Line fusion and transfer.
    int FuseOverlappingChars(CCNodeTree* tree, LayoutNode* line);
    int MergeLineInto(CCNodeTree* tree, LayoutNode* from, LayoutNode* to);
    int TransferLineChars(CCNodeTree* tree, LayoutNode* source, LayoutNode* destination, int32_t hSource,
                          int32_t hDestination, int32_t nSource, int32_t nDestination);

    // Regrouping.
    int MergeLinePairs(CCNodeTree* tree);
    bool SelectRegroupMainLine(CCNodeTree* tree);

    CHDBitmap* bitmap;
    int32_t width;
    int32_t stride;
    int32_t height;
    int32_t bitCount;
    // The caller's recognition parameters; the grouping reads only their mode
    // word, through this pointer, at the start of each pass.
    const OcrParams* params = nullptr;
    const uint16_t* paramsModeWord = nullptr;
    int32_t modeValue = 0;
    uint16_t languageWord = 0;
    int32_t modeWord = 0;

private:
    void CopyModeWord() { modeWord = paramsModeWord != nullptr ? *paramsModeWord : 0; }
    bool SelectKeptLine(CCNodeTree* tree, bool regroup);
};

// Typical character heights (histogram peaks).
uint16_t PeakWindowIndex(const uint16_t* bins, uint16_t count, uint16_t window);
uint16_t EstimateLineCharHeight(const LayoutNode* line);
uint16_t EstimateLineCharHeightByMean(const LayoutNode* line);
uint16_t EstimateFirstLineCharHeight(const CGroupingScanEye& grouping, const CCNodeTree* tree);
uint16_t EstimateThaiCharHeight(const CGroupingScanEye& grouping, const CCNodeTree* tree);

void CollectLineSideStats(const CGroupingScanEye& grouping, const LayoutNode* line, LineSideStats* out);

// Edge filters: each returns the typical character height of the first line.
int32_t FilterEdgeChars(const CGroupingScanEye& grouping, CCNodeTree* tree);
int32_t FilterEdgeCharsJapanese(const CGroupingScanEye& grouping, CCNodeTree* tree);
int32_t FilterEdgeCharsThai(const CGroupingScanEye& grouping, CCNodeTree* tree);
int32_t FilterEdgeCharsArabic(const CGroupingScanEye& grouping, CCNodeTree* tree);

// Line building by chaining.
bool MergeXOverlappingChars(CCNodeTree* tree);
bool MergeXOverlappingCharsArabic(CCNodeTree* tree);
LayoutNode* FindNextChar(const CGroupingScanEye& grouping, const LayoutNode* c, int32_t h);
LayoutNode* FindNextCharJapanese(const CGroupingScanEye& grouping, const LayoutNode* c, int32_t h);
LayoutNode* FindNextCharThai(const CGroupingScanEye& grouping, const LayoutNode* c, int32_t h);
LayoutNode* FindNextCharArabic(const CGroupingScanEye& grouping, const LayoutNode* c, int32_t h);
int32_t CharChainDistance(const LayoutNode* a, const LayoutNode* b);
// False when the node pool ran out before every component found its line
// (the components not yet placed stay in the old line).
bool SplitLineByChainLabel(CCNodeTree* tree, LayoutNode* line);
bool MergeColumnRuns(CCNodeTree* tree);
// The proximity split's tests: a and b lie side by side on one text line;
// the labels of the line's components related to q gathered into `labels`
// (returns how many; labels[0] their smallest, 999999 when none); the
// smaller line of two interleaves with the other.
bool CharsVerticallyRelated(const LayoutNode* a, const LayoutNode* b);
int32_t CollectRelatedLabels(const LayoutNode* first, const LayoutNode* q, uint32_t* labels);
bool LinesInterleave(const LayoutNode* p, const LayoutNode* r, int32_t hp, int32_t hr);

// Line ends.
void CleanLineEnds(const CGroupingScanEye& grouping, CCNodeTree* tree);
void CleanLineEndsThai(const CGroupingScanEye& grouping, CCNodeTree* tree);
void CleanLineEndsArabic(const CGroupingScanEye& grouping, CCNodeTree* tree);

// Wide characters.
bool SplitWideChars(const CGroupingScanEye& grouping, CCNodeTree* tree, CHDBitmap* image);
bool SplitWideChar(const CGroupingScanEye& grouping, CCNodeTree* tree, LayoutNode* c, const uint8_t* bits,
                   int32_t width, int32_t height, int32_t pitch);
void ColumnInkCounts(const uint8_t* bits, int32_t width, BoxRect box, uint16_t* out);
void ColumnInkExtents(const uint8_t* bits, int32_t width, BoxRect box, uint16_t* out);
void ShrinkBoxToInk(const uint8_t* bits, int32_t width, int32_t height, BoxRect* box);
bool LineDropsAtEnd(const CGroupingScanEye& grouping, const LayoutNode* line, const LayoutNode* reference,
                    LineSideStats s, int32_t* out);

// Line-pair figures and tests.
// The rule for a small mark (under 10 by 10) against a character taller
// than 15 whose pair is v rows high with the vertical gap vg.
bool MarkPairRule(const LayoutNode* c, const LayoutNode* m, int32_t v, int32_t vg);
// (right - left + 1) * (|top - bottom| + 1).
int32_t RectArea(BoxRect box);
int32_t BoxVerticalGap(BoxRect a, BoxRect b);
bool MeanGapToLine(const LayoutNode* p, const LayoutNode* q, int32_t h, int32_t* mean);
int32_t OverlappingLinesDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* first,
                                 int32_t* second);
int32_t AdjacentLinesDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* gap,
                              int32_t* separation);
int32_t LinePairDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* first,
                         int32_t* second);

}  // namespace engine
