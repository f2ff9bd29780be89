// The single-phrase road end to end (strip image, scan-eye process,
// grouping, English line reading) and the line rectangles of caller boxes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "line_fixture.h"
#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/scan_eye_process.h"
#include "base/data_file.h"
#include "base/image/packed_dib.h"
#include "base/scoped_injection.h"
#include "layout/box_list_lines.h"
#include "testkit/bmp_writer.h"
#include "testkit/packed_dib.h"
#include "testkit/strip_render.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

constexpr uint32_t kEnglish = 5;
constexpr int32_t kUnits = 1024;

// Result of one phrase call as ReadStrip decodes it. text and boxes grow together, so text[i] and
// boxes[i] belong to the same character.
struct Reading {
    int32_t status = 0;
    std::string text;
    std::vector<std::vector<uint16_t>> boxes;  // left, top, right, bottom per character
};

// Packs the grey image as a 24-bit bitmap, hands the engine just the pixels behind the header, and
// decodes the units it writes. The buffer starts as zeros, so a call that writes nothing reads
// back as empty text.
Reading ReadStrip(const testkit::GreyImage& grey, int32_t rightHand) {
    std::vector<uint8_t> block = testkit::PackedDib(grey, 24);
    std::vector<uint16_t> out(kUnits, 0);
    Reading r;
    r.status =
        engine::OcrRecogSinglePhrase(grey.width, grey.height, 24, block.data() + engine::kBitmapHeaderSize, kEnglish,
                                     engine::kFlowOrientHorizontal, rightHand, out.data(), kUnits, nullptr, nullptr, 0);
    // A record is five units: code, left, top, right, bottom. A code of 0 ends the text, and the
    // size test keeps a partial record from being read: 1024 units hold 204 whole records, and the
    // last 4 units are left over.
    for (size_t i = 0; i + 5 <= out.size() && out[i] != 0; i += 5) {
        r.text.push_back(static_cast<char>(out[i]));
        r.boxes.push_back({out[i + 1], out[i + 2], out[i + 3], out[i + 4]});
    }
    return r;
}

// Gives each test its own temporary resource directory with a small English dictionary and a
// rendered strip of kText. GTEST_SKIP leaves SetUp at once, so a skipped test has no dictionary
// and no strip, and its body does not run.
struct ScanEyeProcess : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        if (!HaveEnglishLineReading()) GTEST_SKIP() << "the English module reads no lines in this build";
        wordlists::WordList8 list;
        for (const char* word : {"quick", "brown", "foxes", "jump", "fox"}) list.Add(word, 1);
        // Adds one word per length from 2 to 25, "qq" up to 25 letters, with the value 8 where the
        // real words have 1.
        for (size_t n = 2; n <= 25; ++n) list.Add(std::string(n, 'q'), 8);
        dir.write("dict_eng.dat", list.EnglishBytes());
        // The resource path is engine-wide state, not part of the fixture, so every test has to
        // point it at its own directory before the first reading.
        engine::OcrSetResourcePath(dir.path().string().c_str());
        strip = testkit::RenderStrip(font, kText);
    }
    // GoogleTest calls this after a skipped or failed SetUp as well, so it must work when no
    // language was loaded.
    void TearDown() override { engine::FreeRecogLanguages(); }

    // Both the rendered text and the expected reading. It opens with a capital Q while the
    // dictionary holds "quick", so the reading has to keep the case of the image.
    static constexpr const char* kText = "Quick brown foxes jump";
    std::filesystem::path font;
    testkit::TempDir dir;
    testkit::Strip strip;
};

TEST_F(ScanEyeProcess, ReadsTheCentralLineOfAStrip) {
    // Both values of the hand argument must give the same text and equally good boxes for this
    // horizontal strip.
    for (int32_t rightHand : {1, 0}) {
        SCOPED_TRACE(rightHand);
        const Reading r = ReadStrip(strip.grey, rightHand);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.text, kText);
        // Every character's box (rows from the top) lies on the central line.
        for (size_t i = 0; i < r.boxes.size(); ++i) {
            // Boxes of spaces are not held to the line's bounds; the index is good for both
            // containers because ReadStrip fills them in step.
            if (r.text[i] == ' ') continue;
            const std::vector<uint16_t>& b = r.boxes[i];
            // One pixel of slack on each side, with the 1 added to the smaller side so that
            // nothing is subtracted from an edge that may be 0. For a line starting at 10, a box
            // starting at 9 passes and one at 8 does not.
            EXPECT_GE(b[0] + 1, strip.central.left) << r.text[i];
            EXPECT_LE(b[2], strip.central.right + 1) << r.text[i];
            EXPECT_GE(b[1] + 1, strip.central.top) << r.text[i];
            EXPECT_LE(b[3], strip.central.bottom + 1) << r.text[i];
        }
    }
}

// Strips of small text (16 and 20 pixels) are read doubled, as the line
// call reads them, and their boxes come back in the strip's own pixels.
TEST_F(ScanEyeProcess, SmallTextIsReadDoubledWithBoxesInStripPixels) {
    // The fixture's strip uses the default size, so these sizes need strips of their own, rendered
    // from the same font and text.
    for (int size : {16, 20}) {
        SCOPED_TRACE(size);
        testkit::StripOptions options;
        options.pixelSize = size;
        const testkit::Strip small = testkit::RenderStrip(font, kText, options);
        const Reading r = ReadStrip(small.grey, 1);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.text, kText);
        for (size_t i = 0; i < r.boxes.size(); ++i) {
            if (r.text[i] == ' ') continue;
            const std::vector<uint16_t>& b = r.boxes[i];
            // The limits come from the undoubled strip. A box left in doubled pixels, say a right
            // edge of 400 for 200, would run past them towards the end of the line.
            EXPECT_GE(b[0] + 1, small.central.left) << r.text[i];
            EXPECT_LE(b[2], small.central.right + 1) << r.text[i];
            EXPECT_GE(b[1] + 1, small.central.top) << r.text[i];
            EXPECT_LE(b[3], small.central.bottom + 1) << r.text[i];
        }
    }
}

// Runs the command-line tool as a separate process on a saved copy of the strip. The resource path
// set in SetUp does not reach that process, so the directory is passed again with --resources.
TEST_F(ScanEyeProcess, OcrtoolPhrasePrintsTheCentralLine) {
    testkit::WriteBmp(dir.path() / "strip.bmp", strip.grey);
    const std::filesystem::path out = dir.path() / "out.txt";
    // The temporary paths stand in single quotes so that the shell does not split them at spaces.
    // The redirection puts the printed text where the test can read it.
    const std::string command = std::string(OCRTOOL_PATH) + " phrase '" + (dir.path() / "strip.bmp").string() +
                                "' --lang 5 --resources '" + dir.path().string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    // Only the first printed line is compared; whatever the tool prints after it does not matter
    // here.
    std::getline(in, line);
    EXPECT_EQ(line, kText);
}

// An image with specks and no text must end in its own status, so a caller can tell it from a
// reading that succeeded.
TEST_F(ScanEyeProcess, SpecksOnlyLeaveNothing) {
    EXPECT_EQ(ReadStrip(testkit::SpeckStrip(300, 60, 25, 3), 1).status, engine::kSdkNothingLeft);
}

TEST_F(ScanEyeProcess, AnImageSizeFieldOfZeroIsNotTrusted) {
    // The copy is sized from width, height and bit count.
    std::vector<uint8_t> block = testkit::PackedDib(strip.grey, 24);
    auto* header = reinterpret_cast<engine::tagBITMAPINFOHEADER*>(block.data());
    header->biSizeImage = 0;
    // The process takes the address of this pointer and could replace it, so header keeps the
    // original value for the comparison at the end.
    engine::PackedDib image = header;
    engine::OcrParams params;
    engine::OcrImageRequest request;
    // Fills the options and both sets of the request from the language code. It has to come before
    // OcrSetupParams, which turns the request into the parameters.
    engine::OcrDecodeModeMask(kEnglish, &request.options, &request.set, &request.outputSet);
    request.iFlowOrient = engine::kFlowOrientHorizontal;
    engine::OcrSetupParams(&params, request);
    engine::ScanResult scan;
    const int32_t status = engine::RunScanEyeProcess(&image, &params, true, &scan);
    // The process answers success with a small positive number, unlike the phrase call's 0, and
    // the test pins only the range 1 to 5.
    EXPECT_GE(status, 1);
    EXPECT_LE(status, 5);
    // Has to be an ASSERT, because the next check reads through the pointer.
    ASSERT_NE(scan.list, nullptr);
    // 0xFFFF is the unit that closes a character list, so finding it in first place would mean
    // that no character was read.
    EXPECT_NE(scan.list[0], 0xFFFF);
    EXPECT_EQ(image, header) << "the caller's image stays";
    // The list belongs to the scan result and is released through it; the caller's bitmap is not
    // part of it and lives in block.
    engine::FreeScanResult(&scan);
}

// Fails the n-th ZeroAlloc call from now on (1-based); counts the calls.
int g_failAt = 0;
int g_calls = 0;
// Answers true for exactly one call after g_calls is set back to 0. With g_failAt at 3, calls 1
// and 2 pass, call 3 fails and call 4 passes again, so each run tests recovery from a single
// failure. With g_failAt at 0 the counting starts past it and nothing fails.
bool FailNth() {
    return ++g_calls == g_failAt;
}

// Repeats the same reading while moving the failure one allocation further each time, until a run
// needs fewer allocations than the failing number. That covers every allocation on the way without
// knowing how many there are.
TEST_F(ScanEyeProcess, AllocationFailuresGiveTheirStatus) {
    const std::set<int32_t> known = {engine::kSdkFailure,  engine::kSdkNoTree,     engine::kSdkNoComponents,
                                     engine::kSdkNoBuffer, engine::kSdkLineFailed, -1};
    std::set<int32_t> seen;
    engine::ScopedInjection hook(engine::SetZeroAllocFailureHook, FailNth);
    for (g_failAt = 1; g_failAt < 400; ++g_failAt) {
        // The count must start over for each run, or g_failAt would no longer mean the n-th
        // allocation of this reading.
        g_calls = 0;
        const Reading r = ReadStrip(strip.grey, 1);
        // The failing call was not reached. If a run makes 40 allocations, this first holds at
        // g_failAt 41 and ends the sweep.
        if (g_calls < g_failAt) {
            // Nothing failed: the run is whole.
            EXPECT_EQ(r.status, 0);
            break;
        }
        // Status 0 after a failed allocation is allowed, since some allocations may be
        // dispensable. If the run does fail, the status must be a known one and the caller's
        // buffer must hold no text.
        if (r.status != 0) {
            EXPECT_TRUE(known.count(r.status) == 1) << std::hex << r.status << " at call " << std::dec << g_failAt;
            EXPECT_TRUE(r.text.empty());
        }
        seen.insert(r.status);
    }
    // Reaching 400 would mean that the sweep ended without a run free of failures, so part of the
    // allocations would be untested.
    EXPECT_LT(g_failAt, 400);
    // The copy of the image (reported as the failure word), the node tree,
    // the component list and the character buffer.
    for (int32_t status : {engine::kSdkFailure, engine::kSdkNoTree, engine::kSdkNoComponents, engine::kSdkNoBuffer}) {
        EXPECT_EQ(seen.count(status), 1u) << std::hex << status;
    }
}

TEST_F(ScanEyeProcess, LineRecognitionFailureKeepsAndFreesTheBuffer) {
    // Resources that cannot be loaded make the line reading fail; the
    // character buffer stays in the scan result and is freed by the caller
    // (the sanitizer build checks that nothing leaks).
    engine::OcrSetResourcePath((dir.path() / "missing").string().c_str());
    // The new path takes effect because resources are loaded during the reading and not in SetUp.
    EXPECT_EQ(ReadStrip(strip.grey, 1).status, engine::kSdkLineFailed);
}

// A grouping that removes every group and reports failure, to drive the process into its grouping
// error.
struct Emptying : engine::CGroupingBase {
    bool Group(engine::CCNodeTree* tree) override {
        while (tree->firstGroup != nullptr) engine::CCNodeTree::ReleaseGroup(tree, tree->firstGroup);
        return false;
    }
};
// Passes ownership of the new object to the engine; no pointer to it is kept here.
engine::CGroupingBase* MakeEmptying(engine::CHDBitmap*, const engine::OcrParams*, int32_t, uint16_t) {
    return new Emptying;
}

TEST_F(ScanEyeProcess, AGroupingThatLeavesNothingFails) {
    engine::ScopedInjection grouping(engine::SetGroupingFactory, MakeEmptying);
    EXPECT_EQ(ReadStrip(strip.grey, 1).status, engine::kSdkGroupingFailed);
}

// The code joins two hex digits. The high one is 1 for the right hand and 2 for the left; the low
// one is 2 for flow 16, 1 for flow 32 and 3 for flow 0. So right hand with flow 16 gives 0x12,
// which is 18, and left hand with flow 0 gives 0x23, which is 35.
TEST(ScanEyeFlow, FlowCodeOfHandAndFlowByte) {
    struct Case {
        bool rightHand;
        uint8_t flow;
        int32_t code;
    };
    const Case cases[] = {{true, 16, 18}, {false, 32, 33}, {true, 0, 19}, {false, 0, 35}, {false, 16, 34}};
    for (const Case& c : cases) {
        engine::OcrParams params;
        params.flow = c.flow;
        EXPECT_EQ(engine::ScanEyeFlowCode(c.rightHand, params), c.code) << c.rightHand << " " << int{c.flow};
    }
}

// ---- Line rectangles.

constexpr int kWidth = 300, kHeight = 60;
// Marks in the caller's box list: kLine closes one line, kEnd closes the whole list.
constexpr uint16_t kLine = 0xFFFF, kEnd = 0xFFFE;

struct Rects {
    int32_t status;
    uint16_t first;               // the caller's first unit after the call
    std::vector<uint16_t> units;  // up to and without the closing 0
};

// Calls the extraction on a white page unless pixels are given, and collects the units it wrote.
// Only the box list says where characters are, as the white page has no ink.
Rects Extract(const std::vector<uint16_t>& list, int32_t resultSize = 256, const uint8_t* pixels = nullptr) {
    static const std::vector<uint8_t> white(static_cast<size_t>(engine::BitmapStride(kWidth, 24)) * kHeight, 0xFF);
    // At least one unit plus 8 spare ones, all set to 0x5555, so first can be read even for a size
    // of 0 and an untouched buffer can be told from a written one.
    std::vector<uint16_t> out(static_cast<size_t>(std::max(resultSize, 1)) + 8, 0x5555);
    Rects r;
    r.status =
        engine::OcrExtractLineRects(kWidth, kHeight, 24, pixels != nullptr ? pixels : white.data(), kEnglish | 0x1000,
                                    engine::kFlowOrientHorizontal, 1, list.data(), out.data(), resultSize);
    r.first = out[0];
    // Stops at the closing 0 or at the first untouched unit. A coordinate of 0 would stop it too,
    // so boxes that are expected back should not touch row or column 0.
    for (size_t i = 0; i < out.size() && out[i] != 0 && out[i] != 0x5555; ++i) r.units.push_back(out[i]);
    return r;
}

// Characters 16 wide and 20 high at 20-pixel pitch on rows top..top + 19
// (rows counted from the top), one line box over them.
std::vector<uint16_t> LineOf(const std::string& text, int left, int top) {
    // The right edge of the last character: for four characters from 20 this is 20 + 80 - 5 = 95,
    // and the fourth runs from 80 to 95.
    const int right = left + 20 * static_cast<int>(text.size()) - 5;
    std::vector<uint16_t> units = {static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                                   static_cast<uint16_t>(right), static_cast<uint16_t>(top + 19)};
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = left + 20 * static_cast<int>(i);
        // In the input the code comes last in a record, while the output has it first. With the
        // four units of the line box in front, character i starts at unit 4 + 5 * i, which the
        // parser cases use to change single fields.
        units.insert(units.end(), {static_cast<uint16_t>(x), static_cast<uint16_t>(top), static_cast<uint16_t>(x + 15),
                                   static_cast<uint16_t>(top + 19), static_cast<uint16_t>(text[i])});
    }
    return units;
}

// Puts the line mark after every line and, if asked, the list mark at the end.
std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> lines, bool terminated = true) {
    std::vector<uint16_t> out;
    for (const auto& l : lines) {
        out.insert(out.end(), l.begin(), l.end());
        out.push_back(kLine);
    }
    if (terminated) out.push_back(kEnd);
    return out;
}

// Takes the first unit of each whole record, which is the character code, and ignores an
// incomplete tail.
std::string Codes(const Rects& r) {
    std::string s;
    for (size_t i = 0; i + 5 <= r.units.size(); i += 5) s.push_back(static_cast<char>(r.units[i]));
    return s;
}

// Two lines go in and only the upper one may come back, so "wxyz" must not show up in the codes.
TEST(LineRects, TheFirstLineOfTheRegroupedBoxes) {
    const Rects r = Extract(Join({LineOf("abcd", 20, 20), LineOf("wxyz", 20, 45)}));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Codes(r), "abcd");
    ASSERT_GE(r.units.size(), 5u);
    // Boxes come back as given (rows from the top).
    EXPECT_EQ(std::vector<uint16_t>(r.units.begin(), r.units.begin() + 5),
              (std::vector<uint16_t>{'a', 20, 20, 35, 39}));
}

TEST(LineRects, ParserCases) {
    std::vector<uint16_t> tab = LineOf("ab c", 20, 20);
    // Unit 18: the code field of the third character.
    tab[4 + 2 * 5 + 4] = 9;  // the space given as a tab
    std::vector<uint16_t> spaces = LineOf("ab  cd", 20, 20);
    std::vector<uint16_t> backstep = LineOf("abcd", 20, 20);
    // c and d step back to the left and sit lower.
    backstep[4 + 2 * 5] = 20, backstep[4 + 2 * 5 + 2] = 35;
    // c now spans 20 to 35 and d 40 to 55, on rows 44 to 59. Since b starts at 40, c lies to its
    // left, which must open a new line although all four share one line box.
    backstep[4 + 3 * 5] = 40, backstep[4 + 3 * 5 + 2] = 55;
    for (int i : {2, 3}) backstep[4 + i * 5 + 1] = 44, backstep[4 + i * 5 + 3] = 59;
    std::vector<uint16_t> unended = LineOf("abcd", 20, 20);  // ends after its last character
    unended.push_back(kEnd);
    std::vector<uint16_t> beyond = LineOf("ab", 20, 20);
    beyond[4 + 5 + 3] = 200;  // below the image: clamped to its last row
    std::vector<uint16_t> swapped = LineOf("abcd", 20, 20);
    std::swap(swapped[4 + 5], swapped[4 + 5 + 2]);      // b: left and right
    std::swap(swapped[4 + 5 + 1], swapped[4 + 5 + 3]);  // b: top and bottom
    std::vector<uint16_t> zeros = LineOf("abcd", 20, 20);
    // The code is not 0 here, so it is the empty box alone that must get the character dropped.
    zeros.insert(zeros.end(), {0, 0, 0, 0, 'z'});
    // One line box and three characters whose top and bottom are both 0, that is, boxes without
    // height on the first row.
    const std::vector<uint16_t> flat = {20, 0, 200, 0, 20, 0, 40, 0, 'f', 50, 0, 70, 0, 'l', 80, 0, 100, 0, 'a'};

    struct Case {
        const char* what;
        std::vector<uint16_t> list;
        int32_t status;
        std::string codes;
    };
    // In the duplicate case, "bc" starting at 40 gives b and c exactly the boxes they have in
    // "abcd", so the second line adds nothing new.
    const Case cases[] = {
        {"empty list", {kEnd}, engine::kSdkEmptyBoxList, ""},
        {"lines without characters", {20, 20, 100, 39, kLine, 20, 45, 100, 59, kLine, kEnd}, engine::kSdkNoTree, ""},
        {"tab read as space", Join({tab}), 0, "ab c"},
        {"repeated spaces", Join({spaces}), 0, "ab cd"},
        {"back-step split", Join({backstep}), 0, "ab"},
        {"duplicate line", Join({LineOf("abcd", 20, 20), LineOf("bc", 40, 20)}), 0, "abcd"},
        {"no list terminator after the last character", unended, 0, "abcd"},
        {"clamped row", Join({beyond}), 0, "ab"},
        {"all-zero characters dropped", Join({zeros}), 0, "abcd"},
        {"edges given the wrong way round", Join({swapped}), 0, "abcd"},
        {"a line of flat boxes on the first row dropped", Join({flat, LineOf("wxyz", 20, 30)}), 0, "wxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rects r = Extract(c.list);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Codes(r), c.codes);
        // The extra checks are chosen by the text of the case, so renaming a case without changing
        // the string here would silently switch them off.
        if (std::string(c.what) == "repeated spaces" && r.units.size() >= 15) {
            EXPECT_EQ(r.units[10], ' ');
            // Units 10 to 14 are the third record. The two spaces ran from 60 to 75 and from 80 to
            // 95, so the merged one starts at 60 and ends at 95.
            EXPECT_EQ(r.units[11], 60);  // the merged space covers both
            EXPECT_EQ(r.units[13], 95);
        }
        if (std::string(c.what) == "clamped row" && r.units.size() >= 10) {
            // Unit 9 is the bottom of the second record: the 200 that was given comes back as 59,
            // the last row of the 60-row image.
            EXPECT_EQ(r.units[9], kHeight - 1);
        }
    }
}

// Works on the tree directly to pin the limit: of ten characters, nine flat ones on the first row
// remove the line, eight leave it.
TEST(LineRects, EdgeLinesGoAtNineTenths) {
    for (int flat : {9, 8}) {
        SCOPED_TRACE(flat);
        std::vector<uint16_t> list = {0, 0, 250, 30};
        for (int i = 0; i < 10; ++i) {
            const auto x = static_cast<uint16_t>(10 + 24 * i);
            const uint16_t top = i < flat ? 0 : 10, bottom = i < flat ? 0 : 30;
            list.insert(list.end(), {x, top, static_cast<uint16_t>(x + 20), bottom, 'e'});
        }
        list.insert(list.end(), {kLine, kEnd});
        engine::CCNodeTree tree{};
        ASSERT_EQ(engine::CCNodeTree::Init(&tree, 1000, 500), 1);
        ASSERT_EQ(engine::ParseBoxList(&tree, list.data(), kWidth, kHeight), engine::BoxListParse::Ok);
        engine::DropEdgeLines(&tree, kHeight);
        // Dropping the line takes away the group's only child but leaves the group in the tree, so
        // firstGroup can still be read.
        EXPECT_EQ(tree.firstGroup->child == nullptr, flat == 9);
        engine::CCNodeTree::Free(&tree);
    }
}

TEST(LineRects, BoundsAndFailures) {
    // A list that never ends is read no further than a tree can hold.
    std::vector<uint16_t> endless = {0, 0, 10, 10};
    // No line or list mark is ever added, so only the reader's own limit can stop it. The modulus
    // keeps the boxes between columns 0 and 202, inside the image, so that position is not the
    // cause of the failure.
    for (uint32_t i = 0; endless.size() < engine::kBoxListMaxUnits; ++i) {
        endless.insert(endless.end(), {static_cast<uint16_t>(i % 200), 5, static_cast<uint16_t>(i % 200 + 3), 15, 'x'});
    }
    EXPECT_EQ(Extract(endless).status, engine::kSdkNoTree);

    const std::vector<uint16_t> list = Join({LineOf("abcd", 20, 20)});
    // No room: the caller's buffer is left alone below one unit; one unit
    // takes only the closing 0; 11 units take one record.
    EXPECT_EQ(Extract(list, 0).first, 0x5555);
    EXPECT_EQ(Extract(list, 1).first, 0);
    // Two records and the closing 0 would also come to 11 units, yet just one record is given, so
    // the test pins the exact room check.
    EXPECT_EQ(Extract(list, 11).units.size(), 5u);

    // Failed allocations: the tree (0xE100), the scan buffer or the image
    // copy (0xE002), or the conversion's own failure word.
    std::set<int32_t> seen;
    {
        // The inner block ends the injection before the last call of the test, which must fail for
        // its missing pixels and not for an allocation.
        engine::ScopedInjection hook(engine::SetZeroAllocFailureHook, FailNth);
        for (g_failAt = 1; g_failAt < 50; ++g_failAt) {
            g_calls = 0;
            const Rects r = Extract(list);
            if (g_calls < g_failAt) break;
            seen.insert(r.status);
            if (r.status != 0) {
                EXPECT_TRUE(r.units.empty()) << std::hex << r.status;
            }
        }
    }
    EXPECT_EQ(seen.count(engine::kSdkNothingLeft), 1u);
    EXPECT_EQ(seen.count(engine::kSdkNoBuffer), 1u);

    // No pixels: the image copy fails.
    EXPECT_EQ(engine::OcrExtractLineRects(kWidth, kHeight, 24, nullptr, kEnglish, engine::kFlowOrientHorizontal, 1,
                                          list.data(), nullptr, 0),
              engine::kSdkNoBuffer);
}

// The list form: the request carries its own packed bitmap.
struct ListRects {
    int32_t status;
    std::string codes;
    std::vector<std::vector<int32_t>> boxes;  // left, top, right, bottom per character
    bool cleared;                             // no image and no list left in the record
};

// Runs the list form on a white bitmap of the given depth and copies all that is checked out of
// the record before freeing it. block must stay alive during the call, since the request only
// points into it.
ListRects ExtractToList(const std::vector<uint16_t>& list, int bitCount = 24, int32_t options = 1) {
    const testkit::GreyImage white{kWidth, kHeight, std::vector<uint8_t>(size_t{kWidth} * kHeight, 0xFF)};
    std::vector<uint8_t> block = testkit::PackedDib(white, bitCount);
    engine::ScanImageRequest request;
    request.options = options;
    request.iFlowOrient = engine::kFlowOrientHorizontal;
    request.image = block.data();
    engine::RecogResult result;
    result.width = -1;  // stale contents are cleared on every path
    ListRects r;
    r.status = engine::OcrExtractLineRectsToList(request, list.data(), &result);
    // Has to be taken before the record is freed below, so that it shows what the extraction
    // itself left behind.
    r.cleared = result.image == nullptr && result.list == nullptr && result.width == 0;
    if (result.list != nullptr) {
        for (engine::SDKPosition at = result.list->GetHeadPosition(); at != nullptr;) {
            // GetNext returns the current character and moves the position on, which is why the
            // loop has no step of its own.
            const engine::COCRChar* c = result.list->GetNext(at);
            r.codes.push_back(static_cast<char>(c->chosenCode));
            r.boxes.push_back({c->left, c->top, c->right, c->bottom});
            EXPECT_EQ(c->kind, 12);
            EXPECT_EQ(c->candidateCount, 1);
        }
    }
    if (r.status == 0) {
        EXPECT_EQ(result.orientation, 1);
        EXPECT_EQ(result.width, kWidth);
        EXPECT_EQ(result.height, kHeight);
    }
    // Runs after failures too, so freeing a record that is already cleared must also give 0.
    EXPECT_EQ(engine::FreeRecogResultList(&result), 0);
    return r;
}

TEST(LineRectsList, Statuses) {
    const std::vector<uint16_t> twoLines = Join({LineOf("abcd", 20, 20), LineOf("wxyz", 20, 45)});
    struct Case {
        const char* what;
        std::vector<uint16_t> list;
        int bitCount;
        int32_t options;
        int32_t status;
        std::string codes;
    };
    const Case cases[] = {
        {"two lines, 24-bit image", twoLines, 24, 1, 0, "abcd"},
        {"two lines, 8-bit image with palette", twoLines, 8, 1, 0, "abcd"},
        {"two lines, 1-bit image", twoLines, 1, 1, 0, "abcd"},
        {"empty list", {kEnd}, 24, 1, engine::kSdkEmptyBoxList, ""},
        {"lines without characters", {20, 20, 100, 39, kLine, kEnd}, 24, 1, engine::kSdkNoTree, ""},
        {"no option bits", twoLines, 24, 0, -102, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListRects r = ExtractToList(c.list, c.bitCount, c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.codes, c.codes);
        // Ties the two together: a failed call leaves the record empty, a successful one leaves it
        // filled.
        EXPECT_EQ(r.cleared, c.status != 0);
        if (c.status == 0 && !r.boxes.empty()) {
            // Boxes come back as given (rows from the top).
            EXPECT_EQ(r.boxes[0], (std::vector<int32_t>{20, 20, 35, 39}));
        }
    }

    // No image, and a header that describes no bitmap: -100.
    engine::ScanImageRequest request;
    // With an option bit set, the call gets past the -102 case, and the absent image alone decides
    // the status.
    request.options = 1;
    engine::RecogResult result;
    EXPECT_EQ(engine::OcrExtractLineRectsToList(request, twoLines.data(), &result), -100);
    std::vector<uint8_t> header(engine::kBitmapHeaderSize, 0);
    request.image = header.data();
    EXPECT_EQ(engine::OcrExtractLineRectsToList(request, twoLines.data(), &result), -100);
}

TEST(LineRectsList, AllocationFailures) {
    const std::vector<uint16_t> list = Join({LineOf("abcd", 20, 20), LineOf("wxyz", 20, 45)});
    // Nothing is allocated before the request is checked.
    {
        engine::ScopedInjection hook(engine::SetZeroAllocFailureHook, FailNth);
        // The first allocation would fail and be counted, so a count of 0 afterwards proves that
        // none was attempted.
        g_failAt = 1, g_calls = 0;
        engine::ScanImageRequest request;
        request.options = 1;
        engine::RecogResult result;
        EXPECT_EQ(engine::OcrExtractLineRectsToList(request, list.data(), &result), -100);
        EXPECT_EQ(g_calls, 0);
    }
    // The image copy and the scan buffer (0xE002), the tree (0xE100), or the
    // conversion's own failure word; nothing is left in the record.
    const std::set<int32_t> known = {engine::kSdkNoBuffer, engine::kSdkNothingLeft, engine::kSdkNoTree, -1};
    std::set<int32_t> seen;
    {
        engine::ScopedInjection hook(engine::SetZeroAllocFailureHook, FailNth);
        for (g_failAt = 1; g_failAt < 50; ++g_failAt) {
            g_calls = 0;
            const ListRects r = ExtractToList(list);
            if (g_calls < g_failAt) {
                // The complete run must also give the right codes, which shows that the earlier
                // failures left no lasting damage.
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.codes, "abcd");
                break;
            }
            seen.insert(r.status);
            if (r.status != 0) {
                EXPECT_TRUE(known.count(r.status) == 1) << std::hex << r.status << " at call " << std::dec << g_failAt;
                EXPECT_TRUE(r.cleared);
            }
        }
    }
    EXPECT_LT(g_failAt, 50);
    // Only these two words must turn up in the sweep; kSdkNoTree and -1 are accepted but not
    // required.
    EXPECT_EQ(seen.count(engine::kSdkNothingLeft), 1u);
    EXPECT_EQ(seen.count(engine::kSdkNoBuffer), 1u);
}

}  // namespace
