#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/english2/english2_classes.h"

namespace engine::english2 {
namespace {

using glyphsamples::Alphabet;
using glyphsamples::Sample;

// The two sets as the module reads them: set 0 the 62 classes with shift 6,
// set 1 the numeric recogniser's 14 classes with shift 7.
struct SetUse {
    const char* name;
    const Alphabet& alphabet;
    uint8_t shift;
};
const SetUse kSets[2] = {{"main", glyphsamples::SecondEnglishAlphabet(), 6},
                         {"numeric", glyphsamples::SecondEnglishNumericAlphabet(), 7}};

// Every class of a set rendered alone at `size` pixels in the faces that
// neither trained nor calibrated the classifier.
std::vector<Sample> EvaluationGlyphs(const Alphabet& alphabet, int size) {
    std::vector<std::string> missing;
    glyphsamples::RenderPlan plan;
    plan.fonts = glyphsamples::EvaluationFaces();
    plan.sizes = {size};
    plan.thresholds = {128};
    plan.alphabet = &alphabet;
    std::vector<Sample> s = glyphsamples::Render(plan, 17, &missing);
    EXPECT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    return s;
}

// The glyphs the line pipeline cuts whole from lines of those faces at
// `size` pixels (doubled and binarised as the engine prepares small text):
// words for the main set, numbers for the numeric set.
std::vector<Sample> EvaluationLineGlyphs(const Alphabet& alphabet, int size) {
    std::vector<std::string> missing;
    glyphsamples::LinePlan plan;
    plan.fonts = glyphsamples::EvaluationFaces();
    plan.sizes = {size};
    plan.linesPerSize = 2;
    plan.alphabet = &alphabet;
    std::vector<Sample> s = glyphsamples::RenderLines(plan, 19, &missing, nullptr);
    EXPECT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    return s;
}

struct Reading {
    int samples = 0;
    int right = 0;  // first candidate the class or one of its look-alikes
    std::string misses;
};

// Classifies every glyph over all classes of set `set`, as the module does.
Reading Read(int set, const std::vector<Sample>& samples) {
    const SetUse& use = kSets[set];
    const modules::ClassifierTables& tables = kClassifierSets[set];
    std::vector<uint16_t> all(static_cast<size_t>(tables.classCount));
    for (int c = 0; c < tables.classCount; ++c) all[c] = static_cast<uint16_t>(c);
    modules::ClassCandidate list[modules::kMaxCandidates];
    modules::ClassifierParams params;
    params.classCount = tables.classCount;
    params.featureLength = modules::kFeatureLength;
    params.projectedLength = 64;
    params.candidatesKept = modules::kMaxCandidates;
    params.shift = use.shift;
    params.candidates = list;
    Reading r;
    for (const Sample& s : samples) {
        const int n = modules::ClassifyClassSubset(params, s.features.data(), all.data(), tables.classCount, tables);
        ++r.samples;
        if (n > 0 && use.alphabet.sameOrLookAlike(list[0].cls, s.cls))
            ++r.right;
        else
            r.misses += glyphsamples::Utf8(use.alphabet.unicode(s.cls)) + "->" +
                        (n > 0 ? glyphsamples::Utf8(use.alphabet.unicode(list[0].cls)) : std::string("none")) + " ";
    }
    return r;
}

// The held-out faces at 28 and 40 pixels: the main set reads a letter or
// digit as itself or one of its look-alikes (l I 1, o O 0, c C ...); the
// numeric set reads the digits and "+", "-", "(" and ")" exactly.
TEST(SecondEnglishClassifier, ReadsEvaluationFacesAt28And40Pixels) {
    struct Case {
        int set;
        int size;
        double least;  // percent read right at least
    };
    const Case cases[] = {{0, 28, 98.0}, {0, 40, 98.0}, {1, 28, 97.0}, {1, 40, 97.0}};
    for (const Case& c : cases) {
        const Reading r = Read(c.set, EvaluationGlyphs(kSets[c.set].alphabet, c.size));
        ASSERT_GT(r.samples, 0);
        const double percent = 100.0 * r.right / r.samples;
        std::printf("set %d (%s) %d px: %d glyphs, top-1 right %.2f %%; misses: %s\n", c.set, kSets[c.set].name, c.size,
                    r.samples, percent, r.misses.c_str());
        EXPECT_GE(percent, c.least) << "set " << c.set << " at " << c.size << " px: " << r.misses;
    }
}

// Small text as the line pipeline hands it over, in the same faces.
TEST(SecondEnglishClassifier, ReadsLineGlyphsOfEvaluationFaces) {
    struct Case {
        int set;
        int size;
        double least;
    };
    const Case cases[] = {{0, 13, 96.0}, {0, 18, 98.0}, {1, 13, 98.0}, {1, 18, 98.0}};
    for (const Case& c : cases) {
        const Reading r = Read(c.set, EvaluationLineGlyphs(kSets[c.set].alphabet, c.size));
        ASSERT_GT(r.samples, 0);
        const double percent = 100.0 * r.right / r.samples;
        std::printf("set %d (%s) line glyphs %d px: %d glyphs, top-1 right %.2f %%; misses: %s\n", c.set,
                    kSets[c.set].name, c.size, r.samples, percent, r.misses.c_str());
        EXPECT_GE(percent, c.least) << "set " << c.set << " at " << c.size << " px: " << r.misses;
    }
}

TEST(SecondEnglishClassifier, TablesHaveTheModulesShapesAndMatchTheirManifest) {
    const int classCounts[2] = {kClassCount, kNumericClassCount};
    for (int s = 0; s < 2; ++s) {
        const modules::ClassifierTables& t = kClassifierSets[s];
        ASSERT_EQ(t.classCount, classCounts[s]) << "set " << s;
        ASSERT_EQ(t.featureLength, modules::kFeatureLength);
        ASSERT_EQ(t.projectedLength, 64);
        int prototypes = 0;
        for (int c = 0; c < t.classCount; ++c) {
            ASSERT_GE(t.prototypeCount[c], 1) << "set " << s << " class " << c;
            ASSERT_LE(t.prototypeCount[c], 10) << "set " << s << " class " << c;
            ASSERT_EQ(t.prototypeStart[c], prototypes) << "set " << s << " class " << c;
            prototypes += t.prototypeCount[c];
        }
        for (int i = 1; i < 256; ++i) ASSERT_LE(t.values[i - 1], t.values[i]) << "set " << s;
    }
    std::ifstream manifest(SKL_ENGLISH2_GLYPH_MANIFEST);
    ASSERT_TRUE(manifest.good()) << SKL_ENGLISH2_GLYPH_MANIFEST;
    std::stringstream text;
    text << manifest.rdbuf();
    char expected[40];
    std::snprintf(expected, sizeof expected, "tables hash %016llx",
                  static_cast<unsigned long long>(glyphsamples::TablesHash(kClassifierSets, 2)));
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace engine::english2
