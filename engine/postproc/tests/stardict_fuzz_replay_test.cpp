/*
 * Feeds the files of a corpus folder to their fuzz target as raw bytes, so that the corpus also
 * runs as ordinary tests; a target passes by returning 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/stardict_fuzz_targets.h"

// Replays the fuzzers' corpus (engine/postproc/fuzz/corpus/<target>/).
namespace {

template <typename Target>
void Replay(const std::string& name, Target target) {
    const std::filesystem::path folder = std::filesystem::path(SKL_FUZZ_CORPUS_DIR) / name;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Names the corpus file in a failure message.
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        ++files;
    }
    // Without this, an empty folder would pass with nothing tested.
    EXPECT_GT(files, 0) << folder;
}

TEST(StarDictFuzzCorpus, SortIdx) {
    Replay("stardict_sort", engine::FuzzStarDictSortIdx);
}

TEST(StarDictFuzzCorpus, SortedIndex) {
    Replay("stardict_index", engine::FuzzStarDictIndex);
}

}  // namespace
