// Readings of one line under several cuts, combined word by word against a
// small English word list.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/phrase/reading_choice.h"
#include "base/layout_tree.h"
#include "base/resource_path.h"
#include "phrase_page.h"
#include "postproc/wordlists/word_list_file.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

// A line of `text`, glyph i ten pixels to the right of glyph i - 1, every
// glyph matched with `confidence`.
engine::LineRecords LineOf(const std::string& text, uint16_t confidence, int32_t top = 0, int32_t treeLine = -1) {
    engine::LineRecords line;
    line.treeLine = treeLine;
    for (size_t i = 0; i < text.size(); ++i) {
        engine::CharCandidate r{};
        r.left = static_cast<int32_t>(10 * i);
        r.right = r.left + 8;
        r.top = top;
        r.bottom = top + 20;
        r.count = 1;
        r.codes[0] = static_cast<uint8_t>(text[i]);
        line.records.push_back(r);
        line.confidences.push_back(text[i] == ' ' ? 0 : confidence);
    }
    engine::CharCandidate end{};
    end.left = end.top = end.right = end.bottom = -1;
    line.records.push_back(end);
    return line;
}

// LineOf with its first glyph at column `left`.
engine::LineRecords LineAt(const std::string& text, uint16_t confidence, int32_t left, int32_t treeLine,
                           int32_t top = 0) {
    engine::LineRecords line = LineOf(text, confidence, top, treeLine);
    for (size_t i = 0; i + 1 < line.records.size(); ++i) {
        line.records[i].left += left;
        line.records[i].right += left;
    }
    return line;
}

engine::RegionReading OneLine(const std::string& text, uint16_t confidence, int32_t top = 0) {
    engine::RegionReading reading;
    reading.lines.push_back(LineOf(text, confidence, top));
    return reading;
}

std::string LineText(const engine::LineRecords& line) {
    std::string text;
    for (size_t i = 0; i + 1 < line.records.size(); ++i) text += static_cast<char>(line.records[i].codes[0]);
    return text;
}

// Makes glyph `i` a small mark 4 columns wide: `height` rows from row `top`,
// matched at `confidence`.
void MakeMark(engine::LineRecords* line, size_t i, int32_t top, int32_t height, uint16_t confidence) {
    engine::CharCandidate& r = line->records[i];
    r.right = r.left + 4;
    r.top = top;
    r.bottom = top + height - 1;
    line->confidences[i] = confidence;
}

// The reading is one line that reads `expected`, with a confidence for
// every glyph but the line's end.
void ExpectOneLine(const engine::RegionReading& reading, const std::string& expected, const std::string& reason) {
    ASSERT_EQ(reading.lines.size(), 1u) << reason;
    EXPECT_EQ(LineText(reading.lines[0]), expected) << reason;
    EXPECT_EQ(reading.lines[0].confidences.size() + 1, reading.lines[0].records.size()) << reason;
}

// A line tree of one group whose lines are as tall as `heights`, in work
// image pixels.
struct LineTree {
    explicit LineTree(const std::vector<int>& heights) : lines(heights.size()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].box.bottom = static_cast<int16_t>(100 * i);
            lines[i].box.top = static_cast<int16_t>(100 * i + heights[i] - 1);
            lines[i].next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        }
        group.child = lines.empty() ? nullptr : lines.data();
        tree.firstGroup = &group;
    }
    LineTree(const LineTree&) = delete;
    LineTree& operator=(const LineTree&) = delete;
    std::vector<engine::LayoutNode> lines;
    engine::LayoutNode group{};
    engine::LayoutTree tree{};
};

class ReadingChoice : public ::testing::Test {
protected:
    void SetUp() override {
        phrase_test::WriteEnglishWords(dir_, {"on the first page of the day", "it hasn't", "as was"});
        engine::OcrSetResourcePath(dir_.path().string().c_str());
        scope_.emplace(0x1005);
        ASSERT_TRUE(scope_->loaded());
    }
    testkit::TempDir dir_;
    std::optional<engine::RecogLanguageScope> scope_;
};

TEST_F(ReadingChoice, WordGroupsFromTheReadingThatReadsAsWords) {
    struct Case {
        const char* reason;
        const char* preferred;
        const char* other;
        uint16_t otherConfidence;
        int32_t otherTop;
        const char* expected;
        uint16_t preferredConfidence = 30;
    };
    const Case cases[] = {
        {"a listed word replaces an unlisted one", "on the fust page", "on the first page", 32, 0, "on the first page"},
        {"but not from glyphs matched far worse", "on the fust page", "on the first page", 60, 0, "on the fust page"},
        {"a number is a word too", "the day 100", "the day of", 30, 0, "the day 100"},
        {"a listed run explains none of the digits beside it", "the 0day", "the day", 30, 0, "the day"},
        {"a mark inside a word loses to none", "the pa.ge", "the pbge", 30, 0, "the pbge"},
        {"a lost word space comes back", "ofthe day", "of the day", 30, 0, "of the day"},
        {"a word with an apostrophe is looked up whole", "it hasn't", "it has'nt", 30, 0, "it hasn't"},
        {"a line that does not pair is not used", "the fust", "the first", 30, 100, "the fust"},
        // A letter read in pieces matches their classes better than the whole
        // letter matches its own: listed words without stray marks are taken
        // from glyphs matched up to twice as far.
        {"a digit between letters is a stroke read apart", "the f1rst page", "the first page", 50, 0, "the first page"},
        {"an i's dot read as a quote mark beside its stem", "on the f1\"rst page", "on the first page", 50, 0,
         "on the first page"},
        {"but not from glyphs matched farther still", "the f1rst page", "the first page", 60, 0, "the f1rst page"},
        {"two backquotes glued to a small letter are a parted w", "it ``as the day", "it was the day", 50, 0,
         "it was the day"},
        {"a caret glued to a letter is what a cut left of a capital", "on the ^ay", "on the day", 50, 0, "on the day"},
        // Letters fused or dropped read a listed word too easily.
        {"a listed word that lost most of the letters is not taken", "the fxrstpxgx", "the first", 30, 0,
         "the fxrstpxgx"},
        {"one that lost a letter is", "the pagxe", "the page", 30, 0, "the page"},
        // On a line read poorly a word two letters shorter is what a thin cut
        // lost; on a line read as words it may be a letter read in pieces.
        {"a poor line's word two letters shorter is not", "on the dayxy", "on the day", 50, 0, "on the dayxy", 50},
        {"on a line read as words it is", "on the dayxy", "on the day", 30, 0, "on the day"},
        {"and whole letters mend a word read in pieces", "the p,.'a;ge", "the page", 30, 0, "the page"},
    };
    for (const Case& c : cases) {
        const std::vector<engine::RegionReading> readings{OneLine(c.preferred, c.preferredConfidence),
                                                          OneLine(c.other, c.otherConfidence, c.otherTop)};
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings(readings, 5);
        ASSERT_EQ(chosen.lines.size(), 1u) << c.reason;
        EXPECT_EQ(LineText(chosen.lines[0]), c.expected) << c.reason;
    }
}

// Small text drowned in noise reads its glyphs poorly, digits and marks as
// likely as letters: there a letter in pieces is no stray mark, and the
// preferred reading's listed words stay.
TEST_F(ReadingChoice, LettersInPiecesOnlyOnALineReadAsWords) {
    struct Case {
        const char* reason;
        uint16_t preferredConfidence;
        const char* expected;
    };
    const Case cases[] = {
        {"a line read as words", 30, "it was the day"},
        {"a line read poorly", 50, "it ``as the day"},
    };
    for (const Case& c : cases) {
        const std::vector<engine::RegionReading> readings{OneLine("it ``as the day", c.preferredConfidence),
                                                          OneLine("it was the day", c.preferredConfidence + 5)};
        ExpectOneLine(engine::ChooseWordsOfReadings(readings, 5), c.expected, c.reason);
    }
}

// French lines, whose word list holds "ou" and "o\xF9" alike.
class ReadingChoiceFrench : public ::testing::Test {
protected:
    void SetUp() override {
        wordlists::WordList8 list(wordlists::LongestWordOfCode(6));
        for (const char* w : {"il", "est", "ou", "o\xC3\xB9", "on", "sa", "page"}) {
            std::string e;
            ASSERT_TRUE(wordlists::EncodeWord8(wordlists::FromUtf8(w), 6, &e));
            list.Add(e);
        }
        dir_.write("dict_fr.dat", list.PlainBytes());
        engine::OcrSetResourcePath(dir_.path().string().c_str());
        scope_.emplace(0x1006);
        ASSERT_TRUE(scope_->loaded());
    }
    testkit::TempDir dir_;
    std::optional<engine::RecogLanguageScope> scope_;
};

// A thin cut loses the mark over a letter that the other cuts keep; both
// words are listed, so the word list cannot tell them apart.
TEST_F(ReadingChoiceFrench, AMarkMostCutsShowIsKept) {
    struct Case {
        const char* reason;
        std::vector<const char*> others;  // after the preferred "il est ou", its glyphs matched at 30
        uint16_t otherConfidence;         // of the other readings' glyphs but marked ones
        uint16_t markConfidence;          // of their letters with a mark
        const char* expected;
    };
    const Case cases[] = {
        {"two of three readings show the mark", {"il est o\xF9", "il est o\xF9"}, 32, 32, "il est o\xF9"},
        {"one of two", {"il est o\xF9"}, 32, 32, "il est o\xF9"},
        {"the mark matched as poorly as a noisy line's", {"il est o\xF9", "il est o\xF9"}, 32, 60, "il est o\xF9"},
        {"a speck under one cut of three", {"il est o\xF9", "il est ou"}, 32, 32, "il est ou"},
        {"the marked letter matched far worse", {"il est o\xF9", "il est o\xF9"}, 32, 70, "il est ou"},
        {"the other glyphs matched far worse", {"il est o\xF9", "il est o\xF9"}, 50, 32, "il est ou"},
        {"an unlisted marked word", {"il est o\xFC", "il est o\xFC"}, 32, 32, "il est ou"},
        {"another letter, not a mark", {"il est on", "il est ou"}, 32, 32, "il est ou"},
        {"a mark the language has no letter for", {"il est \xF5u", "il est \xF5u"}, 32, 32, "il est ou"},
    };
    for (const Case& c : cases) {
        std::vector<engine::RegionReading> readings{OneLine("il est ou", 30)};
        for (const char* other : c.others) {
            engine::RegionReading reading = OneLine(other, c.otherConfidence);
            engine::LineRecords& line = reading.lines[0];
            for (size_t i = 0; i < line.confidences.size(); ++i)
                if (line.records[i].codes[0] >= 0x80) line.confidences[i] = c.markConfidence;
            readings.push_back(std::move(reading));
        }
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings(readings, 6);
        ASSERT_EQ(chosen.lines.size(), 1u) << c.reason;
        EXPECT_EQ(LineText(chosen.lines[0]), c.expected) << c.reason;
    }
}

// Which regions are read under the other cuts too: doubled grey or colour
// pictures measured blurred or noisy in any language but CJK, and small
// sharp text (every line lower than kSmallCutLineHeight picture pixels on
// the doubled work image) in the languages of the Latin modules.
TEST_F(ReadingChoice, BlurredNoisyOrSmallDoubledRegionsReadUnderEveryCut) {
    constexpr int kSmall = 2 * engine::kSmallCutLineHeight - 1, kLarge = 2 * engine::kSmallCutLineHeight;
    struct Case {
        const char* reason;
        bool noisy;
        bool doubled;
        int32_t bitCount;
        uint32_t language;
        std::vector<int> lineHeights;
        bool expected;
    };
    const Case cases[] = {
        {"small sharp English", false, true, 8, 5, {kSmall}, true},
        {"small sharp German", false, true, 24, 7, {kSmall, kSmall}, true},
        {"one line of the region not small", false, true, 8, 5, {kSmall, kLarge}, false},
        {"large sharp English", false, true, 8, 5, {kLarge}, false},
        {"no line found", false, true, 8, 5, {}, false},
        {"small text read at its own size", false, false, 8, 5, {kSmall}, false},
        {"small text of a 1-bit picture", false, true, 1, 5, {kSmall}, false},
        {"small sharp Thai", false, true, 8, 32, {kSmall}, false},
        {"small sharp Arabic, whose Latin words English reads", false, true, 8, 28, {kSmall}, false},
        {"small sharp Chinese", false, true, 8, 2, {kSmall}, false},
        {"large noisy English", true, true, 8, 5, {kLarge}, true},
        {"large noisy Thai", true, true, 8, 32, {kLarge}, true},
        {"large noisy Chinese", true, true, 8, 2, {kLarge}, false},
    };
    for (const Case& c : cases) {
        const LineTree lines(c.lineHeights);
        const engine::LayoutTree& tree = lines.tree;
        engine::LinePreparation preparation;
        preparation.noisy = c.noisy;
        EXPECT_EQ(engine::ReadsUnderOtherCuts(preparation, c.doubled, c.bitCount, c.language, &tree), c.expected)
            << c.reason;
    }
}

// Which regions take their first reading with thinner ink: doubled grey or
// colour pictures measured strongly noisy, in the languages of the Latin
// modules.
TEST_F(ReadingChoice, StrongNoiseReadWithThinnerInk) {
    struct Case {
        const char* reason;
        bool noisy, strongNoise, doubled;
        int32_t bitCount;
        uint32_t language;
        int expected;
    };
    const Case cases[] = {
        {"a poor scan in English", true, true, true, 8, 5, engine::kStrongNoiseCut},
        {"a poor scan in French, in colour", true, true, true, 24, 6, engine::kStrongNoiseCut},
        {"gentle noise", true, false, true, 8, 5, 0},
        {"clean", false, false, true, 8, 5, 0},
        {"read at its own size", true, true, false, 8, 5, 0},
        {"a 1-bit picture", true, true, true, 1, 5, 0},
        {"Thai", true, true, true, 8, 32, 0},
        {"Chinese", true, true, true, 8, 2, 0},
    };
    for (const Case& c : cases) {
        engine::LinePreparation preparation;
        preparation.noisy = c.noisy;
        preparation.strongNoise = c.strongNoise;
        EXPECT_EQ(engine::FirstReadingCut(preparation, c.doubled, c.bitCount, c.language), c.expected) << c.reason;
    }
}

// The cuts a doubtful line is read under again: small type under strong
// noise steps through thinner cuts only, the smallest type, and small type
// whose ink was smoothed or sharpened, add thinner cuts whose readings give
// words alone, larger type keeps two cuts either side of the first. Every
// list leaves out the first cut.
TEST_F(ReadingChoice, OtherCutsOfSmallType) {
    constexpr int kSmall = 2 * engine::kSmallCutLineHeight - 1, kLarge = 2 * engine::kSmallCutLineHeight;
    constexpr int kSmallest = 2 * engine::kSmallestCutLineHeight - 1;
    constexpr int kStrong = engine::kStrongNoiseCut;
    struct Case {
        const char* reason;
        int firstCut;
        std::vector<int> lineHeights;
        std::vector<int> expected;
        bool crispInk = true;
    };
    const Case cases[] = {
        {"small type, strong noise",
         kStrong,
         {kSmall, kSmall},
         {kStrong - 25, kStrong - 50, kStrong - 75, kStrong - 100, kStrong - 125}},
        {"one line of the region not small", kStrong, {kSmall, kLarge}, {kStrong + 50, kStrong - 50}},
        {"large type, strong noise", kStrong, {kLarge}, {kStrong + 50, kStrong - 50}},
        {"no line found", kStrong, {}, {kStrong + 50, kStrong - 50}},
        {"small type, first cut at the mean grey", 0, {kSmall}, {25, -25}},
        {"the smallest type, first cut at the mean grey", 0, {kSmallest, kSmallest}, {25, -25, -50, -100}},
        {"the smallest type beside small type", 0, {kSmallest, kSmall}, {25, -25}},
        {"the smallest type, strong noise",
         kStrong,
         {kSmallest},
         {kStrong - 25, kStrong - 50, kStrong - 75, kStrong - 100, kStrong - 125}},
        {"large type, first cut at the mean grey", 0, {kLarge}, {25, -25}},
        {"small type smoothed or sharpened", 0, {kSmall, kSmall}, {25, -25, -50, -100}, false},
        {"the smallest type smoothed or sharpened", 0, {kSmallest}, {25, -25, -50, -100, -150}, false},
        {"small type smoothed or sharpened beside large type", 0, {kSmall, kLarge}, {25, -25}, false},
        {"large type smoothed or sharpened", 0, {kLarge}, {25, -25}, false},
        {"small type, strong noise, not crisp",
         kStrong,
         {kSmall},
         {kStrong - 25, kStrong - 50, kStrong - 75, kStrong - 100, kStrong - 125},
         false},
    };
    for (const Case& c : cases) {
        const LineTree lines(c.lineHeights);
        const engine::LayoutTree& tree = lines.tree;
        const std::vector<int> cuts = engine::OtherReadingCuts(c.firstCut, &tree, c.crispInk);
        EXPECT_EQ(cuts, c.expected) << c.reason;
        // Readings that give words alone come after every one that may be
        // preferred.
        bool wordsAlone = false;
        for (const int cut : cuts) {
            EXPECT_NE(cut, c.firstCut) << c.reason;
            EXPECT_FALSE(wordsAlone && !engine::IsWordSourceCut(c.firstCut, cut)) << c.reason;
            wordsAlone = wordsAlone || engine::IsWordSourceCut(c.firstCut, cut);
        }
        EXPECT_EQ(wordsAlone, c.firstCut == 0 && cuts.size() > 2) << c.reason;
    }
}

// How far every cut of a poor scan moves toward the paper: not at all for
// type lower than kLargeNoisyCutHeight picture pixels, whose close letters
// the smoothed blur joins, the whole shift from kLargeNoisyCutFullHeight on,
// in proportion between; by the lowest line of the region, and only for a
// region cut for strong noise.
TEST_F(ReadingChoice, LargeNoisyTypeCutThicker) {
    constexpr int kLow = 2 * engine::kLargeNoisyCutHeight, kFull = 2 * engine::kLargeNoisyCutFullHeight;
    constexpr int kMiddle = (kLow + kFull) / 2, kShift = engine::kLargeNoisyCutShift;
    constexpr int kStrong = engine::kStrongNoiseCut;
    struct Case {
        const char* reason;
        int firstCut;
        std::vector<int> lineHeights;
        int expected;
    };
    const Case cases[] = {
        {"small type", kStrong, {2 * engine::kSmallCutLineHeight}, 0},
        {"just below the large type", kStrong, {kLow + 1}, 0},
        {"between the heights", kStrong, {kMiddle}, kShift / 2},
        {"large type", kStrong, {kFull}, kShift},
        {"larger still", kStrong, {3 * kFull}, kShift},
        {"a small line beside large ones", kStrong, {kFull, 2 * engine::kSmallCutLineHeight, kFull}, 0},
        {"no line found", kStrong, {}, 0},
        {"large type cut at the mean grey (not a poor scan)", 0, {kFull}, 0},
    };
    for (const Case& c : cases) {
        const LineTree lines(c.lineHeights);
        EXPECT_EQ(engine::LargeNoisyCutShift(c.firstCut, &lines.tree), c.expected) << c.reason;
    }
}

// Which regions are made and cut with their blurred ink parted at its light
// valleys: the smallest type of a doubled grey or colour picture measured
// blurred, not in a CJK language.
TEST_F(ReadingChoice, SmallestBlurredTypePartedAtLightGaps) {
    constexpr int kSmallest = 2 * engine::kSmallestCutLineHeight - 1, kLarger = 2 * engine::kSmallestCutLineHeight;
    struct Case {
        const char* reason;
        int sharpening;
        bool noisy, strongNoise, doubled;
        int32_t bitCount;
        uint32_t language;
        std::vector<int> lineHeights;
        bool expected;
    };
    const Case cases[] = {
        {"the smallest blurred type in English", 150, false, false, true, 8, 5, {kSmallest, kSmallest}, true},
        {"in French, in colour", 40, false, false, true, 24, 6, {kSmallest}, true},
        {"one line of the region larger", 150, false, false, true, 8, 5, {kSmallest, kLarger}, false},
        {"larger blurred type", 150, false, false, true, 8, 5, {kLarger}, false},
        {"no line found", 150, false, false, true, 8, 5, {}, false},
        {"sharp", 0, false, false, true, 8, 5, {kSmallest}, false},
        {"noisy, smoothed gently", 0, true, false, true, 8, 5, {kSmallest}, false},
        {"strongly noisy, smoothed hard", 0, true, true, true, 8, 5, {kSmallest}, true},
        {"larger strongly noisy type", 0, true, true, true, 8, 5, {kLarger}, false},
        {"strongly noisy, read at its own size", 0, true, true, false, 8, 5, {kSmallest}, false},
        {"strongly noisy Chinese", 0, true, true, true, 8, 2, {kSmallest}, false},
        {"read at its own size", 150, false, false, false, 8, 5, {kSmallest}, false},
        {"a 1-bit picture", 150, false, false, true, 1, 5, {kSmallest}, false},
        {"Chinese", 150, false, false, true, 8, 2, {kSmallest}, false},
    };
    for (const Case& c : cases) {
        const LineTree lines(c.lineHeights);
        engine::LinePreparation preparation;
        preparation.sharpening = c.sharpening;
        preparation.noisy = c.noisy;
        preparation.strongNoise = c.strongNoise;
        EXPECT_EQ(engine::PartsBlurredInk(preparation, c.doubled, c.bitCount, c.language, &lines.tree), c.expected)
            << c.reason;
    }
}

// Letters read in pieces are mended on crisp small type (clean print and
// hinted screen text, whose one-pixel strokes break at a cut) and on larger
// type, never under strong noise nor on the smallest type whose ink was
// smoothed or sharpened; crisp ink is what neither smoothing nor sharpening
// touched.
TEST_F(ReadingChoice, LettersInPiecesMendedOnCrispSmallType) {
    constexpr int kSmallest = 2 * engine::kSmallestCutLineHeight - 1;
    constexpr int kSmall = 2 * engine::kSmallCutLineHeight - 1;
    constexpr int kStrong = engine::kStrongNoiseCut;
    struct Case {
        const char* reason;
        bool noisy, strongNoise;
        int sharpening, firstCut;
        std::vector<int> lineHeights;
        bool crisp, mends;
    };
    const Case cases[] = {
        {"the smallest type, crisp", false, false, 0, 0, {kSmallest, kSmallest}, true, true},
        {"the smallest type, smoothed", true, false, 0, 0, {kSmallest}, false, false},
        {"the smallest type, sharpened", false, false, 150, 0, {kSmallest}, false, false},
        {"the smallest type, strong noise", true, true, 0, kStrong, {kSmallest}, false, false},
        {"small type, smoothed", true, false, 0, 0, {kSmallest, kSmall}, false, true},
        {"small type, strong noise", true, true, 0, kStrong, {kSmall}, false, false},
    };
    for (const Case& c : cases) {
        engine::LinePreparation preparation;
        preparation.noisy = c.noisy;
        preparation.strongNoise = c.strongNoise;
        preparation.sharpening = c.sharpening;
        EXPECT_EQ(engine::CrispInk(preparation), c.crisp) << c.reason;
        const LineTree lines(c.lineHeights);
        EXPECT_EQ(engine::MendsPiecesOfReadings(c.firstCut, &lines.tree, engine::CrispInk(preparation)), c.mends)
            << c.reason;
    }
}

// A reading that gives words alone is never the preferred line, however
// well its glyphs matched: its words replace a group only where they read
// more like words ("J." read "j." by a thin cut stays "J.").
TEST_F(ReadingChoice, ReadingsOfWordsAloneAreNeverPreferred) {
    const engine::RegionReading present = OneLine("on the fust page J.", 40);
    const engine::RegionReading thinner = OneLine("on the first page j.", 20);
    struct Case {
        size_t preferable;
        const char* expected;
    };
    const Case cases[] = {
        {2, "on the first page j."},  // preferred for its glyphs: its "j." kept
        {1, "on the first page J."},  // words alone: "first" taken, "J." kept
    };
    for (const Case& c : cases) {
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings({present, thinner}, 5, c.preferable);
        ASSERT_EQ(chosen.lines.size(), 1u);
        EXPECT_EQ(LineText(chosen.lines[0]), c.expected) << c.preferable;
    }
}

// Specks of a poor scan's grain after the stop that ends a line: marks after
// the closing stop go when every one is as small as the stop and matched
// poorly, or is a full stop floating above it. Letters are 21 pixels tall;
// the marks after "day" are 5 x 5 on the baseline unless told.
// A reading matched better but holding far fewer letters (a cut that fused
// or lost them) is not preferred for the line.
TEST_F(ReadingChoice, ReadingThatLostMostLettersIsNotPreferred) {
    const engine::RegionReading present = OneLine("on the fxrst pxge of thx dxy", 40);
    struct Case {
        const char* other;
        const char* expected;
    } const cases[] = {
        {"on tha frst page of the dy", "on tha frst page of the dy"},  // a letter or two fewer: preferred
        {"on the first", "on the first pxge of thx dxy"},              // most letters lost: words alone
    };
    for (const Case& c : cases) {
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings({present, OneLine(c.other, 10)}, 5);
        ASSERT_EQ(chosen.lines.size(), 1u);
        EXPECT_EQ(LineText(chosen.lines[0]), c.expected) << c.other;
    }
}

// A poor scan read at the strong-noise cut prefers the reading with more
// letters in listed words, however its glyphs matched; any other line the
// better matched one. The words of the other reading matched too far worse
// to be taken one by one.
TEST_F(ReadingChoice, PoorScanPrefersTheReadingOfListedWords) {
    struct Case {
        int cut;
        const char* present;
        uint16_t presentConfidence;
        const char* other;
        uint16_t otherConfidence;
        const char* expected;
    } const cases[] = {
        {engine::kStrongNoiseCut, "on thx fxrst pxge", 40, "on the first page", 60, "on the first page"},
        {engine::kStrongNoiseCut, "on the first page", 50, "on thx fxrst pxge", 30, "on the first page"},
        {0, "on thx fxrst pxge", 40, "on the first page", 60, "on thx fxrst pxge"},
        {0, "on the first page", 50, "on thx fxrst pxge", 30, "on thx fxrst pxge"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present = OneLine(c.present, c.presentConfidence);
        present.cut = c.cut;
        engine::RegionReading other = OneLine(c.other, c.otherConfidence);
        other.cut = c.cut - 50;
        ExpectOneLine(engine::ChooseWordsOfReadings({present, other}, 5), c.expected,
                      std::to_string(c.cut) + " " + c.present);
    }
}

TEST_F(ReadingChoice, SpecksAfterTheClosingStopOfAPoorScan) {
    struct Mark {
        uint16_t confidence;
        int32_t top;     // 16: on the baseline
        int32_t height;  // 5: as tall as the stop
    };
    struct Case {
        const char* text;
        std::vector<Mark> marks;  // the glyphs after "the day", spaces left out
        const char* expected;
    };
    const Mark stop{30, 16, 5}, poor{70, 16, 5}, floating{20, 2, 5}, quote{25, 2, 8}, tallPoor{70, 0, 21};
    const Case cases[] = {
        {"the day..", {stop, poor}, "the day."},
        {"the day.,", {stop, poor}, "the day."},
        {"the day. ' -", {stop, poor, poor}, "the day."},
        {"the day?.", {stop, poor}, "the day?"},
        {"the day..", {stop, floating}, "the day."},
        {"the day..", {stop, stop}, "the day.."},           // a second stop on the baseline, matched well
        {"the day.\"", {stop, quote}, "the day.\""},        // a closing quote matched well
        {"the day.'", {stop, tallPoor}, "the day.'"},       // taller than the stop
        {"the day.,'", {stop, poor, quote}, "the day.,'"},  // not every mark a speck
        {"the day,'", {stop, poor}, "the day,'"},           // no closing stop
        {"the day'.", {poor, stop}, "the day'."},
        {"the day. .", {stop, stop}, "the day."},               // a stop a space apart, matched well
        {"the day. ,", {stop, stop}, "the day."},               // a comma a space apart
        {"the day. -", {stop, stop}, "the day. -"},             // a dash a space apart may end a line
        {"the day. .", {stop, Mark{30, 0, 21}}, "the day. ."},  // as tall as the letters
    };
    for (const Case& c : cases) {
        engine::RegionReading reading = OneLine(c.text, 30);
        engine::LineRecords& line = reading.lines[0];
        size_t m = 0;
        for (size_t i = 7; i + 1 < line.records.size(); ++i) {
            if (line.records[i].codes[0] == ' ') continue;
            ASSERT_LT(m, c.marks.size()) << c.text;
            MakeMark(&line, i, c.marks[m].top, c.marks[m].height, c.marks[m].confidence);
            ++m;
        }
        engine::DropSpecksAfterClosingStop(&reading, 5);
        ExpectOneLine(reading, c.expected, c.text);
    }
    // A stop a space apart, matched well, on a line of glyphs matched poorly
    // (letters in pieces) stays.
    engine::RegionReading poorLine = OneLine("the day. .", 70);
    for (const size_t i : {7, 9}) MakeMark(&poorLine.lines[0], i, 16, 5, 30);
    engine::DropSpecksAfterClosingStop(&poorLine, 5);
    EXPECT_EQ(LineText(poorLine.lines[0]), "the day. .");
}

// A speck of a poor scan's grain before the first word of a line, read as a
// mark standing alone. Letters are 21 pixels tall and matched at 30; the
// marks before the first letter or figure are 5 x 5 unless told.
TEST_F(ReadingChoice, SpeckBeforeTheFirstWordOfAPoorScan) {
    struct Case {
        const char* text;
        int32_t height;       // of the first glyph
        uint16_t confidence;  // of every glyph after the first word
        const char* expected;
        const char* reason;
    };
    const Case cases[] = {
        {". the day", 5, 30, "the day", "a full stop alone"},
        {"`  the day", 5, 30, "the day", "a quote mark alone, two spaces after it"},
        {"\" the day", 5, 30, "the day", "a double quote mark alone"},
        {", 100 of", 5, 30, "100 of", "before a number"},
        {". the day", 11, 30, ". the day", "taller than half the next word's letters"},
        {". the day", 5, 70, ". the day", "the line's glyphs matched poorly: letters in pieces"},
        {"- the day", 5, 30, "- the day", "a hyphen: a dash may open a line"},
        {"... the day", 5, 30, "... the day", "more than one mark"},
        {".the day", 5, 30, ".the day", "no space after it"},
        {". , the", 5, 30, ". , the", "the word after it is a mark"},
        {".", 5, 30, ".", "nothing after it"},
        {",the day", 5, 30, "the day", "a comma glued before a letter"},
        {". ,the day", 5, 30, "the day", "a lone speck, then a glued comma"},
        {",5 of", 5, 30, ",5 of", "a comma glued before a figure"},
        {"'the day", 5, 30, "'the day", "a quote mark glued to the word opens it"},
    };
    for (const Case& c : cases) {
        engine::RegionReading reading = OneLine(c.text, c.confidence);
        engine::LineRecords& line = reading.lines[0];
        // Every mark before the first letter or figure is the small one.
        const std::string text = c.text;
        for (size_t i = 0; i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i])); ++i) {
            if (text[i] == ' ') continue;
            MakeMark(&line, i, 16, c.height, 0);  // a round speck matches a full stop well
        }
        engine::DropSpeckBeforeFirstWord(&reading, 5);
        ExpectOneLine(reading, c.expected, c.reason);
    }
}

TEST_F(ReadingChoice, SpeckAfterTheLastWordOfAPoorScan) {
    struct Case {
        const char* text;
        int32_t height;       // of the last glyph
        uint16_t confidence;  // of every glyph before it
        const char* expected;
        const char* reason;
    };
    const Case cases[] = {
        {"the day `", 5, 30, "the day", "a backquote alone"},
        {"of 2021  \"", 5, 30, "of 2021", "a double quote mark after a number, two spaces before it"},
        {"the day. ,", 5, 30, "the day.", "after a closing stop"},
        {"the day `", 11, 30, "the day `", "taller than half the word before it"},
        {"the day `", 5, 70, "the day `", "the line's glyphs matched poorly: letters in pieces"},
        {"the day,", 5, 30, "the day,", "glued to the word: a comma ends a line"},
        {"the day -", 5, 30, "the day -", "a dash may end a line"},
        {"the ( `", 5, 30, "the ( `", "the word before it is a mark"},
        {"`", 5, 30, "`", "nothing before it"},
    };
    for (const Case& c : cases) {
        engine::RegionReading reading = OneLine(c.text, c.confidence);
        engine::LineRecords& line = reading.lines[0];
        // The last glyph is the small one; the others are as tall as letters.
        MakeMark(&line, std::string(c.text).size() - 1, 16, c.height, 0);
        engine::DropSpeckAfterLastWord(&reading, 5);
        ExpectOneLine(reading, c.expected, c.reason);
    }
}

TEST_F(ReadingChoice, SpecksInsideTheWordsOfAPoorScan) {
    struct Case {
        const char* text;
        const char* expected;
        const char* reason;
    };
    const Case cases[] = {
        {"on the fi.rst page", "on the first page", "a full stop inside a listed word"},
        {"of th'e day", "of the day", "an apostrophe inside a listed word"},
        {"on pa`ge", "on page", "a backquote"},
        {"the qu,xz\"y", "the quxzy", "a comma and a double quote, listed or not"},
        {"of the,Day", "of the,Day", "a comma before a capital lost its space"},
        {"it hasn't", "it hasn't", "the word is listed with its apostrophe"},
        {"O'Neill", "O'Neill", "neither form is listed"},
        {"see example.org", "see example.org", "an address: neither form is listed"},
        {"the day. of", "the day. of", "a stop after a word"},
        {"at 3 p.m. or e.g", "at 3 p.m. or e.g", "an abbreviation"},
        {"of 5.25 or 5,000", "of 5.25 or 5,000", "between figures"},
        {"`the' day", "`the' day", "quote marks round a word"},
    };
    for (const Case& c : cases) {
        engine::RegionReading reading = OneLine(c.text, 30);
        engine::DropSpecksInsideWords(&reading, 5);
        ExpectOneLine(reading, c.expected, c.reason);
    }
}

// The thicker cut of a crisp line keeps the one grey row of a small "t"'s
// bar that the first cut drops: its "t" in place of the chosen "l", glyph for
// glyph, is taken, listed word or not. Not from a thinner cut, not on a
// smoothed or sharpened line, not where the glyphs beside it differ or the
// thicker glyph reaches into its neighbour, nor where a listed word would
// become an unlisted one; a "t" is never turned into an "l", and a thicker
// "e" for a "c" is left to the words (a ball terminal grows into a bar too).
class ReadingChoiceBars : public ::testing::Test {
protected:
    void SetUp() override {
        phrase_test::WriteEnglishWords(dir_, {"moved to lo the", "times limes rimes tell", "ear car", "part of"});
        engine::OcrSetResourcePath(dir_.path().string().c_str());
        scope_.emplace(0x1005);
        ASSERT_TRUE(scope_->loaded());
    }
    testkit::TempDir dir_;
    std::optional<engine::RecogLanguageScope> scope_;
};

TEST_F(ReadingChoiceBars, BarOfTheThickerCutOnACrispLine) {
    struct Case {
        const char *present, *other, *expected, *reason;
        int cut = engine::kOtherCuts[0];
        bool crisp = true;
        int32_t reach = 0;  // columns the other glyph reaches past the letter's right edge
    } const cases[] = {
        {"moved lo the", "moved to the", "moved to the", "both words listed"},
        {"moved lo thc", "moved to thc", "moved to thc", "beside an unlisted word"},
        {"Mr Krlmer", "Mr Krtmer", "Mr Krtmer", "a name neither form of which is listed"},
        {"the limes", "the times", "the times", "at a word's start"},
        {"moved lo the", "moved to the", "moved lo the", "a thinner cut", engine::kOtherCuts[1]},
        {"moved lo the", "moved to the", "moved lo the", "a smoothed or sharpened line", engine::kOtherCuts[0], false},
        {"moved lo the", "moved tc the", "moved lo the", "its neighbour read otherwise"},
        {"moved lo the", "moved to the", "moved lo the", "the thicker glyph joins its neighbour", engine::kOtherCuts[0],
         true, 4},
        {"part l of", "part t of", "part l of", "a letter standing alone"},
        {"the tell", "the tetl", "the tell", "a listed word not traded for an unlisted one"},
        {"moved to the", "moved lo the", "moved to the", "a thicker \"l\" for a \"t\""},
        {"the car", "the ear", "the car", "a thicker \"e\" for a \"c\""},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other;
        present.lines = {LineOf(c.present, 30, 0, 0)};
        other.lines = {LineOf(c.other, 30, 0, 0)};
        other.cut = c.cut;
        const std::string text = c.present, otherText = c.other;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != otherText[i]) other.lines[0].records[i].right += c.reach;
        const engine::RegionReading chosen =
            engine::ChooseWordsOfReadings({present, other}, 5, SIZE_MAX, true, c.crisp);
        ExpectOneLine(chosen, c.expected, c.reason);
    }
}

// The top of an old-style "t" stands a row or two above its bar, and the
// first cut loses it: the letter reads "r". The thicker cut's "t" is taken
// where it rises two rows above that cut's small letters and stands on their
// baseline; an "r" whose arm the thicker cut grew stays within the x-height.
TEST_F(ReadingChoiceBars, RisingTOfTheThickerCutForAnR) {
    struct Case {
        int32_t rise, drop;  // rows the other glyph's top rises, its foot drops
        const char *expected, *reason;
    } const cases[] = {
        {2, 0, "of times", "rises above the small letters"},
        {1, 0, "of rimes", "a row above them only"},
        {0, 0, "of rimes", "within the x-height"},
        {3, 4, "of rimes", "off the baseline"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other;
        present.lines = {LineOf("of rimes", 30, 0, 0)};
        other.lines = {LineOf("of times", 30, 0, 0)};
        other.cut = engine::kOtherCuts[0];
        other.lines[0].records[3].top -= c.rise;
        other.lines[0].records[3].bottom += c.drop;
        ExpectOneLine(engine::ChooseWordsOfReadings({present, other}, 5, SIZE_MAX, true, true), c.expected, c.reason);
    }
}

// A thicker cut, or grain, fills the light row between a small "i" and its
// dot, and the letter reads as a stroke ("Is", "ls") that matches as well and
// makes a listed word too. Where more readings show the dot, glyph for glyph,
// than show the stroke, it is an "i"; not where as many read the stroke, nor
// where the glyphs beside it differ, nor for a stroke standing alone, nor
// where a listed word would become an unlisted one.
class ReadingChoiceDots : public ::testing::Test {
protected:
    void SetUp() override {
        phrase_test::WriteEnglishWords(dir_, {"the car park is at", "open daily dally lit"});
        engine::OcrSetResourcePath(dir_.path().string().c_str());
        scope_.emplace(0x1005);
        ASSERT_TRUE(scope_->loaded());
    }
    testkit::TempDir dir_;
    std::optional<engine::RecogLanguageScope> scope_;
};

TEST_F(ReadingChoiceDots, DotOfMostCutsMakesAnI) {
    struct Case {
        const char *present, *other1, *other2, *expected, *reason;
    } const cases[] = {
        {"park Is at", "park is at", "park is at", "park is at", "two cuts show the dot"},
        {"park ls at", "park is at", "park is at", "park is at", "a stroke read \"l\""},
        {"open dally", "open daily", "open daily", "open daily", "inside a word"},
        {"park Is at", "park is at", "park Is at", "park Is at", "as many cuts read the stroke"},
        {"park Is at", "park ix at", "park ix at", "park Is at", "its neighbour read otherwise"},
        {"park I at", "park i at", "park i at", "park I at", "a stroke standing alone"},
        {"the lit", "the iit", "the iit", "the lit", "a listed word not traded for an unlisted one"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other1, other2;
        present.lines = {LineOf(c.present, 30, 0, 0)};
        other1.lines = {LineOf(c.other1, 32, 0, 0)};
        other1.cut = engine::kOtherCuts[1];
        other2.lines = {LineOf(c.other2, 32, 0, 0)};
        other2.cut = engine::kSmallOtherCuts[2];
        ExpectOneLine(engine::ChooseWordsOfReadings({present, other1, other2}, 5), c.expected, c.reason);
    }
}

// A comma's tail is the first of its ink a thinner cut loses: a word's full
// stop that the line's own cut and a thicker one read as a comma is one, even
// where the thinner cut matched the line better; so is one that a single
// thicker cut reads as a comma hanging well below the stop. A single comma no
// lower than a stop grown by the thicker cut, a thicker cut that reads a
// stop, and abbreviations keep the stop.
TEST_F(ReadingChoice, CommaOfTheThickerCutsOutweighsAThinnerStop) {
    struct Case {
        const char *present, *thicker, *thinner, *expected, *reason;
        int32_t tail = 0;  // rows the thicker cut's comma reaches below the stops
    } const cases[] = {
        {"the day. June", "the day, June", "the day. June", "the day, June", "one cut's comma hangs a tail", 5},
        {"the day. June", "the day, June", "the day. June", "the day. June", "one cut's comma a grown stop", 2},
        {"the Mr. June", "the Mr, June", "the Mr. June", "the Mr. June", "a title, one cut's tail", 5},
        {"the day, the page", "the day, the page", "the day. the page", "the day, the page", "tail kept by two cuts"},
        {"the day. the page", "the day, the page", "the day. the page", "the day. the page", "one cut alone"},
        {"the day, the page", "the day. the page", "the day. the page", "the day. the page",
         "thicker cut reads a stop"},
        {"the Mr, the page", "the Mr, the page", "the Mr. the page", "the Mr. the page", "a title"},
        {"the L, the page", "the L, the page", "the L. the page", "the L. the page", "an initial"},
        {"the a.m, the page", "the a.m, the page", "the a.m. the page", "the a.m. the page", "a word holding a stop"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, thicker, thinner;
        present.lines = {LineOf(c.present, 30, 0, 0)};
        thicker.lines = {LineOf(c.thicker, 31, 0, 0)};
        thicker.cut = engine::kOtherCuts[0];
        thinner.lines = {LineOf(c.thinner, 20, 0, 0)};
        thinner.cut = engine::kOtherCuts[1];
        // Stops and commas on the foot of the letters, 7 rows tall.
        for (engine::RegionReading* r : {&present, &thicker, &thinner})
            for (engine::CharCandidate& g : r->lines[0].records)
                if (g.codes[0] == '.' || g.codes[0] == ',') {
                    g.top = 14;
                    g.bottom = 20 + (r == &thicker && g.codes[0] == ',' ? c.tail : 0);
                }
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings({present, thicker, thinner}, 5);
        ExpectOneLine(chosen, c.expected, c.reason);
    }
}

// A small full stop is the first of a line's ink a cut loses as a speck: a
// stop that another cut reads right after the chosen line's last letter ends
// the line. A comma, a stop after another letter or after a space, and a
// line that ends with a mark of its own are left as they are.
TEST_F(ReadingChoice, ClosingStopOfAnotherCutEndsTheLine) {
    struct Case {
        const char *present, *other, *expected, *reason;
        int32_t lastRight;  // the right edge of the present line's last glyph (0: as LineOf sets it)
    } const cases[] = {
        {"of the day", "of the day.", "of the day.", "stop after the same letter", 0},
        {"of the day", "of the day.", "of the day.", "the present cut joined the stop to its letter", 108},
        {"of 12 May 2019", "of 12 May 2019.", "of 12 May 2019.", "after a figure", 0},
        {"of the day", "of the day,", "of the day", "a comma may end a line", 0},
        {"of the day", "of the dav.", "of the day", "another last letter", 0},
        {"of the day", "of the day .", "of the day", "a space before the stop", 0},
        {"of the day?", "of the day?.", "of the day?", "the line ends with a mark", 0},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other;
        present.lines = {LineOf(c.present, 20, 0, 0)};
        if (c.lastRight != 0) present.lines[0].records[std::string(c.present).size() - 1].right = c.lastRight;
        other.lines = {LineOf(c.other, 30, 0, 0)};
        other.cut = engine::kOtherCuts[0];
        ExpectOneLine(engine::ChooseWordsOfReadings({present, other}, 5), c.expected, c.reason);
    }
}

// Words the list knows under two cuts ("sales", "salts"): the letters more
// cuts read are taken, where their glyphs matched nearly as well (on the
// mean no more than 4 worse) as the chosen word's; with as many cuts for
// each, the better matched. Not for words that read less like words, nor
// for more marks glued to the letters or another number of words, nor
// where the words differ in marks alone, nor for a group holding a "$".
class ReadingChoiceAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        phrase_test::WriteEnglishWords(dir_, {"the sales salts sat rose to our your cost each"});
        engine::OcrSetResourcePath(dir_.path().string().c_str());
        scope_.emplace(0x1005);
        ASSERT_TRUE(scope_->loaded());
    }
    testkit::TempDir dir_;
    std::optional<engine::RecogLanguageScope> scope_;
};

TEST_F(ReadingChoiceAgreement, LettersMostCutsReadAreTaken) {
    struct Case {
        const char *present, *other1, *other2, *expected, *reason;
        uint16_t other1Confidence = 33, other2Confidence = 33;
        uint16_t wordConfidence = 30;  // the present line's second word's glyphs
    } const cases[] = {
        {"the salts rose", "the sales rose", "the sales rose", "the sales rose", "two cuts against one"},
        {"the salts rose", "the sales rose", "the salts rose", "the salts rose", "one cut against two"},
        {"the salts rose", "the sales rose", "the sales rose", "the salts rose", "matched worse", 35, 35},
        {"the salts rose", "the sales rose", "the sxles rose", "the sales rose", "one against one, matched better", 32,
         40, 34},
        {"the salts rose", "the sales rose", "the sxles rose", "the salts rose", "one against one, matched as well", 32,
         40, 32},
        {"the salts rose", "the sabes rose", "the sabes rose", "the salts rose", "no listed word"},
        {"the sales", "the to", "the to", "the sales", "two cuts that lost most of its letters"},
        {"the salts", "the sat", "the sat", "the salts", "two cuts that lost two letters of a poor line", 46, 46, 54},
        {"the salts", "the sat", "the sat", "the sat", "two cuts two letters shorter on a line read as words"},
        {"to your", "to )our", "to )our", "to your", "a mark glued to the letters"},
        {"the ferry carries", "the ferrycarries", "the ferrycarries", "the ferry carries", "another number of words"},
        {"the sales.", "the sales,", "the sales,", "the sales.", "marks alone differ"},
        {"cost $50", "cost 550", "cost 550", "cost $50", "a dollar sign"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other1, other2;
        present.lines = {LineOf(c.present, 30, 0, 0)};
        for (size_t i = 4; i < 9 && i < present.lines[0].confidences.size(); ++i)
            present.lines[0].confidences[i] = c.wordConfidence;
        other1.lines = {LineOf(c.other1, c.other1Confidence, 0, 0)};
        other1.cut = engine::kOtherCuts[0];
        other2.lines = {LineOf(c.other2, c.other2Confidence, 0, 0)};
        other2.cut = engine::kOtherCuts[1];
        ExpectOneLine(engine::ChooseWordsOfReadings({present, other1, other2}, 5), c.expected, c.reason);
    }
}

// A cut that runs two of the preferred line's words together ("salesrose")
// takes no part in choosing either of them: otherwise its one word joins
// the two into one group, where the other cuts, which misread the second
// word each their own way, no longer agree on the first. A run-together
// word the list knows may be the whole of a word the preferred line parted,
// and stays.
TEST_F(ReadingChoiceAgreement, RunTogetherWordsOfOneCutPartNoGroups) {
    struct Case {
        const char *present, *other1, *other2, *other3, *expected, *reason;
    } const cases[] = {
        {"the salts rose", "the sales rcse", "the sales r0se", "the salesrose", "the sales rose",
         "two cuts agree on the first word, one runs both together"},
        {"the salts rose", "the sales rcse", "the salts r0se", "the salesrose", "the salts rose",
         "as many cuts for each word"},
        {"the sal es", "the sal es", "the sxl es", "the sales", "the sales", "a listed run-together word stays"},
    };
    for (const Case& c : cases) {
        std::vector<engine::RegionReading> readings(4);
        const char* texts[] = {c.present, c.other1, c.other2, c.other3};
        for (size_t r = 0; r < readings.size(); ++r) {
            readings[r].lines = {LineOf(texts[r], r == 0 ? 30 : 32, 0, 0)};
            readings[r].cut = r == 0 ? 0 : engine::kSmallOtherCuts[r - 1];
        }
        ExpectOneLine(engine::ChooseWordsOfReadings(readings, 5), c.expected, c.reason);
    }
}

// The thin stroke through a "$" is the first of its ink a thinner cut
// loses: a "5" at the head of a number is a "$" where every cut that reads
// "$" there is thicker than every cut that reads "5". Not where a thinner
// cut reads the "$", nor for a "5" inside a number or a word.
TEST_F(ReadingChoiceAgreement, DollarSignOfTheThickerCuts) {
    struct Case {
        const char *present, *thicker, *thinner, *expected, *reason;
    } const cases[] = {
        {"cost 550 each", "cost $50 each", "cost 550 each", "cost $50 each", "the thicker cut reads the stroke"},
        {"cost 550 each", "cost 550 each", "cost $50 each", "cost 550 each", "a thinner cut reads it"},
        {"cost (550) each", "cost ($50) each", "cost (550) each", "cost ($50) each", "after a bracket"},
        {"cost 1550 each", "cost 1$50 each", "cost 1550 each", "cost 1550 each", "inside a number"},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, thicker, thinner;
        present.lines = {LineOf(c.present, 30, 0, 0)};
        thicker.lines = {LineOf(c.thicker, 40, 0, 0)};
        thicker.cut = engine::kOtherCuts[0];
        thinner.lines = {LineOf(c.thinner, 40, 0, 0)};
        thinner.cut = engine::kOtherCuts[1];
        ExpectOneLine(engine::ChooseWordsOfReadings({present, thicker, thinner}, 5), c.expected, c.reason);
    }
}

// Only doubtful lines are read under the other cuts: a line is chosen from
// the lines at its own place in the tree, whichever reading holds them.
TEST_F(ReadingChoice, DoubtfulLinesAloneAreReadAgain) {
    struct Case {
        const char* text;
        uint16_t confidence;
        bool doubtful;
    };
    const Case cases[] = {{"on the first page", 30, false},
                          {"on the fust page", 30, true},
                          {"the pa.ge", 30, true},
                          {"the day 100", 30, false},
                          {"the day 100", 90, true}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::LineIsDoubtful(LineOf(c.text, c.confidence), 5), c.doubtful) << c.text;

    engine::RegionReading present;
    present.lines = {LineOf("the fust page", 30, 0, 0), LineOf("of the day", 30, 40, 1),
                     LineOf("on the fust", 30, 80, 2)};
    engine::RegionReading thicker;  // only the doubtful lines 0 and 2 read
    thicker.lines = {LineOf("the first page", 32, 0, 0), LineOf("on the first", 31, 80, 2)};
    engine::RegionReading thinner;  // line 2 only, matched better but no better words
    thinner.lines = {LineOf("on the fust", 20, 80, 2)};
    const engine::RegionReading chosen = engine::ChooseWordsOfReadings({present, thicker, thinner}, 5);
    ASSERT_EQ(chosen.lines.size(), 3u);
    EXPECT_EQ(LineText(chosen.lines[0]), "the first page");
    EXPECT_EQ(LineText(chosen.lines[1]), "of the day");
    EXPECT_EQ(LineText(chosen.lines[2]), "on the first");
    EXPECT_EQ(chosen.lines[2].treeLine, 2);
}

// Two cuts may part one row of text into lines at different word gaps. A
// line of another cut that holds words of another line of the present
// reading on its row is not paired with the line at its place in the tree:
// words chosen from it would read the words between the two partings twice.
// Letters are 21 pixels tall and ten apart; `left` places a line's first.
TEST_F(ReadingChoice, LinesPartedElsewhereByAnotherCutAreNotPaired) {
    struct Part {
        const char* text;
        int32_t left;
    };
    struct Case {
        const char* reason;
        Part present[2];
        Part other[2];
        const char* expected[2];
    };
    const Case cases[] = {
        {"the other cut's first line runs on into the present second",
         {{"on the fust", 0}, {"page of the day", 130}},
         {{"on the first page of", 0}, {"the day", 210}},
         {"on the fust", "page of the day"}},
        {"the other cut's second line starts inside the present first",
         {{"on the fust page of", 0}, {"the day", 210}},
         {{"on the", 0}, {"first page of the day", 70}},
         {"on the fust page of", "the day"}},
        {"lines parted at the same gap still pair",
         {{"on the fust", 0}, {"page of the day", 130}},
         {{"on the first", 0}, {"page of the day", 130}},
         {"on the first", "page of the day"}},
        {"a line reaching a few columns into the next one still pairs",
         {{"on the fust", 0}, {"page of the day", 115}},
         {{"on the first", 0}, {"page of the day", 115}},
         {"on the first", "page of the day"}},
    };
    for (const Case& c : cases) {
        engine::RegionReading present, other;
        for (int32_t i = 0; i < 2; ++i) {
            present.lines.push_back(LineAt(c.present[i].text, 40, c.present[i].left, i));
            other.lines.push_back(LineAt(c.other[i].text, 20, c.other[i].left, i));
        }
        const engine::RegionReading chosen = engine::ChooseWordsOfReadings({present, other}, 5);
        ASSERT_EQ(chosen.lines.size(), 2u) << c.reason;
        EXPECT_EQ(LineText(chosen.lines[0]), c.expected[0]) << c.reason;
        EXPECT_EQ(LineText(chosen.lines[1]), c.expected[1]) << c.reason;
    }
}

// A line's reader that reached over the first glyph of the next line on its
// row leaves it to that line. Glyphs are ten columns apart; the first line
// starts at column 0.
TEST(GlyphsReadByTheNextLine, AreLeftToIt) {
    struct Case {
        const char* reason;
        const char* first;
        const char* second;
        int32_t secondLeft;
        int32_t secondTop;
        const char* expected;
    };
    const Case cases[] = {
        {"the next line's first glyph read twice", "so, s", "she said", 40, 0, "so,"},
        {"two glyphs and the space between them", "so, s s", "s she said", 40, 0, "so,"},
        {"a next line that starts after the last glyph", "so,", "she said", 40, 0, "so,"},
        {"a glyph the next line covers less than half of", "so, s", "she said", 45, 0, "so, s"},
        {"a line on other rows", "so, s", "she said", 40, 40, "so, s"},
        {"a line ending where this one ends is no next line", "on the day", "day", 70, 0, "on the day"},
        {"a line keeps one glyph", "s", "she", 0, 0, "s"},
    };
    for (const Case& c : cases) {
        engine::RegionReading reading;
        reading.lines = {LineAt(c.first, 30, 0, 0), LineAt(c.second, 30, c.secondLeft, 1, c.secondTop)};
        engine::DropGlyphsReadByTheNextLine(&reading);
        ASSERT_EQ(reading.lines.size(), 2u) << c.reason;
        EXPECT_EQ(LineText(reading.lines[0]), c.expected) << c.reason;
        EXPECT_EQ(LineText(reading.lines[1]), c.second) << c.reason;
        EXPECT_EQ(reading.lines[0].confidences.size() + 1, reading.lines[0].records.size()) << c.reason;
    }
}

}  // namespace
