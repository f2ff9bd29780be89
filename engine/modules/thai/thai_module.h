#pragma once

#include <cstdint>
#include <vector>

#include "base/bitmap_record.h"
#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

// The Thai module (engine language code 32): reads one binarised text line
// at a time over 1,109 glyph classes (thai_classes.h), a Thai consonant with
// the marks stacked on it being one glyph, and writes one wide entry per
// code. Module-wide state (the mapped word list "dict_th.dat", the class
// tables) lives from Open to Close; the engine serialises every call.
//
// Glyph nodes hold class numbers (0-1108) to the end of the pipeline; the
// line result expands each into its codes.
namespace engine::thai {

using modules::CandidateList;
using modules::CharNode;
using modules::LabelImage;
using modules::LayoutTree;
using modules::LineContext;

// Look-up results of the word list.
constexpr int16_t kThaiWordFound = 0;
constexpr int16_t kThaiWordNotFound = -1;
constexpr int16_t kThaiNoWordList = -2;  // no list mapped, or no words of that length
constexpr int kThaiWordMin = 2;
constexpr int kThaiWordMax = 20;
// The word list of index 14 (the only one Open asks for).
constexpr int16_t kThaiWordListIndex = 14;

// Shape codes of a glyph against the line's typical size.
constexpr uint16_t kShapeDash = 0x100, kShapeNarrow = 0x200, kShapeDot = 0x400;

// What the pipeline measured and holds for its stages.
struct ThaiLine {
    LineContext* context = nullptr;
    LayoutTree* tree = nullptr;
    CharNode* line = nullptr;
    BITMAPPTR image{};
    LabelImage* labels = nullptr;    // until the node bitmaps are cut
    uint16_t kindMask = 0;           // the class-kind mask
    const uint8_t* kinds = nullptr;  // the call's copy of the class kinds
    uint16_t width = 0, height = 0;  // typical glyph width and height
    int nodeCount = 0;
    bool slanted = false;  // the components lean (part merging)
    bool stroke = false;   // the stroke flag: the line's strokes lean
};

class ThaiModule {
public:
    // ---- Interface -----------------------------------------------------------
    static int Open(int16_t argument);
    static int Close();
    static bool CreateClassifiers(LineContext* context);
    static int DestroyClassifiers(LineContext* context);
    // Writes the wide line result (a 16-bit count, then up to 512 entries of
    // 12 bytes); true on success, false with the buffer untouched.
    static bool RecognizeLine(uint8_t* result, int16_t classFlags, int16_t mode, BITMAPPTR image);
    static const modules::LangModule& State();

    // ---- Word list -------------------------------------------------------------
    // 1 when list 14 is mapped (or was already); 0 when it cannot be mapped
    // or does not fit its file; any other index maps nothing and gives 1.
    static int LoadDictionary(int16_t index);
    static void UnloadDictionary();
    // 0 the zero-ended word is listed; -1 it is not, or it has fewer than 2
    // or more than 20 units; -2 no list or no words of its length.
    static int16_t LookupWord(const uint16_t* word);
    // The word from `start` on (spaces and marks before it skipped): its
    // first node, the node to go on from (null at the line's end), its text
    // (zero-ended, at most 20 units, A-Z folded); the number of nodes taken.
    static int NextWord(CharNode* start, CharNode** first, CharNode** after, uint16_t* word, bool slash);
    static int CountDigits(const uint16_t* word);
    static void ApplyWordFixes(CharNode* line, uint16_t glyphHeight, bool slash);
    // Each Thai glyph of a run takes the reading (its first, a Thai candidate
    // close behind it, or the first with a look-alike upper vowel or arc
    // mark) under which the run's words of the word list cover at least
    // kWordGain more units than under its first.
    static void ChooseReadingsByWords(CharNode* line);
    // The units of the word list that glyphs read as `classes` (one run of
    // a line) cover at most, cut into words side by side; 0 without a list.
    static int CoveredWordUnits(const std::vector<uint16_t>& classes);
    static constexpr int kWordGain = 3;

    // ---- Line pipeline ---------------------------------------------------------
    static bool RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, int16_t classFlags,
                                  int16_t mode);
    // 2 give up (more components than the width allows), 1 too many for the
    // width (the line is mended and extracted again), 0 normal.
    static int CheckFragmentation(const CharNode* line);

    // ---- Cleanup and part merging ---------------------------------------------
    static void CountAndDropSpecks(LayoutTree* tree, CharNode* line, int* count);
    static bool RemoveLineNoise(LayoutTree* tree, CharNode* line, int pass, int th);
    // Where a strip of the noise filter starts taking children when its first
    // one is `at`: when the child before reaches over that one's left edge
    // without sharing its rows (a mark over or under it), back over every
    // child before whose right edge reaches within th / 2 of that left edge.
    static size_t StripStart(const std::vector<CharNode*>& children, size_t at, int th);
    static int TypicalBandHeight(const CharNode* band);
    static bool MergeComponentParts(ThaiLine& state);
    static int LabelFacingGap(const CharNode* a, const CharNode* b, const uint16_t* labels, int width);
    static bool CutNodeBitmaps(CharNode* line, const LabelImage& labels);

    // ---- Marks cut from glyphs, word spaces -------------------------------------
    static bool CutMarksFromGlyphs(ThaiLine& state);
    static bool CutAtProfileValley(ThaiLine& state, CharNode* q);
    static bool CutUnderNeighbour(ThaiLine& state, CharNode* q, const CharNode* r);
    static bool SplitNodeAtColumn(ThaiLine& state, CharNode* q, int column);
    static void FitNodeRows(CharNode* node, const LabelImage& labels);
    static bool InsertWordSpaces(CharNode* line, LayoutTree* tree, int tw, bool stroke, int* threshold = nullptr);

    // ---- Recognition and line metrics ------------------------------------------
    static void EstimateGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height);
    static uint16_t ShapeCode(int w, int h, int tw, int th);
    static int SelectCandidateClasses(uint16_t shape, uint16_t* classes, const uint8_t* kinds, uint16_t mask);
    static int16_t ClassifyGlyph(LineContext& context, const modules::GlyphRecord& glyph, CandidateList* out,
                                 const uint8_t* kinds, uint16_t mask);
    static int16_t RecognizeNode(ThaiLine& state, CharNode* node);
    static bool RecognizeAllComponents(ThaiLine& state);
    // Latin look-alikes told by their shape (c and e, A and R, H and R, G
    // and C, Q and O, F and E, T and SARA O); a Thai class the look-alike
    // check rewrites by rule takes its rewrite when that is ranked; NO NU or
    // NO NEN alone at least kKhomutWidth tenths as wide as tall takes KHOMUT
    // when that is ranked.
    static void CheckLookAlikeShapes(const uint8_t* norm, const modules::GlyphRecord& glyph, CandidateList* list);
    static constexpr int kKhomutWidth = 16;
    // A glyph cut into its body and the marks standing apart from it, in
    // code order (the body, the mark below, the marks above from the lowest):
    // one byte a pixel, 0 ink, bottom row first; place 0 body, 1 above, 2
    // below.
    struct PartImage {
        std::vector<uint8_t> pixels;
        uint16_t width = 0, height = 0;
        uint8_t place = 0;
    };
    // False when no mark stands apart or the parts make more than two marks.
    // A part starting in the upper two fifths of the body's rows is a mark
    // when `doubtfulAsMarks`, else a stroke of the body; *doubtful tells
    // whether there was one. With `marksAsOne` every part above is one
    // mark (a tone mark broken in pieces, one of them joined to the vowel).
    static bool CutClusterParts(const modules::GlyphRecord& glyph, bool doubtfulAsMarks, std::vector<PartImage>* images,
                                bool* doubtful, bool marksAsOne = false);
    // The class the glyph's parts name: its body read against the
    // consonants, each band of parts above it and the parts below it against
    // the mark set; -1 when no mark stands apart or the parts name no class.
    // *distance the whole glyph's distance to that class.
    // The upper vowel of one arc cut from its cluster, told by what stands
    // at the arc's right end (measured on the mark's own ink, a stroke
    // joined to the arc included): the arc's top as the last peak of the
    // top edge, far from that end, SARA I (so is a flat arc); a hole under
    // the end's peak in the upper half, SARA UE's loop; a narrow peak
    // there, SARA II's stroke, with a second narrow one close left of it,
    // SARA UEE's two tips. The code, or 0 when the shape is not plain (a
    // piece under 5 columns, a wide top at the end without a hole).
    // *thinLoopTop (when given) tells whether the loop's top is no thicker
    // than the ink under its hole. A loop's outer side broken by one pixel
    // in the last column (a thin face at a small size) counts as shut,
    // unless `cutAtRight` (that column is where the vowel was cut from a
    // stem).
    static uint16_t ReadUpperVowelShape(const PartImage& image, bool* thinLoopTop = nullptr, bool cutAtRight = false);
    // The upper vowel put first for a mark read `first` (a code) whose
    // shape reads `shape` (ReadUpperVowelShape): the shape's, but no loop
    // over SARA UEE unless its top is thin (`thinLoopTop`); 0 keeps the
    // reading.
    static uint16_t UpperVowelOfShape(uint16_t first, uint16_t shape, bool thinLoopTop = false);
    // A mark drawn as one upright bar: taller than wide (four rows at
    // least), every row one run of about the same width and place. That is
    // MAI EK; MAI THO, MAI TRI and MAI CHATTAWA bend, cross or loop. A small
    // filled NIKHAHIT may pass for one, but it stands over no other mark.
    static bool IsUprightBar(const PartImage& image);
    // A mark drawn as an upright bar crossed by a short arm: every row one
    // run, the rows at least two pixels wider than the narrowest one a
    // single band in the middle (neither the top nor the bottom row, at
    // most half the rows), reaching past the bar's other rows on either
    // side. That is MAI CHATTAWA; MAI EK is a bar alone, and a head or a
    // foot lies at the mark's top or bottom.
    static bool IsCrossedBar(const PartImage& image);
    // A body's one mark above taller than half the body (a tone mark
    // touching its vowel) cut in two at a middle row: the vowel (first) and
    // the tone mark. `choice` 0 cuts at the row of least ink, 1 at the next
    // (by ink, then nearness to the middle), and so on; a cut inside a tone
    // mark's stroke standing on SARA UEE's right tip moves down under the
    // stroke's foot (left on the vowel, the foot would close the gap
    // between the tips into a loop). False, and the images as they were,
    // when there is no such mark or no such row.
    static bool SplitTallMark(std::vector<PartImage>* images, int choice = 0);
    // The cuts of a tall mark tried, the one whose pieces the mark set reads
    // nearest kept, a cut leaving no speck of the tone mark on the vowel's
    // top before one that does.
    static constexpr int kTallMarkCuts = 5;
    static int16_t ComposeClusterClass(LineContext& context, const modules::GlyphRecord& glyph, const uint8_t* features,
                                       uint32_t* distance);
    // Puts the composed class first when the whole glyph's distance to it is
    // within kClusterPartsRatio tenths of the first candidate's.
    static void CheckClusterParts(LineContext& context, const modules::GlyphRecord& glyph, const uint8_t* features,
                                  CandidateList* list);
    static constexpr uint32_t kClusterPartsRatio = 13;
    // The peaks of a body's top edge in the top third of its rows (rises of
    // the ink higher than the columns on either side).
    static int CountHeadPeaks(const PartImage& image);
    // The peaks of the top edge of a tail hanging under a body left of its
    // stem (the pieces of ink left of the stem in the lower half that do not
    // reach up to the middle row): plateaus higher than the columns on
    // either side. -1 when there is no such tail (or the body is under
    // 6 x 12).
    static int CountTailPeaks(const PartImage& image);
    // A bar to the right on the stroke down a body's left side in the
    // middle of its rows (YO YAK's): a row reaching two pixels further right
    // than the plain stroke within three rows above and below it, or a row
    // from the left edge that the stroke comes down into and leaves again
    // from its far end, at least two pixels in (a bar drawn as the stroke's
    // hook). True for a body under 12 rows, too small to tell.
    static bool HasMiddleBar(const PartImage& image);
    // YO YAK's left stroke stepping right at the middle (the stroke bends
    // into a hook or a curl there and runs on down further in): every row
    // of the lower part, above the foot, starts a fifth of the width (two
    // pixels at least) right of the leftmost ink of the rows from three
    // tenths down to the middle, with no closed hole in the left half.
    // KHO KHAI, CHO CHANG and SO SO run their left stroke plain down to the
    // foot from a head loop on its left.
    static bool HasLeftStrokeSteppingIn(const PartImage& image);
    // A head hanging out to the left of the stroke that rises from the
    // bottom at the left (CHO CHAN's): followed up from the bottom rows to
    // the middle, the stroke's left edge steps left by a seventh of the
    // width (two pixels at least) within two rows, onto a run wider than
    // the narrowest of those rows (a round side rising from a bowl's bottom
    // moves left without widening).
    static bool HasHeadLeftOfStem(const PartImage& image);
    // NO NEN's right stem standing apart from the foot of the stroke left
    // of it: a row of the bottom fifth (three rows at least) whose last two
    // runs start in the right half, with paper under the gap between them
    // down to the bottom (a notch open below). YO YING without its stroke
    // below joins its stems at the foot under any such gap.
    static bool HasFootNotchOpenBelow(const PartImage& image);
    // CHO CHAN's inner stroke drawn without its head loop: the first run of
    // the row near the bottom starts in the right two thirds and, followed
    // up run by run (a pixel's slack), ends below 7/20 of the rows. O ANG's
    // left side starts at the body's left edge; WO WAEN's one stroke there
    // is its right side, rising to the arch (its foot loop joined to it).
    static bool HasInnerStrokeEndingFree(const PartImage& image);
    // No ink in the lower quarter of the rows left of 3/10 of the width:
    // CHO CHAN's stroke rising from the bottom right of its head, where O
    // ANG's left side runs down near the body's left edge.
    static bool HasLowerLeftClear(const PartImage& image);
    // THO THUNG's stroke start bent back in: in the upper half the left
    // edge lies a fourteenth of the width (one pixel at least) right of a
    // row above it.
    static bool HasLeftEdgeNotch(const PartImage& image);
    // NGO NGU's right stroke turned back to the left at its top: the last
    // run of the top rows one and a half times as wide as the narrowest one
    // of the middle rows, and two pixels more.
    static bool HasWideTopRight(const PartImage& image);
    // A flag at the top right (CHO CHANG's, SO SO's, HO NOKHUK's): the right
    // edge of the upper half comes in below the top row, and one of the top
    // two rows reaches an eighth of the width (two pixels at least) further
    // right, where KHO KHAI's stem ends plain and O ANG's side curves in.
    // `slight`: one pixel further is enough.
    static bool HasTopRightFlag(const PartImage& image, bool slight = false);
    // HO NOKHUK's flag standing up to the body's top row beside the head
    // (drawn upright or hooked, its tip at the head's height): the top row's
    // last run stands apart from the ink left of it in the right half, or is
    // the row's only run in the right third, or reaches the right edge from
    // the right half. O ANG's top row is its head's arch, clear of the side.
    static bool HasFlagInTopRow(const PartImage& image);
    // The narrowest body (pixels) on which a missing flag is read as none:
    // narrower type draws HO NOKHUK's flag as a single pixel or merges it
    // into the head's top.
    static constexpr int kFlagSeenWidth = 13;
    // DO DEK's loop hanging on a stroke that leaves it from under its hole,
    // apart from the left side: a hole in the left three fifths (below the
    // top fifth); in the first row under the loop's underside, two runs
    // left of the hole's right side, the first ending left of the hole, the
    // second starting under it (a pixel's slack), and that second stroke,
    // followed down row by row, joins the first. KHO KHWAI's loop sits on
    // its left stroke, leaves it from its left side, or ends in a round
    // bottom of its own.
    static bool HasStrokeBesideLoop(const PartImage& image);
    // HO NOKHUK's stem rising straight to the top (a face that draws its
    // flag upright): the stem is the last run of the third quarter's rows
    // (no wider than a third of the body); its outer column has ink no lower
    // than the head's top left of it, one of the head's top three rows runs
    // from the left third into the stem, and every row above the head is
    // one run at the stem no wider than it and a pixel. O ANG's side curves
    // into the head below the head's top.
    static bool HasStemRisingToTop(const PartImage& image);
    // SO SALA's stroke rising over its head right of the middle: the top
    // edge's one highest peak starts in the right two fifths, is no wider
    // than a quarter of the body (two pixels at least), and the head's top
    // lies within two rows under it. KHO KHWAI's head is highest over its
    // middle.
    static bool HasTickRightOfHead(const PartImage& image);
    // YO YING's body without its stroke below (dropped for a vowel there):
    // the middle row's last two runs are the middle stem and the right one,
    // a row of the bottom quarter is one run from the middle stem across
    // to the right stem, and no hole of the lower half reaches the right
    // half of the gap between the left stroke (the first run) and the
    // middle stem (the left stroke's foot loop lies left of it). CHO
    // CHOE's middle stroke ends in a loop of its own there.
    static bool HasStemsJoinedByFlatFoot(const PartImage& image);
    // THO THAN without its tail (dropped for a vowel below): a bar under
    // the head's hook (a row of the upper third starting at the left edge,
    // a third of the width long, with paper over it in one of its
    // columns), and under it a loop (a hole reaching into the lower half,
    // starting left of the middle, under a third of the rows tall) with
    // its right side and the stem standing apart right of it. RO RUA's
    // foot loop hangs on its stem, THO THONG's counter runs down to its
    // base, CHO CHAN's arch has no bar under it.
    static bool HasHookedHeadOverLeftLoop(const PartImage& image);
    // LO CHULA's loop at the top of its right stem: a hole starting in the
    // right half and ending in the upper half.
    static bool HasLoopAtTopRight(const PartImage& image);
    // A body with a mark above joined to it by a neck: the highest row of
    // the upper half that is one run no wider than the stroke (the median
    // run of the lower half, plus one) with ink above it reaching past it
    // (a third of the width in pixels, three at least). The image from that
    // row down, cropped to its ink, and in *neckRows the rows the neck runs
    // on as one such run; width 0 (and 0 rows) when there is none or the
    // body is under 6 x 12.
    static PartImage CutMarkAtNeck(const PartImage& image, int* neckRows);
    // On a body no taller than 1.7 times its width (no mark touching it):
    // CHO CHAN against O ANG (no vowel below touching it) by the head left
    // of the stroke (a CHO CHAN reading also kept by an inner stroke ending
    // free, HasInnerStrokeEndingFree); THO THUNG without its bent-in start becomes TO TAO (two peaks
    // on the top edge) or DO DEK; BO BAIMAI with a wide top right becomes
    // NGO NGU, with its stem run down past the bowl's foot (a notch open
    // below beside it, no vowel below touching) NO NU; DO DEK against TO TAO by the peaks of the top edge (two TO
    // TAO); O ANG with a flag at the top right becomes HO NOKHUK, KHO KHAI
    // with one CHO CHANG (SO SO with three peaks on the top edge); each with
    // the first candidate's marks.
    // YO YAK read without its bar: the best ranked of KHO KHAI, CHO CHANG
    // and SO SO takes its place; then CHO CHANG against SO SO (with the same
    // marks) as the consonant's top edge shows: two peaks CHO CHANG, three
    // SO SO. For these three a mark above joined to the stem's top by a
    // thin stroke is first cut off at that stroke.
    // TO PATAK whose tail has one peak becomes DO CHADA when that is
    // ranked. RO RUA, CHO CHAN or THO THONG over a vowel below standing
    // apart becomes THO THAN, when that is ranked, on a body drawn as
    // HasHookedHeadOverLeftLoop. PHO PHAN, FO FAN or NO NU with the marks
    // above apart becomes LO CHULA, when that is ranked, on a body with a
    // loop at its top right (HasLoopAtTopRight).
    // NO NEN (no vowel below) with a part standing apart under its body, a
    // quarter of its width or wider, becomes YO YING when that is ranked;
    // so does NO NEN over a vowel standing apart below whose body has no
    // loop in its lower right quarter nor a notch open below its right
    // half (HasFootNotchOpenBelow);
    // so does CHO CHOE whose body's middle stem runs plain into a flat foot
    // (HasStemsJoinedByFlatFoot).
    // With a mark above touching the body, cut off at its neck
    // (CutMarkAtNeck, two rows or more): LO LING's top edge is judged below
    // the cut (SO SUEA's tail carries the mark). LO LING whose top edge is
    // highest at its right end becomes SO SUEA, unless the marks above
    // stand apart and the peak is an arch's shoulder (a hand-drawn LO
    // LING): the row under it runs on to its right and the stem stands
    // right of it. BO BAIMAI, NGO NGU, PHO
    // PHUNG and PHO PHAN whose stem stands over the first ink left of it by
    // an eighth of the height under it (two rows at least) become PO PLA,
    // FO FA and FO FAN when those are ranked.
    // A tail's tip that is itself the neck of a touching vowel (no vowel
    // standing apart): LO LING whose body, from the neck's top row down,
    // is highest at its right end on the head becomes SO SUEA. O ANG with
    // a mark above touching it whose stem rises straight to the head's top
    // (HasStemRisingToTop, the body whole or cut at the neck) becomes HO
    // NOKHUK; KHO KHWAI with a stroke rising right of the head's middle
    // (HasTickRightOfHead, marks apart) becomes SO SALA; each when ranked.
    // WO WAEN (no vowel below touching it) whose body holds an inner stroke
    // ending free in the bowl (HasInnerStrokeEndingFree) and no hole in its
    // lower half (WO WAEN's foot loop) becomes CHO CHAN when that is ranked:
    // CHO CHAN drawn without its head loop.
    static void CheckConsonantHead(const modules::GlyphRecord& glyph, CandidateList* list);
    // MAI HAN-AKAT against MAI THO on a mark drawn without a loop: MAI THO
    // is drawn as a 2, its top arc over the middle third of the columns;
    // MAI HAN-AKAT as an arc rising to its end, open over the middle. The
    // code drawn, or 0 (a loop in the mark, a piece under 5 x 3 or flatter
    // than 2:5, no majority).
    static uint16_t ReadArcMarkShape(const PartImage& image);
    // MAI THO against MAI HAN-AKAT by the left edge of a mark drawn with a
    // loop at its start, as flat as it may be: MAI THO hangs a stroke from
    // its loop down to a foot, so going down from the loop's leftmost row
    // the left edge steps right (the stroke) and back left (the foot), or
    // the foot reaches further left than the loop; MAI HAN-AKAT's loop sits
    // on the arc, whose left edge only moves right under it, and its arc
    // runs on right of the loop (MAI THO's foot may end under it). The
    // code drawn, or 0 (a piece under 5 x 3, no loop).
    static uint16_t ReadLoopedArcMark(const PartImage& image);
    // The mark above a consonant it touches (the same part), cut from the
    // top rows: the rows of ink from the top down to the first row that is
    // empty or holds only the consonant's stem (one narrow run at the
    // glyph's right end), the stem's columns left out. Width 0 when there is
    // no such row, or the piece is under 5 x 3 or reaches half the glyph's
    // height.
    // *stemAt (when given) is the stem's first column where the cut stopped
    // at a row holding only the stem, else -1 (an empty row).
    static PartImage MarkAboveStem(const modules::GlyphRecord& glyph, int* stemAt = nullptr);
    // A consonant read with MAI HAN-AKAT or MAI THO: a mark touching the
    // consonant (or over a consonant with a stroke apart under it) is cut
    // from the top rows (MarkAboveStem) and decides by its loop and foot
    // (ReadLoopedArcMark), however near the reading. A mark standing apart
    // over a consonant without a loop decides by its shape
    // (ReadArcMarkShape) when the reading's distance is over kSureDistance
    // and the other mark's with the same consonant within kArcMarkRatio
    // tenths of it.
    static void CheckArcMark(const modules::GlyphRecord& glyph, CandidateList* list);
    static constexpr uint32_t kArcMarkRatio = 15;
    // The bumps of a mark's foot: the bottom edge (each column's lowest ink)
    // read from left to right, the runs of columns lower than the columns on
    // either side. MAI TRI hangs a bump under each of its two small loops;
    // MAI THO stands on one foot (a looped MAI THO's loop ends above it).
    static int CountFootBumps(const PartImage& image);
    // A consonant whose stem rises over its head (PO PLA, FO FA, FO FAN, LO
    // CHULA) read with MAI THO or MAI TRI (alone or over SARA U or UU) whose
    // tone mark touches the stem: the mark cut from the top rows
    // (MarkAboveStem) is MAI TRI with two foot bumps or more, MAI THO with
    // one, however near the reading. Read with no mark above (alone or over
    // a vowel below), the body is searched for MAI EK joined to the stem's
    // top: a straight bar standing on it, left of its right edge, puts the
    // reading with MAI EK first. A mark standing apart is left to the
    // classifier.
    static void CheckToneOnStem(const modules::GlyphRecord& glyph, CandidateList* list);
    // A consonant read with MAI THO, MAI TRI or MAI CHATTAWA (alone or over
    // another mark) whose tone mark stands apart as the highest part, no
    // more parts above than the reading's marks above (a vowel may touch
    // the consonant), and wholly above the rest of the glyph (no other ink
    // in its rows): a tone mark drawn as an upright bar (IsUprightBar) puts
    // the reading with MAI EK first, added when not ranked. A reading with
    // MAI EK or MAI THO whose mark stands so, drawn as a bar crossed by a
    // short arm (IsCrossedBar), puts the reading with MAI CHATTAWA first
    // alike: the whole glyph's distances hardly tell the small cross from
    // the bar (Purisa, Sawasdee, bold faces). In bold faces
    // the whole glyph's distances hardly weigh a small mark's shape, and
    // the parts' reading (ClassOfImages) may lose to a class whose body
    // lies nearer. A reading with MAI THO or THANTHAKHAT whose mark stands
    // so (no more parts above than the reading's marks above) with one
    // hole is told by where the hole lies: more of the mark's rows over it
    // than under it THANTHAKHAT (its loop hangs under its stroke), fewer
    // MAI THO (its loop is its head), put first when ranked.
    static void CheckToneApart(const modules::GlyphRecord& glyph, CandidateList* list);
    // A consonant read with SARA I, II, UE or UEE whose vowel is joined to
    // the consonant's stem rising at its right (PO PLA, FO FA, FO FAN), so
    // that no cut into parts reads it: the vowel is cut from the body's top
    // rows down to the row holding only the stem (MarkAboveStem), and what
    // stands at its right end (ReadUpperVowelShape) puts the class with
    // that vowel, the consonant and tone mark kept, first when the
    // classifier ranked it. MAI EK read over the vowel with no part apart
    // above comes with the vowel in that cut: it is cut off first
    // (SplitTallMark's first cut, its foot kept with it) where the vowel
    // left still reads as a shape. A stroke is not taken where the stem
    // rises into the vowel's upper half (a loop drawn against it is cut
    // open with it) or where its tip lies below the vowel's middle (the arc
    // broken by a scratch where it met the stem). There, and where the cut
    // shows no plain shape, the vowel is read with the stem's columns kept
    // (ReadVowelAtStem), unless a tone mark read with it touches the body.
    static void CheckVowelOnStem(const modules::GlyphRecord& glyph, CandidateList* list);
    // The upper vowel joined to the stem of a body (PO PLA, FO FA, FO FAN),
    // read on the rows above the first row holding only the stem with the
    // stem's columns kept (a loop drawn against the stem is closed by it):
    // a hole in the upper half and right half, SARA UE; at the stem's left
    // edge a peak of the top edge no wider than the stem where it runs
    // narrowest, SARA II, with a second one close left of
    // it, in the right half of the vowel's columns, SARA UEE; the arc's top
    // far from the stem, SARA I. 0 when the shape is not plain (no such
    // row, a wider top at the stem, a tip below the rows' middle).
    static uint16_t ReadVowelAtStem(const PartImage& body);
    // A consonant read with SARA I, II, UE or UEE whose vowel stands apart
    // from it (the first mark above of CutClusterParts): what stands at the
    // arc's right end (ReadUpperVowelShape) puts the class with that vowel,
    // the consonant and tone mark kept, first when the classifier ranked
    // it. Only where the vowel and its tone mark are each a part of their
    // own (a speck, a tone mark's broken tip, counts as none) and the vowel
    // is no taller than half the body; SARA UE is never read as SARA II (a
    // small loop filled in shows one tip). A vowel standing apart beside a
    // stem rising over the head (PO PLA, FO FA, FO FAN, LO CHULA) is read
    // so too (CheckVowelOnStem reads only a vowel joined to the body), but
    // there SARA UEE is never read as SARA I (its tips run into one blob
    // short of the end, crowded against the stem).
    static void CheckVowelApart(const modules::GlyphRecord& glyph, CandidateList* list);
    // The glyph's largest 8-connected piece of ink, cropped to it (width 0
    // when the glyph holds none).
    static PartImage LargestPiece(const modules::GlyphRecord& glyph);
    // How high the middle stroke of PHO PHUNG's or PHO PHAN's body (FO FA's,
    // FO FAN's) rises, in percent of the left stroke's height: from the
    // bottom, the rows holding a run between the first and the last (the
    // middle stroke's legs, then its apex) followed up while they last, a
    // row's gap allowed; the left stroke is the first run of the lowest
    // such row followed up run by run (a pixel's slack), so a mark standing
    // apart is not counted. -1 when no such row starts in the lowest third
    // or the body is under 6 x 8. *curled (when given) tells whether the
    // left stroke's top run starts right of the stroke's leftmost column
    // by more than a tenth of the width (a pixel at least): a head curled
    // in where a loop would hang.
    static int MiddleStrokeReach(const PartImage& body, bool* curled = nullptr);
    // PHO PHUNG and FO FA read where PHO PHAN or FO FAN (with the same
    // marks) is ranked: a middle stroke reaching kMiddleStrokeHigh percent
    // of the left stroke's height (MiddleStrokeReach) is PHO PHAN's and FO
    // FAN's, PHO PHUNG's stops about half way up, with a head loop or
    // without. A left stroke curled in at its top keeps the reading: a
    // loopless face that raises PHO PHUNG's middle stroke as high curls
    // its head in (a loop erased from a looped one leaves the left stroke
    // short, under 90 %).
    static void CheckMiddleStroke(const modules::GlyphRecord& glyph, CandidateList* list);
    static constexpr int kMiddleStrokeHigh = 90;
    // BO BAIMAI read where YO YAK (with the same marks) is ranked: a bar
    // to the right on the left stroke in the middle of the body's rows
    // (HasMiddleBar, on the largest piece of 12 rows or more) is YO YAK's,
    // with a head loop or without. Not with a vowel below in the reading,
    // nor when the left third's ink starts lower than an eighth of the
    // piece's rows (a mark joined to the stem makes the piece taller).
    static void CheckLeftStrokeBar(const modules::GlyphRecord& glyph, CandidateList* list);
    // Half the right readings of the calibration faces lie within it.
    static constexpr uint16_t kSureDistance = 1130;
    static constexpr uint16_t kMaiHanAkat = 0x0E31, kMaiTho = 0x0E49, kMaiTri = 0x0E4A, kThanthakhat = 0x0E4C;
    static bool EstimateLineMetrics(ThaiLine& state, bool rerank, bool measure);
    static bool ClassMatchesPosition(uint16_t cls, uint16_t category);
    // The position word of a box on the line's rows: the template's, with
    // a glyph counted a small mark up to half the typical height plus one
    // pixel.
    static uint16_t BoxPosition(int left, int top, int right, int bottom, const modules::LineMetrics& rows,
                                int widthEstimate, int heightEstimate, bool slant);
    // A trial glyph (a piece or a union) classified as a node of its box's
    // size: false, the list untouched, when it cannot be.
    static bool ClassifyBitmap(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out,
                               int tw, int th, const uint8_t* kinds, uint16_t mask);
    // The distance of the first candidate whose class fits the position
    // word, else twice the first distance (at most 0xFFFF).
    static uint16_t DistanceOfFirstMatching(const uint16_t* classes, const uint16_t* distances, int count,
                                            uint16_t position);
    // Columns first..last of a bitmap of `rows` rows of `rowWidth` bytes: the
    // box's bottom and top move to the lowest and highest ink rows of those
    // columns (left and right are the caller's; no ink leaves them) and the
    // copy holds those columns of the rows from the lowest ink row on. Null
    // for a bad range or when the copy cannot be allocated.
    static modules::line_support::NodeBitmap CropGlyphColumns(const uint8_t* bitmap, BoxRect* box, int rowWidth,
                                                              int rows, int first, int last);
    static void CheckCandidatePosition(CharNode* node);
    static void PromoteCandidate(CharNode* node, int index);
    // Puts `cls` first among the node's candidates; a class missing from
    // them takes the last slot at the first one's distance (a look-alike the
    // classifier set ranked beyond its candidates).
    static void PutClassFirst(CharNode* node, uint16_t cls);

    // ---- Touching glyphs ---------------------------------------------------------
    // A glyph at least kTouchingWidth tenths of the line's glyph width wide
    // (TouchingWidth) whose first fitting distance is kTouchingWholeFloor or
    // more is tried as a run of pieces, cut every H / kTouchingStrideParts
    // columns (pieces at least a quarter of that width and at most
    // kTouchingPieceWidth tenths of it): the run whose worst piece reads
    // best is taken when that piece is under kTouchingPieceCeiling and under
    // kTouchingGainPercent of the whole's distance. Lines with the stroke
    // flag are left as they are. False when a piece cannot be given a node.
    static bool SplitTouchingGlyphs(ThaiLine& state);
    // The median width of the line's glyphs at least half the typical height
    // tall, at most `W`: in a line whose glyphs touch the typical width is
    // already a pair's.
    static int TouchingWidth(const CharNode* line, int W, int H);
    static constexpr int kTouchingWidth = 13;
    static constexpr int kTouchingWholeFloor = 1300;
    static constexpr int kTouchingPieceWidth = 17;
    static constexpr int kTouchingPieceCeiling = 1800;
    static constexpr int kTouchingGainPercent = 80;
    static constexpr int kTouchingStrideParts = 10;
    // A piece no more than a kScratchPieceParts-th of the glyph width wide
    // and of its height tall, with a letter on each side no further than a
    // kScratchGapParts-th of the width (at least 1 pixel), inside the
    // letters' rows and either clear of their foot and head by an eighth
    // of the height or reaching into a letter's columns: a glyph's ink cut
    // off by a scratch, not a sign of its own.
    static bool IsScratchPiece(const CharNode* n, int W, int H);
    static constexpr int kScratchPieceParts = 3;
    static constexpr int kScratchGapParts = 8;
    // Scratch pieces united with the neighbour they read best with when
    // the union reads nearer than the neighbour alone, dropped otherwise;
    // false when a union cannot be allocated.
    static bool UniteScratchPieces(ThaiLine& state);
    // Two neighbours at least half the height tall, at most one pixel apart
    // or sharing at most a quarter of the glyph width of columns, and
    // together at most kTouchingWidth tenths of that width wide (a letter an
    // upright scratch cut in two; a wide letter whose thin joint was lost at
    // a small size, its pieces meeting or overlapping) become one glyph when together
    // they read nearer than either alone and within kTouchingPieceCeiling;
    // lines with the stroke flag are left as they are. False when a union
    // cannot be allocated.
    static bool UniteCutHalves(ThaiLine& state);

    // ---- Context ----------------------------------------------------------------
    // Two glyphs read SARA E side by side, closer than half the typical
    // width, become one SARA AE (their boxes and bitmaps united); so does a
    // SARA E with a slash, bar or Latin stroke of its rows and width before
    // it, when a consonant follows (a leaning face's first half). False
    // when the united bitmap cannot be allocated.
    static bool UniteSaraAeHalves(ThaiLine& state);
    // A glyph read first as a Latin letter or a digit whose neighbours in its
    // word are all Thai letters takes its first Thai letter candidate when
    // that lies within kThaiLetterRatio tenths of the first distance; so
    // does a run of such glyphs with Thai letters (or the word's end) on
    // both sides. Only the one-code Thai classes count: a glyph read as a
    // Latin letter carries no marks, and the nearest Thai candidates are
    // often a consonant with a mark. LAKKHANGYAO so taken is SARA AA.
    static void PreferThaiLetters(CharNode* line);
    // Signs no Thai word holds (` ^ ~ ") read between two Thai letters of
    // one word are dropped.
    static void DropStraySigns(LayoutTree* tree, CharNode* line);
    static constexpr uint32_t kThaiLetterRatio = 15;
    // A glyph still read first as a Latin letter or a digit after that, one
    // or two in a row with Thai letters (or the word's end) on both sides in
    // their word, one of them a letter, is read again against the Thai
    // classes alone and takes the one-code consonants and vowels of that
    // reading (no cluster: the glyph was read as a letter without marks,
    // and the word pass would add a cluster's marks) when the nearest lies
    // within kThaiRereadRatio tenths of the Latin distance: a Thai word
    // holds no Latin letter, and a loopless face's consonant may have no
    // Thai class among its candidates at all (NGO NGU read "D").
    static void RereadLatinInThaiWords(ThaiLine& state);
    static constexpr uint32_t kThaiRereadRatio = 20;
    static constexpr int kThaiRereadRun = 2;
    // SARA E drawn as a plain upright stroke (and SARA AE as two) lies near
    // "l", "I", "1" and "t" whatever its distance: one or two glyphs read as
    // Latin letters or digits, with SARA E among their candidates, no taller
    // than kLeadingVowelHeight tenths of the typical height `th` and
    // followed in their word by a Thai letter (or by a glyph read as a Latin
    // letter with a Thai letter within twice kThaiLetterRatio tenths of its
    // first distance: the consonant's own look-alike), are that vowel (a
    // leading vowel always stands before its consonant).
    static void PreferLeadingVowels(CharNode* line, int th);
    // The leading vowels' stems (SARA E, SARA O, SARA AI MAIMUAN and
    // MAIMALAI, whose hooks and loops are small or break off) lie near "l",
    // "1", "I" and "|" and are often no candidate of their own: a glyph read
    // first as a Latin letter, digit or sign, at most kLeadingStrokeWidth
    // tenths of the typical width wide and at least kLeadingStrokeHeight
    // tenths of the typical height tall, before a Thai letter of its word
    // and after no Latin letter or digit, is read against those four
    // vowels alone (with the second prototype set when `second`) and takes
    // the nearest when it lies within kLeadingStrokeRatio tenths of the
    // first distance. A small sign just before such a glyph's top half (the
    // hook broken off MAIMALAI's stem) joins it when the two read as one of
    // the vowels better than the stem alone, within the same reach. False
    // when a united bitmap cannot be allocated.
    static bool ReadLeadingVowelStrokes(ThaiLine& state, bool second);
    static constexpr int kLeadingStrokeWidth = 7;
    static constexpr int kLeadingStrokeHeight = 6;
    static constexpr uint32_t kLeadingStrokeRatio = 12;
    static constexpr int kLeadingVowelHeight = 12;
    // SARA A (two small bowls one over the other) lies near the colon: a
    // glyph read as a colon between two Thai letters of one word, with SARA
    // A among its candidates, is that vowel.
    static void PreferSaraA(CharNode* line);
    // SARA AM is drawn as NIKHAHIT over the consonant and SARA AA after it,
    // and the small ring lies near MAI CHATTAWA's cross: a consonant read
    // with MAI CHATTAWA alone and followed in its word by SARA AA is read
    // as the consonant and SARA AM (MAI CHATTAWA before SARA AA is rare;
    // not every consonant has a class with NIKHAHIT). Either class is put
    // in the last slot at the first distance when it is no candidate.
    static void PreferNikhahit(CharNode* line);
    static constexpr uint16_t kMaiChattawa = 0x0E4B;
    static constexpr uint16_t kNikhahit = 0x0E4D;
    // Most consonants have no class with NIKHAHIT: the ring over one of them
    // takes the glyph to a look-alike that has one (TO TAO with its ring
    // read as DO DEK's class, LO LING's as SO SUEA's). A glyph read as a
    // consonant with NIKHAHIT alone, followed in its word by SARA AA, whose
    // body cut from the ring standing apart (ReadRingBody) reads another
    // consonant, one with no NIKHAHIT class, is read as that consonant and
    // SARA AM.
    static void ReadRingBodies(ThaiLine& state);
    // The consonant the body of a glyph of a body and one part standing
    // apart above it reads alone (the obsolete ones as their modern
    // look-alikes); 0 for any other glyph.
    static uint16_t ReadRingBody(LineContext& context, const modules::GlyphRecord& glyph);

    // ---- Stroke flag, second set, spaces ----------------------------------------
    static bool MeasureStrokeContinuity(const CharNode* line);
    static bool ReclassifyWithSecondSet(ThaiLine& state);
    static void PruneSpaces(LayoutTree* tree, CharNode* line, int th);
};

// Open, Close and the line call in the shape of the engine's module table.
int OpenThaiModule(int16_t argument);
int CloseThaiModule();
int RecognizeThaiLine(uint8_t* buffer, uint8_t classFlags, int16_t mode, BITMAPPTR image);

}  // namespace engine::thai
