#include <gtest/gtest.h>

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

// Fonts kept out of training: the measure of unseen type.
const glyphsamples::RenderPlan& HeldOut() {
    static const glyphsamples::RenderPlan plan = {
        {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "NotoSerif-Regular.ttf",
         "NotoSerif-Bold.ttf", "NotoSerif-Italic.ttf"},
        {28, 40},
        {128},
        false};
    return plan;
}

TEST(EnglishClassifier, HeldOutFontsAreRecognised) {
    std::vector<std::string> missing;
    const std::vector<glyphsamples::Sample> samples = glyphsamples::Render(HeldOut(), 1, &missing);
    ASSERT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    ASSERT_EQ(samples.size(), 6u * 2u * kClassCount);

    modules::LineContext context;
    ASSERT_TRUE(EnglishModule::CreateClassifiers(&context));
    std::vector<uint16_t> all(kClassCount);
    for (int c = 0; c < kClassCount; ++c) all[c] = static_cast<uint16_t>(c);
    int top1 = 0, top3 = 0;
    std::string misses;
    for (const auto& s : samples) {
        const int n = modules::ClassifyClassSubset(*context.first, s.features.data(), all.data(), kClassCount,
                                                   kClassifierSets[0]);
        ASSERT_GT(n, 2);
        const modules::ClassCandidate* list = context.first->candidates;
        if (SameOrLookAlike(list[0].cls, s.cls))
            ++top1;
        else
            misses +=
                glyphsamples::Utf8(ClassUnicode(s.cls)) + "->" + glyphsamples::Utf8(ClassUnicode(list[0].cls)) + " ";
        for (int i = 0; i < 3; ++i) top3 += list[i].cls == s.cls;
    }
    EnglishModule::DestroyClassifiers(&context);
    const double total = static_cast<double>(samples.size());
    EXPECT_GE(top1 / total, 0.97) << misses;
    EXPECT_GE(top3 / total, 0.99);
}

TEST(EnglishClassifier, CalibrationFiguresHold) {
    // The recognition rules compare distances with fixed thresholds (1,400 to
    // 3,300); these are the trainer's figures on the held-out fonts.
    for (const TrainingFigures& f : kTrainingFigures) {
        EXPECT_GE(f.medianCorrect, 900);
        EXPECT_LE(f.medianCorrect, 1200);
        EXPECT_GE(f.within1699, 90.0);
        EXPECT_GE(f.medianWrong, 2500);
        EXPECT_GE(f.top1, 97.0);
    }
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
