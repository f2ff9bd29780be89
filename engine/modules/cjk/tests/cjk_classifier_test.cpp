/*
 * Checks the recogniser from the mapped data file to the finished candidate list, using small
 * synthetic files whose class distances are chosen by hand. Most tests build such a file, let the
 * fixture write it into a folder that the resource path points at, recognise a drawn box and
 * compare the codes and distances with sums that can be worked out on paper. Because the distances
 * come from the file, the drawn pixels matter only to rules that look at the box or its ink. The
 * CjkFeatures tests need no file and call the normalising, feature and gap-filling functions
 * directly. The resource path and the Chinese module's recognisers are shared between tests, so
 * they are restored or freed around use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/engine_status.h"
#include "base/resource_path.h"
#include "cjk_test_file.h"
#include "modules/chinese/chinese_module.h"
#include "modules/cjk/cjk_classifier.h"
#include "testkit/temp_dir.h"

using namespace engine;
using namespace engine::cjk;
using cjktest::Codes;
using cjktest::Dists;
using cjktest::Prototype;
using cjktest::SyntheticFile;

namespace {

// Expected values are written as national codes (Big5, GB, Shift-JIS, KS) and converted here to
// the form in which the file and the candidate list hold them. Plain ASCII codes are used
// unconverted in the tests.
constexpr uint16_t Code(uint16_t national) {
    return CodeOfNational(national);
}

// A resource folder of its own for one test, put back afterwards.
class CjkClassifierTest : public testing::Test {
protected:
    // The resource path is global, so it is saved before being pointed at the test's own folder.
    // The ASSERT stops a test that would otherwise read files from some other folder.
    void SetUp() override {
        m_saved = OcrResourcePath();
        ASSERT_EQ(OcrSetResourcePath(m_dir.path().c_str()), 1);
    }
    // Runs before m_dir is destroyed, so the global path does not go on naming this test's folder.
    void TearDown() override { OcrSetResourcePath(m_saved.c_str()); }

    // Writes the file and returns a recogniser over it.
    std::unique_ptr<CjkRecognizer> Recognizer(SyntheticFile& file) {
        // The file has to be on disk under the config's file name before the recogniser first
        // needs its data. Each call replaces m_config and destroys the previous copy, so the tests
        // use a recogniser only until they ask the fixture for the next one.
        const std::vector<uint8_t> bytes = file.Build();
        cjktest::WriteFile(m_dir.path().string(), file.config.fileName, bytes);
        m_config = std::make_unique<CjkScriptConfig>(file.config);
        return std::make_unique<CjkRecognizer>(*m_config);
    }

    testkit::TempDir m_dir;
    std::string m_saved;
    std::unique_ptr<CjkScriptConfig> m_config;
};

// A plain 24 x 24 image with a box outline.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    // Its pixel pointer refers to px of this same object, so a copied Image would still point at
    // the buffer of the one it was copied from.
    CharImage image;
    // The default 0x10 says that a set is named, and the set word then names the Traditional one.
    // Tests for the Simplified file must change the set word; tests that want no set pass flags of
    // 0.
    Image(int width, int height, uint16_t flags = 0x10)
        : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {
        // Top and bottom rows here, left and right columns in the next loop: ink touches all four
        // sides, so the box of the ink is the whole image.
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(x)] = px[static_cast<size_t>(h - 1) * w + x] = 1;
        for (int y = 0; y < h; ++y) px[static_cast<size_t>(y) * w] = px[static_cast<size_t>(y) * w + w - 1] = 1;
        image.flags = flags;
        image.setWord = kSetTraditional;
        image.width = static_cast<uint16_t>(w);
        image.height = static_cast<uint16_t>(h);
        image.pixels = px.data();
    }
    // Overwrites in place and never resizes, which keeps image.pixels valid.
    void Clear() { std::fill(px.begin(), px.end(), uint8_t{0}); }
    void Row(int y) {
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = 1;
    }
};

// Fills every byte with a pattern no result would have. A call that leaves its output alone then
// shows a count of 0xABAB, whereas an emptied list would show 0.
CandidateList Untouched() {
    CandidateList list;
    std::memset(&list, 0xAB, sizeof list);
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------
// The recogniser file: missing, short and corrupted files are refused.

TEST_F(CjkClassifierTest, MissingOrUnsoundFilesGiveNoDataAndLeaveTheOutput) {
    // Two classes with one prototype each, all in one cluster. The corrupted cases rely on the
    // small numbers this gives: the cluster offsets after the first are 2, and the first-prototype
    // entries for classes 3, 4 and 5 are 0, 1 and 2.
    SyntheticFile good = cjktest::OneClusterFile(kJapaneseConfig, {{3, Code(0x82A0), 500}, {4, Code(0x82A2), 700}});
    const std::vector<uint8_t> bytes = good.Build();
    const CjkScriptConfig config = good.config;
    // The first-prototype table follows the matrix and 66 bytes for each prototype. It has 16-bit
    // entries, hence the factor 2 in the offsets below.
    const size_t firstAt = config.matrixAt + kMatrixBytes + 66 * config.prototypeCount;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Empty bytes mean that the loop writes no file at all.
    cases.push_back({"missing", {}});
    // One byte less and, in the next case, one byte more: the size has to match exactly, so a file
    // that merely contains enough data is refused too.
    cases.push_back({"short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)});
    cases.push_back({"long", bytes});
    cases.back().bytes.push_back(0);
    // Changes two bytes of an otherwise good file, so each refusal can be traced to one broken
    // rule. For the 32-bit cluster offsets this replaces the low half only; the high half stays as
    // it was.
    auto corrupt = [&](const char* what, size_t at, uint16_t value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + at, &value, 2);
        cases.push_back({what, b});
    };
    // Offset 1 becomes 5 while offset 2 stays 2, so cluster 1 would end before it starts.
    corrupt("cluster offsets falling", kClusterOffsetsAt + 4 * 1, 5);  // offset[2] is 2
    corrupt("cluster offsets beyond the class-list area", kClusterOffsetsAt + 4 * 256, 0xFFFF);
    corrupt("class index of C or more", kClassListsAt, static_cast<uint16_t>(config.ranges.classCount));
    // Entry 3 becomes 2 while entry 4 stays 1, which would give class 3 a negative number of
    // prototypes.
    corrupt("first-prototype table falling", firstAt + 2 * 3, 2);  // first[4] is 1
    corrupt("first[C] beyond P", firstAt + 2 * config.ranges.classCount,
            static_cast<uint16_t>(config.prototypeCount + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one file name. Without the removal, a case that writes nothing could
        // find the file of the case before it.
        std::filesystem::remove(m_dir.file(config.fileName));
        if (!c.bytes.empty()) cjktest::WriteFile(m_dir.path().string(), config.fileName, c.bytes);
        CjkRecognizer recognizer(config);
        Image im(24, 24);
        CandidateList out = Untouched();
        // Refusal has three parts: the status, an output list that is not written to, and no
        // mapping left behind.
        EXPECT_EQ(recognizer.RecognizeCharImage(im.image, &out, nullptr), kRecogNoData);
        EXPECT_EQ(out.count, 0xABAB);
        EXPECT_FALSE(recognizer.IsMapped());
    }
    // The unchanged bytes must load and read. This shows that the refusals above come from the
    // changes and not from the synthetic file itself.
    cjktest::WriteFile(m_dir.path().string(), config.fileName, bytes);
    CjkRecognizer recognizer(config);
    Image im(24, 24);
    CandidateList out = Untouched();
    ASSERT_EQ(recognizer.RecognizeCharImage(im.image, &out, nullptr), 0);
    EXPECT_EQ(Codes(out), (std::vector<uint16_t>{Code(0x82A0), Code(0x82A2)}));
    EXPECT_EQ(Dists(out), (std::vector<uint16_t>{500, 700}));
    EXPECT_EQ(out.reject, 0);
}

// ---------------------------------------------------------------------------
// Normalisation and features.

TEST(CjkFeatures, DirectionTableCounts) {
    // Table values run from -1, for no direction, to 3, so they are shifted by one to index the
    // counts. The five counts add up to 256, one entry for each combination of eight neighbour
    // bits.
    int counts[5] = {};
    for (int8_t d : kNeighbourDirection) ++counts[d + 1];
    EXPECT_EQ(counts[0], 24);
    EXPECT_EQ(counts[1], 56);
    EXPECT_EQ(counts[2], 60);
    EXPECT_EQ(counts[3], 56);
    EXPECT_EQ(counts[4], 60);
}

TEST(CjkFeatures, BlankOnePixelAndOneLineImages) {
    uint8_t norm[64 * 64];
    uint8_t f[kFeatureBytes];
    // Blank: an even spread, profiles of 32 (128 a band), nothing else.
    std::vector<uint8_t> blank(10 * 7, 0);
    // The feature layout is visible in the checks: bytes 0-63 are profiles, 16 bands of four rows
    // for each of four sides; 64-127 are the changes along those profiles; 128-383 are ink counts
    // in 16 x 16 cells; directions start at 384. A blank row gives a profile of 32, so a band sums
    // to 4 * 32 = 128.
    ASSERT_TRUE(NormalizeCharImage(10, 7, blank.data(), norm));
    ComputeCharFeatures(norm, f);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(f[i], 128) << i;
    for (int i = 64; i < 128; ++i) EXPECT_EQ(f[i], i % 16 == 0 ? 32 : 0) << i;  // first rows start from 0
    for (int i = 128; i < kFeatureBytes; ++i) ASSERT_EQ(f[i], 0) << i;
    // One isolated ink pixel is in no direction.
    std::vector<uint8_t> one(1, 1);
    // A single pixel is stretched to fill the whole 64 x 64 square. To get an isolated pixel, the
    // normalised image is therefore cleared and drawn by hand below.
    ASSERT_TRUE(NormalizeCharImage(1, 1, one.data(), norm));
    EXPECT_TRUE(std::all_of(norm, norm + 4096, [](uint8_t v) { return v == 1; }));
    std::memset(norm, 0, sizeof norm);
    norm[20 * 64 + 30] = 1;
    ComputeCharFeatures(norm, f);
    for (int i = 384; i < kFeatureBytes; ++i) ASSERT_EQ(f[i], 0) << i;
    // Cells are 4 x 4 pixels: row 20 / 4 = 5 and column 30 / 4 = 7 give the cell, which holds
    // exactly one ink pixel.
    EXPECT_EQ(f[128 + 16 * 5 + 7], 1);
    EXPECT_EQ(f[20 / 4], 4 * 32 - 2);  // row 20 sees ink 30 pixels in: 32, 32, 30, 32
    // One row: every target row comes from source row 0.
    std::vector<uint8_t> row = {1, 0, 1, 1, 0};
    ASSERT_TRUE(NormalizeCharImage(5, 1, row.data(), norm));
    for (int m = 1; m < 64; ++m) ASSERT_EQ(std::memcmp(norm, norm + 64 * m, 64), 0);
    std::vector<uint8_t> column = {0, 1, 1};
    ASSERT_TRUE(NormalizeCharImage(1, 3, column.data(), norm));
    for (int m = 0; m < 64; ++m)
        for (int k = 1; k < 64; ++k) ASSERT_EQ(norm[m * 64 + k], norm[m * 64]);
    // Width or height 0 is no image.
    EXPECT_FALSE(NormalizeCharImage(0, 5, row.data(), norm));
    EXPECT_FALSE(NormalizeCharImage(5, 0, row.data(), norm));
}

// Each output is the sum of feature times matrix entry, shifted right, less the row's offset, and
// held within 16 bits. The features are all 255, so with 640 of them a matrix row of ones sums to
// 163,200.
TEST(CjkFeatures, ProjectionWrapsShiftsAndClamps) {
    uint8_t f[kFeatureBytes];
    std::fill(f, f + kFeatureBytes, uint8_t{255});
    std::vector<int16_t> matrix(64 * kFeatureBytes, 0);
    std::vector<int32_t> offsets(64, 0);
    for (int j = 0; j < kFeatureBytes; ++j) {
        matrix[0 * kFeatureBytes + j] = 1;       // 163,200 >> 7 = 1,275
        matrix[1 * kFeatureBytes + j] = 32767;   // 5.3e9 wraps
        matrix[2 * kFeatureBytes + j] = -32768;  // far below -32768 after the shift? wraps too
        matrix[3 * kFeatureBytes + j] = 100;     // 16,320,000 >> 7 = 127,500: clamped
    }
    // Row 0 becomes 1,275 after the shift by 7, and 1,275 - 275 = 1,000. The offset is thus taken
    // off after the shift, not before it.
    offsets[0] = 275;
    int16_t out[64];
    ProjectCharFeatures(f, matrix.data(), offsets.data(), 7, out);
    EXPECT_EQ(out[0], 1000);
    // Done in unsigned arithmetic, where wrapping is defined; a signed overflow would be
    // undefined. 5,347,574,400 less 2^32 is 1,052,607,104, which shifted by 7 is 8,223,493 and is
    // then clamped to 32,767.
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(255u * 32767u * 640u));
    EXPECT_EQ(out[1], std::clamp(wrapped >> 7, -32768, 32767));
    EXPECT_EQ(out[3], 32767);
    EXPECT_EQ(out[4], 0);
}

// ---------------------------------------------------------------------------
// Cluster matching.

TEST_F(CjkClassifierTest, RatioTestTakesTheUnionFrom237) {
    struct Case {
        int d1, d2;
        bool unionOfFour;
    };
    // 236 against 256 leaves the nearest cluster alone, while 237 against 256 is close enough to
    // bring in the others. Two distances of 0 count as close; 0 against 5 does not.
    const Case cases[] = {{236, 256, false}, {237, 256, true}, {0, 0, true}, {0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << "/" << c.d2);
        // The class in the farther cluster has the better prototype distance, 100 against 200. If
        // its cluster were admitted it would come first, so its absence proves that only the
        // nearest cluster was searched.
        SyntheticFile file{kSimplifiedConfig, {{0, Code(0xB0A1), 100}, {1, Code(0xB0A2), 200}}};
        // The remaining clusters are put far away, so only clusters 7 and 3 compete for the first
        // places.
        for (int j = 0; j < kClusterCount; ++j) file.centroidDistance[j] = 5000;
        file.centroidDistance[7] = c.d1;
        file.centroidDistance[3] = c.d2;
        // Equal distances: the lower index is nearer, so cluster 3 comes
        // first when both are 0.
        file.clusterClasses[7] = {1};
        file.clusterClasses[3] = {0};
        auto r = Recognizer(file);
        Image im(24, 24);
        // The helper's default set word is Traditional, but this file is the Simplified one.
        im.image.setWord = kSetSimplified;
        CandidateList out;
        ASSERT_EQ(r->RecognizeCharImage(im.image, &out, nullptr), 0);
        // With 0 and 0 the comparison is false and cluster 3 is expected, which is the lower index
        // winning the tie.
        const int nearest = c.d1 < c.d2 ? 7 : 3;
        EXPECT_EQ(r->bestClusters().cluster[0], nearest);
        if (c.unionOfFour) {
            EXPECT_EQ(Codes(out), (std::vector<uint16_t>{Code(0xB0A1), Code(0xB0A2)}));
        } else {
            EXPECT_EQ(Codes(out), (std::vector<uint16_t>{Code(0xB0A2)}));
        }
    }
}

TEST_F(CjkClassifierTest, FlagsAndShapesChooseTheRanges) {
    const ClassRanges& r = kTraditionalRanges;
    // Class indices are built from the range ends: letters start at symbolEnd, digits at
    // letterEnd, punctuation at digitEnd and symbols at extraEnd. So 'i' is 8 after 'a', and '1'
    // is 1 after '0'.
    const int32_t letterA = r.symbolEnd, letterI = r.symbolEnd + 8, digit1 = r.letterEnd + 1;
    const int32_t dot = r.digitEnd + 27, dash = r.digitEnd + 12, symbol0 = r.extraEnd;
    // Distances rise in the order of the entries, so the expected lists below can be read off in
    // this order, except where the 300 for level 2 and the extra range moves a class back. All
    // classes share one cluster, which means that a missing code was left out by the flags or the
    // shape and not by matching.
    SyntheticFile file = cjktest::OneClusterFile(kTraditionalConfig, {{0, Code(0xA440), 100},
                                                                      {5401, Code(0xC940), 110},
                                                                      {13060, Code(0x8940), 120},
                                                                      {symbol0, Code(0xA142), 130},
                                                                      {letterA, 'a', 140},
                                                                      {letterI, 'i', 150},
                                                                      {digit1, '1', 160},
                                                                      {dot, '.', 170},
                                                                      {dash, '-', 180},
                                                                      {1030, Code(0xAABA), 1900}});
    auto rec = Recognizer(file);
    struct Case {
        const char* what;
        uint16_t flags, optionA, optionC, optionD, shape;
        std::vector<uint16_t> codes;
    };
    const uint16_t yi = Code(0xA440), de = Code(0xAABA);
    // With both options on, level 2 comes to 110 + 300 = 410 and the extra range to 120 + 300 =
    // 420. They therefore land after '.' at 170 but ahead of 的 at 1,900. The letter 'i' and the
    // dash appear only with the tall and the wide shape word.
    const Case cases[] = {
        {"set given", 0x10, 0, 0, 0, 0, {yi, Code(0xA142), '.', de}},
        {"level 2 and extra (300 more)", 0x10, 1, 1, 0, 0, {yi, Code(0xA142), '.', Code(0xC940), Code(0x8940), de}},
        {"no set: punctuation only", 0, 0, 0, 0, 0, {'.'}},
        {"letters and digits", 0xC0, 0, 0, 0, 0, {'a', '1', '.'}},
        {"shape filter, plain box: no ideograph", 0xD0, 0, 0, 1, 0, {'a', '1', '.'}},
        {"very alone: nothing", 0xD0, 0, 0, 0, kShapeVery, {}},
        {"tall: i and 1", 0xD0, 0, 0, 0, kShapeTall | kShapeVery, {'i', '1'}},
        {"wide: one and the dash", 0xD0, 0, 0, 0, kShapeWide, {yi, '-'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image im(24, 24, c.flags);
        im.image.optionA = c.optionA;
        im.image.optionC = c.optionC;
        im.image.optionD = c.optionD;
        // The shape word is set by hand and need not fit the 24 x 24 box, so the choice of ranges
        // is tested apart from the measuring of the box.
        im.image.shape = c.shape;
        CandidateList out;
        ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
        EXPECT_EQ(Codes(out), c.codes);
    }
}

// ---------------------------------------------------------------------------
// Ranking.

TEST_F(CjkClassifierTest, PenaltiesFixedClassAndPreferredCodes) {
    // Class 0 has two prototypes of one code, to show that only the nearer, 1,000, reaches the
    // list. Class 13060 is put so far away that adding its penalty would exceed 16 bits.
    SyntheticFile file = cjktest::OneClusterFile(kTraditionalConfig, {{0, Code(0xA440), 1000},
                                                                      {0, Code(0xA440), 1200},
                                                                      {1, Code(0xA441), 1100},
                                                                      {5401, Code(0xC940), 900},
                                                                      {13060, Code(0x8940), cjktest::kFar},
                                                                      {1030, Code(0xAABA), 1050}});
    file.clusterClasses[0] = {0, 1, 5401, 13060};  // 的 is in no cluster
    auto rec = Recognizer(file);
    Image im(24, 24);
    im.image.optionA = 1;
    im.image.optionC = 1;
    CandidateList out;
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
    // Two prototypes of one code give one candidate; level 2 pays 300; the
    // extra range's sum is clamped; 的 is added though no cluster holds it.
    EXPECT_EQ(Codes(out),
              (std::vector<uint16_t>{Code(0xA440), Code(0xAABA), Code(0xA441), Code(0xC940), Code(0x8940)}));
    // Level 2 starts nearest of all at 900 but ends at 900 + 300 = 1,200, behind the three codes
    // that pay nothing.
    EXPECT_EQ(Dists(out), (std::vector<uint16_t>{1000, 1050, 1100, 1200, 65535}));

    // Preferred codes: the first byte zero sets nothing; level 2 is not
    // admitted; a preferred class gets a second entry at 95 %.
    const uint8_t none[] = {0, 0xA4};
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, none), 0);
    EXPECT_EQ(out.codes[0], Code(0xA440));
    const uint8_t preferred[] = {0xA4, 0x41, 0xC9, 0x40, 0};
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, preferred), 0);
    EXPECT_EQ(out.codes[1], Code(0xA441));
    // 1,100 * 95 / 100 = 1,045, just enough to pass 的 at 1,050 but not the first code at 1,000.
    EXPECT_EQ(out.dist[1], 1100 * 95 / 100);
    EXPECT_EQ(std::count(out.codes, out.codes + out.count, Code(0xC940)), 1);

    // Shape or option D take 的 out.
    im.image.optionD = 1;
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.reject, 0);
}

TEST_F(CjkClassifierTest, JapanesePreferredCodesStopAfterThe36th) {
    SyntheticFile file = cjktest::OneClusterFile(kJapaneseConfig, {{3, Code(0x82A0), 3000}, {4, Code(0x82A2), 2900}});
    auto rec = Recognizer(file);
    Image im(24, 24);
    std::vector<uint8_t> preferred;
    // These pairs name no class but still use up places, so the limit counts the pairs read and
    // not the classes found.
    for (int i = 0; i < 36; ++i) preferred.insert(preferred.end(), {0x81, 0x40});  // no class
    preferred.insert(preferred.end(), {0x82, 0xA0, 0});
    CandidateList out;
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, preferred.data()), 0);
    // あ is the 37th pair here and gets no help, so い stays ahead with 2,900 against 3,000.
    EXPECT_EQ(out.codes[0], Code(0x82A2));
    preferred.erase(preferred.begin(), preferred.begin() + 2);  // now the 36th
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, preferred.data()), 0);
    EXPECT_EQ(out.codes[0], Code(0x82A0));
    // 3,000 * 95 / 100 = 2,850, now below the 2,900 of い.
    EXPECT_EQ(out.dist[0], 2850);
}

// ---------------------------------------------------------------------------
// The candidate list and the script rules.

TEST_F(CjkClassifierTest, JapanesePairRuleAndEmissionChecks) {
    const ClassRanges& r = kJapaneseRanges;
    const int32_t comma = r.digitEnd + 25, dot = r.digitEnd + 27, gt = r.digitEnd + 26;
    {
        SyntheticFile file = cjktest::OneClusterFile(kJapaneseConfig, {{20, Code(0x8347), 3}, {21, Code(0x836A), 800}});
        auto rec = Recognizer(file);
        // エ first: its distance - 4 saturates at 0, then 工 and ェ.
        Image wide(30, 12);
        CandidateList out;
        // The 30 x 12 box passes the test for ニ, as 2 * 12 = 24 is not above 3 * 30 = 90.
        ASSERT_EQ(rec->RecognizeCharImage(wide.image, &out, nullptr), 0);
        EXPECT_EQ(Codes(out), (std::vector<uint16_t>{Code(0x8347), Code(0x8D48), Code(0x8346), Code(0x836A)}));
        EXPECT_EQ(Dists(out), (std::vector<uint16_t>{0, 3, 3, 800}));
        // ニ needs 2h <= 3w: a tall box drops it.
        Image tall(10, 30);
        // Here 2 * 30 = 60 is above 3 * 10 = 30, so ニ goes although its distance has not changed.
        ASSERT_EQ(rec->RecognizeCharImage(tall.image, &out, nullptr), 0);
        EXPECT_EQ(std::count(out.codes, out.codes + out.count, Code(0x836A)), 0);
    }
    // Marks: ',' not when wider than high, '.' not above 24 pixels, '>'
    // first only with the chevron's shape (a box has none). The flat '.'
    // that passes then reads '-' by the look-alike rules.
    SyntheticFile file = cjktest::OneClusterFile(kJapaneseConfig, {{gt, '>', 10}, {comma, ',', 900}, {dot, '.', 950}});
    auto rec = Recognizer(file);
    struct Case {
        int w, h;
        std::vector<uint16_t> codes;
    };
    // The class for '>' is by far the nearest at 10, yet it is in none of these lists, because an
    // outlined box has no chevron shape. 20 x 10 loses ',' for being wider than high, and 10 x 30
    // loses '.' for being above 24 pixels.
    const Case cases[] = {{20, 10, {'-', '.'}}, {10, 20, {',', '.'}}, {10, 30, {','}}};
    CandidateList out;
    for (const Case& c : cases) {
        Image im(c.w, c.h, 0);
        ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
        EXPECT_EQ(Codes(out), c.codes) << c.w << "x" << c.h;
    }
    // A '>' drawn two pixels thick: first, and the marks after it.
    Image chevron(20, 20, 0);
    chevron.Clear();
    // The stroke moves two columns a row, from column 0 to 18 over rows 0-9 and back again over
    // rows 10-19, so the point is at the right. The min keeps the second pixel inside the 20
    // columns.
    for (int y = 0; y < 20; ++y) {
        const int x = y < 10 ? 2 * y : 2 * (19 - y);
        for (int k = x; k <= std::min(x + 1, 19); ++k) chevron.px[static_cast<size_t>(y) * 20 + k] = 1;
    }
    ASSERT_EQ(rec->RecognizeCharImage(chevron.image, &out, nullptr), 0);
    EXPECT_EQ(Codes(out), (std::vector<uint16_t>{'>', ',', '.'}));
}

TEST_F(CjkClassifierTest, KoreanFirstCandidateRules) {
    const ClassRanges& r = kKoreanRanges;
    const int32_t dash = r.digitEnd + 12, dot = r.digitEnd + 27, lt = r.digitEnd + 24, i = r.symbolEnd + 8;
    const int32_t colon = r.digitEnd + 21;
    // A file without prototypes, kept for the last check of the test; the cases in the loop build
    // their own.
    SyntheticFile file = cjktest::OneClusterFile(kKoreanConfig, {});
    struct Case {
        const char* what;
        int32_t cls;
        uint16_t code;
        int w, h;
        uint16_t shape;
        bool gap;
        std::vector<uint16_t> codes;
    };
    // The colon is in every file at 600, so each list also shows whether the image lets it in. A
    // stroke 4 wide and 20 high without a gap loses it; the same stroke with a gap keeps it.
    const Case cases[] = {
        {"dash 15 x 10 stays", dash, '-', 15, 10, kShapeWide, true, {'-'}},
        {"dash 12 x 10 is a dot", dash, '-', 12, 10, kShapeWide, true, {'.', '-'}},
        {"flat dot is a dash", dot, '.', 15, 10, kShapeSmall, true, {'-', '.', ':'}},
        {"tall < is (", lt, '<', 4, 14, 0, true, {'(', '<'}},
        {"i without a gap is 1, no colon", i, 'i', 4, 20, kShapeTall, false, {'1', 'i'}},
        {"i with a gap stays", i, 'i', 4, 20, kShapeTall, true, {'i', ':'}},
        {"Hanja one is a dash", 5618, Code(0xECE9), 20, 4, kShapeWide, true, {'-', Code(0xECE9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyntheticFile f = cjktest::OneClusterFile(kKoreanConfig, {{c.cls, c.code, 500}, {colon, ':', 600}});
        auto rec = Recognizer(f);
        Image im(c.w, c.h, 0xF0);
        im.image.optionC = 1;
        im.image.shape = c.shape;
        // The outline would hide the gap, so the image is redrawn as a single stroke down the left
        // column. The box proportions still come from the width and height, not from the ink.
        im.Clear();
        // A gap is one blank row at half the height, for example row 10 of 20, which splits the
        // stroke into two pieces.
        for (int y = 0; y < c.h; ++y)
            if (!c.gap || y != c.h / 2) im.px[static_cast<size_t>(y) * c.w] = 1;
        CandidateList out;
        ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
        EXPECT_EQ(Codes(out), c.codes);
        // A first candidate that the rules put in gets the old best distance less 4, so 500
        // becomes 496. One that was first already keeps its 500.
        EXPECT_EQ(out.dist[0], c.codes[0] == c.code ? 500 : 496);
    }
    // Nothing ranked: '?' at 3000, rejected.
    auto rec = Recognizer(file);
    Image im(24, 24);
    im.image.shape = kShapeVery;
    CandidateList out;
    // With nothing ranked, the Korean list still gets one entry, so a caller finds a code at
    // position 0.
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
    EXPECT_EQ(Codes(out), std::vector<uint16_t>{'?'});
    EXPECT_EQ(out.dist[0], 3000);
    EXPECT_EQ(out.reject, 0);
}

TEST_F(CjkClassifierTest, EmptyImagesAndRejectLimits) {
    // The nearer class lies at exactly 2,000 and is not rejected; the other, one farther, does not
    // affect the flag because it comes second.
    SyntheticFile file =
        cjktest::OneClusterFile(kTraditionalConfig, {{0, Code(0xA440), 2001}, {1, Code(0xA441), 2000}});
    auto rec = Recognizer(file);
    Image im(24, 24);
    CandidateList out;
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
    EXPECT_EQ(out.codes[0], Code(0xA441));
    EXPECT_EQ(out.reject, 0);
    // Only the stated width changes, the pixel buffer stays. A width of 0 makes the image empty:
    // the call still returns 0, and the Chinese list has no entries.
    im.image.width = 0;
    ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.reject, 0);
    SyntheticFile jfile = cjktest::OneClusterFile(kJapaneseConfig, {{3, Code(0x82A0), 9001}});
    auto jrec = Recognizer(jfile);
    Image jm(24, 24);
    ASSERT_EQ(jrec->RecognizeCharImage(jm.image, &out, nullptr), 0);
    // 9,001 sets the flag, but the candidate itself stays in the list; rejecting does not remove
    // it.
    EXPECT_EQ(out.reject, 1);
    jm.image.height = 0;
    ASSERT_EQ(jrec->RecognizeCharImage(jm.image, &out, nullptr), 0);
    // The same kind of empty image that gave Chinese an empty list gives Japanese a '?' at 3,000.
    EXPECT_EQ(Codes(out), std::vector<uint16_t>{'?'});
    EXPECT_EQ(out.dist[0], 3000);
}

TEST(CjkCandidates, PutCandidateFirst) {
    // Builds a list with the given entries and zeros behind them; codes and dists must have the
    // same length, at most the ten places a list has.
    auto list = [](std::vector<uint16_t> codes, std::vector<uint16_t> dists) {
        CandidateList l{};
        l.count = static_cast<uint16_t>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            l.codes[i] = codes[i];
            l.dist[i] = dists[i];
            l.aux[i] = static_cast<uint16_t>(100 + i);
        }
        return l;
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> codes, dists;
        uint16_t code;
        int position;
        std::vector<uint16_t> wantCodes, wantDists;
    };
    // At position 0 the code takes the first distance less 4, held at 0: 500 gives 496, and 2
    // gives 0. At position 1 it takes the distance found there, 600, so the list stays in rising
    // order. A code that is already in place changes nothing, not even its distance.
    const Case cases[] = {
        {"absent: inserted 4 below", {1, 2}, {500, 600}, 9, 0, {9, 1, 2}, {496, 500, 600}},
        {"absent, distance 2: 0", {1}, {2}, 9, 0, {9, 1}, {0, 2}},
        {"present later: moved", {1, 2, 3}, {500, 600, 700}, 3, 0, {3, 1, 2}, {496, 500, 600}},
        {"present first: nothing", {1, 2}, {500, 600}, 1, 0, {1, 2}, {500, 600}},
        {"at position 1", {1, 2, 3}, {500, 600, 700}, 3, 1, {1, 3, 2}, {500, 600, 600}},
        {"full: the tenth drops",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         99,
         0,
         {99, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CandidateList l = list(c.codes, c.dists);
        PutCandidateFirst(&l, c.code, c.position);
        EXPECT_EQ(Codes(l), c.wantCodes);
        EXPECT_EQ(Dists(l), c.wantDists);
    }
}

TEST(CjkShapeWord, FromTheBox) {
    struct Case {
        int w, h, s;
        uint16_t shape;
    };
    // The third number is the line's character size. 40 x 10 is four to one and gets 0x800 on top
    // of the wide bit 0x100, while 19 x 5, at 3.8 to one, does not. Smallness, 0x400, is relative:
    // 8 x 8 has it in a line of size 40 but not in one of size 16.
    const Case cases[] = {{40, 10, 40, 0x900}, {10, 40, 40, 0xA00}, {20, 10, 40, 0x100}, {10, 20, 40, 0x200},
                          {30, 30, 40, 0},     {8, 8, 40, 0x400},   {8, 8, 16, 0},       {19, 5, 40, 0x500}};
    for (const Case& c : cases) EXPECT_EQ(ShapeWordFor(c.w, c.h, c.s), c.shape) << c.w << "x" << c.h;
}

// The Chinese module picks its file by the set word, and by what is mapped
// when the flags name no set.
TEST_F(CjkClassifierTest, ChineseModuleChoosesItsFile) {
    // The module's recognisers live beyond a single test, so a file mapped earlier could answer
    // here. After freeing, the empty test folder has nothing to map.
    chinese::ChineseModule::FreeRecognizerData();
    Image im(24, 24, 0);
    CandidateList out = Untouched();
    EXPECT_EQ(chinese::ChineseModule::RecognizeCharImage(im.image, &out, nullptr), kRecogNoData);
    // With no set in the flags and neither file mapped, the choice falls on the Traditional one.
    EXPECT_EQ(&chinese::ChineseModule::RecognizerFor(im.image).config(), &kTraditionalConfig);
    im.image.flags = 0x20;
    im.image.setWord = kSetSimplified;
    EXPECT_EQ(&chinese::ChineseModule::RecognizerFor(im.image).config(), &kSimplifiedConfig);
    im.image.flags = 0x30;
    // With both flag bits on, the set word still decides.
    EXPECT_EQ(&chinese::ChineseModule::RecognizerFor(im.image).config(), &kSimplifiedConfig);
    EXPECT_EQ(chinese::ChineseModule::RecognizeCharImageForContext(im.image, &out, nullptr), kRecogNoData);
    EXPECT_EQ(out.count, 0xABAB);
}

// Forced-code scoring: only the classes of the given codes are candidates.
TEST_F(CjkClassifierTest, ScoringAgainstGivenCodes) {
    const ClassRanges& jr = kJapaneseRanges;
    // 'l' lies 11 after 'a' and '1' lies 1 after '0', counted from the starts of the letter and
    // digit ranges.
    const int32_t l = jr.symbolEnd + 11, one = jr.letterEnd + 1, a = jr.symbolEnd, dot = jr.digitEnd + 27;
    SyntheticFile jfile =
        cjktest::OneClusterFile(kJapaneseConfig, {{a, 'a', 100}, {l, 'l', 500}, {one, '1', 400}, {dot, '.', 300}});
    auto jrec = Recognizer(jfile);
    Image im(24, 24);
    CandidateList out;
    // 'a' is nearest but not asked for; '1' given twice stays once.
    const uint16_t lOne[] = {'l', '1', '1', 0};
    ASSERT_EQ(jrec->ScoreCharImageForCodes(im.image, &out, lOne), 0);
    EXPECT_EQ(Codes(out), (std::vector<uint16_t>{'1', 'l'}));
    EXPECT_EQ(Dists(out), (std::vector<uint16_t>{400, 500}));
    // An oversized '.' is skipped by the emission check and comes back only
    // as the fallback entry.
    Image big(30, 30);
    const uint16_t dotOnly[] = {'.', 0};
    ASSERT_EQ(jrec->ScoreCharImageForCodes(big.image, &out, dotOnly), 0);
    EXPECT_EQ(Codes(out), std::vector<uint16_t>{'.'});
    // The fallback entry keeps the distance that was really measured, unlike the fixed 3,000 of
    // the '?'.
    EXPECT_EQ(out.dist[0], 300);
    // Codes without a class: '?' at 3000 in Japanese.
    const uint16_t noClassJ[] = {Code(0x8140), 0};
    ASSERT_EQ(jrec->ScoreCharImageForCodes(im.image, &out, noClassJ), 0);
    EXPECT_EQ(Codes(out), std::vector<uint16_t>{'?'});
    EXPECT_EQ(out.dist[0], 3000);
    // The look-alike rules do not run in forced mode: 八 stays.
    {
        SyntheticFile f =
            cjktest::OneClusterFile(kJapaneseConfig, {{JapaneseCodeToClass(Code(0x94AA)), Code(0x94AA), 700}});
        auto rec = Recognizer(f);
        const uint16_t eight[] = {Code(0x94AA), 0};
        ASSERT_EQ(rec->ScoreCharImageForCodes(im.image, &out, eight), 0);
        EXPECT_EQ(Codes(out), std::vector<uint16_t>{Code(0x94AA)});
        // Same file, same image, but free recognition: now the katakana ハ is put ahead of the
        // kanji, which shows that the forced mode alone held the rule back.
        ASSERT_EQ(rec->RecognizeCharImage(im.image, &out, nullptr), 0);
        EXPECT_EQ(out.codes[0], Code(0x836E));
    }
    // A Big5 code between C67F and C93F adds nothing: an empty Chinese list.
    {
        SyntheticFile f = cjktest::OneClusterFile(kTraditionalConfig, {{0, Code(0xA440), 600}});
        auto rec = Recognizer(f);
        const uint16_t gapCode[] = {Code(0xC740), 0};
        ASSERT_EQ(rec->ScoreCharImageForCodes(im.image, &out, gapCode), 0);
        EXPECT_EQ(out.count, 0);
        // A code without a class is passed over and does not end the list, so the code after it is
        // still scored.
        const uint16_t first[] = {Code(0xC740), Code(0xA440), 0};
        ASSERT_EQ(rec->ScoreCharImageForCodes(im.image, &out, first), 0);
        EXPECT_EQ(Codes(out), std::vector<uint16_t>{Code(0xA440)});
    }
    {
        SyntheticFile f = cjktest::OneClusterFile(kKoreanConfig, {{0, Code(0xB0A1), 600}});
        auto rec = Recognizer(f);
        // Lead byte C9 lies between the Hangul and the Hanja rows of the Korean code, so no class
        // belongs to it.
        const uint16_t gapCode[] = {Code(0xC9A1), 0};
        ASSERT_EQ(rec->ScoreCharImageForCodes(im.image, &out, gapCode), 0);
        EXPECT_EQ(Codes(out), std::vector<uint16_t>{'?'});
        EXPECT_EQ(out.dist[0], 3000);
    }
}

// The nearest cluster alone, the lower index on equal distances; cleared
// table pointers.
TEST_F(CjkClassifierTest, NearestClusterAndClearedTables) {
    SyntheticFile file{kKoreanConfig, {{0, Code(0xB0A1), 100}, {1, Code(0xB0A2), 200}}};
    for (int j = 0; j < kClusterCount; ++j) file.centroidDistance[j] = 5000;
    file.centroidDistance[9] = 10;
    file.centroidDistance[5] = 10;
    // Stored in the order 1, 0 on purpose: the match must hand back the list as it is in the file,
    // neither sorted nor ranked by distance.
    file.clusterClasses[5] = {1, 0};
    file.clusterClasses[9] = {0};
    auto r = Recognizer(file);
    Image im(24, 24);
    CandidateList out;
    // Has to run before the direct match below, which reuses the features that this recognition
    // leaves in lastFeatures.
    ASSERT_EQ(r->RecognizeCharImage(im.image, &out, nullptr), 0);
    const RecognizerTables& t = r->tables();
    const ClusterClassList nearest =
        MatchNearestCluster(t.centroids, t.clusterOffsets, t.classLists, r->lastFeatures());
    EXPECT_EQ(nearest.cluster, 5);
    EXPECT_EQ(std::vector<uint16_t>(nearest.classes, nearest.classes + nearest.count), (std::vector<uint16_t>{1, 0}));
    // Clearing works on a copy, so the recogniser's own tables stay usable until they are freed
    // further down.
    RecognizerTables copy = t;
    ClearDataPointers(&copy);
    EXPECT_EQ(copy.codes, nullptr);
    EXPECT_EQ(copy.prototypes, nullptr);
    EXPECT_EQ(copy.centroids, nullptr);
    // Only the pointers are cleared; plain values such as the shift survive.
    EXPECT_EQ(copy.shift, 6);
    r->FreeRecognizerData();
    EXPECT_EQ(r->tables().matrix, nullptr);
}

// The feature-variant classification writes the ranked prototypes' codes as
// they stand (duplicates kept) with the reject flag, keeps the feature bytes
// of index 0 and refuses other indexes.
TEST_F(CjkClassifierTest, FeatureVariantsKeepTheRankedCodes) {
    // Class 3 has two prototypes with the same code. RecognizeCharImage would merge them into one
    // candidate, but here both must appear, each with its own distance.
    SyntheticFile file = cjktest::OneClusterFile(
        kJapaneseConfig, {{3, Code(0x82A0), 9500}, {3, Code(0x82A0), 9600}, {4, Code(0x82A2), 9700}});
    auto r = Recognizer(file);
    Image im(24, 24);
    FeatureVariantRecord record;
    ASSERT_EQ(r->ClassifyFeatureVariant(im.image, &record, 0), 0);
    const CandidateList& first = record.candidates[0];
    EXPECT_EQ(Codes(first), (std::vector<uint16_t>{Code(0x82A0), Code(0x82A0), Code(0x82A2)}));
    EXPECT_EQ(Dists(first), (std::vector<uint16_t>{9500, 9600, 9700}));
    EXPECT_EQ(first.reject, 1);  // over 9000
    EXPECT_EQ(record.classFlags[0], 0);
    uint8_t norm[kNormSize * kNormSize], want[kFeatureBytes];
    // Works out the features a second time by the same two steps, to compare them with the bytes
    // stored in the record.
    ASSERT_TRUE(NormalizeCharImage(im.w, im.h, im.px.data(), norm));
    ComputeCharFeatures(norm, want);
    EXPECT_EQ(std::memcmp(record.features, want, kFeatureBytes), 0);
    // The turned variants read the kept bytes (this file's projection sees
    // no feature, so every turn ranks alike).
    ASSERT_EQ(r->ClassifyFeatureVariant(im.image, &record, 3), 0);
    EXPECT_EQ(Codes(record.candidates[3]), Codes(first));
    // Valid indexes are the quarter turns 0 to 3; a missing record is refused with the same
    // status.
    EXPECT_EQ(r->ClassifyFeatureVariant(im.image, &record, 4), kStatusBadArgument);
    EXPECT_EQ(r->ClassifyFeatureVariant(im.image, nullptr, 0), kStatusBadArgument);
    // An image of no columns ranks nothing.
    im.image.width = 0;
    // Status 0 with an empty list. Even in Japanese no '?' is added here, unlike in
    // RecognizeCharImage.
    ASSERT_EQ(r->ClassifyFeatureVariant(im.image, &record, 0), 0);
    EXPECT_EQ(record.candidates[0].count, 0);
}

namespace {

// A 64 x 64 normalised image turned clockwise by a quarter turn.
std::vector<uint8_t> TurnNormalized(const std::vector<uint8_t>& img) {
    std::vector<uint8_t> out(img.size());
    // Row r, column c goes to row c, column 63 - r: the top left corner (0, 0) ends up at the top
    // right, (0, 63).
    for (int r = 0; r < kNormSize; ++r)
        for (int c = 0; c < kNormSize; ++c) out[static_cast<size_t>(c * kNormSize + (63 - r))] = img[r * kNormSize + c];
    return out;
}

}  // namespace

// The permutation of the turned features: profiles, densities and
// directions of a turned image are the unturned image's bytes it names;
// four quarter turns give every byte back.
TEST(CjkFeatures, TurnedFeaturesArePermutedBytes) {
    std::vector<uint8_t> img(kNormSize * kNormSize, 0);
    // A fixed seed gives the same speckle on every run, with about a third of the pixels inked.
    // The unsigned arithmetic may wrap.
    uint32_t seed = 12345;
    for (uint8_t& p : img) {
        seed = seed * 1103515245u + 12345u;
        p = ((seed >> 16) % 3) == 0 ? 1 : 0;
    }
    // Thick strokes give direction counts beside the speckle.
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 24; ++x) img[static_cast<size_t>(y * kNormSize + x)] = 1;
    uint8_t before[kFeatureBytes], after[kFeatureBytes];
    ComputeCharFeatures(img.data(), before);
    std::vector<uint8_t> turned = img;
    for (int turns = 1; turns <= 3; ++turns) {
        SCOPED_TRACE(turns);
        // The image is turned one step further in each round while `before` stays that of the
        // upright image, so each round tests the map for the total number of turns.
        turned = TurnNormalized(turned);
        ComputeCharFeatures(turned.data(), after);
        int directionMismatches = 0;
        for (int t = 0; t < kFeatureBytes; ++t) {
            const int from = TurnedFeatureSource(turns, t);
            ASSERT_GE(from, 0);
            ASSERT_LT(from, kFeatureBytes);
            // Bytes 64-127 are left out. They add up changes along a side, starting from 0 at its
            // first row, so a side read from its other end does not give the same values in
            // reverse order.
            if ((t < 64 || (t >= 128 && t < 384))) {
                EXPECT_EQ(after[t], before[from]) << t;
            }
            // Directions are counted and not checked one by one, so a wrong mapping gives a single
            // figure and not hundreds of failures.
            if (t >= 384 && after[t] != before[from]) ++directionMismatches;
        }
        EXPECT_EQ(directionMismatches, 0);
    }
    std::vector<bool> seen(kFeatureBytes, false);
    for (int t = 0; t < kFeatureBytes; ++t) {
        EXPECT_EQ(TurnedFeatureSource(0, t), t);
        int at = t;
        for (int k = 0; k < 4; ++k) at = TurnedFeatureSource(1, at);
        EXPECT_EQ(at, t);
        // Marks each byte that the half turn reads from. If all are marked at the end, the map is
        // a true permutation: no byte is lost and none is used twice.
        seen[static_cast<size_t>(TurnedFeatureSource(2, t))] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kFeatureBytes);
}

// The edge directions: two tall bars in the left half give two vertical
// edges a row from the left; the empty right half gives nothing.
TEST(CjkFeatures, EdgeDirections) {
    std::vector<uint8_t> img(kNormSize * kNormSize, 0);
    for (int y = 0; y < kNormSize; ++y)
        for (int x : {10, 11, 12, 20, 21, 22}) img[static_cast<size_t>(y * kNormSize + x)] = 1;
    uint8_t features[kFeatureBytes + kEdgeDirectionBytes];
    // The edge directions are written behind the ordinary features, at the offset passed in. The
    // marker value shows whether anything before that offset was touched.
    std::memset(features, 0xEE, sizeof features);
    ComputeEdgeDirectionFeatures(img.data(), features, kFeatureBytes);
    EXPECT_EQ(features[kFeatureBytes - 1], 0xEE);  // nothing before the offset
    const uint8_t* f = features + kFeatureBytes;
    // Each side has eight bands of four direction counts, and a band covers eight rows: 8 rows * 2
    // edges = 16. Bands 0 and 7 are left out because they hold the ends of the bars.
    for (int band = 1; band < 7; ++band) {
        SCOPED_TRACE(band);
        EXPECT_EQ(std::vector<int>(f + 4 * band, f + 4 * band + 4), (std::vector<int>{0, 0, 16, 0}));  // left
        EXPECT_EQ(std::vector<int>(f + 32 + 4 * band, f + 32 + 4 * band + 4), (std::vector<int>{0, 0, 0, 0}));
    }
    // From the top, column band 1 (columns 8-15) meets the bar's three top
    // pixels once each; band 0 meets nothing.
    EXPECT_EQ(f[64 + 4] + f[64 + 5] + f[64 + 6] + f[64 + 7], 3);
    EXPECT_EQ(f[64] + f[65] + f[66] + f[67], 0);
}

// One-pixel breaks: filled where a long run along the break leads into it.
TEST(CjkFeatures, FillStrokeGaps) {
    struct Case {
        const char* name;
        int w, h;
        const char* in;
        const char* want;
    };
    // The pixels are written row by row, so the 3 x 4 case is "101" four times. Its blank column
    // is one pixel wide, but across it the ink runs are only 1 long, and along it there is no ink
    // at all, so it stays open.
    const Case cases[] = {
        {"row break between runs of 3", 7, 1, "1110111", "1111111"},
        {"one long side is enough", 6, 1, "111011", "111111"},
        {"runs of 2 stay apart", 5, 1, "11011", "11011"},
        {"a break of 2 stays", 8, 1, "11100111", "11100111"},
        {"column break", 1, 7, "1110111", "1111111"},
        {"two tall strokes side by side stay apart", 3, 4, "101101101101", "101101101101"},
        {"edge pixels are no breaks", 4, 1, "0111", "0111"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px;
        for (const char* p = c.in; *p; ++p) px.push_back(*p == '1' ? 1 : 0);
        // Fills in place, so the buffer that was passed in is also the result.
        FillStrokeGaps(c.w, c.h, px.data());
        std::string got;
        for (uint8_t v : px) got += v ? '1' : '0';
        EXPECT_EQ(got, c.want) << c.name;
    }
    // With a width of 0 there are no pixels, and the null pointer must not be read.
    FillStrokeGaps(0, 5, nullptr);
}
