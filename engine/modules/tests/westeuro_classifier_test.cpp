/*
 * Runs the classifier over rendered single glyphs and checks the layout of its tables.
 * EvaluationGlyphs supplies the samples; ReadLanguage picks those a language allows, classifies
 * each among that language's classes and returns tallies, which the language tests hold against
 * their limits. The manifest test needs no glyphs: it confirms the sizes that ReadLanguage passes
 * in and compares a hash of the tables with the recorded one, so changed tables need a matching
 * manifest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/westeuro/westeuro_classes.h"

namespace engine::westeuro {
namespace {

using glyphsamples::Sample;

// Every class rendered alone in the faces that neither trained nor
// calibrated the classifier, at 28 and 40 pixels.
const std::vector<Sample>& EvaluationGlyphs() {
    // The static local renders on the first call only, so missing fonts are reported in whichever
    // test calls first, and that failure does not stop the test.
    static const std::vector<Sample> samples = [] {
        std::vector<std::string> missing;
        glyphsamples::RenderPlan plan;
        plan.fonts = glyphsamples::EvaluationFaces();
        plan.sizes = {28, 40};
        plan.thresholds = {128};
        plan.alphabet = &glyphsamples::WestEuropeanAlphabet();
        std::vector<Sample> s = glyphsamples::Render(plan, 13, &missing);
        EXPECT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
        return s;
    }();
    return samples;
}

struct LanguageReading {
    // Counts glyphs that got no candidate as well; they lower the share of right ones without
    // adding to misses.
    int samples = 0;
    int right = 0;  // first candidate the class or one of its look-alikes
    std::vector<int> firstCount = std::vector<int>(kClassCount, 0);
    std::vector<int> proposed = std::vector<int>(kClassCount, 0);  // among the candidates
    std::string misses;
};

// Classifies the glyphs of every class a language allows over exactly the
// allowed classes, as the module does for a line of that language with all
// class kinds asked for.
LanguageReading ReadLanguage(int16_t index) {
    uint16_t mask[kClassCount];
    ClassLanguageMask(mask, index);
    const uint16_t flags = static_cast<uint16_t>(7 | (2 << index));
    std::vector<uint16_t> allowed;
    for (int c = 0; c < kClassCount; ++c)
        if (mask[c] & flags) allowed.push_back(static_cast<uint16_t>(c));
    modules::ClassCandidate list[modules::kMaxCandidates];
    modules::ClassifierParams params;
    // These sizes must equal those stored in kClassifierTables, which TablesMatchTheirManifest
    // checks.
    params.classCount = kClassCount;
    params.featureLength = modules::kFeatureLength;
    params.projectedLength = 64;
    params.candidatesKept = modules::kMaxCandidates;
    params.shift = 7;
    params.candidates = list;
    const glyphsamples::Alphabet& alphabet = glyphsamples::WestEuropeanAlphabet();
    LanguageReading r;
    for (const Sample& s : EvaluationGlyphs()) {
        // The same mask and flags choose the classes offered and the glyphs read, so the right
        // class is open to the classifier for each glyph counted.
        if (!(mask[s.cls] & flags)) continue;
        const int n = modules::ClassifyClassSubset(params, s.features.data(), allowed.data(),
                                                   static_cast<int>(allowed.size()), kClassifierTables);
        ++r.samples;
        // With no candidate the list may still hold the previous glyph's, which must not be
        // tallied again.
        if (n <= 0) continue;
        ++r.firstCount[list[0].cls];
        for (int i = 0; i < n; ++i) ++r.proposed[list[i].cls];
        if (alphabet.sameOrLookAlike(list[0].cls, s.cls))
            ++r.right;
        else
            r.misses += glyphsamples::Utf8(alphabet.unicode(s.cls)) + "->" +
                        glyphsamples::Utf8(alphabet.unicode(list[0].cls)) + " ";
    }
    return r;
}

TEST(WestEuropeanClassifier, EachLanguageReadsItsClassesInEvaluationFaces) {
    static const char* const kNames[] = {"French",  "German",     "Dutch",     "Italian", "Spanish",
                                         "Swedish", "Portuguese", "Norwegian", "Danish",  "Finnish"};
    for (int16_t index = 2; index <= 11; ++index) {
        const LanguageReading r = ReadLanguage(index);
        // With no samples this is 0.0 / 0, not a number, and the comparison below fails on it too.
        const double percent = 100.0 * r.right / r.samples;
        std::printf("%-10s %4d glyphs, top-1 right or a look-alike %.2f %%\n", kNames[index - 2], r.samples, percent);
        EXPECT_GE(percent, 95.0) << kNames[index - 2] << ": " << r.misses;
    }
}

TEST(WestEuropeanClassifier, GermanProposesUmlautsAndSharpSButNeverEAcute) {
    const LanguageReading r = ReadLanguage(3);
    ASSERT_GT(r.samples, 0);
    // Neither case of the e acute is a German class, so it must not turn up even as a lower
    // candidate. For the a umlaut and the sharp s, one first place among the samples is enough.
    EXPECT_EQ(r.proposed[CodeToClass(0xE9)], 0);
    EXPECT_EQ(r.proposed[CodeToClass(0xC9)], 0);
    EXPECT_GT(r.firstCount[CodeToClass(0xE4)], 0);
    EXPECT_GT(r.firstCount[CodeToClass(0xDF)], 0);
}

TEST(WestEuropeanClassifier, TablesMatchTheirManifest) {
    const modules::ClassifierTables& t = kClassifierTables;
    ASSERT_EQ(t.classCount, kClassCount);
    ASSERT_EQ(t.featureLength, modules::kFeatureLength);
    ASSERT_EQ(t.projectedLength, 64);
    int prototypes = 0;
    for (int c = 0; c < t.classCount; ++c) {
        ASSERT_GE(t.prototypeCount[c], 1);
        ASSERT_LE(t.prototypeCount[c], 10);
        // Each start must equal the sum of the counts before it, so that prototypes lie end to
        // end: counts of 3 and 2 give starts 0 and 3, and the next class begins at 5.
        ASSERT_EQ(t.prototypeStart[c], prototypes);
        prototypes += t.prototypeCount[c];
    }
    // The 256 values must not descend; equal neighbours are accepted.
    for (int i = 1; i < 256; ++i) ASSERT_LE(t.values[i - 1], t.values[i]);
    std::ifstream manifest(SKL_WESTEURO_GLYPH_MANIFEST);
    ASSERT_TRUE(manifest.good()) << SKL_WESTEURO_GLYPH_MANIFEST;
    std::stringstream text;
    text << manifest.rdbuf();
    char expected[40];
    // Padding to 16 hex digits keeps leading zeros, so the manifest has to hold them too. The text
    // takes 12 + 16 characters and a closing zero, 29 of the 40 bytes.
    std::snprintf(expected, sizeof expected, "tables hash %016llx",
                  static_cast<unsigned long long>(glyphsamples::TablesHash(&t, 1)));
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace engine::westeuro
