/*
 * Checks read-only file mapping, the range test for offsets into a mapped file, and zeroed
 * allocation. Files are written to a temporary folder, mapped, compared byte by byte and unmapped
 * with the size that mapping reported. The failure cases make sure that outputs keep their earlier
 * values and that releasing nothing is harmless.
 */
#include "base/data_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testkit/temp_dir.h"

namespace {

using engine::DataFileHasRange;
using engine::DataFileMapping;
using engine::MapDataFile;
using engine::UnmapDataFile;
using engine::ZeroAlloc;

// Since 37 is odd, the bytes run through all 256 values before repeating: 11, 48, 85 and so on.
// Data shifted by a few bytes would therefore not compare equal.
std::string PatternBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

TEST(DataFileTest, MapsWholeFileWithIdenticalBytesAndUnmaps) {
    testkit::TempDir dir;
    const std::string bytes = PatternBytes(1000);
    const auto path = dir.write("tab_test.dat", bytes);

    void* handle = nullptr;
    uint32_t size = 0;
    const uint8_t* base = MapDataFile(path.c_str(), "TEST", &handle, &size);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(std::memcmp(base, bytes.data(), bytes.size()), 0);
    UnmapDataFile(base, handle, static_cast<int32_t>(size));
    UnmapDataFile(nullptr, nullptr, 1000);  // ignored
}

// The size starts at a recognisable value, so a failed call that wrote to it would show. A null
// path fails in the same way as an unusable one.
TEST(DataFileTest, FailuresReturnNullAndLeaveSizeAlone) {
    testkit::TempDir dir;
    const auto empty = dir.write("empty.dat", "");
    struct Case {
        const char* reason;
        std::string path;
    } cases[] = {
        {"missing file", dir.file("missing.dat").string()},
        {"empty file cannot be mapped", empty.string()},
        {"a directory is not a data file", dir.path().string()},
        {"empty path", ""},
    };
    for (const auto& c : cases) {
        void* handle = nullptr;
        uint32_t size = 12345;
        EXPECT_EQ(MapDataFile(c.path.c_str(), "TEST", &handle, &size), nullptr) << c.reason;
        EXPECT_EQ(size, 12345u) << c.reason;
    }
    uint32_t size = 7;
    EXPECT_EQ(MapDataFile(nullptr, "TEST", nullptr, &size), nullptr);
    EXPECT_EQ(size, 7u);
}

// Each mapping has its own address and its own release. The length of 4097 goes one byte past
// 4096, a common page size, so the last byte needs a second page there. The handle output may be
// null.
TEST(DataFileTest, TwoMappingsOfOneFileAreIndependent) {
    testkit::TempDir dir;
    const std::string bytes = PatternBytes(4097);
    const auto path = dir.write("twice.dat", bytes);
    uint32_t size1 = 0, size2 = 0;
    const uint8_t* a = MapDataFile(path.c_str(), "A", nullptr, &size1);
    const uint8_t* b = MapDataFile(path.c_str(), "B", nullptr, &size2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(size1, size2);
    UnmapDataFile(a, nullptr, static_cast<int32_t>(size1));
    // The second mapping stays readable after the first is released.
    EXPECT_EQ(std::memcmp(b, bytes.data(), bytes.size()), 0);
    UnmapDataFile(b, nullptr, static_cast<int32_t>(size2));
}

// The record form keeps base and size together. Unmapping clears both, and this is what makes a
// second release harmless.
TEST(DataFileTest, MappingRecordFillsAndClears) {
    testkit::TempDir dir;
    const auto path = dir.write("rec.dat", "abc");
    DataFileMapping m;
    ASSERT_TRUE(MapDataFile(path.c_str(), "REC", &m));
    EXPECT_EQ(m.size, 3u);
    EXPECT_EQ(std::memcmp(m.base, "abc", 3), 0);
    UnmapDataFile(&m);
    EXPECT_EQ(m.base, nullptr);
    EXPECT_EQ(m.size, 0u);
    UnmapDataFile(&m);  // second release of a cleared record does nothing

    DataFileMapping missing;
    EXPECT_FALSE(MapDataFile(dir.file("none").c_str(), "REC", &missing));
    EXPECT_EQ(missing.base, nullptr);
}

// The range check must hold without trusting offset + length. With offset 10 and length UINT64_MAX
// - 5 the sum wraps to 4, which looks like it fits in 1000 bytes. Offset 0xFFFFFFFF plus 2 would
// likewise wrap to 1 in 32 bits. An empty range may start at the end, 1000, but not at 1001.
TEST(DataFileTest, RangeCheckRejectsOverflowAndPastEnd) {
    struct Case {
        const char* reason;
        uint32_t size;
        uint64_t offset, length;
        bool ok;
    } cases[] = {
        {"whole file", 1000, 0, 1000, true},
        {"empty range at end", 1000, 1000, 0, true},
        {"one byte past end", 1000, 1, 1000, false},
        {"offset past end", 1000, 1001, 0, false},
        {"length wraps a 64-bit sum", 1000, 10, UINT64_MAX - 5, false},
        {"offset near 4 GiB", 1000, 0xFFFFFFFFull, 2, false},
    };
    for (const auto& c : cases) EXPECT_EQ(DataFileHasRange(c.size, c.offset, c.length), c.ok) << c.reason;
}

// Both kinds give zeroed memory that the caller releases with std::free. A negative size returns
// null, while size 0 returns a real pointer that still has to be freed.
TEST(DataFileTest, ZeroAllocGivesZeroedBlocks) {
    for (int kind : {0, 1}) {
        auto* p = static_cast<unsigned char*>(ZeroAlloc(kind, 16));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
        std::free(p);
    }
    EXPECT_EQ(ZeroAlloc(0, -1), nullptr);
    void* zero = ZeroAlloc(0, 0);
    EXPECT_NE(zero, nullptr);
    std::free(zero);
}

}  // namespace
