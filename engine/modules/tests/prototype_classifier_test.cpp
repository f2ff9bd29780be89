/*
 * Checks the prototype classifier on tables small enough to work out by hand. A feature vector is
 * projected through a matrix and a bias, then classes are ranked by the summed absolute
 * differences to their nearest prototype, and the ranking is read back from a candidate list the
 * test supplies. The last test uses the English module's own look-alike table instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modules/common/prototype_classifier.h"
#include "modules/english/english_classes.h"

namespace engine::modules {
namespace {

// A tiny set: 3 classes over a 2-byte feature vector projected to 2 values.
struct TinySet {
    std::vector<uint8_t> counts{1, 2, 0};
    // Starts count prototypes, not bytes: class 1 begins at prototype 1 and owns (0, 0) and (20,
    // 20), while class 2 owns none.
    std::vector<uint16_t> starts{0, 1, 3};
    std::vector<uint8_t> prototypes{10, 10, 0, 0, 20, 20};
    // With the shift of 7 set in Params, 128 acts as one (128 >> 7), so this matrix passes
    // features through unchanged.
    std::vector<int16_t> matrix{128, 0, 0, 128};
    std::vector<int32_t> bias{0, 0};
    std::vector<int16_t> values;
    ClassifierTables view;
    TinySet() {
        // Prototype bytes are compared through this table: 10 stands for 640 and 20 for 1280.
        for (int i = 0; i < 256; ++i) values.push_back(static_cast<int16_t>(i * 64));
        // The view holds raw pointers into the vectors, so it is taken only once values has
        // stopped growing.
        view = {3, 2, 2, counts.data(), starts.data(), prototypes.data(), matrix.data(), bias.data(), values.data()};
    }
};

ClassifierParams Params(ClassCandidate* list, int kept = kMaxCandidates) {
    ClassifierParams p;
    p.classCount = 3;
    p.featureLength = 2;
    p.projectedLength = 2;
    p.candidatesKept = kept;
    p.shift = 7;
    p.candidates = list;
    return p;
}

TEST(PrototypeClassifier, ProjectionClampsAtBothEnds) {
    TinySet s;
    s.bias = {32768, -40000};
    s.view.bias = s.bias.data();
    ClassCandidate list[kMaxCandidates];
    const ClassifierParams p = Params(list);
    const uint8_t f[2] = {0, 0};
    int16_t out[2];
    ProjectFeatures(out, p, f, s.view);
    // The bias is subtracted: 0 - 32768 falls one below the lower limit, which is -32767 and not
    // the int16_t minimum.
    EXPECT_EQ(out[0], -32767);
    EXPECT_EQ(out[1], 32767);
    const uint8_t g[2] = {255, 3};
    s.bias = {0, 0};
    ProjectFeatures(out, p, g, s.view);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 3);
}

TEST(PrototypeClassifier, ClassifiesByNearestPrototypeShiftedBySix) {
    TinySet s;
    ClassCandidate list[kMaxCandidates];
    ClassifierParams p = Params(list);
    const uint8_t f[2] = {255, 255};  // projects to (255, 255)
    const uint16_t classes[3] = {0, 1, 2};
    ASSERT_EQ(ClassifyClassSubset(p, f, classes, 3, s.view), 3);
    EXPECT_EQ(p.found, 3);
    // Class 1's nearer prototype (0, 0) is 510 away, class 0's (640, 640) 770.
    EXPECT_EQ(list[0].cls, 1);
    // The shift gives 7 here and 12 for class 0; class 1's other prototype, (1280, 1280), is 2050
    // away and loses.
    EXPECT_EQ(list[0].distance, 510u >> 6);
    EXPECT_EQ(list[1].cls, 0);
    EXPECT_EQ(list[1].distance, 770u >> 6);
    EXPECT_EQ(list[2].cls, 2);
}

TEST(PrototypeClassifier, InsertKeepsTiesInOrderAndDropsAtCapacity) {
    ClassCandidate list[3];
    uint8_t n = 0;
    InsertCandidate(&n, list, 1, 50, 3);
    InsertCandidate(&n, list, 2, 50, 3);
    InsertCandidate(&n, list, 3, 20, 3);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list[0].cls, 3);
    EXPECT_EQ(list[1].cls, 1);
    EXPECT_EQ(list[2].cls, 2);
    InsertCandidate(&n, list, 4, 50, 3);  // equal to the last: dropped
    EXPECT_EQ(list[2].cls, 2);
    // 49 goes in ahead of the tied 50s, so class 2, the later of the two, falls off.
    InsertCandidate(&n, list, 5, 49, 3);  // better: pushes the last out
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list[1].cls, 5);
    EXPECT_EQ(list[2].cls, 1);
}

TEST(PrototypeClassifier, ClassWithoutPrototypesRanksLast) {
    TinySet s;
    ClassCandidate list[kMaxCandidates];
    ClassifierParams p = Params(list);
    const uint8_t f[2] = {1, 1};
    const uint16_t only[1] = {2};
    ASSERT_EQ(ClassifyClassSubset(p, f, only, 1, s.view), 1);
    // This is 0xFFFFFFFF >> 6; the ranking of all classes below reports the same distance
    // unshifted.
    EXPECT_EQ(list[0].distance, 0x3FFFFFFu);
    const uint16_t none[1] = {0};
    EXPECT_EQ(ClassifyClassSubset(p, f, none, 0, s.view), 0);
    ASSERT_EQ(ClassifyAllClasses(p, f, s.view), 3);
    EXPECT_EQ(list[2].cls, 2);
    EXPECT_EQ(list[2].distance, 0xFFFFFFFFu);
}

TEST(PrototypeClassifier, PreRankingAgreesWithFullRankingOnFewClasses) {
    TinySet s;
    ClassCandidate list[kMaxCandidates];
    const ClassifierParams p = Params(list);
    const int16_t projected[2] = {700, 700};
    // Passed in reverse, so input order cannot produce the result: class 0 is 60 + 60 = 120 away,
    // unshifted, and class 1 is 1160.
    const uint16_t classes[3] = {2, 1, 0};
    ClassCandidate out[kMaxCandidates];
    ASSERT_EQ(ClassifyWithPreRanking(p, projected, classes, 3, out, s.view), 3);
    EXPECT_EQ(out[0].cls, 0);
    EXPECT_EQ(out[0].distance, 120u);
}

TEST(PrototypeClassifier, LookAlikeGroupsOfTheEnglishModule) {
    uint16_t members[english::kClassCount][kMaxLookAlikes] = {};
    uint8_t counts[english::kClassCount];
    BuildLookAlikeGroups(members, counts, english::kClassCount, english::kLookAlikeGroups,
                         english::kLookAlikeGroupCount);
    // A class is left out of its own list, so a group of four gives each member three look-alikes.
    EXPECT_EQ(counts[11], 3);  // l: I 1 |
    EXPECT_EQ(members[11][0], 34);
    EXPECT_EQ(members[11][1], 53);
    EXPECT_EQ(members[11][2], 93);
    EXPECT_EQ(counts[53], 3);
    EXPECT_EQ(members[53][2], 93);
    EXPECT_EQ(counts[74], 1);
    EXPECT_EQ(members[74][0], 75);
    EXPECT_EQ(counts[75], 1);
    EXPECT_EQ(counts[0], 0);   // a
    EXPECT_EQ(counts[52], 2);  // 0: o O
}

}  // namespace
}  // namespace engine::modules
