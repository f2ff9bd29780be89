#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

// A second language module, built only here: five Greek letters with their
// own codes (code page 1253), rule tables and a tiny classifier made from
// glyphs rendered by the engine's own feature code. It runs the shared line
// pipeline with nothing of the English module's.
namespace engine::modules {
namespace {

constexpr int kClasses = 5;
const char* const kLetters[kClasses] = {"α", "β", "γ", "δ", "ε"};
constexpr uint16_t kAlphabet[kClasses] = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5};
constexpr uint8_t kKinds[kClasses] = {1, 1, 1, 1, 1};
constexpr uint8_t kCategories[kClasses] = {3, 3, 3, 3, 3};
// x-height; ascender and descender; x-height and descender; ascender; x-height.
constexpr uint16_t kShapeProps[kClasses] = {2, 4 | 8, 2 | 8, 4, 2};
constexpr uint8_t kGapClasses[kClasses] = {};
constexpr uint8_t kRoles[kClasses] = {kPositionAnchorRole | kPositionReferenceRole, kPositionReferenceRole, 0,
                                      kPositionAnchorRole | kPositionReferenceRole,
                                      kPositionAnchorRole | kPositionReferenceRole};
constexpr int kProjected = 64;
constexpr int kGroup = 6;  // features summed into one projected value
constexpr int kPixelSize = 40;

const std::filesystem::path& Font() {
    static const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    return font;
}

// The glyph bitmap of a rendered character: one byte a pixel, 0 ink, row 0
// the lowest.
std::vector<uint8_t> GlyphBitmap(const testkit::RenderedText& r, const testkit::InkBox& box) {
    const int w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    std::vector<uint8_t> bitmap(static_cast<size_t>(w) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (r.grey.at(box.left + x, box.bottom - y) < 128) bitmap[static_cast<size_t>(y) * w + x] = 0;
    return bitmap;
}

// The module's classifier: each projected value sums six features; one
// prototype a class, taken from the class's rendered glyph.
struct TinyClassifier {
    std::vector<int16_t> matrix = std::vector<int16_t>(static_cast<size_t>(kProjected) * kFeatureLength, 0);
    std::vector<int32_t> bias = std::vector<int32_t>(kProjected, 0);
    std::vector<int16_t> values = std::vector<int16_t>(256, 0);
    std::vector<uint8_t> prototypes = std::vector<uint8_t>(static_cast<size_t>(kClasses) * kProjected, 0);
    uint8_t counts[kClasses] = {1, 1, 1, 1, 1};
    uint16_t starts[kClasses] = {0, 1, 2, 3, 4};
    ClassifierTables sets[2];

    TinyClassifier() {
        for (int i = 0; i < kProjected; ++i)
            for (int j = kGroup * i; j < kGroup * (i + 1); ++j) matrix[static_cast<size_t>(i) * kFeatureLength + j] = 1;
        for (int k = 0; k < 256; ++k) values[k] = static_cast<int16_t>(kGroup * k);
        for (int c = 0; c < kClasses; ++c) {
            const testkit::RenderedText r = testkit::RenderText(Font(), kLetters[c], {kPixelSize, 8, 128, 0});
            const std::vector<uint8_t> bitmap = GlyphBitmap(r, r.boxes[0]);
            const int w = r.boxes[0].right - r.boxes[0].left + 1, h = r.boxes[0].bottom - r.boxes[0].top + 1;
            uint8_t norm[kNormPixels];
            uint8_t features[kFeatureLength];
            EXPECT_TRUE(NormalizeGlyph64(w, h, bitmap.data(), norm));
            ComputeGlyphFeatures(norm, w, h, features);
            for (int i = 0; i < kProjected; ++i) {
                int sum = 0;
                for (int j = kGroup * i; j < kGroup * (i + 1); ++j) sum += features[j];
                prototypes[static_cast<size_t>(c) * kProjected + i] =
                    static_cast<uint8_t>(std::min(255, (sum + kGroup / 2) / kGroup));
            }
        }
        for (ClassifierTables& set : sets)
            set = {kClasses,          kFeatureLength, kProjected,  counts,       starts,
                   prototypes.data(), matrix.data(),  bias.data(), values.data()};
    }
};

ModuleDescription GreekDescription(const TinyClassifier& classifier) {
    ModuleDescription description{};
    description.classCount = kClasses;
    description.alphabet = kAlphabet;
    description.kindBits = kKinds;
    description.categories = kCategories;
    description.sets = classifier.sets;
    description.featureLength = kFeatureLength;
    description.projectedLength = kProjected;
    description.candidatesKept = kMaxCandidates;
    description.shift = 0;
    description.shapeProps = kShapeProps;
    description.gapClasses = kGapClasses;
    description.classRoles = kRoles;
    return description;  // no marks, word lists or line hooks
}

using PackedLine = module_tests::LineImage;

TEST(SecondModule, ReadsALineOfItsOwnClasses) {
    ASSERT_FALSE(Font().empty()) << "fonts missing: run scripts/install-deps";
    const TinyClassifier classifier;
    const ModuleDescription description = GreekDescription(classifier);
    LangModule module(description);
    ASSERT_TRUE(module.Open(0));

    const std::string text = "αβγ δεα βε";
    const testkit::RenderedText r = testkit::RenderText(Font(), text, {kPixelSize, 8, 128, 0});
    PackedLine image(r.grey);
    std::vector<uint8_t> result(kLineResultBytes, 0xEE);
    ASSERT_EQ(module.RecognizeLine(result.data(), 7, 0, image.record), 1);
    std::string read;
    for (int i = 0; i < (result[0] | result[1] << 8); ++i) {
        const uint8_t code = result[2 + kLineEntryBytes * i];
        read += code == ' ' ? std::string(" ") : std::string(kLetters[code - 0xE1]);
        EXPECT_TRUE(code == ' ' || (code >= 0xE1 && code <= 0xE5)) << int{code};
    }
    EXPECT_EQ(read, text);
    module.Close();
}

TEST(SecondModule, UsesOnlyItsOwnTables) {
    ASSERT_FALSE(Font().empty());
    const TinyClassifier classifier;
    const ModuleDescription description = GreekDescription(classifier);
    LangModule module(description);
    ASSERT_TRUE(module.Open(0));
    // Small and flat glyphs: the module has no mark classes, so nothing is
    // tried (the English marks are not this module's).
    uint16_t classes[kMaxModuleClasses];
    const uint8_t dot[4] = {0, 0, 0, 0};
    EXPECT_EQ(SelectCandidateClasses(module, {2, 2, kHintSmall, dot}, classes, 7), 0);
    EXPECT_EQ(SelectCandidateClasses(module, {2, 2, kHintFlat, dot}, classes, 7), 0);
    // Narrow glyphs: no class of this module is narrow.
    EXPECT_EQ(SelectCandidateClasses(module, {2, 20, kHintNarrow, dot}, classes, 7), 0);
    EXPECT_EQ(SelectCandidateClasses(module, {20, 20, 0, dot}, classes, 7), kClasses);
    for (uint16_t c = 0; c < kClasses; ++c) {
        EXPECT_EQ(ClassShapeProps(description, c), kShapeProps[c]);
        EXPECT_EQ(HasClassRole(description, c, kPositionAnchorRole), (kRoles[c] & kPositionAnchorRole) != 0);
        EXPECT_FALSE(HasClassRole(description, c, kSlantStrokeRole));
    }
    // Classes beyond the module's own count have no properties at all.
    EXPECT_EQ(ClassShapeProps(description, kClasses), 0);
    EXPECT_EQ(ClassCode(description, 32), 0);
    module.Close();

    // A module that leaves out its rule tables does not open: the shared
    // stages have no tables of their own to fall back on.
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        ModuleDescription incomplete = description;
        if (missing == 0) incomplete.shapeProps = nullptr;
        if (missing == 1) incomplete.gapClasses = nullptr;
        if (missing == 2) incomplete.classRoles = nullptr;
        LangModule bare(incomplete);
        EXPECT_FALSE(bare.Open(0));
        bare.Close();
        EXPECT_EQ(ClassShapeProps(incomplete, 0), missing == 0 ? 0 : kShapeProps[0]);
    }
}

}  // namespace
}  // namespace engine::modules
