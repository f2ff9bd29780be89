// The module path: the crop handed to the module, the entries turned into
// character nodes, the glyph-density rejection, and the entry limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "api/line/module_line.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"
#include "modules/common/lang_module.h"

namespace {

using engine::LayoutNode;
using linedriver_test::FakeEntry;
using linedriver_test::FakeModule;
using linedriver_test::FakeModuleScope;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

engine::RecogModeOptions Options(uint32_t mask) {
    engine::RecogModeOptions options;
    engine::DecodeRecogMode(mask, &options);
    return options;
}

// A box of ink on a test page, its rows counted upward as in the line boxes.
struct ModuleLineInk {
    int left, top, right, bottom;
};

// A white page `width` by `height` with the boxes `ink` drawn black (their
// rows above the page left out).
testkit::GreyImage ModuleLinePage(int width, int height, const std::vector<ModuleLineInk>& ink) {
    testkit::GreyImage grey;
    grey.width = width;
    grey.height = height;
    grey.pixels.assign(static_cast<size_t>(width) * height, 255);
    for (const ModuleLineInk& k : ink)
        for (int y = k.bottom; y <= std::min(k.top, height - 1); ++y)
            for (int x = k.left; x <= k.right; ++x) grey.pixels[static_cast<size_t>(height - 1 - y) * width + x] = 0;
    return grey;
}

std::vector<FakeEntry> Glyphs(int n, int pitch) {
    std::vector<FakeEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({static_cast<uint16_t>('a' + i % 26), 5, static_cast<int16_t>(i * pitch),
                           static_cast<int16_t>(i * pitch + pitch - 2), 2, 17});
    return entries;
}

TEST(ModuleLine, EntriesBecomePageCharacters) {
    FakeModuleScope module;
    TestImage image = TestImage::Blank(300, 80);
    TestTree t;
    LayoutNode* line = t.AddLine(t.AddGroup({0, 79, 299, 0}), {10, 39, 150, 20});
    t.AddChar(line, {10, 39, 20, 20}, 'q');
    FakeModule::Get().entries = {{'x', 7, 2, 5, 1, 10}, {9, 3, 8, 12, 0, 19}, {' ', 0, 6, 7, 0, 19}};
    ASSERT_EQ(engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record), 1);
    EXPECT_EQ(FakeModule::Get().imageWidth, 141);
    EXPECT_EQ(FakeModule::Get().imageHeight, 20);
    EXPECT_EQ(line->state, 64);
    EXPECT_EQ(line->resultFlag, 1);
    // Sorted by left edge: 'x' (12), ' ' (16), the code-9 glyph (18).
    LayoutNode* c = line->child;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->cand.codes[0], 'x');
    EXPECT_EQ(c->cand.dist[0], 7);
    EXPECT_EQ(c->box.left, 12);
    EXPECT_EQ(c->box.right, 15);
    EXPECT_EQ(c->box.top, 20 + 19 - 1);
    EXPECT_EQ(c->box.bottom, 20 + 19 - 10);
    EXPECT_EQ(c->resultFlag, 1);
    EXPECT_EQ(c->kind, engine::NodeKindChar);
    c = c->next;
    EXPECT_EQ(c->cand.codes[0], ' ');
    c = c->next;
    EXPECT_EQ(c->cand.codes[0], 127);
    EXPECT_EQ(c->cand.dist[0], 255);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(line->box.left, 12);
    EXPECT_EQ(line->box.right, 22);
    EXPECT_EQ(line->box.top, 39);
    EXPECT_EQ(line->box.bottom, 20);
}

// The module is handed the grey its line image was made from, pixel for
// pixel, and four picture rows under it: a doubled work image takes each
// picture pixel four times, its rows counted upward from the foot of the
// picture's rectangle. Without a grey
// picture, or with one that is not the work image's rectangle, it gets none.
TEST(ModuleLine, LineImageComesWithTheGreyUnderIt) {
    // A 150 by 40 picture of 8-bit grey, stored bottom-up, one pixel 77 at
    // column 40 of row 20 from the top, read doubled (work image 300 by 80).
    const int width = 150, height = 40, stride = 152;
    std::vector<uint8_t> picture(static_cast<size_t>(stride) * height, 255);
    picture[static_cast<size_t>(height - 1 - 20) * stride + 40] = 77;
    const engine::modules::PictureGrey doubled{picture.data(), width, height, 8, 0, 0, width - 1, height - 1, 2};
    engine::modules::PictureGrey wrongScale = doubled;
    wrongScale.scale = 1;
    const struct {
        const char* name;
        const engine::modules::PictureGrey* grey;
        bool handed;
    } cases[] = {
        {"doubled", &doubled, true}, {"not the work image's size", &wrongScale, false}, {"none", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModuleScope module;
        TestImage image = TestImage::Blank(300, 80);
        TestTree t;
        LayoutNode* line = t.AddLine(t.AddGroup({0, 79, 299, 0}), {10, 39, 150, 20});
        t.AddChar(line, {10, 39, 20, 20}, 'q');
        FakeModule::Get().entries = {{'x', 7, 2, 5, 1, 10}};
        const engine::ScopedInjection installed(engine::modules::SetPictureGrey,
                                                c.grey != nullptr ? *c.grey : engine::modules::PictureGrey{});
        ASSERT_EQ(engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record), 1);
        const std::vector<uint8_t>& grey = FakeModule::Get().grey;
        if (!c.handed) {
            EXPECT_TRUE(grey.empty());
            continue;
        }
        // Four picture rows (eight work rows) under the line image too.
        ASSERT_EQ(FakeModule::Get().greyBelow, 8);
        ASSERT_EQ(grey.size(), 141u * 28u);
        // Work columns 80-81 and rows 38-39 (the picture's row 20 from the
        // top of 40) are the line image's columns 70-71 and rows 18-19.
        for (int r = -8; r < 20; ++r)
            for (int x = 0; x < 141; ++x) {
                const bool under = (x == 70 || x == 71) && (r == 18 || r == 19);
                EXPECT_EQ(grey[static_cast<size_t>(r + 8) * 141 + x], under ? 77 : 255) << x << "," << r;
            }
    }
}

// A module gives the poorly matched glyphs of a line it judged unreadable
// the lowest confidence, and after its entries how well each matched: the
// readings of a line under several cuts are compared on that.
TEST(ModuleLine, ReadingQualityTakesTheGlyphsOwnMatch) {
    FakeModuleScope module;
    TestImage image = TestImage::Blank(300, 80);
    TestTree t;
    LayoutNode* line = t.AddLine(t.AddGroup({0, 79, 299, 0}), {10, 39, 150, 20});
    FakeModule::Get().entries = {
        {'a', 255, 2, 5, 1, 10}, {'b', 12, 8, 11, 1, 10}, {' ', 0, 12, 13, 1, 10}, {'c', 255, 14, 17, 1, 10}};
    // "a" matched at 40 but lowered, "b" its own, "c" unrecognised.
    FakeModule::Get().matches = {41, 0, 0, 0};
    engine::CharCandidate records[8];
    uint16_t confidences[8] = {};
    engine::ReadingQuality quality;
    quality.confidences = confidences;
    quality.confidenceCapacity = 8;
    ASSERT_EQ(engine::RecogLineToCandidates(&t.tree, line, 0x1005, records, 8, image.record, &quality), 0);
    EXPECT_EQ(quality.glyphs, 3);
    EXPECT_EQ(quality.confidenceSum, 40 + 12 + 255);
    EXPECT_EQ(std::vector<uint16_t>(confidences, confidences + 4), (std::vector<uint16_t>{40, 12, 0, 255}));
}

TEST(ModuleLine, EmptyReadingFailuresAndDensity) {
    FakeModuleScope module;
    TestImage image = TestImage::Blank(300, 80);
    {
        // No entries: a reading without characters and the empty union box.
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 299, 0}), u"ab");
        ASSERT_EQ(engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record), 1);
        EXPECT_EQ(line->child, nullptr);
        EXPECT_EQ(line->box.left, 32767);
        EXPECT_EQ(line->box.top, 0);
        EXPECT_EQ(line->box.right, 0);
        EXPECT_EQ(line->box.bottom, 32767);
    }
    {
        // A module that fails: the line keeps its characters, read flag 0.
        FakeModule::Get().result = 0;
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 299, 0}), u"ab");
        line->resultFlag = 3;
        EXPECT_EQ(engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record), 0);
        EXPECT_EQ(line->resultFlag, 0);
        EXPECT_EQ(line->child->cand.codes[0], 'a');
        FakeModule::Get().result = 1;
    }
    {
        // A code without a module, and a line outside the image.
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 299, 0}), u"ab");
        EXPECT_EQ(engine::RecogLineByLangModule(Options(0x1006), &t.tree, line, 7, image.record), 0);
        line->box = {400, 39, 500, 20};
        EXPECT_EQ(engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record), 0);
        EXPECT_EQ(line->child->cand.codes[0], 'a');
    }
    // 25 glyphs on a line 140 pixels wide are too dense; 20 are not.
    for (int n : {25, 20}) {
        SCOPED_TRACE(n);
        FakeModule::Get().entries = Glyphs(n, 140 / n);
        FakeModule::Get().entries.back().right = 139;
        TestTree t;
        LayoutNode* line = t.AddLine(t.AddGroup({0, 79, 299, 0}), {10, 39, 149, 20});
        const int status = engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record);
        EXPECT_EQ(line->box.right - line->box.left + 1, 140);
        EXPECT_EQ(status, n == 25 ? 0 : 1);
        EXPECT_EQ(line->state, n == 25 ? 0 : 64);
    }
}

TEST(ModuleLine, EntryCountIsClampedToTheBuffer) {
    FakeModuleScope module;
    TestImage image = TestImage::Blank(6000, 40);
    FakeModule::Get().entries = Glyphs(600, 10);
    FakeModule::Get().count = 40000;
    TestTree t(2048);
    LayoutNode* line = t.AddLine(t.AddGroup({0, 39, 5999, 0}), {0, 39, 5999, 0});
    engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record);
    int n = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) ++n;
    EXPECT_EQ(n, 512);

    uint8_t buffer[engine::kModuleResultBufferSize] = {};
    buffer[0] = 0x2C;  // 300
    buffer[1] = 0x01;
    EXPECT_EQ(engine::ModuleResultCount(buffer, 28), 256);
    EXPECT_EQ(engine::ModuleResultCount(buffer, 5), 300);
}

TEST(ModuleLine, ModuleTableAndCrop) {
    TestImage image = TestImage::Blank(300, 120);
    {
        // Code 29: the second English module with class flags 20.
        FakeModuleScope module(engine::LanguageFamily::SecondEnglish);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 119, 299, 0}), u"ab");
        engine::RecogLineByLangModule(Options(0x101D), &t.tree, line, 7, image.record);
        EXPECT_EQ(FakeModule::Get().calls, 1);
        EXPECT_EQ(FakeModule::Get().classFlags, 20);
    }
    {
        // Vietnamese: rows 100 down to 40 are cropped from row 34 up.
        FakeModuleScope module(engine::LanguageFamily::Vietnamese);
        TestTree t;
        LayoutNode* line = t.AddLine(t.AddGroup({0, 119, 299, 0}), {10, 100, 60, 40});
        engine::RecogLineByLangModule(Options(0x101E), &t.tree, line, 7, image.record);
        EXPECT_EQ(FakeModule::Get().languageIndex, 2);
        EXPECT_EQ(FakeModule::Get().imageHeight, 100 - 34 + 1);
    }
    {
        // Indonesian through the English module with index 2.
        FakeModuleScope module;
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 119, 299, 0}), u"ab");
        engine::RecogLineByLangModule(Options(0x101B), &t.tree, line, 3, image.record);
        EXPECT_EQ(FakeModule::Get().languageIndex, 2);
        EXPECT_EQ(FakeModule::Get().classFlags, 3);
    }
}

TEST(ModuleLine, CropTakesInATrailingMark) {
    // The line's box spans columns 10-60 and rows 40-100 (counted upward);
    // ink is drawn as boxes in the same convention.
    struct Case {
        const char* reason;
        std::vector<ModuleLineInk> ink;
        int width;  // of the crop handed to the module
    };
    const Case cases[] = {
        {"nothing beside the line", {}, 51},
        {"a full stop just after the line", {{64, 50, 71, 43}}, 62},
        {"a comma reaching the box's lowest row", {{62, 49, 69, 40}}, 60},
        {"a mark further than half the line's height", {{92, 50, 99, 43}}, 51},
        {"ink going on below the line's rows", {{64, 50, 71, 30}}, 51},
        {"ink as tall as the line", {{64, 95, 71, 43}}, 51},
        {"ink as wide as half the line", {{64, 50, 100, 43}}, 51},
        {"a speck under an eighth of the line's height", {{64, 48, 69, 43}}, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TestImage image(ModuleLinePage(300, 120, c.ink));
        FakeModuleScope module;
        TestTree t;
        LayoutNode* line = t.AddLine(t.AddGroup({0, 119, 299, 0}), {10, 100, 60, 40});
        engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record);
        EXPECT_EQ(FakeModule::Get().imageWidth, c.width);
        EXPECT_EQ(FakeModule::Get().imageHeight, 61);
    }
    // Lines read turned keep their box.
    TestImage image(ModuleLinePage(300, 120, {{64, 50, 71, 43}}));
    FakeModuleScope module;
    TestTree t;
    LayoutNode* line = t.AddLine(t.AddGroup({0, 119, 299, 0}), {10, 100, 60, 40}, engine::kFlowVertical);
    engine::RecogLineByLangModule(Options(0x1005), &t.tree, line, 7, image.record);
    EXPECT_EQ(FakeModule::Get().calls, 1);
    EXPECT_NE(FakeModule::Get().imageWidth, 62);
    EXPECT_NE(FakeModule::Get().imageHeight, 62);
}

// A Thai or West European line's crop grows over the rows above and below
// its box while ink there touches ink on the box's edge row: a tone mark
// over an upper vowel, or the dots of a small hinted "Ä" over the line's
// ascenders, that the line's rows cut through comes in whole, and so does a
// small mark a few blank rows over or under ink of the box; other ink apart
// from the box stays out, and English keeps its box.
TEST(ModuleLine, ThaiAndWestEuropeanCropsTakeInTheMarksTheirRowsCut) {
    const struct {
        const char* reason;
        std::vector<ModuleLineInk> ink;
        uint32_t mask;
        int height;  // of the crop handed to the module (the box: rows 40-100)
    } cases[] = {
        {"a mark cut by the top row", {{20, 108, 24, 98}}, 0x1020, 69},
        {"a mark cut by the lowest row", {{20, 42, 24, 35}}, 0x1020, 66},
        {"a mark taller than half the line's height", {{20, 140 - 1, 24, 98}}, 0x1020, 91},
        {"a mark over the box, apart from it", {{20, 110, 24, 103}}, 0x1020, 61},
        {"a mark cut by the top row, beside the box", {{70, 108, 74, 98}}, 0x1020, 61},
        {"a mark cut by the top row, in English", {{20, 108, 24, 98}}, 0x1005, 61},
        {"two dots cut by the top row, in German", {{20, 103, 22, 99}, {26, 103, 28, 99}}, 0x1007, 64},
        {"a dot cut by the top row, in Swedish", {{20, 103, 22, 99}}, 0x100B, 64},
        {"a dot over the box, apart from it, in French", {{20, 110, 22, 103}}, 0x1006, 61},
        // A thin mark a few blank rows over (under) ink of the box.
        {"a mark two blank rows over a stroke", {{20, 99, 24, 60}, {21, 105, 22, 102}}, 0x1020, 66},
        {"a mark under a stroke ending in the box", {{20, 80, 24, 42}, {21, 37, 22, 34}}, 0x1020, 67},
        {"a mark too far over the stroke", {{20, 99, 24, 60}, {21, 112, 22, 108}}, 0x1020, 61},
        {"ink over the stroke going on past the reach", {{20, 99, 24, 60}, {21, 159, 22, 102}}, 0x1020, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TestImage image(ModuleLinePage(300, 160, c.ink));
        const engine::LanguageFamily family = c.mask == 0x1020   ? engine::LanguageFamily::Thai
                                              : c.mask == 0x1005 ? engine::LanguageFamily::English
                                                                 : engine::LanguageFamily::WestEuropean;
        FakeModuleScope module(family);
        TestTree t;
        LayoutNode* line = t.AddLine(t.AddGroup({0, 159, 299, 0}), {10, 100, 60, 40});
        engine::RecogLineByLangModule(Options(c.mask), &t.tree, line, 7, image.record);
        EXPECT_EQ(FakeModule::Get().imageHeight, c.height);
    }
}

}  // namespace
