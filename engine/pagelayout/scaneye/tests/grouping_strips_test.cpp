// Rendered strips grouped end to end: the components of a strip with cut
// neighbour lines, a bar at the right border and specks come out as the one
// central line.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "base/image/image_tools.h"
#include "base/image/noise_filter.h"
#include "base/image/packed_dib.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"
#include "testkit/packed_dib.h"
#include "testkit/strip_render.h"

namespace {

using engine::CCNodeTree;
using engine::CGroupingScanEye;
using engine::LayoutNode;

// The components of a grey strip after the noise pass, as the scan-eye
// process hands them to the grouping; the image rows stay alive with it.
struct StripTree {
    explicit StripTree(const testkit::GreyImage& grey, uint16_t modeWord) : block(testkit::PackedDib(grey, 1, 1)) {
        record = engine::PackedDibView(reinterpret_cast<engine::PackedDib>(block.data()));
        bitmap = std::make_unique<engine::CHDBitmap>(record);
        EXPECT_EQ(CCNodeTree::Init(&tree, 1000, 500), 1);
        EXPECT_EQ(engine::PrepBuildComponents(&tree, &record), 1);
        engine::PrepRemoveNoiseForMode(&tree, modeWord, 2, 2, &record);
    }
    ~StripTree() { CCNodeTree::Free(&tree); }

    std::vector<uint8_t> block;
    engine::BITMAPPTR record;
    std::unique_ptr<engine::CHDBitmap> bitmap;
    CCNodeTree tree{};
};

int LiveLines(const CCNodeTree& tree) {
    int n = 0;
    for (const LayoutNode* g = tree.firstGroup; g != nullptr; g = g->next) {
        for (const LayoutNode* l = g->child; l != nullptr; l = l->next) ++n;
    }
    return n;
}

int Children(const LayoutNode* n) {
    int count = 0;
    for (const LayoutNode* c = n->child; c != nullptr; c = c->next) ++count;
    return count;
}

struct StripCase {
    const char* font;
    const char* text;
    uint16_t modeWord;  // RecogModeWord of the language
    int pixelSize;
    double fill;
};

// Reference and neighbour texts of the script strips.
const char* ScriptReference(bool thai) {
    // Thai: a tall letter, a tone mark over an upper vowel, a lower vowel;
    // Arabic: alef with hamza, lam, a descending jeem and yeh.
    return thai ? "\xe0\xb8\x9f\xe0\xb9\x89\xe0\xb8\xb2\xe0\xb8\x9b\xe0\xb8\xb9\xe0\xb9\x88\xe0\xb8\x97\xe0\xb8\xb5\xe0"
                  "\xb9\x88"
                : "\xd8\xa3\xd9\x84\xd8\xac\xd9\x8a";
}

const char* ScriptNeighbour(bool thai, int which) {
    static const char* const kThai[] = {
        "\xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb1"
        "\xe0\xb8\x9a\xe0\xb8\x97\xe0\xb8\xb8\xe0\xb8\x81\xe0\xb8\x84\xe0\xb8\x99 "
        "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x88",
        "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2\xe0\xb8\x87\xe0\xb9\x88"
        "\xe0\xb8\xb2\xe0\xb8\xa2\xe0\xb8\xa1\xe0\xb8\xb2\xe0\xb8\x81 \xe0\xb8\x9b\xe0\xb8\xb9\xe0\xb9\x88",
        // The line above ends in lower vowels and the line below carries
        // tone marks over upper vowels: marks of three lines come near each
        // other.
        "\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb9\xe0\xb8\x94\xe0\xb8\xb9\xe0\xb8\x9b\xe0\xb8\xb9\xe0\xb9\x88 "
        "\xe0\xb8\xaa\xe0\xb8\xb8\xe0\xb8\x82\xe0\xb8\xa3\xe0\xb8\xb9\xe0\xb9\x89\xe0\xb8\x94\xe0\xb8\xb8",
        "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\x9e\xe0\xb8\xb5\xe0\xb9\x88"
        "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xad\xe0\xb8\x87 \xe0\xb8\x9b\xe0\xb8\xb5\xe0\xb9\x89"};
    static const char* const kArabic[] = {
        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd9\x83\xd9\x85 \xd9\x81\xd9\x8a "
        "\xd8\xa7\xd9\x84\xd9\x85\xd8\xaf\xd9\x8a\xd9\x86\xd8\xa9",
        "\xd9\x87\xd8\xb0\xd8\xa7 \xd9\x86\xd8\xb5 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a "
        "\xd9\x84\xd9\x84\xd8\xaa\xd8\xac\xd8\xb1\xd8\xa8\xd8\xa9"};
    return thai ? kThai[which] : kArabic[which];
}

TEST(GroupingStrips, KeepsTheCentralLineWithItsMarks) {
    const StripCase cases[] = {
        {"DejaVuSans.ttf", "Quick brown foxes jump", 0x0600, 32, 0.55},
        {"DejaVuSans.ttf", "na\xc3\xafve caf\xc3\xa9: i j ; \xc3\xa9t\xc3\xa9 \xc3\xa0 \xc3\xb6l", 0x0600, 28, 0.45},
        {"DejaVuSerif.ttf", "Deja vu, resume", 0x0600, 40, 0.68},
        {"NotoSansCJK-Regular.ttc", "\xe4\xb8\xad\xe6\x96\x87\xe8\xaf\x86\xe5\x88\xab\xe6\xb5\x8b\xe8\xaf\x95", 0x0300,
         36, 0.55},
        // Japanese with voiced marks and small kana: ガッコウでジュース
        {"NotoSansCJK-Regular.ttc",
         "\xe3\x82\xac\xe3\x83\x83\xe3\x82\xb3\xe3\x82\xa6\xe3\x81\xa7\xe3\x82\xb8\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9",
         0x0400, 36, 0.55},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto font = testkit::FindFont(c.font);
        if (font.empty()) {
            ADD_FAILURE() << c.font << " is not installed";
            continue;
        }
        testkit::StripOptions options;
        options.pixelSize = c.pixelSize;
        options.fill = c.fill;
        const testkit::Strip strip = testkit::RenderStrip(font, c.text, options);
        StripTree st(strip.grey, c.modeWord);
        const uint16_t modeWord = c.modeWord;
        CGroupingScanEye grouping(st.bitmap.get());
        grouping.paramsModeWord = &modeWord;
        grouping.modeValue = 16 + 2;
        grouping.languageWord = static_cast<uint16_t>(c.modeWord & 0xFF00);
        ASSERT_TRUE(grouping.Group(&st.tree));
        ASSERT_EQ(LiveLines(st.tree), 1);
        const LayoutNode* line = st.tree.firstGroup->child;
        // The line's box, back in rows counted from the top.
        const int H = strip.grey.height;
        const testkit::PageBox got{line->box.left, H - 1 - line->box.top, line->box.right, H - 1 - line->box.bottom};
        EXPECT_GE(testkit::BoxIoU(got, strip.central), 0.8)
            << got.left << "," << got.top << "-" << got.right << "," << got.bottom << " vs " << strip.central.left
            << "," << strip.central.top << "-" << strip.central.right << "," << strip.central.bottom;
        EXPECT_LT(got.right, strip.grey.width - 3) << "the bar at the right border stays out";
        EXPECT_EQ(line->mark, Children(line));
        // Every piece of ink of the central line (dots, accents, marks) lies
        // in a kept character: the kept characters over each glyph's columns
        // reach from its lowest to its highest ink row.
        for (const testkit::InkBox& b : strip.boxes) {
            if (b.empty()) continue;
            const int top = H - 1 - b.top, bottom = H - 1 - b.bottom;  // node rows
            int reachTop = -1, reachBottom = 1 << 30;
            for (const LayoutNode* ch = line->child; ch != nullptr; ch = ch->next) {
                if (ch->box.right < b.left || ch->box.left > b.right) continue;
                reachTop = std::max<int>(reachTop, ch->box.top);
                reachBottom = std::min<int>(reachBottom, ch->box.bottom);
            }
            EXPECT_GE(reachTop, top) << "character " << static_cast<uint32_t>(b.ch) << " at " << b.left;
            EXPECT_LE(reachBottom, bottom) << "character " << static_cast<uint32_t>(b.ch) << " at " << b.left;
        }
    }
}

// The 8-connected pieces of ink of a grey image (below 128), each as the
// list of its pixels (x, y with rows counted from the top).
std::vector<std::vector<std::pair<int, int>>> InkPieces(const testkit::GreyImage& grey) {
    std::vector<std::vector<std::pair<int, int>>> pieces;
    std::vector<uint8_t> seen(grey.pixels.size(), 0);
    for (int y0 = 0; y0 < grey.height; ++y0) {
        for (int x0 = 0; x0 < grey.width; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * grey.width + x0;
            if (seen[i0] != 0 || grey.pixels[i0] >= 128) continue;
            std::vector<std::pair<int, int>> piece{{x0, y0}};
            seen[i0] = 1;
            for (size_t k = 0; k < piece.size(); ++k) {
                const auto [x, y] = piece[k];
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= grey.width || ny >= grey.height) continue;
                        const size_t i = static_cast<size_t>(ny) * grey.width + nx;
                        if (seen[i] != 0 || grey.pixels[i] >= 128) continue;
                        seen[i] = 1;
                        piece.emplace_back(nx, ny);
                    }
                }
            }
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

struct ScriptStrip {
    const char* font;
    const char* text;
    uint16_t modeWord;
    int pixelSize;
    double fill;
};

// Thai and Arabic strips, shaped: the central line comes out whole (every
// piece of its ink, marks, dots and word pieces included, inside the kept
// characters) and nothing of the neighbour lines or the bar comes with it.
TEST(GroupingStrips, ThaiAndArabicCentralLine) {
    // Thai: marks above and below the letters, stacked tone marks, Thai
    // digits; Arabic: joined word pieces, dots, hamza, shadda, Arabic-Indic
    // and ASCII digits.
    const ScriptStrip cases[] = {
        {"NotoSansThai-Regular.ttf",
         "\xe0\xb8\x9c\xe0\xb8\xb9\xe0\xb9\x89\xe0\xb9\x83\xe0\xb8\xab\xe0\xb8\x8d\xe0\xb9\x88"
         "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x88 "
         "\xe0\xb8\xaa\xe0\xb8\xb9\xe0\xb9\x89\xe0\xb9\x84\xe0\xb8\xa1\xe0\xb9\x88\xe0\xb9\x84\xe0\xb8\x94\xe0\xb9\x89",
         0x2100, 36, 0.5},
        {"NotoSerifThai-Regular.ttf",
         "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3\xe0\xb9\x83\xe0\xb8\x88\xe0\xb8\x82\xe0\xb8\xad\xe0\xb8\x87"
         "\xe0\xb8\x84\xe0\xb8\x99\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2 \xe0\xb9\x91\xe0\xb9\x92\xe0\xb9\x93",
         0x2100, 40, 0.6},
        {"Garuda.ttf",
         "\xe0\xb8\xa4\xe0\xb8\x94\xe0\xb8\xb9\xe0\xb8\x9d\xe0\xb8\x99\xe0\xb8\x9b\xe0\xb8\xb5"
         "\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x89 "
         "\xe0\xb8\x84\xe0\xb8\xa3\xe0\xb8\xb9\xe0\xb8\x9b\xe0\xb8\xb9\xe0\xb9\x88",
         0x2100, 32, 0.45},
        {"NotoNaskhArabic-Regular.ttf",
         "\xd8\xa7\xd9\x84\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xd8\xb9\xd9\x84\xd9\x8a\xd9\x83\xd9\x85 "
         "\xd9\xa3\xd9\xa4\xd9\xa5",
         0x1D00, 36, 0.5},
        {"NotoSansArabic-Regular.ttf",
         "\xd9\x83\xd8\xaa\xd8\xa8 \xd8\xa7\xd9\x84\xd8\xb7\xd8\xa7\xd9\x84\xd8\xa8 2024 "
         "\xd8\xaf\xd8\xb1\xd8\xb3\xd8\xa7",
         0x1D00, 36, 0.55},
        {"Amiri-Regular.ttf",
         "\xd9\x81\xd9\x8a \xd8\xa8\xd9\x8a\xd8\xaa\xd9\x86\xd8\xa7 \xd8\xb4\xd8\xac\xd8\xb1\xd8\xa9 "
         "\xd8\xb2\xd9\x8a\xd8\xaa\xd9\x88\xd9\x86 \xd8\xa3\xd9\x85\xd9\x91",
         0x1D00, 40, 0.65},
        // Smaller central lines with more of the neighbours in the strip.
        {"NotoNaskhArabic-Regular.ttf",
         "\xd8\xa3\xd9\x8e\xd9\x86\xd9\x92\xd8\xaa\xd9\x8e "
         "\xd9\x85\xd9\x8f\xd8\xad\xd9\x8e\xd9\x85\xd9\x91\xd9\x8e\xd8\xaf\xd9\x8c 12",
         0x1D00, 28, 0.4},
        {"Amiri-Regular.ttf",
         "\xd8\xb4\xd9\x83\xd8\xb1\xd8\xa7 \xd8\xac\xd8\xb2\xd9\x8a\xd9\x84\xd8\xa7 \xd9\xa7\xd9\xa8", 0x1D00, 32,
         0.45},
        {"NotoSansThai-Regular.ttf",
         "\xe0\xb8\x81\xe0\xb9\x8a\xe0\xb8\xa7\xe0\xb8\xa2\xe0\xb9\x80\xe0\xb8\x95\xe0\xb8\xb5\xe0\xb9\x8b\xe0\xb8\xa2"
         "\xe0\xb8\xa7 \xe0\xb8\x9b\xe0\xb8\xb1\xe0\xb9\x8a\xe0\xb8\xa1",
         0x2100, 28, 0.4},
        {"Loma.ttf",
         "\xe0\xb8\x9e\xe0\xb8\xa3\xe0\xb8\xb8\xe0\xb9\x88\xe0\xb8\x87\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x89 "
         "\xe0\xb8\x8a\xe0\xb8\xb9\xe0\xb9\x89",
         0x2100, 36, 0.7},
    };
    for (const ScriptStrip& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.text);
        const auto font = testkit::FindFont(c.font);
        if (font.empty()) {
            ADD_FAILURE() << c.font << " is not installed; run scripts/install-deps";
            continue;
        }
        const bool thai = c.modeWord == 0x2100;
        testkit::StripOptions options;
        options.pixelSize = c.pixelSize;
        options.fill = c.fill;
        options.shaped = true;
        options.reference = ScriptReference(thai);
        options.above = ScriptNeighbour(thai, 0);
        options.below = ScriptNeighbour(thai, 1);
        const testkit::Strip strip = testkit::RenderStrip(font, c.text, options);
        // The same strip with the central line alone: its ink, piece by piece.
        testkit::StripOptions alone = options;
        alone.neighbours = false;
        alone.rightBar = false;
        alone.specks = 0;
        const std::vector<std::vector<std::pair<int, int>>> pieces =
            InkPieces(testkit::RenderStrip(font, c.text, alone).grey);

        StripTree st(strip.grey, c.modeWord);
        const uint16_t modeWord = c.modeWord;
        CGroupingScanEye grouping(st.bitmap.get());
        grouping.paramsModeWord = &modeWord;
        grouping.modeValue = 16 + 2;
        grouping.languageWord = c.modeWord;
        ASSERT_TRUE(grouping.Group(&st.tree));
        ASSERT_EQ(LiveLines(st.tree), 1);
        const LayoutNode* line = st.tree.firstGroup->child;
        const int H = strip.grey.height;
        const testkit::PageBox got{line->box.left, H - 1 - line->box.top, line->box.right, H - 1 - line->box.bottom};
        EXPECT_GE(testkit::BoxIoU(got, strip.central), 0.8)
            << got.left << "," << got.top << "-" << got.right << "," << got.bottom << " vs " << strip.central.left
            << "," << strip.central.top << "-" << strip.central.right << "," << strip.central.bottom;
        EXPECT_EQ(line->mark, Children(line));
        engine::LineSideStats s{};
        engine::CollectLineSideStats(grouping, line, &s);
        EXPECT_EQ(line->attr, s.maxHeight);
        // Every pixel of every piece of the central line's ink lies in a
        // kept character.
        auto inside = [&](int x, int y) {
            const int row = H - 1 - y;
            for (const LayoutNode* ch = line->child; ch != nullptr; ch = ch->next) {
                if (x >= ch->box.left && x <= ch->box.right && row >= ch->box.bottom && row <= ch->box.top) {
                    return true;
                }
            }
            return false;
        };
        int lost = 0;
        for (const auto& piece : pieces) {
            for (const auto& [x, y] : piece) {
                if (!inside(x, y)) {
                    ++lost;
                    ADD_FAILURE() << "piece of " << piece.size() << " pixels at " << x << "," << y
                                  << " lies outside the kept characters";
                    break;
                }
            }
            if (lost > 3) break;
        }
        // No kept character reaches past the central line's ink: nothing of
        // the neighbour lines or the bar was taken in.
        for (const LayoutNode* ch = line->child; ch != nullptr; ch = ch->next) {
            const testkit::PageBox b{ch->box.left, H - 1 - ch->box.top, ch->box.right, H - 1 - ch->box.bottom};
            EXPECT_TRUE(b.left >= strip.central.left - 1 && b.right <= strip.central.right + 1 &&
                        b.top >= strip.central.top - 1 && b.bottom <= strip.central.bottom + 1)
                << "character " << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
        }
    }
}

// Thai strips whose neighbour lines bring their marks near the central
// line's (lower vowels above it, tone marks below it): the line merge moves
// marks between three lines, a transfer that can report a change without
// releasing a line (seen when tracing these strips). The repeated merge
// ends well within its cap, and the grouping keeps one line.
TEST(GroupingStrips, ThaiThreeLineTransferEndsWithinTheCap) {
    const char* const text =
        "\xe0\xb8\x9c\xe0\xb8\xb9\xe0\xb9\x89\xe0\xb9\x83\xe0\xb8\xab\xe0\xb8\x8d\xe0\xb9\x88\xe0\xb8\x97\xe0\xb8\xb5"
        "\xe0\xb9\x88\xe0\xb8\x99\xe0\xb8\xb5\xe0\xb9\x88 \xe0\xb8\xaa\xe0\xb8\xb9\xe0\xb9\x89\xe0\xb9\x84\xe0\xb8\xa1"
        "\xe0\xb9\x88\xe0\xb9\x84\xe0\xb8\x94\xe0\xb9\x89";
    struct Case {
        const char* font;
        int pixelSize;
        double fill;
    };
    for (const Case& c : {Case{"NotoSansThai-Regular.ttf", 36, 0.45}, Case{"NotoSansThai-Regular.ttf", 36, 0.5}}) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.pixelSize << " " << c.fill);
        const auto font = testkit::FindFont(c.font);
        if (font.empty()) {
            ADD_FAILURE() << c.font << " is not installed; run scripts/install-deps";
            continue;
        }
        testkit::StripOptions options;
        options.pixelSize = c.pixelSize;
        options.fill = c.fill;
        options.shaped = true;
        options.reference = ScriptReference(true);
        options.above = ScriptNeighbour(true, 2);
        options.below = ScriptNeighbour(true, 3);
        const testkit::Strip strip = testkit::RenderStrip(font, text, options);
        const uint16_t modeWord = 0x2100;
        {
            // The stages of the grouping up to its line merge, in its order.
            StripTree st(strip.grey, modeWord);
            CGroupingScanEye grouping(st.bitmap.get());
            grouping.paramsModeWord = &modeWord;
            grouping.modeWord = modeWord;
            grouping.languageWord = modeWord;
            engine::CRemoveNoiseFilter filter(st.bitmap.get());
            filter.RemoveOutsizedChars(&st.tree);
            engine::FilterEdgeCharsThai(grouping, &st.tree);
            grouping.MergeOverlappingChars(&st.tree);
            ASSERT_NE(engine::FirstLineOf(&st.tree), nullptr);
            CCNodeTree::SortChildrenByX(&st.tree, engine::FirstLineOf(&st.tree), 1);
            grouping.ChainCharsIntoLines(&st.tree);
            CCNodeTree::SortChildrenByWidth(&st.tree, st.tree.firstGroup, 0);
            const int lines = LiveLines(st.tree);
            const int runs = engine::RepeatMergePass([&] { return grouping.MergeLinePass(&st.tree); });
            EXPECT_LT(runs, engine::kMergePassLimit);
            EXPECT_LT(LiveLines(st.tree), lines);
        }
        StripTree st(strip.grey, modeWord);
        CGroupingScanEye grouping(st.bitmap.get());
        grouping.paramsModeWord = &modeWord;
        grouping.modeValue = 16 + 2;
        grouping.languageWord = modeWord;
        EXPECT_TRUE(grouping.Group(&st.tree));
        EXPECT_EQ(LiveLines(st.tree), 1);
    }
}

TEST(GroupingStrips, EveryLanguageVariantOnTheSameStrips) {
    // The script variants (Japanese, Korean, Thai, Arabic) run their own
    // stages on Latin and random strips: each pass ends with a tree whose
    // boxes and links hold together.
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    std::vector<testkit::GreyImage> images;
    images.push_back(testkit::RenderStrip(font, "Quick brown foxes jump").grey);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        testkit::StripOptions options;
        options.pixelSize = 20 + 6 * static_cast<int>(seed);
        options.specks = 40;
        options.seed = seed;
        options.fill = 0.4 + 0.05 * seed;
        images.push_back(testkit::RenderStrip(font, "a;b, c: 1.2 -- 'q' i j !", options).grey);
    }
    for (uint16_t modeWord : {0x0300, 0x0400, 0x0500, 0x0600, 0x1D00, 0x2100}) {
        for (const testkit::GreyImage& image : images) {
            SCOPED_TRACE(testing::Message() << std::hex << modeWord << " " << std::dec << image.width);
            StripTree st(image, modeWord);
            CGroupingScanEye grouping(st.bitmap.get());
            grouping.paramsModeWord = &modeWord;
            grouping.languageWord = modeWord;
            grouping.modeValue = 16 + 3;
            const bool kept = grouping.Group(&st.tree);
            EXPECT_EQ(kept, CCNodeTree::IsEmpty(&st.tree) == 0);
            int chars = 0;
            for (const LayoutNode* g = st.tree.firstGroup; g != nullptr; g = g->next) {
                for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
                    EXPECT_EQ(l->parent, g);
                    for (const LayoutNode* c = l->child; c != nullptr; c = c->next) {
                        EXPECT_EQ(c->parent, l);
                        EXPECT_LE(c->box.left, c->box.right);
                        EXPECT_LE(c->box.bottom, c->box.top);
                        ++chars;
                    }
                }
            }
            EXPECT_EQ(chars, st.tree.charCount);
            // Regrouping what is left changes nothing essential either.
            if (kept) {
                grouping.Regroup(&st.tree);
                EXPECT_LE(LiveLines(st.tree), 1);
            }
        }
    }
}

int BoxHeightRows(const LayoutNode* n) {
    return n->box.top - n->box.bottom + 1;
}

TEST(GroupingStrips, ProximitySplitOnStrips) {
    // The proximity split on the prepared components of whole strips: the
    // tree holds together and the letters of the central line end in one
    // line (a dot standing apart from its letter, higher than 1.3 letter
    // heights with it, may stay a line of its own).
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        testkit::StripOptions options;
        options.pixelSize = 22 + 6 * static_cast<int>(seed);
        options.seed = seed;
        const testkit::Strip strip = testkit::RenderStrip(font, "Quick brown foxes jump", options);
        StripTree st(strip.grey, 0x0600);
        const int H = strip.grey.height;
        CGroupingScanEye grouping(st.bitmap.get());
        EXPECT_TRUE(grouping.SplitLinesByProximity(&st.tree));
        int lines = 0, centralLines = 0;
        for (const LayoutNode* g = st.tree.firstGroup; g != nullptr; g = g->next) {
            for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
                ++lines;
                EXPECT_EQ(l->parent, g);
                bool central = false;
                for (const LayoutNode* c = l->child; c != nullptr; c = c->next) {
                    EXPECT_EQ(c->parent, l);
                    EXPECT_TRUE(c->box.left >= l->box.left && c->box.right <= l->box.right &&
                                c->box.bottom >= l->box.bottom && c->box.top <= l->box.top);
                    const int top = H - 1 - c->box.top, bottom = H - 1 - c->box.bottom;
                    central = central || (top >= strip.central.top && bottom <= strip.central.bottom &&
                                          c->box.left >= strip.central.left && c->box.right <= strip.central.right &&
                                          3 * BoxHeightRows(c) > strip.central.height());
                }
                if (central) ++centralLines;
            }
        }
        EXPECT_GT(lines, 1);
        EXPECT_EQ(centralLines, 1);
    }
}

TEST(GroupingStrips, AnAllNoiseTreeGivesFalse) {
    const testkit::GreyImage specks = testkit::SpeckStrip(300, 80, 20, 7);
    for (const uint16_t modeWord : {0x0600, 0x2100, 0x1D00}) {
        SCOPED_TRACE(modeWord);
        StripTree st(specks, modeWord);
        // The noise pass of the process may already have emptied the tree;
        // the grouping alone must give false too.
        CGroupingScanEye grouping(st.bitmap.get());
        grouping.paramsModeWord = &modeWord;
        grouping.languageWord = modeWord;
        EXPECT_FALSE(grouping.Group(&st.tree));
        EXPECT_EQ(CCNodeTree::IsEmpty(&st.tree), 1);
    }
}

}  // namespace
