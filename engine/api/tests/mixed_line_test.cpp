// Mixed CJK and Latin lines: the Latin-pass test, the two merges of a CJK
// reading with a Latin reading (tables of two hand-made readings), the
// bracketed list markers, and the mixed path of the line driver with a fake
// CJK recogniser and a fake English module.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/line/line_driver.h"
#include "api/line/mixed_latin.h"
#include "api/line/scan_line.h"
#include "api/mode_mask.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"
#include "modules/cjk/tests/cjk_rendered_line.h"
#include "postproc/linepost/cjk_line_rules.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using linedriver_test::FakeModule;
using linedriver_test::FakeModuleScope;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

// The language number picks one code page for both directions: MixCodes encodes with it and
// MixText decodes with it, so a table's characters survive the round trip only when both calls get
// the same number. 1 is Big5, 2 GB, 3 Shift-JIS, and whatever else falls to Korean, which the
// tables pass as 4.
const char* MixCharset(int16_t language) {
    switch (language) {
        case 1: return "CP950";
        case 2: return "CP936";
        case 3: return "CP932";
        default: return "EUC-KR";
    }
}

// Engine codes (lead byte low) of UTF-8 text in the language's code set.
std::vector<uint16_t> MixCodes(const std::string& utf8, int16_t language) {
    return cjkrender::EncodedCodes(utf8, MixCharset(language));
}

// Meant for exactly one character. A string that encodes to more or fewer codes fails the
// expectation, but the function still returns a value, the first code or 0, because a function
// with a result cannot use the ASSERT macros.
uint16_t MixCode(const char* utf8, int16_t language) {
    const std::vector<uint16_t> codes = MixCodes(utf8, language);
    EXPECT_EQ(codes.size(), 1u) << utf8;
    return codes.empty() ? 0 : codes[0];
}

// The line's characters as UTF-8.
std::string MixText(const LayoutNode* line, int16_t language) {
    std::string bytes;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const uint16_t code = c->cand.codes[0];
        // Codes hold the lead byte in the low half, so the low byte goes out first. In GB, 中 is D6
        // D0 and its code 0xD0D6, which gives back D6 then D0. ASCII codes have nothing in the
        // high half and must stay one byte, or iconv would see a stray zero.
        bytes.push_back(static_cast<char>(code & 0xFF));
        if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
    }
    iconv_t cd = iconv_open("UTF-8", MixCharset(language));
    // Room for three UTF-8 bytes per source byte is more than these code pages need, and the extra
    // 8 keep the buffer non-empty for a line without characters.
    std::string out(bytes.size() * 3 + 8, '\0');
    char* ip = bytes.data();
    char* op = out.data();
    size_t il = bytes.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // iconv counts ol down by the bytes it writes, so the size minus what is left is the length of
    // the text. Without the cut the string would carry trailing zero bytes and match no expected
    // text.
    out.resize(out.size() - ol);
    return out;
}

// One character of a reading: its text, columns, distance, and rows
// (bottom 20, top 39 when both are 0).
struct MixRow {
    // Coordinates are inclusive: columns 0 to 19 are 20 wide. Rows grow upward, so top is the
    // larger number. In a table row the order is bottom, then top, after the distance. A smaller
    // distance means a surer reading.
    const char* ch;
    int16_t left, right;
    uint16_t dist;
    int16_t bottom = 0, top = 0;
};

// Builds one reading as a line under the given group. The rows must come in reading order, since
// characters are added in the order given and not sorted here.
LayoutNode* MixLine(TestTree& t, LayoutNode* group, const std::vector<MixRow>& rows, int16_t language,
                    uint16_t flow = engine::kFlowHorizontal) {
    LayoutNode* line = t.AddLine(group, {0, 39, 0, 20}, flow);
    bool first = true;
    for (const MixRow& r : rows) {
        // BoxRect takes left, top, right, bottom, while MixRow holds left, right and then bottom,
        // top, so the fields are reordered here. Each of bottom and top falls back on its own when
        // it is 0, which means a row cannot ask for row 0.
        const BoxRect box{r.left, r.top != 0 ? r.top : int16_t{39}, r.right, r.bottom != 0 ? r.bottom : int16_t{20}};
        t.AddChar(line, box, MixCode(r.ch, language), r.dist);
        // The first character's box replaces the placeholder box. Otherwise the placeholder's left
        // edge of 0 would stay in the union, and a line starting at column 24 would claim to start
        // at 0. A line without rows keeps the placeholder.
        if (first) line->box = box;
        first = false;
        line->box.left = std::min(line->box.left, box.left);
        line->box.right = std::max(line->box.right, box.right);
        line->box.top = std::max(line->box.top, box.top);
        line->box.bottom = std::min(line->box.bottom, box.bottom);
    }
    return line;
}

// Ideographs 20 wide at a 24-pixel pitch from column 0, distance 500.
std::vector<MixRow> MixIdeographs(const char* const* chars, int n, int16_t start = 0, uint16_t dist = 500) {
    // Character i covers start + 24i to start + 24i + 19. With start 0 the third one covers 48 to
    // 67, and the next starts at 72, so neighbouring edges are 5 apart. The tables replace single
    // rows on this grid, so their columns follow the same steps of 24.
    std::vector<MixRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(
            {chars[i], static_cast<int16_t>(start + 24 * i), static_cast<int16_t>(start + 24 * i + 19), dist});
    return rows;
}

// One merge to run: both readings of the same stretch of image in shared columns, and the text the
// CJK line must hold afterwards. Rows of the two readings are matched by where they lie, so the
// columns matter as much as the characters.
struct MixMergeCase {
    const char* what;
    int16_t language;
    uint16_t classFlags;
    std::vector<MixRow> cjk;
    std::vector<MixRow> latin;
    const char* expected;
};

// The merge changes the CJK line in place, so the result is read from that line and not from a
// return value. A caller that wants the line itself through lineOut must also pass its own tree in
// keep: the local tree ends with this function and its nodes with it. The expected text in the
// case is not looked at here.
std::string RunMixMerge(const MixMergeCase& c, bool vertical, LayoutNode** lineOut = nullptr,
                        TestTree* keep = nullptr) {
    TestTree local;
    TestTree& t = keep != nullptr ? *keep : local;
    LayoutNode* cjkGroup = t.AddGroup({0, 59, 999, 0});
    LayoutNode* latinGroup = t.AddGroup({0, 59, 999, 0});
    // Both readings live in the same tree but in separate groups, as the merge calls take one tree
    // and two groups. The Latin line is encoded with the CJK language as well, which leaves its
    // ASCII characters as single-byte codes.
    LayoutNode* cjkLine = MixLine(t, cjkGroup, c.cjk, c.language);
    MixLine(t, latinGroup, c.latin, c.language);
    engine::RecogModeOptions options;
    options.language = c.language;
    options.classFlags = c.classFlags;
    if (vertical)
        engine::MergeLatinReadingVertical(&t.tree, cjkGroup, latinGroup, &options);
    else
        engine::MergeLatinReadingHorizontal(&t.tree, cjkGroup, latinGroup, &options);
    if (lineOut != nullptr) *lineOut = cjkLine;
    return MixText(cjkLine, c.language);
}

// The set chooses the encoding of the sample and codeType tells the classifier how to read the
// code; the two must agree, or the bytes would be judged by the wrong table. The same character
// can differ by set: 「 is a symbol in Big5 but falls under other in Shift-JIS, where kana and
// kanji share one class.
TEST(MixedLine, CharClassesByCodeSet) {
    struct Case {
        const char* ch;
        int16_t set;
        uint16_t codeType;
        uint16_t cls;
    } cases[] = {
        {"中", 1, 1, engine::kMixClassBig5},  {"「", 1, 1, engine::kMixClassSymbol},
        {"中", 2, 2, engine::kMixClassGb},    {"、", 2, 2, engine::kMixClassSymbol},
        {"あ", 3, 3, engine::kMixClassSjis},  {"ア", 3, 3, engine::kMixClassSjis},
        {"漢", 3, 3, engine::kMixClassSjis},  {"「", 3, 3, engine::kMixClassOther},
        {"한", 4, 4, engine::kMixClassOther}, {"A", 4, 4, engine::kMixClassLetter},
        {"7", 1, 1, engine::kMixClassDigit},  {"#", 3, 3, engine::kMixClassSymbol},
        {" ", 2, 2, engine::kMixClassOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(engine::CharClassOfCode(MixCode(c.ch, c.set), c.codeType), c.cls);
    }
    // A single byte above the ASCII range is neither a letter nor a double-byte character, so it
    // must land in the catch-all class even though it would be an accented letter in Latin-1.
    EXPECT_EQ(engine::CharClassOfCode(0xE9, 1), engine::kMixClassOther);
}

// Checks both the decision and the reason behind it: 1 for the letter and digit patterns, 2 for
// uneven spacing, 3 for an overly wide glyph, and 0 when no Latin pass is wanted. Checking the
// number keeps a case from passing because a different rule happened to fire.
TEST(MixedLine, LatinPassRules) {
    const char* han[] = {"中", "文", "字", "本", "行", "大", "学", "生"};
    struct Case {
        const char* what;
        int16_t language;
        std::vector<MixRow> rows;
        bool wanted;
        int32_t reason;
        int32_t imageWidth = 1000;
    };
    // Takes the rows by value, so base stays untouched and calls can be nested to replace two
    // places. The replacement's columns should lie in the slot it takes over; for index 2 that
    // slot starts at column 48.
    auto withAt = [&](std::vector<MixRow> rows, size_t at, MixRow r) {
        rows[at] = r;
        return rows;
    };
    const std::vector<MixRow> base = MixIdeographs(han, 6);
    // Ideographs 20 wide at pitch 24: mean gap 5.
    // Nine ideographs 20 wide with gaps given: six of 4 and two wide ones
    // around the fifth.
    auto gapped = [&](int wideBefore, int wideAfter) {
        std::vector<MixRow> rows;
        // A gap is the next left edge minus the current right edge. With 12 and 12 the eight gaps
        // sum to 48, mean 6, and both wide ones are 2.0 times the mean. With 20 and 36 they sum to
        // 80, mean 10, which gives 2.0 and 3.6: the wide gaps then differ too much from each
        // other.
        const int gaps[8] = {4, 4, 4, wideBefore, wideAfter, 4, 4, 4};
        int left = 0;
        for (int i = 0; i < 9; ++i) {
            rows.push_back({han[i % 8], static_cast<int16_t>(left), static_cast<int16_t>(left + 19), 500});
            if (i < 8) left += 19 + gaps[i];
        }
        return rows;
    };
    // A glyph twice as wide as high after eight square ones: mean aspect
    // 10 / 9, below 1.15.
    auto wideLast = [&](uint16_t dist) {
        std::vector<MixRow> rows = MixIdeographs(han, 8);
        // Column 192 is the ninth slot of the 24-pixel grid, so the spacing stays even and only
        // the width stands out. Columns 192 to 231 are 40 wide against a height of 20.
        rows.push_back({"字", 192, 231, dist});
        return rows;
    };
    // Most positive cases have a near miss beside them that must stay negative: an L at the start
    // counts, but an L between ideographs does not; two digits count, one digit between ideographs
    // does not. The last two rows differ only in the distance, 1000 against 1600, which shows that
    // Japanese also requires the wide glyph to be an unsure reading.
    const Case cases[] = {
        {"no characters", 2, {}, false, 0},
        {"ideographs only", 2, base, false, 0},
        {"digit with a slash", 2, withAt(withAt(base, 2, {"7", 48, 57, 400}), 3, {"/", 72, 80, 400}), true, 1},
        {"digit after a bracket", 2, withAt(withAt(base, 1, {"]", 24, 30, 400}), 2, {"7", 48, 57, 400}), true, 1},
        {"one and a full stop", 2, withAt(withAt(base, 2, {"1", 48, 55, 400}), 3, {".", 72, 76, 400}), true, 1},
        {"two digits far apart", 2, withAt(withAt(base, 0, {"3", 0, 9, 400}), 5, {"4", 120, 129, 400}), true, 1},
        {"one digit between ideographs", 2, withAt(base, 2, {"3", 48, 57, 400}), false, 0},
        {"L first", 2, withAt(base, 0, {"L", 0, 12, 400}), true, 1},
        {"t first", 3, withAt(base, 0, {"t", 0, 12, 400}), true, 1},
        {"L between ideographs", 2, withAt(base, 2, {"L", 48, 60, 400}), false, 0},
        {"letter two places on", 2, withAt(withAt(base, 1, {"x", 24, 34, 400}), 3, {"y", 72, 82, 400}), true, 1},
        {"letter run", 2, withAt(withAt(base, 1, {"x", 24, 34, 400}), 2, {"y", 48, 58, 400}), true, 1},
        {"even wide gaps 2.0/2.0 (mean 6)", 2, gapped(12, 12), true, 2},
        {"wide gaps 2.0/3.6 (mean 10)", 2, gapped(20, 36), false, 0},
        {"Korean: only letters and digits count",
         4,
         {{"한", 0, 39, 500}, {"국", 44, 83, 500}, {"어", 88, 127, 500}},
         false,
         0},
        {"Chinese glyph twice as wide, A below 1.15", 2, wideLast(500), true, 3},
        {"Japanese glyph twice as wide, sure", 3, wideLast(1000), false, 0},
        {"Japanese glyph twice as wide, unsure", 3, wideLast(1600), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTree t;
        LayoutNode* line = MixLine(t, t.AddGroup({0, 59, 999, 0}), c.rows, c.language);
        // Starting from 0 lets the negative cases expect 0 whether the function writes the reason
        // or leaves it alone.
        int32_t reason = 0;
        EXPECT_EQ(engine::NeedsLatinPass(line, static_cast<uint16_t>(c.language), c.imageWidth, &reason), c.wanted);
        EXPECT_EQ(reason, c.reason);
    }
}

// With five glyphs at 1.2 and one at 2.0 the mean aspect is 8 / 6, about 1.33, so this line lies
// above the 1.15 that the wide-glyph cases of LatinPassRules stay under. The distance of 1700 is
// above the 1600 that was unsure enough for Japanese there, so here the width alone decides
// between the languages.
TEST(MixedLine, LatinPassWideGlyphsAgainstTheMeanAspect) {
    // Ideographs 24 wide and 20 high (aspect 1.2): the twice-as-wide glyph
    // passes for Chinese (200000 >= 170000) but not for Japanese (< 220000).
    const char* han[] = {"中", "文", "字", "本", "行", "大"};
    for (int16_t language : {int16_t{2}, int16_t{3}}) {
        SCOPED_TRACE(language);
        std::vector<MixRow> rows;
        for (int i = 0; i < 6; ++i)
            rows.push_back({han[i], static_cast<int16_t>(28 * i), static_cast<int16_t>(28 * i + 23), 1700});
        // The third glyph starts at 56 and now ends at 95, 40 columns wide. It overlaps its right
        // neighbour, which starts at 84; the other columns are left as they were so that only one
        // aspect changes.
        rows[2].right = static_cast<int16_t>(rows[2].left + 39);
        rows[2].dist = 1700;
        TestTree t;
        LayoutNode* line = MixLine(t, t.AddGroup({0, 59, 999, 0}), rows, language);
        int32_t reason = 0;
        EXPECT_EQ(engine::NeedsLatinPass(line, static_cast<uint16_t>(language), 1000, &reason), language == 2);
        // NeedsLatinPass also writes each character's class into attr. This holds even when the
        // answer is no, as the Japanese round shows, so callers must not expect the words to be
        // unchanged afterwards.
        EXPECT_EQ(line->child->attr, language == 2 ? engine::kMixClassGb : engine::kMixClassSjis)
            << "the classes stay in the attribute words";
    }
}

// All four letters are 40 columns wide. The fifth ideograph ends at column 115, so a letter at 140
// stands 25 columns off and one at 122 only 7. The second and third cases have the same letter,
// and just the image width of 162, which makes column 161 the last one, turns the answer round.
TEST(MixedLine, LatinPassLoneLetterAtAnEnd) {
    // A wide letter of ideograph height: the wide-glyph test would fire,
    // but standing apart at an end (gap 20 >= 3.5 x 5) or at the image's
    // edge it is taken for a page mark.
    const char* han[] = {"中", "文", "字", "本", "行"};
    struct Case {
        const char* what;
        MixRow letter;
        bool first;
        int32_t imageWidth;
        bool wanted;
    } cases[] = {
        {"far after the last ideograph", {"M", 140, 179, 300}, false, 1000, false},
        {"close after the last ideograph", {"M", 122, 161, 300}, false, 1000, true},
        {"at the right image edge", {"M", 122, 161, 300}, false, 162, false},
        {"at the left image edge", {"M", 1, 40, 300}, true, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // When the letter comes first the ideographs move to column 45, which keeps them right of
        // its last column, 40. The letter is then inserted at the front, because MixLine keeps the
        // order of the rows.
        std::vector<MixRow> rows = MixIdeographs(han, 5, c.first ? 45 : 0);
        if (c.first)
            rows.insert(rows.begin(), c.letter);
        else
            rows.push_back(c.letter);
        TestTree t;
        LayoutNode* line = MixLine(t, t.AddGroup({0, 59, 999, 0}), rows, 2);
        int32_t reason = 0;
        EXPECT_EQ(engine::NeedsLatinPass(line, 2, c.imageWidth, &reason), c.wanted);
    }
}

// Drives the horizontal merge through its outcomes: the whole line replaced, a range taken over,
// or the CJK reading kept. Several rows come in pairs that differ in one detail, such as 아 against
// 가 under the same Latin rows, so a changed rule shows up in one of the pair and points to itself.
TEST(MixedLine, HorizontalMergeTables) {
    // Some numbers behind the rows. In the 90 % case the Latin reading spans columns 2 to 66, 65
    // of the 68 that the CJK line covers. In the full-stop pair, m on rows 20 to 29 gives an
    // x-height of 10; the mark is also 10 high, more than 10 - 5, so it is read as o. With only a
    // K beside it there is no x-height, the full stop stays, and K is not taken either. In the web
    // address one 山 covers three letters, so characters need not pair up one to one.
    const MixMergeCase cases[] = {
        {"a single-byte CJK reading is replaced",
         2,
         0x20,
         {{"H", 0, 9, 1800}, {"l", 12, 14, 1800}, {"O", 18, 27, 1900}},
         {{"H", 0, 9, 30}, {"i", 12, 14, 30}, {"!", 18, 20, 40}},
         "Hi!"},
        {"except for Japanese content",
         3,
         0,
         {{"\\", 0, 9, 900}, {"l", 12, 14, 1800}, {"O", 18, 27, 1900}},
         {{"H", 0, 9, 80}, {"i", 12, 14, 90}, {"!", 18, 20, 90}},
         "\\iO"},
        {"a Latin reading of spaces only is ignored",
         2,
         0x20,
         {{"中", 0, 19, 2500}, {"文", 24, 43, 2500}},
         {{" ", 0, 19, 10}, {" ", 24, 43, 10}},
         "中文"},
        {"a sure three-digit run stays",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"1", 24, 33, 600}, {"2", 36, 45, 600}, {"3", 48, 57, 600}, {"文", 60, 79, 500}},
         {{"l", 24, 33, 80}, {"2", 36, 45, 80}, {"3", 48, 57, 80}},
         "中123文"},
        {"a Latin reading 90 % as wide, all sure, replaces",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 43, 2400}, {"了", 48, 67, 2400}},
         {{"W", 2, 21, 20}, {"o", 26, 41, 20}, {"w", 48, 66, 20}},
         "Wow"},
        {"a lone taken Latin character is not transferred",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 43, 2400}, {"文", 48, 67, 500}},
         {{"Q", 26, 41, 30}},
         "中口文"},
        {"a Latin word between ideographs",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 43, 2400}, {"亻", 46, 52, 2600}, {"文", 60, 79, 500}},
         {{"O", 24, 40, 30}, {"K", 42, 54, 30}},
         "中OK文"},
        {"spaces inside a range",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"曰", 24, 33, 2400}, {" ", 34, 39, 0}, {"日", 40, 49, 2400}, {"文", 60, 79, 500}},
         {{"A", 24, 33, 30}, {" ", 34, 39, 30}, {"B", 40, 49, 30}},
         "中A B文"},
        {"a web address is taken whole",
         2,
         0x20,
         {{"中", 0, 19, 500},
          {"山", 24, 53, 2300},
          {"小", 54, 77, 2300},
          {"山", 78, 107, 2300},
          {"口", 108, 131, 2300},
          {"山", 132, 141, 2300},
          {"文", 210, 229, 500},
          {"字", 234, 253, 500},
          {"本", 258, 277, 500}},
         {{"w", 24, 33, 30},
          {"w", 34, 43, 30},
          {"w", 44, 53, 30},
          {".", 54, 57, 30},
          {"a", 58, 67, 90},
          {"b", 68, 77, 30},
          {"c", 78, 87, 90},
          {"d", 88, 97, 30},
          {"e", 98, 107, 30},
          {".", 108, 111, 30},
          {"c", 112, 121, 30},
          {"o", 122, 131, 30},
          {"m", 132, 141, 30}},
         "中www.abcde.com文字本"},
        {"Japanese: a Latin character on a long mark after a letter",
         3,
         0,
         {{"中", 0, 19, 500}, {"A", 24, 33, 1300}, {"ー", 38, 53, 1300, 28, 31}, {"本", 60, 79, 500}},
         {{"A", 24, 33, 50}, {"-", 38, 53, 50, 28, 31}},
         "中A-本"},
        {"GB: an o on a full stop without an x-height",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"艮", 24, 33, 2400}, {"。", 36, 45, 1300, 20, 29}, {"文", 60, 79, 500}},
         {{"K", 24, 33, 30}, {"o", 36, 45, 30, 20, 29}},
         "中艮。文"},
        {"GB: an o on a full stop taller than the x-height - 5",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"而", 24, 33, 2400, 20, 29}, {"。", 36, 45, 1300, 20, 29}, {"文", 60, 79, 500}},
         {{"m", 24, 33, 30, 20, 29}, {"o", 36, 45, 30, 20, 29}},
         "中mo文"},
        {"Korean: nothing on 아 is taken",
         4,
         0,
         {{"한", 0, 19, 500}, {"아", 24, 43, 2500}, {"니", 48, 67, 2500}, {"국", 72, 91, 500}},
         {{"O", 24, 43, 30}, {"H", 48, 67, 30}},
         "한아니국"},
        {"Korean: the same on 가 is taken",
         4,
         0,
         {{"한", 0, 19, 500}, {"가", 24, 43, 2500}, {"니", 48, 67, 2500}, {"국", 72, 91, 500}},
         {{"O", 24, 43, 30}, {"H", 48, 67, 30}},
         "한OH국"},
    };
    for (const MixMergeCase& c : cases) {
        // The cases share one loop, so the trace is what names the failing row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunMixMerge(c, false), c.expected);
    }
}

// The vertical merge has its own rules and is stricter about evidence: a range needs a run of sure
// Latin characters, and strokes such as 丨, which resemble I, l and 1, are taken only when the
// stretch is even. Although the flow is called vertical, the rows still run along columns, as in
// the horizontal tables.
TEST(MixedLine, VerticalMergeTables) {
    // The uneven stretch has an l on rows 20 to 45, 26 high, between two characters 20 high, and
    // is given back; with equal heights and an X after them the strokes are taken. The capitals A,
    // B, C count when a Latin space follows them and not when they end the line. The run with
    // distances 30, 90, 30 fails because its middle character is not sure enough.
    const MixMergeCase cases[] = {
        {"Latin the CJK reading already holds stays",
         2,
         0x20,
         {{"A", 0, 9, 1000}, {"B", 12, 21, 1000}, {"C", 24, 33, 1000}, {"中", 36, 55, 500}},
         {{"A", 0, 9, 20}, {"8", 12, 21, 20}, {"C", 24, 33, 20}, {"D", 36, 55, 20}},
         "ABC中"},
        {"no sure run of three",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 43, 2400}, {"口", 48, 67, 2400}, {"文", 72, 91, 500}},
         {{"O", 24, 43, 30}, {"O", 48, 67, 90}, {"X", 72, 91, 30}},
         "中口口文"},
        {"a dash on 一 is taken",
         2,
         0x20,
         {{"中", 0, 19, 500},
          {"A", 24, 33, 1600},
          {"一", 36, 45, 1000},
          {"B", 48, 57, 1600},
          {"C", 60, 69, 1600},
          {"文", 72, 91, 500}},
         {{"A", 24, 33, 20}, {"-", 36, 45, 20}, {"B", 48, 57, 20}, {"C", 60, 69, 20}},
         "中A-BC文"},
        {"an uneven stroke stretch is given back",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"丨", 24, 29, 1300}, {"丨", 32, 37, 1300}, {"丨", 40, 45, 1300}, {"文", 72, 91, 500}},
         {{"I", 24, 29, 20}, {"l", 32, 37, 20, 20, 45}, {"1", 40, 45, 20}},
         "中丨丨丨文"},
        {"an even stroke stretch with letters is taken",
         2,
         0x20,
         {{"中", 0, 19, 500},
          {"丨", 24, 29, 1300},
          {"丨", 32, 37, 1300},
          {"丨", 40, 45, 1300},
          {"口", 48, 57, 1300},
          {"文", 72, 91, 500}},
         {{"I", 24, 29, 20}, {"l", 32, 37, 20}, {"1", 40, 45, 20}, {"X", 48, 57, 20}},
         "中Il1X文"},
        {"a parenthesised stretch is taken whole",
         3,
         0,
         {{"中", 0, 19, 500},
          {"（", 22, 27, 900},
          {"本", 28, 37, 900},
          {"日", 38, 47, 900},
          {"日", 48, 57, 900},
          {"日", 58, 67, 900},
          {"）", 68, 73, 900},
          {"文", 80, 99, 500}},
         {{"(", 22, 27, 50},
          {"A", 28, 37, 50},
          {"B", 38, 47, 50},
          {"C", 48, 57, 50},
          {"D", 58, 67, 70},
          {")", 68, 73, 50}},
         "中(ABCD)文"},
        {"three sure capitals make a range",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 33, 1300}, {"日", 36, 45, 1300}, {"巳", 48, 57, 1300}, {"文", 72, 91, 500}},
         {{"A", 24, 33, 20}, {"B", 36, 45, 20}, {"C", 48, 57, 20}, {" ", 60, 70, 20}},
         "中ABC文"},
        {"l, I and o do not",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"丨", 24, 27, 1300}, {"丨", 36, 39, 1300}, {"口", 48, 57, 1300}, {"文", 72, 91, 500}},
         {{"l", 24, 27, 20}, {"I", 36, 39, 20, 22, 37}, {"o", 48, 57, 20}, {" ", 60, 70, 20}},
         "中丨丨口文"},
        {"three at the end of the line never do",
         2,
         0x20,
         {{"中", 0, 19, 500}, {"口", 24, 33, 1300}, {"日", 36, 45, 1300}, {"巳", 48, 57, 1300}},
         {{"A", 24, 33, 20}, {"B", 36, 45, 20}, {"C", 48, 57, 20}},
         "中口日巳"},
    };
    for (const MixMergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunMixMerge(c, true), c.expected);
    }
}

// One 口 over columns 24 to 57 lies under X, Y and Z, and W falls in the blank before 文 at 72. Four
// Latin characters thus take the place of one node, so the merge has to link new nodes into the
// line, and each must end up at its place by column and carry the Latin-pass mark.
TEST(MixedLine, VerticalInsertionsAreMarkedAndInOrder) {
    const MixMergeCase c{"",
                         3,
                         0,
                         {{"中", 0, 19, 500}, {"口", 24, 57, 1300}, {"文", 72, 91, 500}},
                         {{"X", 24, 33, 20}, {"Y", 36, 45, 20}, {"Z", 48, 57, 20}, {"W", 60, 69, 20}},
                         ""};
    // The tree is the test's own, because the line is walked after RunMixMerge has returned.
    TestTree t;
    LayoutNode* line = nullptr;
    EXPECT_EQ(RunMixMerge(c, true, &line, &t), "中XYZW文");
    // One below the smallest column used, so the first character at column 0 passes the strict
    // comparison. Strictly rising left edges also rule out a node linked in twice.
    int16_t lastLeft = -1;
    for (const LayoutNode* n = line->child; n != nullptr; n = n->next) {
        EXPECT_GT(n->box.left, lastLeft);
        lastLeft = n->box.left;
        // Codes under 0x80 can only be the Latin insertions here; the two ideographs have
        // double-byte codes and carry no expectation about the mark.
        if (n->cand.codes[0] < 0x80) {
            EXPECT_EQ(n->attr, engine::kLatinPassAttr);
        }
    }
}

// Counting from 0, the word lies at indices 280 and 281. An alignment that kept positions in one
// byte would wrap 280 to 24 and put the word in the wrong place or lose it. The last column, 24 x
// 299 + 19 = 7195, still fits the 16-bit coordinates.
TEST(MixedLine, LongLinesAlignPastTwoHundredFiftyFive) {
    // 300 ideographs; a Latin word on the 280th and 281st.
    std::vector<MixRow> cjk, latin;
    for (int i = 0; i < 300; ++i) {
        const auto left = static_cast<int16_t>(24 * i);
        const bool word = i == 280 || i == 281;
        cjk.push_back(
            {word ? "口" : "中", left, static_cast<int16_t>(left + 19), static_cast<uint16_t>(word ? 2400 : 500)});
    }
    latin.push_back({"O", 24 * 280, 24 * 280 + 19, 30});
    latin.push_back({"K", 24 * 281, 24 * 281 + 19, 30});
    const MixMergeCase c{"", 2, 0x20, cjk, latin, ""};
    const std::string text = RunMixMerge(c, false);
    const std::string han = "中";
    std::string expected;
    // 280 ideographs before the word and 18 after it, with two letters between, make 300
    // characters again: the merge must neither drop nor add one.
    for (int i = 0; i < 280; ++i) expected += han;
    expected += "OK";
    for (int i = 282; i < 300; ++i) expected += han;
    EXPECT_EQ(text, expected);
}

// The new boxes come from the Latin B, which covers columns 30 to 41. Its 12 columns are split
// into 30 to 35 for the letter and 36 to 41 for the closing bracket, so the CJK boxes of O and X
// do not survive. The characters outside the brackets must stay as they are.
TEST(MixedLine, BracketedLetterRepair) {
    // Latin "(", "B", ")" over CJK "(", "O", "X": "(", "C", ")" in halves.
    TestTree t;
    LayoutNode* cjk = MixLine(
        t, t.AddGroup({0, 59, 999, 0}),
        {{"中", 0, 19, 500}, {"(", 24, 27, 900}, {"O", 30, 39, 900}, {"X", 42, 47, 900}, {"文", 60, 79, 500}}, 2);
    LayoutNode* latin =
        MixLine(t, t.AddGroup({0, 59, 999, 0}), {{"(", 24, 27, 30}, {"B", 30, 41, 30}, {")", 44, 47, 30}}, 2);
    engine::RepairBracketedLetters(&t.tree, cjk, latin);
    EXPECT_EQ(MixText(cjk, 2), "中(C)文");
    // Third node of the line, after 中 and the opening bracket.
    const LayoutNode* c = cjk->child->next->next;
    EXPECT_EQ(c->box.left, 30);
    EXPECT_EQ(c->box.right, 35);
    EXPECT_EQ(c->next->box.left, 36);
    EXPECT_EQ(c->next->box.right, 41);
}

// The mixed path of the driver: a fake CJK recogniser gives the scripted
// reading, the fake module reads "ok" over the first two characters.
struct MixScript {
    // codes and dists run in parallel and must have the same length, since the fake recogniser
    // bounds its loop by codes alone. A result of 0 makes it fail without touching the line.
    std::vector<uint16_t> codes;
    std::vector<uint16_t> dists;
    int result = 1;
    int calls = 0;
    uint16_t classFlags = 0;  // of the last call
};
// Global because the recogniser is installed as a plain function and has no argument through which
// a test could hand it a script. Each test round therefore assigns the whole struct, which also
// clears the counters of the round before.
MixScript g_mixScript;

int MixFakeCjk(engine::LayoutTree*, LayoutNode* line, const engine::RecogModeOptions& options, int16_t, int16_t,
               int16_t, engine::BITMAPPTR) {
    ++g_mixScript.calls;
    // The call is counted and its flags are noted before the failure check, so a scripted failure
    // is still visible to the test.
    g_mixScript.classFlags = options.classFlags;
    if (g_mixScript.result == 0) return 0;
    size_t i = 0;
    // Fills characters in order until either the line or the script ends. Characters past the
    // script keep their old candidates, and a longer script does not add nodes.
    for (LayoutNode* c = line->child; c != nullptr && i < g_mixScript.codes.size(); c = c->next, ++i) {
        c->cand.count = 1;
        c->cand.codes[0] = g_mixScript.codes[i];
        c->cand.dist[0] = g_mixScript.dists[i];
    }
    return 1;
}

// The call count separates paths that give the same text: the horizontal, vertical and undecided
// lines without Latin all keep the CJK reading, but the module is asked only in the first two. In
// the merged case the module has nothing over the third character, so 文 comes through. When the
// recogniser fails, the line of three shrinks to the module's two characters.
TEST(MixedLine, DriverPaths) {
    FakeModuleScope module;
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixFakeCjk);
    TestImage image = TestImage::Blank(200, 60);
    const uint16_t zhong = MixCode("中", 2), wen = MixCode("文", 2);
    struct Case {
        const char* what;
        uint16_t flow;
        std::vector<uint16_t> codes;
        int cjkResult;
        int read;
        int moduleCalls;
        std::vector<uint16_t> out;
    } cases[] = {
        {"Latin letters: merged", engine::kFlowHorizontal, {'0', 'l', wen}, 1, 1, 1, {'o', 'k', wen}},
        {"no Latin: read once more for list markers",
         engine::kFlowHorizontal,
         {zhong, wen, zhong},
         1,
         1,
         1,
         {zhong, wen, zhong}},
        {"vertical: always read twice", engine::kFlowVertical, {zhong, wen, zhong}, 1, 1, 1, {zhong, wen, zhong}},
        {"undecided without Latin: no module reading",
         engine::kFlowUndecided,
         {zhong, wen, zhong},
         1,
         1,
         0,
         {zhong, wen, zhong}},
        {"the CJK recogniser fails: the module's reading", engine::kFlowHorizontal, {}, 0, 1, 1, {'o', 'k'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTree t;
        LayoutNode* group = t.AddGroup({0, 59, 199, 0});
        LayoutNode* line = t.AddTextLine(group, u"abc", 10, 20, c.flow);
        // Taken after the source line is built and before the work copy is made, so at the end it
        // shows whether the copy and everything the driver allocated went back to the pool.
        const int32_t live = t.tree.live;
        FakeModule::Get().Reset();
        FakeModule::Get().entries = {{'o', 20, 0, 9, 0, 19}, {'k', 20, 12, 21, 0, 19}};
        // Distances of 2400 make the CJK characters unsure, so the Latin reading can win where it
        // applies.
        g_mixScript = {c.codes, std::vector<uint16_t>(c.codes.size(), 2400), c.cjkResult, 0};
        engine::RecogModeOptions options;
        engine::DecodeRecogMode(0x40002, &options);
        LayoutNode* copy = engine::MakeWorkLine(&t.tree, line);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(engine::RecogLineMixed(&t.tree, options, copy, image.record), c.read);
        EXPECT_EQ(FakeModule::Get().calls, c.moduleCalls);
        std::vector<uint16_t> out;
        for (const LayoutNode* n = copy->child; n != nullptr; n = n->next) out.push_back(n->cand.codes[0]);
        EXPECT_EQ(out, c.out);
        // The work copy sits in a group of its own; releasing the parent frees the group, the line
        // and its characters together. The source line stays in the tree.
        engine::LayoutTree::ReleaseGroup(&t.tree, copy->parent);
        EXPECT_EQ(t.tree.live, live) << "every work group released";
    }
}

TEST(MixedLine, NearlyFullPoolKeepsOneWholeReading) {
    FakeModuleScope module;
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixFakeCjk);
    TestImage image = TestImage::Blank(200, 60);
    // The CJK recogniser fails on a line of one character; the module reads
    // five. With 13 nodes the pool holds the line (3), its work copy (3) and
    // the module's copy (2 + 5) and nothing more: a copy of the five back
    // into the work line would run out of nodes, the move needs none.
    for (uint32_t capacity : {13u, 14u, 40u}) {
        SCOPED_TRACE(capacity);
        TestTree t(capacity);
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"a");
        const int32_t live = t.tree.live;
        FakeModule::Get().Reset();
        FakeModule::Get().entries = {{'h', 20, 0, 3, 0, 19},
                                     {'e', 20, 4, 7, 0, 19},
                                     {'l', 20, 8, 11, 0, 19},
                                     {'l', 20, 12, 15, 0, 19},
                                     {'o', 20, 16, 19, 0, 19}};
        // A result of 0 with an empty script: the recogniser fails and only the module's reading
        // is left to use.
        g_mixScript = {{}, {}, 0, 0};
        engine::RecogModeOptions options;
        engine::DecodeRecogMode(0x40002, &options);
        LayoutNode* copy = engine::MakeWorkLine(&t.tree, line);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(engine::RecogLineMixed(&t.tree, options, copy, image.record), 1);
        std::string text;
        for (const LayoutNode* n = copy->child; n != nullptr; n = n->next)
            text.push_back(static_cast<char>(n->cand.codes[0]));
        EXPECT_EQ(text, "hello");
        engine::LayoutTree::ReleaseGroup(&t.tree, copy->parent);
        EXPECT_EQ(t.tree.live, live);
    }
}

}  // namespace

namespace {

// Lowering the top edge by one pixel takes the line from just large enough to one short. The CJK
// recogniser runs twice in both rounds, so it is only the module call, and with it the first
// character, that depends on the size.
TEST(MixedLine, ScanLineLatinPassNeedsTwentyPixels) {
    FakeModuleScope module;
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixFakeCjk);
    TestImage image = TestImage::Blank(200, 60);
    // Read both ways (undecided flow), the CJK reading holds Latin letters;
    // the module reads the line given only when its smaller side is 20 or more.
    for (int16_t top : {int16_t{39}, int16_t{38}}) {
        SCOPED_TRACE(top);
        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abc");
        line->box.top = top;
        // The characters get the same top as the line, so the height is the same whether it is
        // taken from the line box or from the characters.
        for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->box.top = top;
        const int32_t live = t.tree.live;
        FakeModule::Get().Reset();
        FakeModule::Get().entries = {{'o', 20, 0, 9, 0, 19}, {'k', 20, 12, 21, 0, 19}};
        g_mixScript = {{'0', 'l', MixCode("文", 2)}, {2400, 2400, 2400}, 1, 0};
        engine::CharCandidate records[8];
        uint8_t direction = 0x23;
        EXPECT_EQ(engine::RecogScanLine(&t.tree, line, 0x41002, records, 8, &direction, image.record), 1);
        EXPECT_EQ(g_mixScript.calls, 2) << "read both ways";
        EXPECT_EQ(FakeModule::Get().calls, top == 39 ? 1 : 0);
        // The module's "o" (the line rules may make it a capital) or the CJK reading's "0".
        const uint16_t first = records[0].codes[0];
        EXPECT_TRUE(top == 39 ? (first == 'o' || first == 'O') : first == '0') << first;
        EXPECT_EQ(t.tree.live, live);
    }
}

}  // namespace

namespace {

// A mode word with class 1 alone asks for mixed text without the CJK class;
// the mixed reading still reads with the CJK recogniser, with the code's own
// set: GB for Simplified Chinese (and its output form), else the CJK class.
TEST(MixedLine, ClassOneAloneReadsWithTheCodesSet) {
    // Checks the class on three routes: GiveMixedReadingCjkClass called directly, the line driver
    // and the scan-line reader. The last two get only the mask, so they have to add the class
    // themselves; the options changed in this test do not reach them.
    FakeModuleScope module;
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixFakeCjk);
    TestImage image = TestImage::Blank(200, 60);
    struct Case {
        uint16_t modeWord;
        uint16_t cjkClass;
        int16_t form;
    } cases[] = {
        {0x0340, 0x20, 32}, {0x0350, 0x20, 32}, {0x0240, 0x10, 16}, {0x0440, 0x10, 0}, {0x0550, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeWord);
        engine::OcrParams params;
        params.modeWord = c.modeWord;
        const uint32_t mask = engine::ParamsToModeMask(params);
        engine::RecogModeOptions options;
        engine::DecodeRecogMode(mask, &options);
        engine::GiveMixedReadingCjkClass(&options);
        // 0x30 covers the two CJK class bits that the table tells apart, 0x20 and 0x10. The other
        // class flags are masked out because they are not what this test is about.
        EXPECT_EQ(options.classFlags & 0x30, c.cjkClass);
        EXPECT_EQ(engine::LineConversionForm(options), c.form);

        TestTree t;
        LayoutNode* line = t.AddTextLine(t.AddGroup({0, 59, 199, 0}), u"abc");
        FakeModule::Get().Reset();
        // Clears the recorded flags as well, so a value left by the previous mode word cannot
        // satisfy the check after the line driver.
        g_mixScript = {{'a', 'b', 'c'}, {400, 400, 400}, 1, 0, 0};
        uint16_t text[32] = {};
        // Only the flags that reach the fake recogniser matter from here on; the text and the
        // records are output buffers the calls need and are not compared.
        engine::RecogLineToText(&t.tree, line, mask, text, 32, image.record);
        EXPECT_EQ(g_mixScript.classFlags & 0x30, c.cjkClass) << "line driver";
        engine::CharCandidate records[8];
        uint8_t direction = 0x23;
        engine::RecogScanLine(&t.tree, line, mask, records, 8, &direction, image.record);
        EXPECT_EQ(g_mixScript.classFlags & 0x30, c.cjkClass) << "scan-eye line";
    }
    // Without the mixed flag the class flags stay the caller's.
    engine::RecogModeOptions plain;
    // The counterpart: for this mask the call must change nothing, so the full flag word is
    // compared and not just the two CJK bits.
    engine::DecodeRecogMode(0x202, &plain);
    engine::GiveMixedReadingCjkClass(&plain);
    EXPECT_EQ(plain.classFlags, 0x40);
}

}  // namespace
