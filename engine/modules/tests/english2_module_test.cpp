/*
 * Tests how the module's two word lists are opened, shared and released, and which damaged list
 * files it refuses. Valid list bytes are built once in memory, copied and edited at chosen header
 * offsets, then written to a temporary resource folder before Open is called. Each check compares
 * what the accessors and look-ups report with the bytes that were written. The module's state is
 * static and therefore shared by all tests in the process, so the fixture returns the use count to
 * zero around each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/resource_path.h"
#include "modules/common/line_recognition.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine::english2 {
namespace {

// ---- Word lists ------------------------------------------------------------

void PutI32(std::string* bytes, size_t at, int32_t value) {
    // Stores the low byte first; the cast to unsigned keeps the shifts well defined for negative
    // values, so -3 becomes FD FF FF FF. The four bytes from `at` must already exist, because the
    // string is not grown.
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}
int32_t GetI32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Going through uint8_t stops a byte of 0x80 or more from being sign-extended and filling the
    // higher bytes with ones.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// The plain list as the word-list builder writes "dict_eng.dat".
const std::string& PlainList() {
    // Built on the first call and kept for the whole run, so references to it stay valid and every
    // test compares against the same bytes.
    static const std::string bytes = [] {
        wordlists::WordList8 list;
        for (const char* w : {"the", "make", "class", "wishes", "of"}) list.Add(w);
        return list.EnglishBytes();
    }();
    return bytes;
}

// The classed list as the word-list builder writes "dicteng.dat".
const std::string& ClassedList() {
    static const std::string bytes = [] {
        wordlists::WordList8 list;
        list.Add("make", 1 | 4);
        list.Add("class", 1 | 4);
        list.Add("London", 1);
        list.Add("tall", 2);
        return list.ClassedBytes();
    }();
    return bytes;
}

// Works on a copy, so each damaged list differs from the valid one only by its own edit and the
// shared bytes stay intact.
std::string Edited(const std::string& bytes, const std::function<void(std::string*)>& edit) {
    std::string copy = bytes;
    edit(&copy);
    return copy;
}

// The bytes a list accessor reports mapped (empty when none).
std::string MappedBytes(const uint8_t* (*list)(uint32_t*)) {
    // The bytes are copied out, so the result can still be compared after the list is released.
    uint32_t size = 0;
    const uint8_t* base = list(&size);
    return base ? std::string(reinterpret_cast<const char*>(base), size) : std::string();
}

// A resource folder with the lists a case writes; the module fully closed
// before and after.
class SecondEnglishLists : public ::testing::Test {
protected:
    static void CloseAll() {
        while (SecondEnglishModule::UseCount() != 0) SecondEnglishModule::Close();
    }
    void SetUp() override {
        // An earlier test may have left the module open; the path set next must apply to a first
        // Open.
        CloseAll();
        OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override {
        // Closes before the path is reset and before the `dir` member, destroyed after TearDown,
        // goes away.
        CloseAll();
        OcrSetResourcePath("");
    }
    // A null pointer means the file is absent, while a pointer to an empty string writes an empty
    // file.
    void WriteLists(const std::string* plain, const std::string* classed) {
        // Without this, a file from the previous case would remain where the present case wants
        // none.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry);
        if (plain) dir.write("dict_eng.dat", *plain);
        if (classed) dir.write("dicteng.dat", *classed);
    }
    testkit::TempDir dir{"english2-lists"};
};

TEST_F(SecondEnglishLists, ListsStayMappedUntilTheLastClose) {
    WriteLists(&PlainList(), &ClassedList());
    EXPECT_TRUE(SecondEnglishModule::Open());
    EXPECT_TRUE(SecondEnglishModule::Open());
    EXPECT_EQ(SecondEnglishModule::UseCount(), 2);
    // Equality with the whole file shows that the mapping starts at its first byte and includes
    // the header.
    EXPECT_EQ(MappedBytes(SecondEnglishModule::PlainWordList), PlainList());
    EXPECT_EQ(MappedBytes(SecondEnglishModule::ClassedWordList), ClassedList());

    EXPECT_EQ(SecondEnglishModule::Close(), 1);
    EXPECT_EQ(SecondEnglishModule::UseCount(), 1);
    EXPECT_NE(SecondEnglishModule::PlainWordList(), nullptr);
    EXPECT_NE(SecondEnglishModule::ClassedWordList(), nullptr);

    EXPECT_EQ(SecondEnglishModule::Close(), 1);
    EXPECT_EQ(SecondEnglishModule::UseCount(), 0);
    // Starts at 1 so that the 0 expected below can only come from the accessor writing it.
    uint32_t size = 1;
    EXPECT_EQ(SecondEnglishModule::PlainWordList(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(SecondEnglishModule::ClassedWordList(), nullptr);

    // A Close with nothing open changes nothing: the next Open is a first
    // Open again and one Close releases the lists.
    EXPECT_EQ(SecondEnglishModule::Close(), 1);
    EXPECT_EQ(SecondEnglishModule::UseCount(), 0);
    EXPECT_TRUE(SecondEnglishModule::Open());
    EXPECT_EQ(SecondEnglishModule::UseCount(), 1);
    EXPECT_NE(SecondEnglishModule::PlainWordList(), nullptr);
    SecondEnglishModule::Close();
    EXPECT_EQ(SecondEnglishModule::PlainWordList(), nullptr);
}

// Lists that are missing or do not fit their files count as missing; Open
// succeeds whatever the lists are, and look-ups then find no words.
TEST_F(SecondEnglishLists, MissingAndUnfitListsAreNotMapped) {
    const std::string& plain = PlainList();
    const std::string& classed = ClassedList();
    // This offset counts from the start of the file, whereas the mask section offset below counts
    // from byte 120, the end of the classed header.
    const int32_t plainArea = GetI32(plain, 4);
    const int32_t maskSection = GetI32(classed, 4 * 29);
    // Cuts before the header entries at bytes 100 and 104; the classed list below is cut to 119
    // bytes, one short of its 120-byte header.
    const std::string shortPlain = plain.substr(0, 100);
    const std::string shortClassed = classed.substr(0, 119);
    const std::string cutMasks = classed.substr(0, classed.size() - 2);

    // Presence and mapping are separate: a file can exist and still be refused, and damage to one
    // list must not affect the other.
    struct Case {
        const char* name;
        std::string plain, classed;
        bool plainPresent, classedPresent;
        bool plainMapped, classedMapped;
    };
    const std::vector<Case> cases = {
        {"both lists", plain, classed, true, true, true, true},
        {"no list", "", "", false, false, false, false},
        {"only the plain list", plain, "", true, false, true, false},
        {"only the classed list", "", classed, false, true, false, true},
        {"empty files", "", "", true, true, false, false},
        {"plain: header cut short", shortPlain, classed, true, true, false, true},
        {"plain: word area inside the header", Edited(plain, [](std::string* b) { PutI32(b, 4, 100); }), classed, true,
         true, false, true},
        {"plain: word area beyond the file",
         Edited(plain, [](std::string* b) { PutI32(b, 4, static_cast<int32_t>(b->size()) + 4); }), classed, true, true,
         false, true},
        {"plain: negative first block", Edited(plain, [](std::string* b) { PutI32(b, 8, -3); }), classed, true, true,
         false, true},
        {"plain: a block of part words", Edited(plain, [](std::string* b) { PutI32(b, 16, GetI32(*b, 16) + 1); }),
         classed, true, true, false, true},
        {"plain: bounds decreasing", Edited(plain, [](std::string* b) { PutI32(b, 12, GetI32(*b, 16) + 2 * 4); }),
         classed, true, true, false, true},
        {"plain: last block beyond the word area",
         Edited(plain,
                [&](std::string* b) {
                    const int32_t areaBytes = static_cast<int32_t>(b->size()) - plainArea;
                    const int32_t last = GetI32(*b, 4 * 25);
                    // Moves the last bound past the area in whole steps of 25, so the block still
                    // holds whole words and only its end is wrong. With an area of 100 bytes and
                    // `last` at 60, 40 / 25 + 1 gives 2 steps and a bound of 110.
                    PutI32(b, 4 * 26, last + 25 * ((areaBytes - last) / 25 + 1));
                }),
         classed, true, true, false, true},
        {"classed: header cut short", plain, shortClassed, true, true, true, false},
        {"classed: mask section beyond the file", plain,
         Edited(classed, [](std::string* b) { PutI32(b, 4 * 29, static_cast<int32_t>(b->size())); }), true, true, true,
         false},
        {"classed: negative mask section", plain, Edited(classed, [](std::string* b) { PutI32(b, 4 * 29, -120); }),
         true, true, true, false},
        {"classed: masks cut short", plain, cutMasks, true, true, true, false},
        {"classed: a block of part words", plain,
         Edited(classed, [](std::string* b) { PutI32(b, 4 * 3, GetI32(*b, 4 * 3) + 1); }), true, true, true, false},
        {"classed: blocks running into the mask section", plain,
         Edited(classed, [&](std::string* b) { PutI32(b, 4 * 25, maskSection + 25); }), true, true, true, false},
        {"classed: first mask index beyond the masks", plain,
         Edited(classed, [&](std::string* b) { PutI32(b, 120 + maskSection + 4 * 3, 3); }), true, true, true, false},
        {"classed: negative first mask index", plain,
         Edited(classed, [&](std::string* b) { PutI32(b, 120 + maskSection + 4 * 3, -1); }), true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLists(c.plainPresent ? &c.plain : nullptr, c.classedPresent ? &c.classed : nullptr);
        EXPECT_TRUE(SecondEnglishModule::Open());
        // A refused list gives no bytes at all, so it is compared with the empty string.
        EXPECT_EQ(MappedBytes(SecondEnglishModule::PlainWordList), c.plainMapped ? c.plain : std::string());
        EXPECT_EQ(MappedBytes(SecondEnglishModule::ClassedWordList), c.classedMapped ? c.classed : std::string());
        // "make" is in both valid lists, so each look-up shows whether its own list is in use.
        EXPECT_EQ(SecondEnglishModule::LookupWord("make"), c.plainMapped ? kWordFound : kNoWords);
        EXPECT_EQ(SecondEnglishModule::LookupClassedWord("make", kAnyWordClass),
                  c.classedMapped ? kWordFound : kNoWords);
        // Brings the count back to 0, so the next case's Open is a first Open and takes up that
        // case's files.
        SecondEnglishModule::Close();
    }
}

}  // namespace
}  // namespace engine::english2
