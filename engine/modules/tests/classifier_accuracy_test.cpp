#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/english/english_classes.h"
#include "modules/english/english_classifier_tables.h"
#include "modules/english/english_module.h"

namespace engine::english {
namespace {

using glyphsamples::Sample;

std::vector<uint16_t> AllClasses() {
    std::vector<uint16_t> all(kClassCount);
    for (int c = 0; c < kClassCount; ++c) all[c] = static_cast<uint16_t>(c);
    return all;
}

// Isolated glyphs of `faces` at `sizes`, and the glyphs the line pipeline
// cuts whole from rendered lines at `lineSizes` (doubled and binarised as
// the engine prepares small text).
std::vector<Sample> Rendered(const std::vector<std::string>& faces, std::vector<int> sizes, std::vector<int> lineSizes,
                             uint64_t seed) {
    std::vector<std::string> missing;
    glyphsamples::RenderPlan plan;
    plan.fonts = faces;
    plan.sizes = std::move(sizes);
    plan.thresholds = {128};
    std::vector<Sample> samples = glyphsamples::Render(plan, seed, &missing);
    glyphsamples::LinePlan lines;
    lines.fonts = faces;
    lines.sizes = std::move(lineSizes);
    glyphsamples::LineTally tally;
    const std::vector<Sample> cut = glyphsamples::RenderLines(lines, seed, &missing, &tally);
    EXPECT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    // Most rendered characters reach the classifier as one whole glyph.
    EXPECT_GE(tally.matched * 10, tally.glyphs * 7) << tally.matched << " of " << tally.glyphs;
    samples.insert(samples.end(), cut.begin(), cut.end());
    return samples;
}

struct Readings {
    double top1 = 0, top3 = 0;    // percent right (or a look-alike) first; right among the first three
    uint32_t medianCorrect = 0;   // median distance to the right class
    uint32_t medianWrong = 0;     // median distance to the nearest class that is not a look-alike
    double correctConfident = 0;  // percent of right-class distances within 1,699
    std::string misses;
};

uint32_t Median(std::vector<uint32_t> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Classifies every sample against every class of one table set, as the
// engine does (distances shifted by 6).
Readings Read(const std::vector<Sample>& samples, int set) {
    modules::LineContext context;
    EXPECT_TRUE(EnglishModule::CreateClassifiers(&context));
    modules::ClassifierParams& params = *context.first;
    const modules::ClassifierTables& tables = kClassifierSets[set];
    const std::vector<uint16_t> all = AllClasses();
    std::vector<uint32_t> correct, wrong;
    Readings r;
    for (const Sample& s : samples) {
        const int n = modules::ClassifyClassSubset(params, s.features.data(), all.data(), kClassCount, tables);
        EXPECT_EQ(n, 10);
        // A right class beyond the tenth candidate is at least as far as the
        // tenth.
        uint32_t own = params.candidates[n - 1].distance, other = UINT32_MAX;
        for (int i = n - 1; i >= 0; --i) {
            const modules::ClassCandidate& c = params.candidates[i];
            if (c.cls == s.cls) own = c.distance;
            if (!SameOrLookAlike(c.cls, s.cls)) other = std::min(other, c.distance);
        }
        correct.push_back(own);
        wrong.push_back(other);
        if (SameOrLookAlike(params.candidates[0].cls, s.cls))
            ++r.top1;
        else
            r.misses += glyphsamples::Utf8(ClassUnicode(s.cls)) + "->" +
                        glyphsamples::Utf8(ClassUnicode(params.candidates[0].cls)) + " ";
        for (int i = 0; i < 3; ++i) r.top3 += params.candidates[i].cls == s.cls;
    }
    EnglishModule::DestroyClassifiers(&context);
    const double total = static_cast<double>(samples.size());
    r.top1 *= 100 / total;
    r.top3 *= 100 / total;
    r.medianCorrect = Median(correct);
    r.medianWrong = Median(wrong);
    r.correctConfident =
        100.0 *
        static_cast<double>(std::count_if(correct.begin(), correct.end(), [](uint32_t d) { return d <= 1699; })) /
        total;
    return r;
}

TEST(EnglishClassifier, DistanceScaleHoldsOnCalibrationFaces) {
    // The recognition rules read a first distance within 1,699 as a
    // confident reading, try to split a glyph from 1,900 on and doubt one
    // beyond 2,300-2,500. On the calibration faces, at sizes the trainer did
    // not calibrate on: the right class's median sits near 1,100, most right
    // classes within 1,699, and the nearest class that is not a look-alike
    // twice as far as the right one, beyond the split limit.
    const std::vector<Sample> samples = Rendered(glyphsamples::CalibrationFaces(), {28, 40}, {13, 18}, 7);
    ASSERT_GT(samples.size(), 6u * 2u * kClassCount);
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        const Readings r = Read(samples, set);
        EXPECT_GE(r.medianCorrect, 950u);
        EXPECT_LE(r.medianCorrect, 1250u);
        EXPECT_GE(r.correctConfident, 90.0);
        EXPECT_GE(r.medianWrong, 2 * r.medianCorrect);
        EXPECT_GE(r.medianWrong, 2200u);
        EXPECT_GE(r.top1, 96.0) << r.misses;
    }
}

TEST(EnglishClassifier, EvaluationFacesAreRecognised) {
    // Faces that neither trained nor calibrated the classifier, as isolated
    // glyphs and as the glyphs of small lines.
    const std::vector<Sample> samples = Rendered(glyphsamples::EvaluationFaces(), {28, 40}, {12, 16}, 11);
    const Readings r = Read(samples, 0);
    EXPECT_GE(r.top1, 96.0) << r.misses;
    EXPECT_GE(r.top3, 99.0);
}

TEST(EnglishClassifier, TablesMatchTheirManifest) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto hash = [&](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    };
    for (const modules::ClassifierTables& t : kClassifierSets) {
        int prototypes = 0;
        for (int c = 0; c < t.classCount; ++c) {
            ASSERT_GE(t.prototypeCount[c], 1);
            ASSERT_LE(t.prototypeCount[c], 10);
            ASSERT_EQ(t.prototypeStart[c], prototypes);
            prototypes += t.prototypeCount[c];
        }
        for (int i = 1; i < 256; ++i) ASSERT_LE(t.values[i - 1], t.values[i]);
        hash(t.matrix, static_cast<size_t>(t.projectedLength) * t.featureLength * 2);
        hash(t.bias, static_cast<size_t>(t.projectedLength) * 4);
        hash(t.values, 256 * 2);
        hash(t.prototypeCount, static_cast<size_t>(t.classCount));
        hash(t.prototypes, static_cast<size_t>(prototypes) * t.projectedLength);
    }
    std::ifstream manifest(SKL_GLYPH_MANIFEST);
    ASSERT_TRUE(manifest.good()) << SKL_GLYPH_MANIFEST;
    std::stringstream text;
    text << manifest.rdbuf();
    char expected[40];
    std::snprintf(expected, sizeof expected, "tables hash %016llx", static_cast<unsigned long long>(h));
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace engine::english
