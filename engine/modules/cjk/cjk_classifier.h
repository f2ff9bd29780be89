#pragma once

#include <cstdint>
#include <vector>

#include "base/data_file.h"
#include "base/layout_tree.h"
#include "modules/cjk/cjk_code_maps.h"

// The single-character classifier of the three CJK modules. A character
// image is normalised to 64 x 64, described by 640 feature bytes, projected
// to 64 features and compared with the prototypes of the classes that the
// nearest cluster centroids name; the best ten distinct codes are written
// into a CandidateList, smaller distances being better.
//
// One classifier serves four scripts; what differs is the configuration
// (CjkScriptConfig) and a few steps that switch on the script.
namespace engine::cjk {

// Flag word bits.
constexpr uint16_t kFlagOwnScript = 0x30;  // either bit: the script's own characters
constexpr uint16_t kFlagLetters = 0x40;
constexpr uint16_t kFlagDigits = 0x80;
// Shape word bits.
constexpr uint16_t kShapeWide = 0x100;
constexpr uint16_t kShapeTall = 0x200;
constexpr uint16_t kShapeSmall = 0x400;
constexpr uint16_t kShapeVery = 0x800;
constexpr uint16_t kShapeAny = 0xF00;

// The image of one character, filled by the caller and never changed.
struct CharImage {
    uint16_t flags = 0;    // kFlag* bits
    uint16_t setWord = 0;  // Chinese: kSetTraditional or kSetSimplified
    uint16_t optionA = 0;  // second-level ideographs, longer shape lists
    uint16_t optionB = 0;  // not used
    uint16_t optionC = 0;  // extra ideograph range (Chinese extra, Korean Hanja)
    uint16_t optionD = 0;  // cluster candidates pass the shape filter
    uint16_t shape = 0;    // kShape* bits
    uint16_t width = 0;
    uint16_t height = 0;
    const uint8_t* pixels = nullptr;  // width * height bytes, rows from the top, non-zero ink
};

// The wide and tall bits of the shape word of a w x h character: very wide
// (w >= 4h), very tall (h >= 4w), wide (w >= 2h), tall (h >= 2w) or none.
uint16_t SideShapeBits(int w, int h);
// The caller's shape word for a character of w x h pixels on a line whose
// typical character size is s.
uint16_t ShapeWordFor(int w, int h, int s);

// Layout sizes of a recogniser file.
constexpr uint32_t kProjectionOffsetsAt = 0;
constexpr uint32_t kValueTableAt = 256;
constexpr uint32_t kCentroidsAt = 768;
constexpr uint32_t kClusterOffsetsAt = 33536;
constexpr uint32_t kClassListsAt = 34564;
constexpr int kClusterCount = 256;
constexpr int kProjectedCount = 64;
constexpr int kFeatureBytes = 640;
constexpr uint32_t kMatrixBytes = kProjectedCount * kFeatureBytes * 2;
constexpr int kHangulClassCount = 2350;
constexpr uint32_t kHangulLayoutBytes = kHangulClassCount * 6;
constexpr int kNormSize = 64;
constexpr int kRankedCount = 15;
constexpr int kMaxPreferred = 36;
constexpr uint16_t kEndMark = 0xFFFF;

// The configuration of one script's classifier.
struct CjkScriptConfig {
    CjkScript script;
    const char* fileName;
    const char* mappingName;
    uint32_t matrixAt;        // M
    uint32_t prototypeCount;  // P
    ClassRanges ranges;       // classCount is C
    uint16_t level2Penalty;
    uint16_t extraPenalty;
    int projectionShift;
    bool clusterUnion;  // the four best clusters when the best two are close
    uint32_t rejectLimit;
    int32_t preferredEnd;  // preferred classes admitted: 0 .. preferredEnd - 1
    int32_t fixedClass;    // added to every plain recognition (-1 none)
    bool hangulLayout;     // the file ends with the Hangul layout records

    // Total file size the layout above gives.
    constexpr uint64_t FileSize() const {
        return static_cast<uint64_t>(matrixAt) + kMatrixBytes + 66ull * prototypeCount +
               2ull * (static_cast<uint64_t>(ranges.classCount) + 1) + (hangulLayout ? kHangulLayoutBytes : 0);
    }
    constexpr uint32_t ClassListEntries() const { return (matrixAt - kClassListsAt) / 2; }
};

inline constexpr CjkScriptConfig kTraditionalConfig{CjkScript::kTraditional,
                                                    "cocr_trad",
                                                    "OCRDATA_TRAD_SE",
                                                    349324,
                                                    60518,
                                                    kTraditionalRanges,
                                                    300,
                                                    300,
                                                    7,
                                                    true,
                                                    2000,
                                                    kTraditionalRanges.firstLevelCount,
                                                    1030,
                                                    false};
inline constexpr CjkScriptConfig kSimplifiedConfig{CjkScript::kSimplified,
                                                   "cocr_sim",
                                                   "OCRDATA_SIM_SE",
                                                   257404,
                                                   41199,
                                                   kSimplifiedRanges,
                                                   300,
                                                   0,
                                                   7,
                                                   true,
                                                   2000,
                                                   kSimplifiedRanges.firstLevelCount,
                                                   -1,
                                                   false};
inline constexpr CjkScriptConfig kJapaneseConfig{CjkScript::kJapanese,
                                                 "jocr",
                                                 "OCRDATA_JAP_SE",
                                                 115766,
                                                 10311,
                                                 kJapaneseRanges,
                                                 250,
                                                 0,
                                                 7,
                                                 true,
                                                 9000,
                                                 6502,
                                                 -1,
                                                 false};
inline constexpr CjkScriptConfig kKoreanConfig{CjkScript::kKorean,
                                               "kocr",
                                               "OCRDATA_KSC_SE",
                                               118786,
                                               29276,
                                               kKoreanRanges,
                                               0,
                                               0,
                                               6,
                                               false,
                                               9000,
                                               kKoreanRanges.firstLevelCount,
                                               -1,
                                               true};

static_assert(kTraditionalConfig.FileSize() == 4460314);
static_assert(kSimplifiedConfig.FileSize() == 3076384);
static_assert(kJapaneseConfig.FileSize() == 891468);
static_assert(kKoreanConfig.FileSize() == 2147608 + kHangulLayoutBytes);

// Pointers into a mapped recogniser file.
struct RecognizerTables {
    const int32_t* offsets = nullptr;  // 64 projection offsets
    const int16_t* values = nullptr;   // 256 values
    const int16_t* centroids = nullptr;
    const uint32_t* clusterOffsets = nullptr;  // 257
    const uint16_t* classLists = nullptr;
    const int16_t* matrix = nullptr;  // 64 x 640
    const uint16_t* codes = nullptr;  // P
    const uint8_t* prototypes = nullptr;
    const uint16_t* first = nullptr;  // C + 1
    const uint8_t* hangulLayout = nullptr;
    int shift = 7;
};

// Checks a recogniser file of `size` bytes against its layout: the size, the
// cluster offsets (monotone, inside the class-list area), the class indexes
// of the lists (below C) and the first-prototype table (monotone, first[C] at
// most P). True when it may be read.
bool RecognizerFileIsSound(const CjkScriptConfig& config, const uint8_t* base, uint32_t size);

// Sets the table pointers of a checked file.
RecognizerTables TablesOf(const CjkScriptConfig& config, const uint8_t* base);
// Clears every table pointer (the shift keeps its value).
void ClearDataPointers(RecognizerTables* tables);

// The class list of the cluster whose centroid lies nearest (L1) to the 64
// projected features; the lower index wins on equal distances.
struct ClusterClassList {
    const uint16_t* classes = nullptr;
    int count = 0;
    int cluster = 0;
};
ClusterClassList MatchNearestCluster(const int16_t* centroids, const uint32_t* clusterOffsets,
                                     const uint16_t* classLists, const int16_t* features);

// What a classification under the four quarter turns keeps: the 640 feature
// bytes of the image as it stands, and for each turn (0, 90, 180 and 270
// degrees clockwise) the ranked codes and a class flag.
struct FeatureVariantRecord {
    uint8_t features[kFeatureBytes] = {};
    CandidateList candidates[4] = {};
    uint16_t classFlags[4] = {};
};

// Statuses of a recognition.
constexpr int kRecogNoMemory = -1;
constexpr int kRecogNoData = -2;

// One script's classifier with its mapped file and working buffers. Not
// reentrant; the engine serialises every call.
class CjkRecognizer {
public:
    explicit CjkRecognizer(const CjkScriptConfig& config) : m_config(config) {}
    CjkRecognizer(const CjkRecognizer&) = delete;
    CjkRecognizer& operator=(const CjkRecognizer&) = delete;
    ~CjkRecognizer() { FreeRecognizerData(); }

    const CjkScriptConfig& config() const { return m_config; }

    // Maps and checks the file on first use: true when the tables are set.
    // A missing, unreadable or unsound file leaves the recogniser unmapped,
    // so the next call tries again.
    bool LoadRecognizerData();
    bool IsMapped() const { return m_mapping.base != nullptr; }
    // The mapped file's length in bytes; 0 while it is not mapped.
    uint32_t MappedSize() const { return m_mapping.base != nullptr ? m_mapping.size : 0; }
    void FreeRecognizerData();
    const RecognizerTables& tables() const { return m_tables; }

    // Reads one character into *out: 0 written, kRecogNoData when the file
    // cannot be mapped (out untouched), kRecogNoMemory when the working
    // memory cannot be had. `preferred` is a list of two-byte codes as they
    // stand in double-byte text, ended by a zero first byte, or null.
    int RecognizeCharImage(const CharImage& image, CandidateList* out, const uint8_t* preferred);

    // Scores the image against the given codes only (zero-terminated, in the
    // module's code form): the prototypes of their classes are the only
    // candidates, the list is built as in a recognition in forced mode (no
    // added classes, no pair or look-alike rules; the emission checks, the
    // Korean first-candidate rule and the column-gap rule do run). A code
    // without a class adds nothing. Statuses as RecognizeCharImage.
    int ScoreCharImageForCodes(const CharImage& image, CandidateList* out, const uint16_t* codes);

    // Classifies the image as it would look turned clockwise by `index`
    // quarter turns (0-3) into record->candidates[index]: index 0 computes
    // the image's feature bytes and keeps them in the record, 1-3 permute the
    // kept bytes (TurnedFeatureSource) and project them. The cluster search
    // and the ranking run as in a recognition without preferred codes; the
    // ranked codes are written as they stand (at most ten, duplicates kept)
    // with the reject flag. Statuses as RecognizeCharImage, and
    // kStatusBadArgument for an index outside 0-3.
    int ClassifyFeatureVariant(const CharImage& image, FeatureVariantRecord* record, int index);

    // The ranked prototypes and distances of the last recognition (tests and
    // the calibration tools read them).
    struct Ranked {
        int count = 0;
        uint16_t prototype[kRankedCount + 1];
        uint16_t distance[kRankedCount + 1];
    };
    const Ranked& lastRanked() const { return m_ranked; }
    // The projected features of the last recognition.
    const int16_t* lastFeatures() const { return m_features; }
    // The prototype list of the last recognition (before ranking).
    const std::vector<uint16_t>& lastPrototypeList() const { return m_list; }
    int lastListLength() const { return m_listLength; }

    // Distances and clusters of the four nearest clusters of the last search.
    struct BestClusters {
        int count = 0;
        uint32_t distance[4];
        uint16_t cluster[4];
    };
    const BestClusters& bestClusters() const { return m_best; }

private:
    struct Context;

    bool EnsureBuffers();
    void Classify(Context& ctx, CandidateList* out);
    void InitContext(Context& ctx, const CharImage& image) const;
    void MatchClusters(Context& ctx);
    void SelectClusterPrototypes(Context& ctx, const uint16_t* classes, int count);
    void SelectClusterPrototypesByShape(Context& ctx, const uint16_t* classes, int count);
    void SelectShapeClassPrototypes(Context& ctx);
    int FindNearestClusters();
    int RankCandidates(Context& ctx);
    void AddFixedClassPrototypes(Context& ctx);
    void AddDigitPrototypes(Context& ctx);
    void AddPreferredPrototypes(Context& ctx);
    void BuildCandidateList(Context& ctx, CandidateList* out);
    void ApplyChineseLookAlikeRules(Context& ctx, CandidateList* out);
    void ApplyJapaneseLookAlikeRules(Context& ctx, CandidateList* out);
    void ApplyColumnGapRule(Context& ctx, CandidateList* out);
    void AppendClass(int32_t cls);
    void AppendClassScored(Context& ctx, int32_t cls, bool preferred);
    uint32_t L1ToPrototype(uint16_t p) const;

    const CjkScriptConfig& m_config;
    DataFileMapping m_mapping;
    RecognizerTables m_tables;
    // Working buffers, made once: the prototype list with room for every
    // prototype and every addition, its distances and the class marks of the
    // cluster union.
    std::vector<uint16_t> m_list;
    std::vector<uint16_t> m_listDistance;
    std::vector<uint16_t> m_marks;
    int m_listLength = 0;
    int m_listCapacity = 0;
    Ranked m_ranked;
    BestClusters m_best;
    int16_t m_features[kProjectedCount] = {};
};

// Feature steps, on their own for the trainer and the tests.
// Nonlinear normalisation by line density of a w x h image (non-zero ink)
// into 64 x 64 bytes; false for an empty image.
bool NormalizeCharImage(int width, int height, const uint8_t* pixels, uint8_t* target);
// The 640 feature bytes of a normalised image.
void ComputeCharFeatures(const uint8_t* normalized, uint8_t* features);
// The 64 projected features of a feature vector.
void ProjectCharFeatures(const uint8_t* features, const int16_t* matrix, const int32_t* offsets, int shift,
                         int16_t* projected);
// The direction of each 8-bit neighbour mask: 0-3, or -1 not counted.
extern const int8_t kNeighbourDirection[256];

// The feature byte of the image turned clockwise by `turns` quarter turns
// (1-3) at position `target` is the unturned image's byte at the returned
// position: profiles, changes, densities and directions move with the turn
// (a quarter turn exchanges directions 0 and 2, 1 and 3). `turns` 0 gives
// `target`.
int TurnedFeatureSource(int turns, int target);

// The alternative direction feature of a normalised image: in each of 8 row
// bands the first ink pixel of every row met from the left within the left
// half and the first ink pixel after the blank run that follows it, likewise
// from the right within the right half; in each of 8 column bands the same
// from the top and from the bottom. Each such pixel's neighbour direction is
// counted into a 4-direction histogram per band and side, written as 128
// bytes from features + offset: left, right, top, bottom, 8 bands each, 4
// counts a band.
constexpr int kEdgeDirectionBytes = 128;
void ComputeEdgeDirectionFeatures(const uint8_t* normalized, uint8_t* features, int offset);

// Closes one-pixel breaks in the strokes of a w x h byte image (1 ink, 0
// paper): a blank pixel between two ink pixels of its row is filled when the
// horizontal run through its left or its right neighbour is at least 3 long
// and longer than the vertical run through that neighbour; likewise a blank
// pixel between two ink pixels of its column, with the vertical runs through
// the pixels above and below. Filled pixels become 1; the runs are those of
// the image before any filling. Throws std::bad_alloc when memory runs out.
void FillStrokeGaps(int width, int height, uint8_t* pixels);

// Moves or inserts `code` at `position` of a candidate list (the look-alike
// rules' promotion).
void PutCandidateFirst(CandidateList* list, uint16_t code, int position);

}  // namespace engine::cjk
