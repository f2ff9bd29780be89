#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"

// The stages of line recognition shared by every language module: connected
// components of a one-bit line image, the fragmented-line repair, the glyph
// size estimates, glyph recognition and the line result format.
//
// Line images are one bit a pixel, rows padded to 32 bits, the first stored
// row the line's lowest; a 0 bit is ink. Node rows count upward from that row.
namespace engine::modules {

// Width x height 16-bit labels, rows in the line image's order; 0 no ink.
struct LabelImage {
    uint16_t* labels = nullptr;
    int32_t width = 0, height = 0;
    int32_t lastLabel = 0;
};

// The size of a one-bit line image, false when the record is unusable
// (no header or bits, not one bit a pixel, a side outside 1..65535).
bool LineImageSize(const BITMAPPTR& image, int32_t* width, int32_t* height);

// One group with one line whose children are the 8-connected ink components,
// in order of their first row and then first column; every ink pixel of a
// component carries its label. False (tree unchanged) without ink; a
// shortage of memory throws std::bad_alloc.
bool ExtractComponents(LayoutTree* tree, LabelImage* labels, const BITMAPPTR& image);
// 2 more than 1,024 components, 1 fragmented (5 x width < 48 x count), else 0.
int CheckFragmentation(const CharNode* line);
// The components of the line image, sorted left to right, the line's box
// their union (tiny components left out when `dropTiny`); null when the image
// has no ink.
CharNode* ExtractSortedLine(LayoutTree* tree, LabelImage* labels, const BITMAPPTR& image, bool dropTiny);
// A line broken into many small pieces: its pinholes are filled in the line
// image and the components extracted again (tiny ones kept). Without memory
// for the byte image the line goes on with its first components. Null when
// the line fails.
CharNode* FillPinholesAndExtract(LayoutTree* tree, LabelImage* labels, CharNode* line, const BITMAPPTR& image);
void FillPinholes(uint8_t* image, int width, int height, int stride);
void PackByteImage(const BITMAPPTR& image, const uint8_t* bytes, int width, int height, int imageStride,
                   int byteStride);
// Writes 0 into the byte of every ink pixel (width bytes a row).
void UnpackBitImage(const BITMAPPTR& image, uint8_t* bytes);

// Component p becomes part of s: p's pixels take s's label in the label
// image (width x height), s's box takes in p's, the ink counts add up and p
// is released.
void JoinComponentInto(LayoutTree* tree, uint16_t* labels, int width, int height, CharNode* s, CharNode* p);

// Typical glyph width and height of a line; true when the glyphs are wide
// for their height; false also without children (outputs untouched).
bool MeasureGlyphSizes(const CharNode* line, uint16_t* width, uint16_t* height);

// The first class of a node whose glyph could not be classified: the space
// code, which is written out as it is.
constexpr uint16_t kSpaceCode = 32;

// Shape hints of the glyph recogniser.
constexpr uint16_t kHintFlat = 256, kHintNarrow = 512, kHintSmall = 1024;

// The glyph record the classifier reads.
struct GlyphRecord {
    uint16_t width = 0, height = 0, hint = 0;
    const uint8_t* bitmap = nullptr;  // 0 ink, row 0 the lowest
};

struct CandidateList {
    uint16_t count = 0;
    uint16_t classes[kCandidateSlots] = {};
    uint16_t auxiliary[kCandidateSlots] = {};
    uint16_t distances[kCandidateSlots] = {};
    int32_t status = 0;
};

void PromoteInCandidateList(CandidateList* list, int index);
// Copies the classifier's first `found` candidates (at most kCandidateSlots)
// into `out`, distances capped at 0xFFFF, and marks the list filled. Returns
// the number copied; `found` must be positive.
int16_t TakeClassifierCandidates(const ClassifierParams& classifier, int16_t found, CandidateList* out);
// Pixel tests that re-rank the classic confusions c/e, G/C, A/R, A/H, Q/O,
// F/E and o/a (the one-storey "a" read "o" or "Q"); `norm` is the 64 x 64
// normalised glyph (1 ink, row 0 the lowest).
void CheckLookAlikeShapes(const LangModule& module, const uint8_t* norm, const GlyphRecord& glyph, CandidateList* list,
                          bool strict);
int SelectCandidateClasses(const LangModule& module, const GlyphRecord& glyph, uint16_t* classes, uint8_t classFlags);
// The glyph functions classify with the context's module, classifier
// records and class flags.
int16_t ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out);
int16_t RecognizeNode(LineContext& context, CharNode* node, int widthEstimate, int heightEstimate);
int16_t RecognizeNodeWithShape(LineContext& context, CharNode* node, uint16_t shapeKind);
// Recognises a box that is not a node yet; false (list untouched) when the
// glyph cannot be classified.
bool RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right, int bottom,
                     CandidateList* out, int widthEstimate, int heightEstimate);
// The distance of the first candidate that fits the position flags, else
// twice the first distance.
uint16_t FittingCandidateDistance(const LangModule& module, const uint16_t* classes, const uint16_t* distances,
                                  int count, uint16_t flags);
// Classifies once more, with the second classifier set, the glyphs whose
// first candidate is not clearly ahead; false only without memory. A word
// the word list knows keeps its letters letters.
bool ReclassifyAmbiguousGlyphs(LineContext& context);
// The first glyph of the word after `word` (first glyph `first`, `after`
// the glyph after it, as LangModule::NextWord gives them) when the two make
// one contraction the word list knows: an apostrophe set between a letter of
// each ("I'll", "don't", "we're"), looked up with the first letter in the
// case it reads in; null otherwise.
CharNode* ListedContractionEnd(LineContext& context, const CharNode* first, const char* word, CharNode* after);
// Drops poorly recognised glyphs at the line's ends, stray apostrophes and
// spaces that do not separate words (judged against context.glyphHeight).
// A line whose glyphs read very poorly keeps only its surest ones and is
// marked unreadable.
void RemoveNoiseNodes(LineContext& context);
// Drops the small glyphs of a line measured noisy (context.conditions)
// whose pixels are nearly as light as its paper in `grey`, the grey under
// the line image, where its glyphs' pixels are dark: dots of the paper's
// grain that the smoothing darkened past the cut. Nothing without grey.
void DropPaperGrain(LineContext& context, const LineGrey& grey);
// Whether `space` (between two glyphs) is a word gap beside a "." or "-"
// that stays: before such a mark opening a word (".deb", "-i", "-5") and on
// either side of a "-" standing alone between words, a dash ("vimdiff -
// modifica"). A word gap is a third of `He` wide and two columns beyond the
// line's character gap limit `gapLimit`.
bool KeepsWordGapBesideMark(const LangModule& module, const CharNode* space, int He, int gapLimit);
// The distance from which a glyph reads poorly, and a line of that median
// distance: clean lines have a median of about 1,100 and no line read well
// reaches it, while the readable lines of small noisy or blurred text come
// close.
constexpr uint16_t kPoorLineDistance = 1450;
// The last word on a read line (first classes already codes): a line whose
// glyphs read poorly (median distance from kPoorLineDistance on) is unreadable when
// they cover less than half of the line's width (the rest of its ink was
// dropped as noise or left unread) or half of them are marks. Such a line
// keeps its letters, digits and plain punctuation, and context.unreadable is
// set, so its result carries the lowest confidence.
void JudgeLineReading(LineContext& context);
// True for a line whose strokes lean to the right, judged first on the
// module's upright strokes recognised within maxStrokeDistance.
bool DetectSlant(const LangModule& module, const CharNode* line, uint16_t maxStrokeDistance = 1699);

// Position flags of a glyph box on a line with the given reference rows and
// width and height estimates; the bits of the module's shape props.
uint16_t ClassifyBoxPosition(int left, int top, int right, int bottom, const LineMetrics& rows, int widthEstimate,
                             int heightEstimate, bool slant);
// The same with the small-mark test's height limit (half the height
// estimate) raised by `smallMarkSlack` pixels.
uint16_t ClassifyBoxPositionWithSlack(int left, int top, int right, int bottom, const LineMetrics& rows,
                                      int widthEstimate, int heightEstimate, bool slant, int smallMarkSlack);
// A module's own form of the box position (ClassifyBoxPosition's arguments).
using BoxPositionFn = uint16_t (*)(int left, int top, int right, int bottom, const LineMetrics& rows, int widthEstimate,
                                   int heightEstimate, bool slant);
// The four reference rows of a line from the tops and bottoms of its glyphs
// taller than half of H; true (a shortage of memory throws std::bad_alloc).
bool FindReferenceLines(const LangModule& module, const CharNode* line, LineMetrics* rows, int H);
// Rows moved to a reference glyph's own top and bottom; `flags` the rows the
// glyph stands on when not its position flags.
void LocalReferenceLines(LineMetrics* out, const CharNode* reference, const LineMetrics& rows, int heightEstimate,
                         int flags = -1);
// Position flags of a box judged against the nearest confident neighbours
// (by `boxPosition` on the rows moved to them).
uint16_t ComputePositionClass(const LangModule& module, int left, int top, int right, int bottom, const CharNode* prev,
                              const CharNode* next, const LineMetrics& rows, int widthEstimate, int heightEstimate,
                              bool slant, BoxPositionFn boxPosition = ClassifyBoxPosition);
// Anchors take their class's position; the others are computed.
void AssignPositionClasses(const LangModule& module, CharNode* line, const LineMetrics& rows, int widthEstimate,
                           int heightEstimate, bool slant, BoxPositionFn boxPosition = ClassifyBoxPosition);
bool FitsPosition(uint16_t props, uint16_t code, uint16_t flags);
// Position flags of a glyph measured within the x-height band: neither
// reaching above it nor below the baseline, nor a mark.
bool InXHeightBand(uint16_t flags);
// A top within a quarter of the way from the small letters' top to the top
// line: a small letter's size, below the capitals also of faces whose
// capitals are short, and of lines whose x-height line was taken at the
// capitals' top.
bool AtSmallLetterSize(int top, const LineMetrics& rows);
// A glyph measured within the x-height band at a small letter's size.
bool InLowXHeightBand(const CharNode& node, const LineMetrics& rows);
// A small mark at the middle of the small letters: judged so by its
// position flags, clear of the baseline by a quarter of the small letters'
// height and below their top by an eighth, where of the marks only a hyphen
// stands.
bool SmallMarkAtMidLine(const CharNode& node, const LineMetrics& rows);
// The middle top of the line's glyphs read confidently as small letters of
// the x-height (LineMetrics::smallLetterTop); 0 when fewer than two are.
int16_t SmallLetterTop(const LangModule& module, const CharNode* line);
// A round glyph with a stem or spur at its lower right and its lower left
// open (the one-storey "a" of geometric faces): ink in most of the lower
// right corner (a fifth of the glyph's smaller side square, at least three
// pixels), hardly any in the lower left; false below 16 pixels a side (the
// position check has a test of its own for smaller glyphs).
bool HasLowerRightStem(const CharNode& node);
// Moves a candidate that fits the node's position to the front when its
// distance is close enough to the first one's; marks the node's position
// source 1 when none does.
void ResolvePositionConflict(const LangModule& module, CharNode* node, const LineMetrics* rows = nullptr);

// Result buffer sizes of the line call: the count, the entries, then a byte
// per entry (kLineMatchBytes).
constexpr int kMaxLineEntries = 512;
constexpr int kLineEntryBytes = 10;
constexpr int kLineMatchBytes = 1;
constexpr int kLineResultBytes = 2 + kMaxLineEntries * (kLineEntryBytes + kLineMatchBytes);

// Writes the line result of a recognised line (one entry per child of `line`,
// at most kMaxLineEntries, rows counted from the top of a line image of
// `height` rows; a space child as code 32 with confidence 0) and its count.
// Every poorly read glyph (kPoorLineDistance and more) of an `unreadable`
// line has confidence 255, that of a glyph the recogniser could not place;
// a glyph read well keeps its own (a Latin word within a line of other
// script). Right after the entries, a byte per entry tells how the glyph
// matched where its confidence says less: 0 where the entry's confidence is
// the glyph's own, else 1 + the confidence of its own distance (at most
// 254), so that a reader comparing readings of one line under several cuts
// sees how well the glyphs of an unreadable reading matched.
void WriteLineResult(uint8_t* result, const CharNode* line, int height, bool unreadable = false);

// The wide line result of the modules whose glyphs stand for 16-bit codes,
// one glyph for one to a few codes: a 16-bit count, then 12-byte entries
// (16-bit code, 16-bit confidence, left, right, top, bottom with rows counted
// from the top of a line image of `height` rows). A space child gives code 32
// with confidence 0; any other child one entry per code of its first class,
// in order, all with the child's box and the confidence of its first
// distance (distance / 32, 0xFFFF from 4096 on). Writing stops at
// kMaxLineEntries entries, also inside a glyph's codes.
constexpr int kWideLineEntryBytes = 12;
constexpr int kWideLineResultBytes = 2 + kMaxLineEntries * kWideLineEntryBytes;
// The codes of a class (null, or a count of 0, for none).
using ClassCodesFn = const uint16_t* (*)(uint16_t cls, int* count);
// A module's settings of the wide result: the most entries it writes, and
// the children it leaves out (no entry, not counted; null: none). Without a
// codes function a child's first class is its one code.
struct WideLineOptions {
    int maxEntries = kMaxLineEntries;
    bool (*skip)(const CharNode* child) = nullptr;
};
void WriteWideLineResult(uint8_t* result, const CharNode* line, int height, ClassCodesFn codesOf,
                         const WideLineOptions& options = {});

}  // namespace engine::modules
