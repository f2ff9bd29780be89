/*
 * Recognises a character image by comparing its projected features with the prototypes of a mapped
 * data file. LoadRecognizerData checks the file and points the tables into it; a recognition then
 * projects the features, fills m_list with the prototypes of plausible classes and ranks them.
 * RecognizeCharImage and ScoreCharImageForCodes end in BuildCandidateList, which turns the ranking
 * into codes, while ClassifyFeatureVariant reports the ranking itself. The working arrays
 * m_features, m_list, m_best and m_ranked are members that a call overwrites, so one recogniser
 * can serve only one call at a time.
 */
#include "modules/cjk/cjk_classifier.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/engine_status.h"
#include "base/memory_shortage.h"
#include "base/resource_path.h"
#include "modules/cjk/cjk_lookalikes.h"

namespace engine::cjk {

// The fourfold tests come first because such a box also passes the twofold ones: 40 by 10 is very
// wide, 40 by 20 only wide, 39 by 20 neither. A height of 0 counts as very wide for any width from
// 0 up.
uint16_t SideShapeBits(int w, int h) {
    if (w >= 4 * h) return kShapeVery | kShapeWide;
    if (h >= 4 * w) return kShapeVery | kShapeTall;
    if (w >= 2 * h) return kShapeWide;
    if (h >= 2 * w) return kShapeTall;
    return 0;
}

uint16_t ShapeWordFor(int w, int h, int s) {
    uint16_t shape = SideShapeBits(w, h);
    // Small needs one side under 20 and both sides under half of s: with s = 40, 10 by 12 is small
    // but 18 by 20 is not, as 2 * 20 is not below 40. The bit joins the side bits, so a box can be
    // small and wide at once.
    if ((w < 20 || h < 20) && 2 * w < s && 2 * h < s) shape |= kShapeSmall;
    return shape;
}

// ---------------------------------------------------------------------------
// The recogniser file.

namespace {

template <typename T>
const T* At(const uint8_t* base, uint64_t offset) {
    return reinterpret_cast<const T*>(base + offset);
}

// After the matrix come one 16-bit code per prototype, then 64 bytes per prototype, then the class
// table. With 1,000 prototypes the prototype bytes start 2,000 bytes after the matrix and the
// class table 66,000 bytes after it.
uint32_t PrototypesAt(const CjkScriptConfig& c) {
    return c.matrixAt + kMatrixBytes + 2 * c.prototypeCount;
}
uint32_t FirstTableAt(const CjkScriptConfig& c) {
    return c.matrixAt + kMatrixBytes + 66 * c.prototypeCount;
}

}  // namespace

// Checks the cluster and class tables that later steps use as indexes: neither offset table may
// fall from one entry to the next, the cluster lists must name classes below classCount, and the
// class table must end within the prototypes. The selection steps read these tables without
// testing them again.
bool RecognizerFileIsSound(const CjkScriptConfig& config, const uint8_t* base, uint32_t size) {
    if (base == nullptr || config.matrixAt < kClassListsAt || (config.matrixAt % 2) != 0) return false;
    // The size is settled before the first table read; a shorter file would put those reads past
    // its end.
    if (size != config.FileSize()) return false;
    const uint32_t* offsets = At<uint32_t>(base, kClusterOffsetsAt);
    const uint32_t entries = config.ClassListEntries();
    for (int k = 0; k < kClusterCount; ++k)
        if (offsets[k] > offsets[k + 1]) return false;
    if (offsets[kClusterCount] > entries) return false;
    const uint16_t* lists = At<uint16_t>(base, kClassListsAt);
    const auto classCount = static_cast<uint32_t>(config.ranges.classCount);
    for (uint32_t i = offsets[0]; i < offsets[kClusterCount]; ++i)
        if (lists[i] >= classCount) return false;
    const uint16_t* first = At<uint16_t>(base, FirstTableAt(config));
    // Class c owns the prototypes first[c] up to first[c + 1] - 1, so the table has classCount + 1
    // entries; equal neighbours mean a class without prototypes.
    for (uint32_t c = 0; c < classCount; ++c)
        if (first[c] > first[c + 1]) return false;
    return first[classCount] <= config.prototypeCount;
}

RecognizerTables TablesOf(const CjkScriptConfig& config, const uint8_t* base) {
    RecognizerTables t;
    t.offsets = At<int32_t>(base, kProjectionOffsetsAt);
    t.values = At<int16_t>(base, kValueTableAt);
    t.centroids = At<int16_t>(base, kCentroidsAt);
    t.clusterOffsets = At<uint32_t>(base, kClusterOffsetsAt);
    t.classLists = At<uint16_t>(base, kClassListsAt);
    t.matrix = At<int16_t>(base, config.matrixAt);
    t.codes = At<uint16_t>(base, config.matrixAt + kMatrixBytes);
    t.prototypes = base + PrototypesAt(config);
    t.first = At<uint16_t>(base, FirstTableAt(config));
    // This table sits behind the classCount + 1 entries of the class table, two bytes each, and
    // the pointer is set only for a configuration that has it.
    if (config.hangulLayout) t.hangulLayout = base + FirstTableAt(config) + 2 * (config.ranges.classCount + 1);
    t.shift = config.projectionShift;
    return t;
}

void ClearDataPointers(RecognizerTables* tables) {
    const int shift = tables->shift;
    *tables = RecognizerTables{};
    tables->shift = shift;
}

// Takes the centroid with the smallest sum of absolute differences; on a tie the lower cluster
// number stays. The sum cannot overflow: 64 terms of at most 65,535 give 4,194,240. The classes
// returned point into classLists, and their count is 0 if the cluster's two offsets are equal.
ClusterClassList MatchNearestCluster(const int16_t* centroids, const uint32_t* clusterOffsets,
                                     const uint16_t* classLists, const int16_t* features) {
    ClusterClassList result;
    uint32_t best = UINT32_MAX;
    for (int j = 0; j < kClusterCount; ++j) {
        const int16_t* c = centroids + static_cast<size_t>(j) * kProjectedCount;
        uint32_t sum = 0;
        for (int k = 0; k < kProjectedCount; ++k)
            sum += static_cast<uint32_t>(std::abs(static_cast<int32_t>(features[k]) - c[k]));
        if (sum < best) best = sum, result.cluster = j;
    }
    result.classes = classLists + clusterOffsets[result.cluster];
    result.count = static_cast<int>(clusterOffsets[result.cluster + 1] - clusterOffsets[result.cluster]);
    return result;
}

// Maps the data file on first use; a mapped base means loaded, so later calls return at once. A
// file that fails the check is unmapped before the tables are set, so m_tables never points into a
// refused file.
bool CjkRecognizer::LoadRecognizerData() {
    if (m_mapping.base != nullptr) return true;
    const std::string path = OcrDataFilePath(m_config.fileName);
    if (path.empty() || !MapDataFile(path.c_str(), m_config.mappingName, &m_mapping)) return false;
    if (!RecognizerFileIsSound(m_config, m_mapping.base, m_mapping.size)) {
        UnmapDataFile(&m_mapping);
        return false;
    }
    m_tables = TablesOf(m_config, m_mapping.base);
    m_list.clear();  // sized for this file on first use
    return true;
}

// The tables point into the mapping, so they are cleared together with it; the emptied lists are
// sized again by EnsureBuffers after the next load.
void CjkRecognizer::FreeRecognizerData() {
    UnmapDataFile(&m_mapping);
    ClearDataPointers(&m_tables);
    m_list.clear();
    m_listDistance.clear();
    m_marks.clear();
    m_listCapacity = 0;
}

bool CjkRecognizer::EnsureBuffers() {
    if (!m_list.empty()) return true;
    // Room for every prototype, then for the additions: the fixed class, the
    // ten digits and the preferred classes, each at most the largest class.
    int largest = 0;
    for (int c = 0; c < m_config.ranges.classCount; ++c)
        largest = std::max(largest, m_tables.first[c + 1] - m_tables.first[c]);
    m_listCapacity = static_cast<int>(m_config.prototypeCount) + (1 + kDigitCount + kMaxPreferred) * largest;
    // The one entry beyond the capacity holds kEndMark when the list is full.
    m_list.assign(static_cast<size_t>(m_listCapacity) + 1, kEndMark);
    m_listDistance.assign(static_cast<size_t>(m_listCapacity) + 1, 0);
    m_marks.assign(static_cast<size_t>(m_config.ranges.classCount), 0);
    return true;
}

// ---------------------------------------------------------------------------
// The working context of one recognition.

struct CjkRecognizer::Context {
    const CharImage* image = nullptr;
    // In the cluster selection setGiven opens ideographs and symbols, letters and digits their own
    // ranges; a class left out there is not measured at all unless a later step adds it.
    bool setGiven = false, letters = false, digits = false;
    // forced marks a comparison with codes the caller named: no classes are added to them, and the
    // script's look-alike rules are not applied.
    bool veryWide = false, veryTall = false, forced = false;
    // optionA opens the second-level classes and the longer shape lists, optionC the extra range,
    // and optionD sends an unshaped character through SelectClusterPrototypesByShape.
    uint16_t optionA = 0, optionC = 0, optionD = 0, shape = 0;
    bool preferredFlag = false;
    int preferredCount = 0;
    int32_t preferred[kMaxPreferred + 1];
    // Neither array has a starting value: normalized counts only after NormalizeCharImage has
    // returned true, features only once it is computed or copied from a record.
    uint8_t normalized[kNormSize * kNormSize];
    uint8_t features[kFeatureBytes];
};

namespace {

enum class Range { kFirst, kSecond, kExtra, kSymbol, kLetter, kDigit, kPunctuation, kNone };

// The class index runs through the ranges one after another, so the first end above it names the
// range, and the offset is the index less the end before. With firstLevelCount 100 and
// secondLevelEnd 150, class 120 is offset 20 of kSecond. A negative or too large index leaves the
// offset untouched.
Range RangeOf(const ClassRanges& r, int32_t cls, int* offset) {
    if (cls < 0) return Range::kNone;
    if (cls < r.firstLevelCount) return *offset = cls, Range::kFirst;
    if (cls < r.secondLevelEnd) return *offset = cls - r.firstLevelCount, Range::kSecond;
    if (cls < r.extraEnd) return *offset = cls - r.secondLevelEnd, Range::kExtra;
    if (cls < r.symbolEnd) return *offset = cls - r.extraEnd, Range::kSymbol;
    if (cls < r.letterEnd) return *offset = cls - r.symbolEnd, Range::kLetter;
    if (cls < r.digitEnd) return *offset = cls - r.letterEnd, Range::kDigit;
    if (cls < r.classCount) return *offset = cls - r.digitEnd, Range::kPunctuation;
    return Range::kNone;
}

constexpr int IndexIn(const char* set, char c) {
    for (int i = 0; set[i] != 0; ++i)
        if (set[i] == c) return i;
    // A character missing from the set gives a shift by -1 in the masks below, which is not
    // allowed in a constant expression, so a misspelt mask stops the build.
    return -1;
}

// Bit masks of letter and punctuation offsets named by their characters.
constexpr uint64_t LetterMask(const char* chars) {
    uint64_t m = 0;
    for (int i = 0; chars[i] != 0; ++i) m |= 1ull << IndexIn(kLetterChars, chars[i]);
    return m;
}
constexpr uint64_t PunctMask(const char* chars) {
    uint64_t m = 0;
    for (int i = 0; chars[i] != 0; ++i) m |= 1ull << IndexIn(kPunctuationChars, chars[i]);
    return m;
}
constexpr uint64_t kAllLetters = (1ull << kLetterCount) - 1;
constexpr uint64_t kJapaneseExtraMarks = 7ull << kPunctuationCount;

constexpr uint64_t kDefaultLettersChinese = kAllLetters & ~LetterMask("ijl");
constexpr uint64_t kDefaultLettersOther = kAllLetters & ~LetterMask("ijlI");
constexpr uint64_t kVeryTallLetters = LetterMask("ilI");
constexpr uint64_t kTallLettersChinese = LetterMask("bcdfghijklpqrstyEGIJS");
constexpr uint64_t kTallLettersOther = LetterMask("bcdfghijklpqrstyAEFGIJLSTX");
static_assert(__builtin_popcountll(kTallLettersChinese) == 21 && __builtin_popcountll(kTallLettersOther) == 26);

constexpr uint64_t kDefaultPunctChinese = PunctMask("~@#$%&*+,.?/");
constexpr uint64_t kDefaultPunctJapanese = PunctMask("~@#$%&*+,>.?/\\") | kJapaneseExtraMarks;
constexpr uint64_t kDefaultPunctKorean = PunctMask("~@#$%&*=+<,>.?/");
constexpr uint64_t kSmallPunctWide = PunctMask("~-");
constexpr uint64_t kSmallPunctTall = PunctMask(":,");
constexpr uint64_t kSmallPunct = PunctMask("`~^&-;:'\",.");
constexpr uint64_t kWidePunctChinese = PunctMask("`~-_=");
constexpr uint64_t kWidePunctJapanese = PunctMask("~-_=");
constexpr uint64_t kVeryWidePunctChinese = PunctMask("~-_");
constexpr uint64_t kTallPunctChinese = PunctMask("!$%&()[{]};:',?/\\|");
constexpr uint64_t kTallPunctJapanese = PunctMask("!$%&()[{]};:,?/\\|");
constexpr uint64_t kTallPunctKorean = PunctMask("!$%&()[{]};:'<,>?/\\|");
constexpr uint64_t kVeryTallPunctChinese = PunctMask("!()[{]};:|");
static_assert(__builtin_popcountll(kTallPunctChinese) == 18 && __builtin_popcountll(kTallPunctJapanese) == 17 &&
              __builtin_popcountll(kTallPunctKorean) == 20);

template <size_t N>
constexpr bool Holds(const int32_t (&list)[N], size_t count, int32_t v) {
    for (size_t i = 0; i < count && i < N; ++i)
        if (list[i] == v) return true;
    return false;
}

// Shape-class ideographs (class indexes).
constexpr int32_t kTradWide[] = {0, 7, 53, 125, 274};
// Entry order matters: the first kTradTallShort entries are used without option A, the rest only
// with it. The Simplified lists with a short length work the same way.
constexpr int32_t kTradTall[] = {18, 24, 61, 272, 275, 390, 435, 699, 5413, 5435};
constexpr size_t kTradTallShort = 8;
constexpr int32_t kSimWide[] = {657, 849, 1868, 3043, 3222, 3782, 3927, 3944, 4080, 4149, 4353, 4720, 4994, 5699};
constexpr size_t kSimWideShort = 5;
constexpr int32_t kSimTall[] = {54,   113,  210,  858,  1910, 3131, 3599, 3717, 3767, 3769, 3782,
                                3808, 3827, 3936, 3947, 4006, 4008, 4080, 4366, 4660, 4674, 4675,
                                4721, 4758, 4848, 4849, 4851, 5159, 5562, 5649, 5708, 5858, 6138};
constexpr size_t kSimTallShort = 8;
// SelectShapeClassPrototypes uses 9 entries without option A and all 12 with it, so the last three
// must stay last. In the same way kJapVeryWide splits after its first entry and kJapTall after its
// nineteenth.
constexpr int32_t kJapWide[] = {4, 52, 79, 112, 116, 134, 1576, 222, 2297, 3132, 3249, 3644};
constexpr int32_t kJapVeryWide[] = {222, 3132, 3249, 3644};
constexpr int32_t kJapTall[] = {5,   10,  12,  18,   20, 36,  58,  62,  67,   77,   109,
                                110, 129, 137, 2730, 93, 133, 138, 145, 3119, 3124, 3255};
static_assert(sizeof(kSimTall) / sizeof(kSimTall[0]) == 33 && sizeof(kJapTall) / sizeof(kJapTall[0]) == 22);

// Shape-class symbol offsets.
constexpr int32_t kTradSmallSymbols[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 27, 28, 31, 32, 33, 34};
constexpr int32_t kTradSmallWideSymbols[] = {11, 12};
constexpr int32_t kSimSmallSymbols[] = {0, 1, 3, 4, 5, 6, 7, 8, 9};
constexpr int32_t kTradWideSymbols[] = {11, 12, 13, 14, 17, 18, 21, 22, 25, 26, 29, 30, 33, 34};
constexpr int32_t kSimWideSymbols[] = {81, 82};
constexpr int32_t kTradTallSymbols[] = {15, 16, 19, 20, 27, 28, 31, 32, 65, 66, 75, 76};
constexpr int32_t kSimTallSymbols[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 60, 61};
constexpr int32_t kJapWideSymbols[] = {0, 1, 16, 17};
constexpr int32_t kJapTallSymbols[] = {13, 14};
constexpr int32_t kKorSmallSymbols[] = {6, 7, 8, 9};
constexpr int32_t kKorWideSymbols[] = {1, 2, 5};
constexpr int32_t kKorSmallTallSymbols[] = {6, 7};
constexpr int32_t kKoreanHanjaOne = 5618;  // KS X 1001 ECE9

bool IsChinese(CjkScript s) {
    return s == CjkScript::kTraditional || s == CjkScript::kSimplified;
}

// Picks the symbol offsets that a character without a shape may match. Some of what is left out
// has its place in the shape lists: Simplified 81 and 82 make up the wide list, and Japanese 15 is
// added by the small branch.
bool DefaultSymbol(CjkScript s, int off) {
    switch (s) {
        case CjkScript::kTraditional: return off == 0 || off >= 27;
        case CjkScript::kSimplified: return off != 2 && off != 60 && off != 81 && off != 82;
        case CjkScript::kJapanese: return off != 15;
        case CjkScript::kKorean: return off == 0 || off == 3;
    }
    return false;
}

uint64_t DefaultLetters(CjkScript s) {
    return IsChinese(s) ? kDefaultLettersChinese : kDefaultLettersOther;
}
uint64_t TallLetters(CjkScript s) {
    return IsChinese(s) ? kTallLettersChinese : kTallLettersOther;
}
uint64_t DefaultPunct(CjkScript s) {
    return IsChinese(s)                ? kDefaultPunctChinese
           : s == CjkScript::kJapanese ? kDefaultPunctJapanese
                                       : kDefaultPunctKorean;
}
uint64_t WidePunct(CjkScript s) {
    return s == CjkScript::kJapanese ? kWidePunctJapanese : kWidePunctChinese;
}
uint64_t TallPunct(CjkScript s) {
    return IsChinese(s) ? kTallPunctChinese : s == CjkScript::kJapanese ? kTallPunctJapanese : kTallPunctKorean;
}

bool Bit(uint64_t mask, int off) {
    return off >= 0 && off < 64 && ((mask >> off) & 1) != 0;
}

// Subtracts 4 without wrapping below 0: 10 gives 6 and 3 gives 0. It places a moved-up candidate
// just ahead of the distance it has to beat.
uint16_t Sat4(uint16_t d) {
    return d >= 4 ? static_cast<uint16_t>(d - 4) : 0;
}

}  // namespace

// Adds all prototypes of a class to m_list with distance 0 as a placeholder; RankCandidates
// measures them. A class outside the table is ignored, so callers need not test an index first.
// When the list is full the rest is dropped, and the end mark still has its entry.
void CjkRecognizer::AppendClass(int32_t cls) {
    if (cls < 0 || cls >= m_config.ranges.classCount) return;
    for (int p = m_tables.first[cls]; p < m_tables.first[cls + 1] && m_listLength < m_listCapacity; ++p) {
        m_listDistance[static_cast<size_t>(m_listLength)] = 0;
        m_list[static_cast<size_t>(m_listLength++)] = static_cast<uint16_t>(p);
    }
    m_list[static_cast<size_t>(m_listLength)] = kEndMark;
}

// A prototype is 64 bytes that index the table of 16-bit values; each byte is looked up there
// before it is compared with the projected feature.
uint32_t CjkRecognizer::L1ToPrototype(uint16_t p) const {
    const uint8_t* proto = m_tables.prototypes + static_cast<size_t>(p) * kProjectedCount;
    uint32_t sum = 0;
    for (int k = 0; k < kProjectedCount; ++k)
        sum += static_cast<uint32_t>(std::abs(static_cast<int32_t>(m_features[k]) - m_tables.values[proto[k]]));
    return sum;
}

// Unlike AppendClass this measures at once, because it runs after RankCandidates has passed over
// the list. The shift by 6 gives the mean difference over 64 values: a sum of 12,800 becomes 200,
// or 190 for a preferred class. No range penalty is added here.
void CjkRecognizer::AppendClassScored(Context& ctx, int32_t cls, bool preferred) {
    (void)ctx;
    if (cls < 0 || cls >= m_config.ranges.classCount) return;
    for (int p = m_tables.first[cls]; p < m_tables.first[cls + 1] && m_listLength < m_listCapacity; ++p) {
        uint32_t d = L1ToPrototype(static_cast<uint16_t>(p)) >> 6;
        if (preferred) d = d * 95 / 100;
        m_listDistance[static_cast<size_t>(m_listLength)] = static_cast<uint16_t>(std::min<uint32_t>(d, 0xFFFF));
        m_list[static_cast<size_t>(m_listLength++)] = static_cast<uint16_t>(p);
    }
    m_list[static_cast<size_t>(m_listLength)] = kEndMark;
}

// ---------------------------------------------------------------------------
// Cluster matching.

int CjkRecognizer::FindNearestClusters() {
    // Keeps up to four clusters in ascending distance, the earlier one first on a tie, and returns
    // the nearest. The starting limit is above any possible sum of 64 differences, so the first
    // cluster is always measured in full.
    m_best.count = 0;
    uint32_t limit = 1000000000u;
    for (int j = 0; j < kClusterCount; ++j) {
        const int16_t* c = m_tables.centroids + static_cast<size_t>(j) * kProjectedCount;
        uint32_t sum = 0;
        // Once the sum reaches the last kept distance it cannot move ahead of any kept cluster, so
        // the remaining terms are skipped.
        for (int k = 0; k < kProjectedCount && sum < limit; ++k)
            sum += static_cast<uint32_t>(std::abs(static_cast<int32_t>(m_features[k]) - c[k]));
        int at = m_best.count;
        while (at > 0 && m_best.distance[at - 1] > sum) --at;
        if (at >= 4) continue;
        // With a full list the fourth entry is overwritten by the shift; with room left the count
        // grows by one.
        const int last = std::min(m_best.count, 3);
        for (int i = last; i > at; --i) {
            m_best.distance[i] = m_best.distance[i - 1];
            m_best.cluster[i] = m_best.cluster[i - 1];
        }
        m_best.distance[at] = sum;
        m_best.cluster[at] = static_cast<uint16_t>(j);
        m_best.count = std::min(m_best.count + 1, 4);
        limit = m_best.distance[m_best.count - 1];
    }
    return m_best.cluster[0];
}

// Chooses which classes are compared in full. A shaped character bypasses the clusters, for its
// candidates are listed by class; any other takes the class list of the nearest cluster or, where
// the configuration allows it, the union of up to four when the two nearest are about equally far.
void CjkRecognizer::MatchClusters(Context& ctx) {
    if (ctx.shape & kShapeAny) {
        SelectShapeClassPrototypes(ctx);
        return;
    }
    const uint32_t* offsets = m_tables.clusterOffsets;
    const int nearest = m_config.clusterUnion
                            ? FindNearestClusters()
                            : MatchNearestCluster(m_tables.centroids, offsets, m_tables.classLists, m_features).cluster;
    const uint16_t* classes = m_tables.classLists + offsets[nearest];
    int count = static_cast<int>(offsets[nearest + 1] - offsets[nearest]);
    if (m_config.clusterUnion && m_best.count >= 2) {
        // The quotient asks for d1 of at least about 93 % of d2: 1,000 against 1,080 gives 256,000
        // / 1,080 = 237 and joins the clusters, while 1,081 gives 236 and does not.
        const uint32_t d1 = m_best.distance[0], d2 = m_best.distance[1];
        // Two centroids equal to the features (d2 = 0) are as close as can be.
        const bool close = d2 == 0 || static_cast<uint32_t>((static_cast<uint64_t>(d1) * 256) / d2) >= 237;
        if (close) {
            std::fill(m_marks.begin(), m_marks.end(), 0);
            for (int i = 0; i < m_best.count; ++i) {
                const int k = m_best.cluster[i];
                for (uint32_t e = offsets[k]; e < offsets[k + 1]; ++e) m_marks[m_tables.classLists[e]] = 1;
            }
            // The marked classes in ascending order, packed in place.
            int n = 0;
            // Packing in place works because n never passes c: a slot is written only after its
            // mark has been read. Marks for classes 2 and 5 become entries 0 and 1.
            for (int c = 0; c < m_config.ranges.classCount; ++c)
                if (m_marks[static_cast<size_t>(c)]) m_marks[static_cast<size_t>(n++)] = static_cast<uint16_t>(c);
            classes = m_marks.data();
            count = n;
        }
    }
    if (ctx.optionD) {
        SelectClusterPrototypesByShape(ctx, classes, count);
    } else {
        SelectClusterPrototypes(ctx, classes, count);
    }
}

// Narrows the cluster's classes by the caller's flags before anything is measured. Punctuation
// needs no flag, so it stays possible even when the caller opens no other range.
void CjkRecognizer::SelectClusterPrototypes(Context& ctx, const uint16_t* classes, int count) {
    const CjkScript s = m_config.script;
    for (int i = 0; i < count; ++i) {
        const int32_t cls = classes[i];
        int off = 0;
        bool admit = false;
        switch (RangeOf(m_config.ranges, cls, &off)) {
            case Range::kFirst: admit = ctx.setGiven; break;
            case Range::kSecond: admit = ctx.setGiven && ctx.optionA; break;
            case Range::kExtra: admit = ctx.setGiven && ctx.optionC; break;
            case Range::kSymbol: admit = ctx.setGiven && DefaultSymbol(s, off); break;
            case Range::kLetter: admit = ctx.letters && Bit(DefaultLetters(s), off); break;
            case Range::kDigit: admit = ctx.digits; break;
            case Range::kPunctuation: admit = Bit(DefaultPunct(s), off); break;
            case Range::kNone: break;
        }
        if (admit) AppendClass(cls);
    }
}

// Applies the option D filter. Without a shape bit neither ideographs nor symbols pass, so an
// ordinary character is compared with letters, digits and punctuation only, apart from classes
// added during ranking.
void CjkRecognizer::SelectClusterPrototypesByShape(Context& ctx, const uint16_t* classes, int count) {
    const CjkScript s = m_config.script;
    const bool wide = ctx.shape & kShapeWide;
    const bool tall = (ctx.shape & kShapeTall) && !wide;
    const bool small = ctx.shape & kShapeSmall;
    for (int i = 0; i < count; ++i) {
        const int32_t cls = classes[i];
        int off = 0;
        bool admit = false;
        switch (RangeOf(m_config.ranges, cls, &off)) {
            case Range::kFirst:
            case Range::kSecond:
                if (!ctx.setGiven) break;
                switch (s) {
                    case CjkScript::kTraditional:
                        admit = wide ? Holds(kTradWide, 5, cls)
                                     : tall && Holds(kTradTall, ctx.optionA ? 10 : kTradTallShort, cls);
                        break;
                    case CjkScript::kSimplified:
                        admit = wide ? Holds(kSimWide, ctx.optionA ? 14 : kSimWideShort, cls)
                                     : tall && Holds(kSimTall, ctx.optionA ? 33 : kSimTallShort, cls);
                        break;
                    case CjkScript::kJapanese:
                        admit = wide ? Holds(kJapWide, 12, cls) : tall && Holds(kJapTall, 22, cls);
                        break;
                    case CjkScript::kKorean: break;
                }
                break;
            case Range::kExtra:
            case Range::kSymbol:
            case Range::kNone: break;
            case Range::kLetter:
                if (!ctx.letters) break;
                admit = ctx.veryTall ? Bit(kVeryTallLetters, off)
                        : tall       ? Bit(TallLetters(s), off)
                                     : !wide && !small && Bit(DefaultLetters(s), off);
                break;
            case Range::kDigit:
                if (!ctx.digits) break;
                admit = ctx.veryTall ? off == 1 : !wide && !small;
                break;
            case Range::kPunctuation:
                if (small) {
                    admit = Bit(wide ? kSmallPunctWide : tall ? kSmallPunctTall : kSmallPunct, off);
                } else {
                    admit = Bit(wide ? WidePunct(s) : tall ? TallPunct(s) : DefaultPunct(s), off);
                }
                break;
        }
        if (admit) AppendClass(cls);
    }
}

// Builds the list from fixed tables without looking at the clusters. Small is tested before wide
// and wide before tall, so a small wide box gets the small lists and no ideographs, letters or
// digits. The ideograph lists hold class indexes, while the other tables hold offsets to which the
// helpers add the start of the range.
void CjkRecognizer::SelectShapeClassPrototypes(Context& ctx) {
    const CjkScript s = m_config.script;
    const ClassRanges& r = m_config.ranges;
    const bool wide = ctx.shape & kShapeWide;
    const bool tall = (ctx.shape & kShapeTall) && !wide;
    const bool small = ctx.shape & kShapeSmall;
    auto ideographs = [&](const int32_t* list, size_t n) {
        if (!ctx.setGiven) return;
        for (size_t i = 0; i < n; ++i) AppendClass(list[i]);
    };
    // needSet is turned off for the one Japanese symbol that stays possible without the own-script
    // flag.
    auto symbols = [&](const int32_t* list, size_t n, bool needSet = true) {
        if (needSet && !ctx.setGiven) return;
        for (size_t i = 0; i < n; ++i) AppendClass(r.extraEnd + list[i]);
    };
    auto punct = [&](uint64_t mask) {
        for (int i = 0; i < r.classCount - r.digitEnd; ++i)
            if (Bit(mask, i)) AppendClass(r.digitEnd + i);
    };
    auto letters = [&](uint64_t tallMask) {
        if (!ctx.letters) return;
        // A very tall box narrows the letters to i, l and I, whichever script mask was passed.
        const uint64_t mask = ctx.veryTall ? kVeryTallLetters : tallMask;
        for (int i = 0; i < kLetterCount; ++i)
            if (Bit(mask, i)) AppendClass(r.symbolEnd + i);
    };
    auto digits = [&]() {
        if (!ctx.digits) return;
        for (int i = 0; i < kDigitCount; ++i)
            if (!ctx.veryTall || i == 1) AppendClass(r.letterEnd + i);
    };
    auto smallPunct = [&]() { punct(wide ? kSmallPunctWide : tall ? kSmallPunctTall : kSmallPunct); };
#define N(a) (sizeof(a) / sizeof((a)[0]))
    switch (s) {
        case CjkScript::kTraditional:
        case CjkScript::kSimplified: {
            const bool trad = s == CjkScript::kTraditional;
            if (small) {
                if (trad && !wide && !tall) symbols(kTradSmallSymbols, N(kTradSmallSymbols));
                if (trad && wide) symbols(kTradSmallWideSymbols, N(kTradSmallWideSymbols));
                if (!trad && !wide && !tall) symbols(kSimSmallSymbols, N(kSimSmallSymbols));
                smallPunct();
            } else if (wide) {
                if (trad) {
                    ideographs(kTradWide, N(kTradWide));
                    symbols(kTradWideSymbols, N(kTradWideSymbols));
                } else {
                    ideographs(kSimWide, ctx.optionA ? N(kSimWide) : kSimWideShort);
                    symbols(kSimWideSymbols, N(kSimWideSymbols));
                }
                punct(ctx.veryWide ? kVeryWidePunctChinese : kWidePunctChinese);
            } else if (tall) {
                if (trad) {
                    ideographs(kTradTall, ctx.optionA ? N(kTradTall) : kTradTallShort);
                    symbols(kTradTallSymbols, N(kTradTallSymbols));
                } else {
                    ideographs(kSimTall, ctx.optionA ? N(kSimTall) : kSimTallShort);
                    symbols(kSimTallSymbols, N(kSimTallSymbols));
                }
                letters(kTallLettersChinese);
                digits();
                punct(ctx.veryTall ? kVeryTallPunctChinese : kTallPunctChinese);
            }
            break;
        }
        case CjkScript::kJapanese:
            if (small) {
                const int32_t full[] = {15};
                symbols(full, 1, false);
                smallPunct();
            } else if (wide) {
                if (ctx.veryWide) {
                    ideographs(kJapVeryWide, ctx.optionA ? 4 : 1);
                } else {
                    ideographs(kJapWide, ctx.optionA ? 12 : 9);
                }
                symbols(kJapWideSymbols, N(kJapWideSymbols));
                punct(kWidePunctJapanese);
            } else if (tall) {
                ideographs(kJapTall, ctx.optionA ? 22 : 19);
                symbols(kJapTallSymbols, N(kJapTallSymbols));
                letters(kTallLettersOther);
                digits();
                punct(kTallPunctJapanese);
            }
            break;
        case CjkScript::kKorean:
            if (small) {
                if (!wide && !tall) symbols(kKorSmallSymbols, N(kKorSmallSymbols));
                if (wide) symbols(kKorWideSymbols, N(kKorWideSymbols));
                if (tall) symbols(kKorSmallTallSymbols, N(kKorSmallTallSymbols));
                smallPunct();
            } else if (wide) {
                // If this class ranks first, KoreanReplacement puts a hyphen ahead of it.
                if (ctx.setGiven && ctx.optionC) AppendClass(kKoreanHanjaOne);
                symbols(kKorWideSymbols, N(kKorWideSymbols));
                punct(kWidePunctChinese);
            } else if (tall) {
                const int32_t bar[] = {4};
                symbols(bar, 1);
                letters(kTallLettersOther);
                digits();
                punct(kTallPunctKorean);
            }
            break;
    }
#undef N
}

// ---------------------------------------------------------------------------
// Ranking.

// The configured fixed classes (Traditional: 的; the other scripts none),
// at their own distances.
void CjkRecognizer::AddFixedClassPrototypes(Context& ctx) {
    if (m_config.fixedClass >= 0) AppendClassScored(ctx, m_config.fixedClass, false);
}

// The ten digit classes (of '1' only for a very tall character), at their
// own distances.
void CjkRecognizer::AddDigitPrototypes(Context& ctx) {
    for (int i = 0; i < kDigitCount; ++i)
        if (!ctx.veryTall || i == 1) AppendClassScored(ctx, m_config.ranges.letterEnd + i, false);
}

// The preferred classes in the order given, at 95 % of their distances.
void CjkRecognizer::AddPreferredPrototypes(Context& ctx) {
    if (!ctx.preferredFlag) return;
    // A preferred class may already be listed from its cluster; both entries are ranked, and
    // BuildCandidateList writes the code once, at the better place.
    for (int i = 0; i < ctx.preferredCount; ++i) AppendClassScored(ctx, ctx.preferred[i], true);
}

// Measures the selected prototypes, adds the extra classes with their own distances, then keeps
// the best. The additions must follow the first loop: it sets every distance anew and would wipe
// out the preferred reduction.
int CjkRecognizer::RankCandidates(Context& ctx) {
    const ClassRanges& r = m_config.ranges;
    const uint16_t* first = m_tables.first;
    // Prototypes are stored in class order, so a range of classes is one stretch of prototype
    // numbers and the penalty needs no class lookup.
    const uint32_t penaltyFrom = first[r.firstLevelCount], level2End = first[r.secondLevelEnd],
                   penaltyEnd = first[r.extraEnd];
    for (int i = 0; i < m_listLength; ++i) {
        const uint16_t p = m_list[static_cast<size_t>(i)];
        uint32_t d = L1ToPrototype(p) >> 6;
        if (p >= penaltyFrom && p < penaltyEnd) d += p < level2End ? m_config.level2Penalty : m_config.extraPenalty;
        // The cap matters after a penalty: the distance alone is at most 65,535, and a larger
        // total would wrap round to a small one and rank too well.
        m_listDistance[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min<uint32_t>(d, 0xFFFF));
    }
    if (!ctx.forced) {
        const bool plain = ctx.setGiven && ctx.optionD == 0 && (ctx.shape & kShapeAny) == 0;
        if (plain) AddFixedClassPrototypes(ctx);
        if (m_config.script == CjkScript::kKorean && ctx.digits && (ctx.shape & (kShapeWide | kShapeSmall)) == 0)
            AddDigitPrototypes(ctx);
        AddPreferredPrototypes(ctx);
    }
    // The best 15 by insertion; earlier entries win ties.
    Ranked& ranked = m_ranked;
    ranked.count = 0;
    for (int i = 0; i < m_listLength; ++i) {
        const uint16_t d = m_listDistance[static_cast<size_t>(i)];
        int at = ranked.count;
        while (at > 0 && ranked.distance[at - 1] > d) --at;
        if (at >= kRankedCount) continue;
        const int last = std::min(ranked.count, kRankedCount - 1);
        for (int k = last; k > at; --k) {
            ranked.prototype[k] = ranked.prototype[k - 1];
            ranked.distance[k] = ranked.distance[k - 1];
        }
        ranked.prototype[at] = m_list[static_cast<size_t>(i)];
        ranked.distance[at] = d;
        ranked.count = std::min(ranked.count + 1, kRankedCount);
    }
    ranked.prototype[ranked.count] = kEndMark;
    return ranked.count;
}

// ---------------------------------------------------------------------------
// The candidate list.

void PutCandidateFirst(CandidateList* list, uint16_t code, int position) {
    // Brings a code to the given place by moving it up or inserting it; a code already there or
    // further ahead stays. A position equal to the count appends, a larger one is refused.
    // Inserting into a full list drops the last candidate.
    int count = std::min<int>(list->count, kMaxCandidates);
    if (position < 0 || position >= kMaxCandidates || position > count) return;
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (list->codes[i] == code) {
            found = i;
            break;
        }
    if (found >= 0 && found <= position) return;
    if (found < 0) {
        const int last = std::min(count, kMaxCandidates - 1);
        for (int i = last; i > position; --i) {
            list->codes[i] = list->codes[i - 1];
            list->aux[i] = list->aux[i - 1];
            list->dist[i] = list->dist[i - 1];
        }
        if (count < kMaxCandidates) ++count;
        list->count = static_cast<uint16_t>(count);
        list->codes[position] = code;
        list->aux[position] = 0;
        // The new entry gets a distance just under its successor: inserted ahead of 100 and 120 it
        // makes 96, 100, 120.
        if (position + 1 < count) list->dist[position] = Sat4(list->dist[position + 1]);
        return;
    }
    for (int i = found; i > position; --i) {
        list->codes[i] = list->codes[i - 1];
        list->dist[i] = list->dist[i - 1];
    }
    list->codes[position] = code;
    // Moving the third of 100, 120, 130 to the front shifts the distances to 100, 100, 120 and
    // then sets the first to 96. At a later position the entry takes over the distance of the one
    // it displaced.
    if (position == 0 && count > 1) list->dist[0] = Sat4(list->dist[1]);
}

namespace {

constexpr uint16_t J(uint16_t national) {
    return CodeOfNational(national);
}

bool Ink1(const CharImage& im, int y, int x) {
    return im.pixels[static_cast<size_t>(y) * im.width + x] == 1;
}

bool RowIsBlank(const CharImage& im, int y) {
    for (int x = 0; x < im.width; ++x)
        if (Ink1(im, y, x)) return false;
    return true;
}

// One row from h/4 up to 3h/4 - 1 without ink.
bool HasColonGap(const CharImage& im) {
    const int h = im.height;
    for (int y = h / 4; y < 3 * h / 4; ++y)
        if (RowIsBlank(im, y)) return true;
    return false;
}

// One of the h/2 rows from row h/4 without ink.
bool HasDotGap(const CharImage& im) {
    const int h = im.height;
    if (h < 2) return false;
    for (int y = h / 4; y < h / 4 + h / 2 && y < h; ++y)
        if (RowIsBlank(im, y)) return true;
    return false;
}

// The rising-edge test of '>': blanks from the top and from the bottom grow
// across the middle columns, and blanks from the left rise then fall down the
// middle rows.
bool PassesChevronCheck(const CharImage& im) {
    const int w = im.width, h = im.height;
    // For a 20 by 30 image this looks at columns 4 to 15, counts at most 20 blanks a column and
    // asks for a growth of at least 4; the later pass over rows 6 to 23 needs a blank run of at
    // least 10.
    const int c0 = w / 5, c1 = 4 * w / 5 - 1, limit = 2 * h / 3;
    const int rise = (4 * w / 5 - w / 5) / 3;
    for (int fromBottom = 0; fromBottom < 2; ++fromBottom) {
        int firstCount = 0, prev = 0;
        for (int x = c0; x <= c1; ++x) {
            int n = 0;
            while (n < limit && n < h && !Ink1(im, fromBottom ? h - 1 - n : n, x)) ++n;
            if (x == c0) {
                firstCount = n;
            } else if (n < prev) {
                return false;
            }
            prev = n;
        }
        if (c0 <= c1 && prev - firstCount < rise) return false;
    }
    const int r0 = h / 5, r1 = 4 * h / 5 - 1;
    if (r0 > r1) return false;
    const size_t total = static_cast<size_t>(w) * h;
    bool fell = false;
    int prev = -1, largest = 0;
    for (int y = r0; y <= r1; ++y) {
        // Blanks from the left, running on into the next row when the limit
        // exceeds the width, but never past the last pixel.
        int n = 0;
        size_t at = static_cast<size_t>(y) * w;
        while (n < limit && at < total && im.pixels[at] != 1) ++n, ++at;
        if (prev >= 0) {
            // After the first decrease any new increase means a second bulge, so the shape is not
            // one point to the right.
            if (n > prev && fell) return false;
            if (n < prev) fell = true;
        }
        prev = n;
        largest = std::max(largest, n);
    }
    return fell && largest * 2 >= w;
}

// Whether the Japanese list may take `code` at position `count`.
bool JapaneseEmits(const CharImage& im, uint16_t code, int count) {
    const int w = im.width, h = im.height;
    switch (code) {
        case ',': return w <= h;
        case '.': return w <= 24 && h <= 24;
        case ':': return HasColonGap(im);
        // A '>' that follows another written candidate passes unchecked; only for the first place
        // must its shape be proven.
        case '>': return count > 0 || PassesChevronCheck(im);
        default: break;
    }
    // Height may be at most one and a half times the width here: 20 by 30 passes, 20 by 31 does
    // not. The next test asks for a width of at least one and a half times the height.
    if (code == J(0x82B2) || code == J(0x93F1) || code == J(0x836A)) return 2 * h <= 3 * w;
    if (code == J(0x9B7E) || code == J(0x996B)) return 3 * h <= 2 * w;
    if (code == J(0x82A2)) return h >= 11;
    return true;
}

// Japanese look-alike pairs: kana and the kanji they resemble.
constexpr uint16_t kJapanesePairs[19][2] = {{0x8347, 0x8D48}, {0x8349, 0x8DCB}, {0x834A, 0x97CD}, {0x835A, 0x8EB5},
                                            {0x835E, 0x975B}, {0x836A, 0x93F1}, {0x836B, 0x9694}, {0x836E, 0x94AA},
                                            {0x8371, 0x99B6}, {0x837A, 0x96D8}, {0x838D, 0x8CFB}, {0x8367, 0x966D},
                                            {0x8343, 0x8342}, {0x8345, 0x8344}, {0x8363, 0x8362}, {0x8384, 0x8383},
                                            {0x8386, 0x8385}, {0x8388, 0x8387}, {0x838F, 0x838E}};

// The Korean first-candidate replacement of the best code, or 0.
uint16_t KoreanReplacement(const CharImage& im, uint16_t a) {
    // A result of 0 keeps the ranking as it is. Hyphen and full stop are told apart at a width of
    // one and a half heights: 30 by 20 is a hyphen, 29 by 20 a full stop. The angle brackets
    // become parentheses from a height of three and a half widths, such as 10 by 35.
    const int w = im.width, h = im.height;
    if (a == J(0xECE9)) return '-';
    if (a == '-') return 2 * w < 3 * h ? '.' : 0;
    if (a == '.') return 2 * w >= 3 * h ? '-' : 0;
    if (a == '<') return 10 * h >= 35 * w ? '(' : 0;
    if (a == '>') return 10 * h >= 35 * w ? ')' : 0;
    if (a == 'i') return HasDotGap(im) ? 0 : '1';
    return 0;
}

void Write(CandidateList* out, int& count, uint16_t code, uint16_t distance) {
    out->codes[count] = code;
    out->aux[count] = 0;
    out->dist[count] = distance;
    ++count;
}

bool Written(const CandidateList* out, int count, uint16_t code) {
    for (int i = 0; i < count; ++i)
        if (out->codes[i] == code) return true;
    return false;
}

}  // namespace

// The look-alike rules of the Chinese and Japanese lists and the column-gap
// rule of every script (cjk_lookalikes.cpp).
void CjkRecognizer::ApplyChineseLookAlikeRules(Context& ctx, CandidateList* out) {
    engine::cjk::ApplyChineseLookAlikeRules(*ctx.image, m_config.script == CjkScript::kTraditional, ctx.setGiven, out);
}
void CjkRecognizer::ApplyJapaneseLookAlikeRules(Context& ctx, CandidateList* out) {
    engine::cjk::ApplyJapaneseLookAlikeRules(*ctx.image, ctx.setGiven, out);
}
void CjkRecognizer::ApplyColumnGapRule(Context& ctx, CandidateList* out) {
    AdjustForColumnGap(*ctx.image, m_config.script, out);
}

// Turns the ranked prototypes into a list of codes with their distances. Script rules may write
// entries first, the walk then adds the ranking in order, and the look-alike and column-gap rules
// work on the result. The ranking can hold several prototypes of one code; the walk writes only
// the first, which is the nearest.
void CjkRecognizer::BuildCandidateList(Context& ctx, CandidateList* out) {
    const CharImage& im = *ctx.image;
    const CjkScript s = m_config.script;
    const Ranked& ranked = m_ranked;
    int count = 0;
    bool walk = true;
    if (s == CjkScript::kJapanese && !ctx.forced && ranked.count > 0) {
        const uint16_t a = m_tables.codes[ranked.prototype[0]];
        for (const auto& pair : kJapanesePairs) {
            const int member = a == J(pair[0]) ? 0 : a == J(pair[1]) ? 1 : -1;
            if (member < 0) continue;
            // Both members go to the front whichever one was found, the found one 4 closer: at
            // distance 100 the pair gets 96 and 100. The walk later skips them as already written.
            Write(out, count, a, Sat4(ranked.distance[0]));
            Write(out, count, J(pair[1 - member]), ranked.distance[0]);
            // The first pair alone brings a third code, so its place in the table matters.
            if (&pair == &kJapanesePairs[0]) Write(out, count, J(0x8346), ranked.distance[0]);
            break;
        }
    } else if (s == CjkScript::kKorean) {
        if (ranked.count == 0) {
            Write(out, count, '?', 3000);
            walk = false;
        } else {
            const uint16_t r = KoreanReplacement(im, m_tables.codes[ranked.prototype[0]]);
            if (r != 0) Write(out, count, r, Sat4(ranked.distance[0]));
        }
    }
    if (walk) {
        for (int i = 0; i < ranked.count && count < kMaxCandidates; ++i) {
            const uint16_t code = m_tables.codes[ranked.prototype[i]];
            if (Written(out, count, code)) continue;
            if (s == CjkScript::kJapanese && !JapaneseEmits(im, code, count)) continue;
            if (s == CjkScript::kKorean && code == ':' && !HasColonGap(im)) continue;
            Write(out, count, code, ranked.distance[i]);
        }
        // The shape tests above can refuse every ranked code; then the best one is written all the
        // same. Chinese lists may stay empty.
        if (count == 0 && !IsChinese(s)) {
            if (ranked.count > 0) {
                Write(out, count, m_tables.codes[ranked.prototype[0]], ranked.distance[0]);
            } else {
                Write(out, count, '?', 3000);
            }
        }
    }
    out->count = static_cast<uint16_t>(count);
    if (!ctx.forced && IsChinese(s)) ApplyChineseLookAlikeRules(ctx, out);
    if (!ctx.forced && s == CjkScript::kJapanese) ApplyJapaneseLookAlikeRules(ctx, out);
    ApplyColumnGapRule(ctx, out);
    // Judged on the distance left by the rules, not on the ranked one.
    out->reject = count > 0 && out->dist[0] > m_config.rejectLimit ? 1 : 0;
}

// ---------------------------------------------------------------------------

void CjkRecognizer::Classify(Context& ctx, CandidateList* out) {
    const CharImage& im = *ctx.image;
    // The results of the call before are wiped first, because an image that cannot be normalised
    // goes straight to BuildCandidateList, which must then find an empty ranking.
    m_listLength = 0;
    m_list[0] = kEndMark;
    m_ranked.count = 0;
    m_ranked.prototype[0] = kEndMark;
    std::fill(std::begin(m_features), std::end(m_features), int16_t{0});
    // An image without pixels has nothing to compare: the empty ranking.
    if (NormalizeCharImage(im.width, im.height, im.pixels, ctx.normalized)) {
        ComputeCharFeatures(ctx.normalized, ctx.features);
        ProjectCharFeatures(ctx.features, m_tables.matrix, m_tables.offsets, m_tables.shift, m_features);
        MatchClusters(ctx);
        RankCandidates(ctx);
    }
    BuildCandidateList(ctx, out);
}

void CjkRecognizer::InitContext(Context& ctx, const CharImage& image) const {
    ctx.image = &image;
    ctx.setGiven = (image.flags & kFlagOwnScript) != 0;
    ctx.letters = (image.flags & kFlagLetters) != 0;
    ctx.digits = (image.flags & kFlagDigits) != 0;
    // With 0 here the second-level classes never enter a Korean cluster selection.
    ctx.optionA = m_config.script == CjkScript::kKorean ? 0 : image.optionA;
    ctx.optionC = image.optionC;
    ctx.optionD = image.optionD;
    ctx.shape = image.shape;
    ctx.veryWide = (image.shape & kShapeVery) && (image.shape & kShapeWide);
    ctx.veryTall = (image.shape & kShapeVery) && (image.shape & kShapeTall) && !(image.shape & kShapeWide);
}

// Classifies one turn of a character and reuses its features across the turns. Index 0 must come
// first: it computes the features and stores them in the record, and indexes 1 to 3 only reorder
// those bytes through TurnedFeatureSource, without reading the image's pixels. Each index fills
// its own candidates and class flag.
int CjkRecognizer::ClassifyFeatureVariant(const CharImage& image, FeatureVariantRecord* record, int index) {
    if (record == nullptr || index < 0 || index > 3) return kStatusBadArgument;
    if (!LoadRecognizerData()) return kRecogNoData;
    const bool finished = EndsOnMemoryShortage([&] {
        EnsureBuffers();
        Context ctx;
        InitContext(ctx, image);
        m_listLength = 0;
        m_list[0] = kEndMark;
        m_ranked.count = 0;
        m_ranked.prototype[0] = kEndMark;
        std::fill(std::begin(m_features), std::end(m_features), int16_t{0});
        bool features = true;
        if (index == 0) {
            features = NormalizeCharImage(image.width, image.height, image.pixels, ctx.normalized);
            if (features) ComputeCharFeatures(ctx.normalized, ctx.features);
            // An image without pixels keeps no features and ranks nothing.
            if (features) {
                std::memcpy(record->features, ctx.features, kFeatureBytes);
            } else {
                std::memset(record->features, 0, kFeatureBytes);
            }
        } else {
            for (int j = 0; j < kFeatureBytes; ++j) ctx.features[j] = record->features[TurnedFeatureSource(index, j)];
        }
        if (features) {
            ProjectCharFeatures(ctx.features, m_tables.matrix, m_tables.offsets, m_tables.shift, m_features);
            MatchClusters(ctx);
            RankCandidates(ctx);
        }
        // The ranked codes as they stand.
        CandidateList& out = record->candidates[index];
        // No look-alike or shape rules run here, so the same code can appear more than once, from
        // different prototypes.
        out = CandidateList{};
        const int count = std::min(m_ranked.count, kMaxCandidates);
        for (int i = 0; i < count; ++i) {
            out.codes[i] = m_tables.codes[m_ranked.prototype[i]];
            out.aux[i] = 0;
            out.dist[i] = m_ranked.distance[i];
        }
        out.count = static_cast<uint16_t>(count);
        out.reject = count > 0 && out.dist[0] > m_config.rejectLimit ? 1 : 0;
        // The Chinese class flag names two stretches of prototypes of the
        // combined tables (1: 2,465-5,713, 2: 5,714-7,003).
        uint16_t flag = 0;
        if (count > 0 && IsChinese(m_config.script)) {
            const uint16_t p = m_ranked.prototype[0];
            flag = p >= 2465 && p <= 5713 ? 1 : (p >= 5714 && p <= 7003 ? 2 : 0);
        }
        record->classFlags[index] = flag;
    });
    return finished ? 0 : kRecogNoMemory;
}

// Ranks an image against the classes of the caller's codes only. The codes end with 0, and a null
// pointer counts as an empty list. The range penalties and the column-gap rule still apply.
int CjkRecognizer::ScoreCharImageForCodes(const CharImage& image, CandidateList* out, const uint16_t* codes) {
    if (!LoadRecognizerData()) return kRecogNoData;
    const bool finished = EndsOnMemoryShortage([&] {
        EnsureBuffers();
        Context ctx;
        InitContext(ctx, image);
        ctx.forced = true;
        out->count = 0;
        out->codes[0] = 0;
        out->dist[0] = 0;
        m_listLength = 0;
        m_list[0] = kEndMark;
        m_ranked.count = 0;
        m_ranked.prototype[0] = kEndMark;
        std::fill(std::begin(m_features), std::end(m_features), int16_t{0});
        if (NormalizeCharImage(image.width, image.height, image.pixels, ctx.normalized)) {
            ComputeCharFeatures(ctx.normalized, ctx.features);
            ProjectCharFeatures(ctx.features, m_tables.matrix, m_tables.offsets, m_tables.shift, m_features);
            // The classes of the codes, in their order; the Korean symbol
            // classes have no code of their own to be named by.
            const ClassRanges& r = m_config.ranges;
            for (const uint16_t* c = codes; c != nullptr && *c != 0; ++c) {
                const int32_t cls = CodeToClassExtended(m_config.script, *c);
                if (m_config.script == CjkScript::kKorean && cls >= r.extraEnd && cls < r.symbolEnd) continue;
                // An index outside the classes is ignored by AppendClass; a code given twice is
                // listed twice but written once.
                AppendClass(cls);
            }
            RankCandidates(ctx);
        }
        BuildCandidateList(ctx, out);
    });
    return finished ? 0 : kRecogNoMemory;
}

// Runs the full recognition. preferred holds two-byte codes, low byte first, ended by a zero first
// byte; their classes take part in the ranking at a 5 % shorter distance even if no chosen cluster
// lists them. A null pointer means no preference.
int CjkRecognizer::RecognizeCharImage(const CharImage& image, CandidateList* out, const uint8_t* preferred) {
    if (!LoadRecognizerData()) return kRecogNoData;
    int status = 0;
    const bool finished = EndsOnMemoryShortage([&] {
        EnsureBuffers();
        Context ctx;
        InitContext(ctx, image);
        if (preferred != nullptr) {
            ctx.preferredFlag = preferred[0] != 0;
            const bool japanese = m_config.script == CjkScript::kJapanese;
            int examined = 0;
            for (const uint8_t* p = preferred; p[0] != 0; p += 2) {
                // Japanese stops after kMaxPreferred codes read, the other scripts after that many
                // accepted, so an unknown code uses up a place only in a Japanese list.
                if (japanese && examined == kMaxPreferred) break;
                ++examined;
                const uint16_t code = static_cast<uint16_t>(p[0] | (p[1] << 8));
                int32_t cls = -1;
                switch (m_config.script) {
                    case CjkScript::kTraditional: cls = TraditionalCodeToClass(code); break;
                    case CjkScript::kSimplified: cls = SimplifiedCodeToClass(code); break;
                    case CjkScript::kJapanese: cls = JapaneseCodeToClass(code); break;
                    case CjkScript::kKorean: cls = KoreanCodeToClass(code); break;
                }
                if (cls < 0 || cls >= m_config.preferredEnd) continue;
                ctx.preferred[ctx.preferredCount++] = cls;
                if (ctx.preferredCount == kMaxPreferred) break;
            }
            ctx.preferred[ctx.preferredCount] = kEndMark;
        }
        out->count = 0;
        out->codes[0] = 0;
        out->dist[0] = 0;
        Classify(ctx, out);
    });
    // EnsureBuffers runs before out is touched, so a shortage there leaves the caller's list as it
    // was.
    if (!finished) status = kRecogNoMemory;
    return status;
}

}  // namespace engine::cjk
