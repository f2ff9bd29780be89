// Group dumps and the reading of one group: dump names under a fixed clock,
// the work image each makes, and the lines read through a fake line finder
// that records the work image and flow it was handed.

#include "api/document/debug_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/phrase_records.h"
#include "base/image/bmp_file.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"
#include "base/scoped_injection.h"
#include "layout/da_analysis.h"
#include "layout/text_lines.h"
#include "line_fixture.h"
#include "phrase_page.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace engine {
namespace {

// 3 March, 09:05:07.
std::tm FixedClock() {
    // tm_mon counts months from 0 while tm_mday counts days from 1, so 2 and 3 come out as
    // "03-03". The year stays 0, as no expected name shows one.
    std::tm t{};
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

// Takes the box first and puts the flow code ahead of it in the record, with the character size
// last. The mask range is half open: 0, 1 selects members[0] and 1, 2 selects members[1]. The
// default -1, -1 gives the group no members.
constexpr DaGroupRecord Group(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t charSize,
                              int16_t flowCode = 0, int16_t maskFirst = -1, int16_t maskEnd = -1) {
    return {0, flowCode, 0, left, top, right, bottom, maskFirst, maskEnd, charSize};
}

// A page as bare bottom-up rows.
struct Page {
    int width, height, bitCount;
    std::vector<uint8_t> rows;
    // Bytes in one row of the page. Every index into `rows` is built on it, so it must follow the
    // same row layout as the engine's own bitmaps.
    size_t stride() const { return BitmapStride(width, bitCount); }
    // Random bytes.
    Page(int w, int h, int bits, unsigned seed) : width(w), height(h), bitCount(bits) {
        rows.resize(stride() * static_cast<size_t>(h));
        // A seeded mt19937 gives the same bytes on every run, so a failure can be repeated. Random
        // content also makes a cut that is off by one column or row show up as mismatching pixels.
        std::mt19937 random(seed);
        for (auto& b : rows) b = static_cast<uint8_t>(random());
    }
    // 1 bit, every pixel `fill`.
    Page(int w, int h, uint8_t fill) : width(w), height(h), bitCount(1) { rows.assign(stride() * h, fill); }
    // Bit of point (x, y), y from the top.
    int Bit(int x, int y) const { return (rows[stride() * (height - 1 - y) + x / 8] >> (7 - x % 8)) & 1; }
};

// A BMP file read back; y from the top.
struct Dumped {
    // Owns the bitmap that was read and releases it in the destructor. The constructor can only
    // use EXPECT, since ASSERT returns from its function and is not allowed there. A failed read
    // is therefore reported, but the test goes on.
    BITMAPPTR r{};
    explicit Dumped(const std::filesystem::path& path) { EXPECT_EQ(ReadBmpFile(path.c_str(), &r), kBmpReadOk) << path; }
    ~Dumped() { BitmapRelease(&r); }
    // A null header gives size 0, so a size check made with ASSERT stops the test before Bit
    // touches the pixels.
    int width() const { return r.header != nullptr ? r.header->biWidth : 0; }
    int height() const { return r.header != nullptr ? r.header->biHeight : 0; }
    int Bit(int x, int y) const {
        // Works for 1-bit dumps only. Rows are stored bottom-up and the leftmost pixel is the high
        // bit of its byte: x = 10 is in byte 1, shifted right by 5.
        const size_t stride = BitmapStride(width(), 1);
        return (r.bits[stride * (height() - 1 - y) + x / 8] >> (7 - x % 8)) & 1;
    }
};

// The parts are month and day, then hour and minute run together, then seconds, then the box as
// left,top and right,bottom. The box holds the numbers of the caller's record, also when the
// records are halved.
const char* const kName = "[03-03]0905-07(200,100)(599,299).bmp";
const char* const kFrameName = "Frame[03-03]0905-07(200,100)(599,299).bmp";

TEST(DumpPath, NamesFromTheClockAndTheCallersRecord) {
    struct Case {
        const char* directory;
        bool frame;
        DaGroupRecord group;
        const char* expected;
    };
    // The directory gets a slash only when it lacks one, so "/tmp" and "/tmp/" give the same path.
    // Coordinates are printed as they stand, with no check of their order: the last case has the
    // int16_t limits and a bottom above its top.
    const Case cases[] = {
        {"/tmp", false, Group(200, 100, 599, 299, 40), "/tmp/[03-03]0905-07(200,100)(599,299).bmp"},
        {"/tmp", true, Group(200, 100, 599, 299, 40), "/tmp/Frame[03-03]0905-07(200,100)(599,299).bmp"},
        {"/tmp/", false, Group(200, 100, 599, 299, 40), "/tmp/[03-03]0905-07(200,100)(599,299).bmp"},
        {"dumps", false, Group(-3, 0, 32767, -32768, 40), "dumps/[03-03]0905-07(-3,0)(32767,-32768).bmp"},
    };
    for (const Case& c : cases) {
        char path[400];
        ASSERT_TRUE(MakeDumpPath(path, sizeof path, c.directory, c.frame, FixedClock(), c.group)) << c.expected;
        EXPECT_STREQ(path, c.expected);
    }
    // The last second of the year puts the month and time fields at their top values; tm_mon 11
    // must print as 12.
    std::tm lastSecond{};
    lastSecond.tm_mon = 11;
    lastSecond.tm_mday = 31;
    lastSecond.tm_hour = 23;
    lastSecond.tm_min = 59;
    lastSecond.tm_sec = 59;
    char path[400];
    ASSERT_TRUE(MakeDumpPath(path, sizeof path, "d", false, lastSecond, Group(1, 2, 3, 4, 5)));
    EXPECT_STREQ(path, "d/[12-31]2359-59(1,2)(3,4).bmp");
}

TEST(DumpPath, RefusesDirectoriesAndBuffersTooSmall) {
    const DaGroupRecord group = Group(200, 100, 599, 299, 40);
    char path[512];
    const std::string longest(kDumpDirectoryMax - 1, 'd');  // its slash makes the limit
    EXPECT_TRUE(MakeDumpPath(path, sizeof path, longest.c_str(), false, FixedClock(), group));
    EXPECT_TRUE(MakeDumpPath(path, sizeof path, (longest + "/").c_str(), false, FixedClock(), group));
    // The limit counts the closing slash. `longest` + "d" already has kDumpDirectoryMax characters
    // and still needs a slash, so it is one over. `longest` + "dd/" brings its own slash and is
    // two over. An empty directory is refused too and does not stand for the current one.
    for (const std::string& refused : {longest + "d", longest + "dd/", std::string(5000, 'x'), std::string()}) {
        EXPECT_FALSE(MakeDumpPath(path, sizeof path, refused.c_str(), true, FixedClock(), group)) << refused.size();
    }
    EXPECT_FALSE(MakeDumpPath(path, sizeof path, nullptr, false, FixedClock(), group));
    // A buffer one byte short of the name and its end.
    char small[sizeof "/tmp/[03-03]0905-07(200,100)(599,299).bmp" - 1];
    // Filled with a visible character so that the end mark found at small[0] must have been
    // written by the failing call: a refused name leaves an empty string, not a cut-off one.
    std::memset(small, 'z', sizeof small);
    EXPECT_FALSE(MakeDumpPath(small, sizeof small, "/tmp", false, FixedClock(), group));
    EXPECT_EQ(small[0], '\0');
}

// Gives each test an empty directory of its own and holds the dump clock at FixedClock for the
// life of the fixture. Without the fixed clock the tests could not know which file name to open.
struct GroupDump : ::testing::Test {
    testkit::TempDir dir;
    ScopedInjection clock{SetDumpClock, FixedClock};
    std::string directory() const { return dir.path().string(); }
};

// Halved records: (200, 100, 599, 299) is cut out at (100, 50, 299, 149) of
// the page, named with the caller's numbers; a 1-bit dump reports success.
TEST_F(GroupDump, HalvedGroupIsCutFromThePageAndNamedAsGiven) {
    const Page page(320, 160, 1, 5);
    // A keep rectangle leaves the image as cut; halving must not reach it.
    GroupMaskRect members[] = {{10, 20, 30, 40, kMaskKeep}};
    // The box has inclusive ends. Halved it is (100, 50, 299, 149), with 599 / 2 rounded down to
    // 299, which makes 200 columns by 100 rows. The mask range 0, 1 brings in the one keep
    // rectangle.
    const DaGroupRecord group = Group(200, 100, 599, 299, 200, 0, 0, 1);
    struct Case {
        const char* what;
        bool frameCall, plain;
        const char* name;
    };
    for (const Case& c : {Case{"masked dump", false, false, kName}, Case{"dump with frames", true, false, kName},
                          Case{"plain dump", true, true, kFrameName}}) {
        SCOPED_TRACE(c.what);
        // The masked dump and the dump with frames write the same name. If the earlier file
        // stayed, a call that wrote nothing would still pass on the previous case's image.
        std::filesystem::remove(dir.file(c.name));
        // Plain dumps can be asked for only through DumpGroupImageWithFrames, by its last
        // argument. The argument before the directory is the members array, and the 1 after the
        // pixels says the records are in halved units.
        const int32_t status =
            c.frameCall
                ? DumpGroupImageWithFrames(page.width, page.height, 1, page.rows.data(), 1, &group, members,
                                           directory().c_str(), nullptr, nullptr, c.plain ? 1 : 0)
                : DumpGroupImage(page.width, page.height, 1, page.rows.data(), 1, &group, members, directory().c_str());
        EXPECT_EQ(status, 0);
        const Dumped dumped(dir.file(c.name));
        // The sizes are asserted before the pixel loop because Dumped::Bit does no range check of
        // its own.
        ASSERT_EQ(dumped.width(), 200);
        ASSERT_EQ(dumped.height(), 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) ASSERT_EQ(dumped.Bit(x, y), page.Bit(100 + x, 50 + y)) << x << "," << y;
    }
    EXPECT_EQ(group.left, 200) << "the caller's record is not changed";
    EXPECT_EQ(members[0].right, 30) << "nor its members";
}

TEST_F(GroupDump, CharacterSizeRuleDoublesDeeperPages) {
    const Page page(120, 60, 8, 9);
    struct Case {
        int16_t charSize;
        int32_t plain;
        bool frameCall;
        int expectedWidth;
    };
    // The box is 40 by 20 pixels. Size 45 is the last one doubled, to 80 columns, and 46 is the
    // first left at 40. Size 0 falls under the same rule and is doubled, while a plain dump stays
    // at 40 even at size 45.
    const Case cases[] = {
        {45, 0, false, 80}, {46, 0, false, 40}, {45, 0, true, 80},
        {46, 0, true, 40},  {45, 1, true, 40},  // plain dumps are never doubled
        {0, 0, false, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "size " << c.charSize << " plain " << c.plain << " frames " << c.frameCall);
        // Several cases share a file name, so each starts from an empty directory. remove_all
        // takes the directory itself away too, and a dump does not create a missing one, so it has
        // to be made again here.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        const DaGroupRecord group = Group(10, 10, 49, 29, c.charSize);
        // The directory is passed with its closing slash here, so both spellings of a directory
        // are used for real writes across these tests.
        const int32_t status =
            c.frameCall ? DumpGroupImageWithFrames(page.width, page.height, 8, page.rows.data(), 0, &group, nullptr,
                                                   (directory() + "/").c_str(), nullptr, nullptr, c.plain)
                        : DumpGroupImage(page.width, page.height, 8, page.rows.data(), 0, &group, nullptr,
                                         (directory() + "/").c_str());
        EXPECT_EQ(status, 0);
        // The plain flag also changes the name: only plain dumps carry the "Frame" prefix, while
        // the dump that has layout frames painted in does not.
        const char* name = c.plain ? "Frame[03-03]0905-07(10,10)(49,29).bmp" : "[03-03]0905-07(10,10)(49,29).bmp";
        const Dumped dumped(dir.file(name));
        EXPECT_EQ(dumped.width(), c.expectedWidth);
        EXPECT_EQ(dumped.height(), c.expectedWidth / 2);
    }
}

// A black 1-bit page: the member's erase rectangle and the layout's frames
// come out white where the dump kind applies them.
TEST_F(GroupDump, MasksAndFramesByKind) {
    const Page page(64, 32, uint8_t{0});
    // The group's range 1, 2 takes only the second member. Its rectangle is in pixels of the cut
    // image with rows from the top, not in page pixels: columns 20-23 and rows 0-3 of a 32 by 16
    // image.
    const GroupMaskRect members[] = {{99, 99, 99, 99, 0}, {20, 0, 23, 3, kMaskErase}};
    const DaGroupRecord group = Group(8, 4, 39, 19, 60, 0, 1, 2);
    BoxRect frame{10, 6, 13, 9};  // page pixels: image columns 2-5, rows 2-5
    DaRegionRecord item{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const DaResultEx layout{{}, 1, &item, &frame, nullptr, nullptr};
    // A byte copy taken before the calls, compared at the end, shows that no dump wrote to the
    // caller's members.
    const GroupMaskRect before[2] = {members[0], members[1]};
    struct Case {
        const char* what;
        bool frameCall;
        int32_t plain;
        bool masked, framed;
    };
    for (const Case& c : {Case{"masked", false, 0, true, false}, Case{"with frames", true, 0, true, true},
                          Case{"plain", true, 1, false, false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        const int32_t status =
            c.frameCall
                ? DumpGroupImageWithFrames(page.width, page.height, 1, page.rows.data(), 0, &group, members,
                                           directory().c_str(), &layout, nullptr, c.plain)
                : DumpGroupImage(page.width, page.height, 1, page.rows.data(), 0, &group, members, directory().c_str());
        ASSERT_EQ(status, 0);
        const Dumped dumped(
            dir.file(c.plain ? "Frame[03-03]0905-07(8,4)(39,19).bmp" : "[03-03]0905-07(8,4)(39,19).bmp"));
        ASSERT_EQ(dumped.width(), 32);
        // Three probes, where 1 is white: (21, 1) lies in the erase rectangle, (3, 3) in the
        // layout's frame, and (10, 10) in neither. The last must stay black in every case, or an
        // image that came out wholly white would pass the other two for the dump with frames.
        EXPECT_EQ(dumped.Bit(21, 1), c.masked ? 1 : 0);
        EXPECT_EQ(dumped.Bit(3, 3), c.framed ? 1 : 0);
        EXPECT_EQ(dumped.Bit(10, 10), 0);
    }
    EXPECT_EQ(std::memcmp(before, members, sizeof before), 0) << "the caller's members are not changed";
}

TEST_F(GroupDump, FailuresAreReported) {
    const Page page(64, 32, 8, 3);
    const DaGroupRecord group = Group(8, 4, 39, 19, 60);
    // Starts at column 100 of a page 64 columns wide, so nothing is left once the box is kept
    // inside the page. A box that only partly leaves the page is a different matter.
    const DaGroupRecord outside = Group(100, 40, 120, 50, 60);
    const std::string missing = (dir.path() / "no" / "such").string();
    const std::string tooLong = std::string(kDumpDirectoryMax + 1, 'd');
    struct Case {
        const char* what;
        const uint8_t* pixels;
        const DaGroupRecord* group;
        std::string directory;
        int32_t status;
    };
    // Status -2 means the image was made but could not be written. Status -1 covers arguments that
    // cannot be used, found before there is anything to write.
    const Case cases[] = {
        {"the file cannot be written", page.rows.data(), &group, missing, -2},
        {"directory too long", page.rows.data(), &group, tooLong, -1},
        {"no directory", page.rows.data(), &group, "", -1},
        {"no group", page.rows.data(), nullptr, directory(), -1},
        {"no pixels", nullptr, &group, directory(), -1},
        {"box outside the page", page.rows.data(), &outside, directory(), -1},
    };
    // Each failure is tried through all three ways of dumping, which must agree on the status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DumpGroupImage(page.width, page.height, 8, c.pixels, 0, c.group, nullptr, c.directory.c_str()),
                  c.status);
        for (int32_t plain : {0, 1}) {
            EXPECT_EQ(DumpGroupImageWithFrames(page.width, page.height, 8, c.pixels, 0, c.group, nullptr,
                                               c.directory.c_str(), nullptr, nullptr, plain),
                      c.status);
        }
    }
    // Also shows that the dump to "no/such" did not create the missing folders on its way to
    // failing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The fake line finder: records the work image and flow, and puts one line
// with one character over the whole work image (none when told).
struct FinderLog {
    // Counts only the calls that build a tree, not the size queries. The flow starts at -1, which
    // no expected flow uses, so a case that never reached the finder shows up.
    int calls = 0;
    int32_t flow = -1;
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    bool noLines = false;
};
FinderLog g_finder;

// Follows the finder's two-step protocol. A call with a null block asks how many bytes the page
// tree needs; the next call hands over a block of that size, in which the tree is built. Status 0
// with a count of 0 means the call worked but found no lines.
int32_t FakeFindLines(BITMAPPTR* image, void* block, int32_t flow, int32_t* count, LineBoxRecord*, int32_t) {
    if (block == nullptr) return kPageTreeSizeQuery;
    ++g_finder.calls;
    g_finder.flow = flow;
    g_finder.width = image->header->biWidth;
    g_finder.height = image->header->biHeight;
    // The work image is read as 1 bit per pixel whatever the depth of the page, so 24-bit test
    // pages also arrive here in black and white.
    const size_t bytes = BitmapStride(g_finder.width, 1) * static_cast<size_t>(g_finder.height);
    // Copied, because the tests look at the pixels after the reading has returned, and the image
    // belongs to the caller.
    g_finder.bits.assign(image->bits, image->bits + bytes);
    auto* tree = static_cast<LayoutTree*>(block);
    // The nodes lie inside the caller's block, so the tree lives exactly as long as the block and
    // nothing is allocated or freed here.
    LayoutTree::Init(PageTreeNodes(block), tree, kPageTreeNodeCount, kPageTreeNodeCount, kPageTreeGrowth);
    *count = 0;
    if (g_finder.noLines) return 0;
    // Boxes in the tree count rows from the bottom, so top is the larger number: a work image of
    // 200 by 100 gives {0, 99, 199, 0}. The reading has to turn this round to report page boxes
    // with rows from the top.
    const BoxRect all{0, static_cast<int16_t>(g_finder.height - 1), static_cast<int16_t>(g_finder.width - 1), 0};
    LayoutNode* group = LayoutTree::InsertGroup(tree, nullptr, nullptr, all, 0);
    LayoutNode* line = LayoutTree::InsertLine(tree, group, nullptr, nullptr, all, 0);
    LayoutNode* c = LayoutTree::InsertChar(tree, line, nullptr, nullptr, all, 0);
    c->cand.count = 1;
    // The first byte of the two-byte GB code, 0xB0, goes in the low half, which makes the value
    // 0xA1B0. The candidate is set here because FakeRecognizer adds none.
    c->cand.codes[0] = static_cast<uint16_t>(0xB0 | 0xA1 << 8);
    *count = 1;
    return 0;
}

// Reports success and leaves the line as the finder built it, so the results depend only on
// scaling, flow and placement.
int FakeRecognizer(LayoutTree*, LayoutNode*, const RecogModeOptions&, int16_t, int16_t, int16_t, BITMAPPTR) {
    return 1;
}

struct GroupReading : ::testing::Test {
    void SetUp() override {
        // A GB code table whose every entry is an ideograph.
        std::string table(8178 * 2 * 2, '\0');
        // Two runs of 8178 entries with the same content, each entry two bytes with the low byte
        // first. The values go from 0x5000 to 0x6FF1, inside the Unicode block of CJK ideographs.
        for (size_t i = 0; i < 8178 * 2; ++i) {
            const auto u = static_cast<uint16_t>(0x5000 + i % 8178);
            table[2 * i] = static_cast<char>(u & 0xFF);
            table[2 * i + 1] = static_cast<char>(u >> 8);
        }
        dir.write("tab_gb.dat", table);
        OcrSetResourcePath(dir.path().string().c_str());
        // The log is a global, so it is cleared for each test; otherwise a `noLines` left set by
        // one test would make the next fail.
        g_finder = FinderLog();
    }

    testkit::TempDir dir;
    linedriver_test::FakeModuleScope module;
    ScopedInjection finder{SetFindTextLinesCJK, FakeFindLines};
    ScopedInjection recognizer{SetCjkLineRecognizer, FakeRecognizer};
};

// Gathers the four sides so that one EXPECT_EQ compares them together and prints the whole box on
// a mismatch.
std::vector<int32_t> BoxOf(const CharCandidate& c) {
    return {c.left, c.top, c.right, c.bottom};
}

TEST_F(GroupReading, ScaleFlowAndPlacement) {
    const Page page(640, 320, 24, 21);
    struct Case {
        const char* what;
        int32_t halving;
        DaGroupRecord group;
        uint32_t mask;
        int workWidth;
        int32_t flow;
        std::vector<int32_t> box;
    };
    // The box is 200 columns wide. Size 45 or less doubles the work image to 400, and the rule
    // looks at the size after halving: 92 becomes 46 and stays, 90 becomes 45 and doubles. The
    // group's own flow code decides the flow, 16 giving 32 and 0 giving 16, whichever orientation
    // bits the mask has. The last box is cut to columns 0-639 and rows 250-319 before it is read.
    const Case cases[] = {
        {"size 46 at its own size", 0, Group(100, 50, 299, 149, 46), 0x1002, 200, 16, {100, 50, 299, 149}},
        {"size 45 doubled", 0, Group(100, 50, 299, 149, 45), 0x1002, 400, 16, {100, 50, 299, 149}},
        {"halved records", 1, Group(200, 100, 599, 299, 92), 0x1002, 200, 16, {100, 50, 299, 149}},
        {"halved size 90 doubled", 1, Group(200, 100, 599, 299, 90), 0x1002, 400, 16, {100, 50, 299, 149}},
        {"vertical group, landscape mask", 0, Group(100, 50, 299, 149, 46, 16), 0x1002, 200, 32, {100, 50, 299, 149}},
        {"vertical group, no orientation", 0, Group(100, 50, 299, 149, 46, 16), 0x0002, 200, 32, {100, 50, 299, 149}},
        {"vertical group, both bits", 0, Group(100, 50, 299, 149, 46, 16), 0x3002, 200, 32, {100, 50, 299, 149}},
        {"horizontal group, portrait mask", 0, Group(100, 50, 299, 149, 46, 0), 0x2002, 200, 16, {100, 50, 299, 149}},
        {"box kept inside the page", 0, Group(-20, 250, 700, 400, 46), 0x1002, 640, 16, {0, 250, 639, 319}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a case that never reaches the finder cannot pass on the
        // previous case's numbers.
        g_finder = FinderLog();
        std::vector<CharCandidate> out(8);
        ASSERT_EQ(RecogGroupCandidates(page.width, page.height, 24, page.rows.data(), c.halving, c.mask, out.data(), 8,
                                       &c.group, nullptr),
                  0);
        EXPECT_EQ(g_finder.width, c.workWidth);
        EXPECT_EQ(g_finder.flow, c.flow);
        // Boxes come back in page pixels with rows from the top, also when the work image was
        // doubled: its 400 columns map back to 100-299.
        EXPECT_EQ(BoxOf(out[0]), c.box);
        // The list has no separate length; the entry after the last character marks its end in
        // `count`.
        EXPECT_EQ(out[1].count, kCandidateListEnd);
        EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::English)) << "resources released";
    }
}

// A top-down page (negative height) reads as the same page given bottom-up.
TEST_F(GroupReading, TopDownPageReadsLikeBottomUp) {
    for (const int bitCount : {1, 8, 24}) {
        SCOPED_TRACE(bitCount);
        const Page page(150, 90, bitCount, 33);
        Page topDown = page;
        // Copies the rows in reverse order, so the first row in memory is the top one. The bytes
        // within a row stay as they are.
        for (int y = 0; y < page.height; ++y) {
            std::memcpy(topDown.rows.data() + page.stride() * y,
                        page.rows.data() + page.stride() * (page.height - 1 - y), page.stride());
        }
        // The left edge at 17 falls one bit into a byte of the 1-bit page, so the cut cannot be
        // made by copying whole bytes.
        const DaGroupRecord group = Group(17, 11, 130, 70, 45);
        std::vector<CharCandidate> up(8), down(8);
        ASSERT_EQ(RecogGroupCandidates(page.width, page.height, bitCount, page.rows.data(), 0, 0x1002, up.data(), 8,
                                       &group, nullptr),
                  0);
        // Kept as a copy because the next reading overwrites the log.
        const std::vector<uint8_t> upImage = g_finder.bits;
        ASSERT_EQ(RecogGroupCandidates(page.width, -page.height, bitCount, topDown.rows.data(), 0, 0x1002, down.data(),
                                       8, &group, nullptr),
                  0);
        EXPECT_EQ(g_finder.bits, upImage) << "the same work image";
        // Two entries are compared: the one character and the end mark after it.
        EXPECT_EQ(std::memcmp(up.data(), down.data(), sizeof(CharCandidate) * 2), 0);
        EXPECT_EQ(BoxOf(down[0]), (std::vector<int32_t>{17, 11, 130, 70}));
    }
}

TEST_F(GroupReading, Failures) {
    const Page page(200, 100, 24, 4);
    const DaGroupRecord group = Group(10, 10, 109, 59, 46);
    const DaGroupRecord outside = Group(300, 10, 400, 59, 46);
    // Everything but the four varied arguments is fixed and valid, so each failure below has a
    // single cause.
    auto read = [&](const uint8_t* pixels, CharCandidate* out, int32_t capacity, const DaGroupRecord* g) {
        return RecogGroupCandidates(page.width, page.height, 24, pixels, 0, 0x1002, out, capacity, g, nullptr);
    };
    std::vector<CharCandidate> out(4);
    EXPECT_EQ(read(page.rows.data(), nullptr, 4, &group), -1);
    // A junk count is planted first, so that the end mark found afterwards must come from the
    // failing call. Callers can then walk the list without looking at the status.
    out[0].count = 7;
    // A capacity of 1 holds the end mark but no character, and is refused.
    EXPECT_EQ(read(page.rows.data(), out.data(), 1, &group), -1);
    EXPECT_EQ(out[0].count, kCandidateListEnd);
    EXPECT_EQ(read(page.rows.data(), out.data(), 4, nullptr), -1);
    EXPECT_EQ(read(nullptr, out.data(), 4, &group), -1);
    EXPECT_EQ(read(page.rows.data(), out.data(), 4, &outside), -1);
    g_finder.noLines = true;
    out[0].count = 7;
    EXPECT_EQ(read(page.rows.data(), out.data(), 4, &group), -4);
    EXPECT_EQ(out[0].count, kCandidateListEnd);
    // Lines are found again from here on, so the failures below come from the missing services and
    // not from an empty page.
    g_finder.noLines = false;
    {
        // Without language data the reading stops at -2; the services are back at the end of the
        // block, or the next case would give -2 instead of -3.
        ScopedInjection none{SetLanguageDataServices, nullptr};
        EXPECT_EQ(read(page.rows.data(), out.data(), 4, &group), -2);
    }
    {
        ScopedInjection none{SetFindTextLinesCJK, nullptr};
        EXPECT_EQ(read(page.rows.data(), out.data(), 4, &group), -3);
        // Scale switch 0 reports the missing finder with the same status as the call without
        // frames.
        EXPECT_EQ(RecogGroupCandidatesWithFrames(page.width, page.height, 24, page.rows.data(), 0, 0x1002, out.data(),
                                                 4, &group, nullptr, nullptr, nullptr, 0),
                  -3);
    }
    EXPECT_EQ(RecogGroupCandidatesWithFrames(page.width, -page.height, 24, page.rows.data(), 0, 0x1002, out.data(), 4,
                                             &group, nullptr, nullptr, nullptr, 0),
              -1)
        << "top-down pages only through RecogGroupCandidates";
}

// Scale switch 0: frames painted before the lines are found. Scale switch 1:
// the probe chooses; thick lines are read on the probe's own image and tree.
TEST_F(GroupReading, WithFramesPaintsOrProbes) {
    const Page black(200, 100, uint8_t{0});
    // The box is 100 columns by 50 rows. Size 30 would double a deeper page, which is what the
    // width check below relies on.
    const DaGroupRecord group = Group(20, 10, 119, 59, 30);
    BoxRect frame{30, 20, 33, 23};  // image columns 10-13, rows 10-13 from the top
    DaRegionRecord item{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const DaResultEx layout{{}, 1, &item, &frame, nullptr, nullptr};
    std::vector<CharCandidate> out(4);
    ASSERT_EQ(RecogGroupCandidatesWithFrames(black.width, black.height, 1, black.rows.data(), 0, 0x1002, out.data(), 4,
                                             &group, nullptr, &layout, nullptr, 0),
              0);
    ASSERT_EQ(g_finder.width, 100) << "1-bit pages are never doubled";
    const size_t stride = BitmapStride(100, 1);
    // Reads the log afresh at each call, so the same helper serves the second reading too. The 49
    // is the last of the work image's 50 rows, which are stored bottom-up.
    auto bit = [&](int x, int yTop) { return (g_finder.bits[stride * (49 - yTop) + x / 8] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(bit(11, 11), 1) << "frame painted";
    EXPECT_EQ(bit(20, 20), 0);
    g_finder = FinderLog();
    // The same layout is passed, but with scale switch 1 its frame must leave no mark on the
    // image.
    ASSERT_EQ(RecogGroupCandidatesWithFrames(black.width, black.height, 1, black.rows.data(), 0, 0x1002, out.data(), 4,
                                             &group, nullptr, &layout, nullptr, 1),
              0);
    EXPECT_EQ(bit(11, 11), 0) << "nothing painted";

    const Page page(400, 200, 24, 8);
    struct Case {
        const char* what;
        DaGroupRecord group;
        int calls, workWidth;
        int32_t flow;
    };
    // The fake finder's line is as tall as the image, so the box height decides here, not the
    // character size. Size 30 with 100 rows keeps the probe's 200 columns after one finder call,
    // though the size rule alone would double it. Size 90 with 40 rows is doubled, and the lines
    // are found a second time on 400 columns.
    const Case cases[] = {
        {"lines of 100 rows: the probe's image", Group(20, 10, 219, 109, 30), 1, 200, 16},
        {"vertical group through the probe", Group(20, 10, 219, 109, 30, 16), 1, 200, 32},
        {"lines of 40 rows: doubled", Group(20, 10, 219, 49, 90), 2, 400, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_finder = FinderLog();
        ASSERT_EQ(RecogGroupCandidatesWithFrames(page.width, page.height, 24, page.rows.data(), 0, 0x1002, out.data(),
                                                 4, &c.group, nullptr, nullptr, nullptr, 1),
                  0);
        EXPECT_EQ(g_finder.calls, c.calls);
        EXPECT_EQ(g_finder.width, c.workWidth);
        EXPECT_EQ(g_finder.flow, c.flow);
        EXPECT_EQ(BoxOf(out[0]), (std::vector<int32_t>{c.group.left, c.group.top, c.group.right, c.group.bottom}));
    }
}

// `ocrtool groups` lays a rendered English page out, reads each group on its
// own and dumps its image.
TEST(OcrtoolGroups, ReadsAndDumpsEveryGroup) {
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const LanguageModuleOps* english = InstalledLanguageModule(LanguageFamily::English);
    if (english == nullptr || english->recognizeLine == nullptr) GTEST_SKIP() << "no English line reading";
    const std::vector<std::string> lines = {"Quick brown foxes jump", "over lazy dogs and", "then rest quietly"};
    testkit::TempDir dir;
    // The words of the page go into the directory that the command names as its resources, so the
    // tool must be started after this.
    phrase_test::WriteEnglishWords(dir, lines);
    const phrase_test::TextPage page = phrase_test::RenderPage(font, lines, 32);
    testkit::WriteBmp(dir.path() / "page.bmp", page.grey);
    const std::filesystem::path dumps = dir.path() / "dumps";
    // Made beforehand, since a dump into a missing folder fails with -2.
    std::filesystem::create_directories(dumps);
    const std::filesystem::path out = dir.path() / "out.txt";
    const std::string command = std::string(OCRTOOL_PATH) + " groups '" + (dir.path() / "page.bmp").string() +
                                "' --lang 5 --resources '" + dir.path().string() + "' --dump '" + dumps.string() +
                                "' > '" + out.string() + "'";
    // std::system returns a wait status, not the exit code; WEXITSTATUS takes the code out of it.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("group "), std::string::npos) << text.str();
    // The newline in the pattern makes the text end where the printed line ends, so a reading with
    // extra characters after it does not match.
    for (const std::string& line : lines) EXPECT_NE(text.str().find(line + "\n"), std::string::npos) << text.str();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
        EXPECT_EQ(entry.path().extension(), ".bmp");
        const Dumped dumped(entry.path());
        EXPECT_GT(dumped.width(), 0);
        ++files;
    }
    // How many groups the three lines form is left to the layout, so only one dump is required.
    EXPECT_GE(files, 1);
}

// The flow the layout analysis hands its line finder for each mask: the
// one the mask names, or automatic when it names both or neither (a vertical
// mask was laid out as horizontal text, and a bare CJK language code as
// horizontal where the document call lays the page out automatically).
int32_t g_layoutFlowSeen = -1;
// The 0 it returns gives the layout nothing to work with, so LayOutPageGroups ends with a negative
// status. By then the flow has been recorded, which is all the test needs.
int32_t RecordLayoutFlow(BITMAPPTR*, void*, int32_t flow, int32_t*, LineBoxRecord*, int32_t, uint16_t) {
    g_layoutFlowSeen = flow;
    return 0;
}

TEST(LayOutPageGroups, FlowOfTheMask) {
    ScopedInjection finder{SetDaLineFinder, RecordLayoutFlow};
    const struct {
        uint32_t mask;
        int32_t flow;
    } cases[] = {
        {3, kDaFlowAutomatic},
        {kModeLandscape | 3, kDaFlowHorizontal},
        {kModePortrait | 3, kDaFlowVertical},
        {kModeLandscape | kModePortrait | 3, kDaFlowAutomatic},
        {kModePortrait | 5, kDaFlowHorizontal},  // codes above 3 read horizontal text only
    };
    // A row of 48 pixels takes 144 bytes, a multiple of 4, so the rows need no padding.
    std::vector<uint8_t> white(48 * 3 * 32, 255);
    for (const auto& c : cases) {
        g_layoutFlowSeen = -1;
        DaResult layout{};
        EXPECT_LT(LayOutPageGroups(48, 32, 24, white.data(), c.mask, &layout), 0);
        EXPECT_EQ(g_layoutFlowSeen, c.flow) << std::hex << c.mask;
    }
}

// `ocrtool groups` on a two-column Chinese page: the CJK page layout finds
// its lines and the grouping one group per column, each printed, and read
// where the build has made its resource folder (the sanitizer build makes
// none: there ocrtool says why the groups are not read and exits 1).
TEST(OcrtoolGroups, OneGroupPerColumnOfAChinesePage) {
    const std::filesystem::path font = testkit::FindFont("NotoSansCJK-Regular.ttc");
    if (font.empty()) GTEST_SKIP() << "fonts-noto-cjk missing";
    testkit::CjkPageOptions o;
    o.width = 900;
    o.height = 700;
    o.font = font;
    o.faceIndex = testkit::FindFaceIndex(font, "Noto Sans CJK SC");
    o.pixelSize = 36;
    o.columns = 2;
    const testkit::ComposedPage page = testkit::ComposeCjkPage(o);
    ASSERT_EQ(page.truth.blocks.size(), 2u);
    testkit::TempDir dir;
    testkit::WriteBmp(dir.path() / "page.bmp", testkit::PageBits(page.grey));
    const std::filesystem::path out = dir.path() / "out.txt";
    const std::string command = std::string(OCRTOOL_PATH) + " groups '" + (dir.path() / "page.bmp").string() +
                                "' --lang 2 > '" + out.string() + "' 2> /dev/null";
    // Climbs from the tool's path to the folder three levels up: for a/b/c/ocrtool this is
    // a/resources. The command names no resource folder, so the tool has to find one itself.
    const std::filesystem::path resources =
        std::filesystem::path(OCRTOOL_PATH).parent_path().parent_path().parent_path() / "resources";
    const bool readable = std::filesystem::exists(resources / "phgbk30.dat");
    // Exit code 1 is the expected result without resources, and the groups must still have been
    // printed.
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), readable ? 0 : 1);
    std::ifstream in(out);
    std::vector<testkit::PageBox> groups;
    int textLines = 0;
    // A line that parses as "group" and four numbers is a group's box; any other line that is not
    // empty counts as text that was read.
    for (std::string line; std::getline(in, line);) {
        testkit::PageBox b;
        if (std::sscanf(line.c_str(), "group %d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom) == 4)
            groups.push_back(b);
        else if (!line.empty())
            ++textLines;
    }
    if (readable) {
        EXPECT_GE(textLines, 2) << "the groups were laid out but not read";
    }
    ASSERT_EQ(groups.size(), 2u);
    // Sorted from left to right to pair the groups with the page's blocks, so the order in which
    // the tool prints them does not matter.
    std::sort(groups.begin(), groups.end(),
              [](const testkit::PageBox& a, const testkit::PageBox& b) { return a.left < b.left; });
    for (size_t i = 0; i < 2; ++i) EXPECT_GE(testkit::BoxIoU(groups[i], page.truth.blocks[i]), 0.9) << i;
}

// A running header over its rule and a ruled table: the layout finds the
// header and the table's rows as text, not only the caption below them.
TEST(PageLayout, TextBesideRulesBecomesGroups) {
    const auto font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    const int width = 760, height = 420;
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height, 255);  // bottom-up rows
    // Gives the address of a pixel with y counted from the top, turning it into the bottom-up row.
    // It changes nothing itself; the callers write through it.
    auto dark = [&](int x, int y) { return &grey[static_cast<size_t>(height - 1 - y) * width + x]; };
    auto put = [&](const char* words, int x, int y) {
        testkit::RenderOptions options;
        options.pixelSize = 16;
        options.margin = 0;
        const testkit::RenderedText text = testkit::RenderText(font, words, options);
        // Keeps the darker of the two pixels, so the white around the letters does not wipe out a
        // rule already drawn there. The result is the first row below the text image, which places
        // the header's rule.
        for (int ty = 0; ty < text.grey.height; ++ty)
            for (int tx = 0; tx < text.grey.width; ++tx)
                *dark(x + tx, y + ty) = std::min(*dark(x + tx, y + ty), text.grey.at(tx, ty));
        return y + text.grey.height;
    };
    // Fills a rectangle with both ends included, so equal ends give a line one pixel thick.
    auto rule = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) *dark(x, y) = 30;
    };
    const int headerBottom = put("Project Handbook", 20, 40);
    rule(20, 740, headerBottom + 2, headerBottom + 2);
    // The rules lie 26 rows apart, and the cell text starts 5 rows below its upper rule.
    const int rows[] = {120, 146, 172};
    for (int r : rows) rule(30, 730, r, r);
    for (int x : {30, 250, 730}) rule(x, x, rows[0], rows[2]);
    put("verbose", 44, rows[0] + 5);
    put("prints every step of the build", 264, rows[0] + 5);
    put("quiet", 44, rows[1] + 5);
    put("prints only warnings and errors", 264, rows[1] + 5);
    put("Table 2.4: Options of the build script", 200, 220);

    DaResult layout{};
    ASSERT_EQ(LayOutPageGroups(width, height, 8, grey.data(), 5, &layout), 0);
    // Every piece of text lies in some group; how they are grouped is the
    // layout's own judgement.
    auto covered = [&](int x, int y) {
        // Box ends are inclusive, and lying in any one group is enough.
        for (int i = 0; i < layout.groupCount; ++i) {
            const DaGroupRecord& g = layout.groups[i];
            if (g.left <= x && x <= g.right && g.top <= y && y <= g.bottom) return true;
        }
        return false;
    };
    // The points lie just inside the drawn text: the header starts at (20, 40), the first cell at
    // (44, 125), the second-column cell at (264, 151) and the caption at (200, 220).
    EXPECT_TRUE(covered(60, 50)) << "the running header";
    EXPECT_TRUE(covered(60, rows[0] + 12)) << "the table's first cell";
    EXPECT_TRUE(covered(400, rows[1] + 12)) << "a cell of the second column";
    EXPECT_TRUE(covered(400, 228)) << "the caption";
    // The groups belong to the layout and `covered` reads them, so they are freed only after the
    // last check.
    DaFreeData(&layout);
}

}  // namespace
}  // namespace engine
