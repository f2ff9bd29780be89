#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/resource_path.h"
#include "modules/english2/english2_module.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

// The second English module opened over small generated word lists: the
// plain list and the classed list (word, mask) in a resource folder of their
// own; the module closed again afterwards.
namespace engine::english2 {

using ClassedWords = std::vector<std::pair<std::string, uint16_t>>;

class English2WordLists : public ::testing::Test {
protected:
    void SetUp() override { OcrSetResourcePath(dir.path().string().c_str()); }
    void TearDown() override {
        while (opened-- > 0) SecondEnglishModule::Close();
        OcrSetResourcePath("");
    }
    // Writes the lists that are given (an empty vector: that file is left
    // out) and opens the module.
    void Open(const std::vector<std::string>& plain, const ClassedWords& classed) {
        std::filesystem::remove(dir.file("dict_eng.dat"));
        std::filesystem::remove(dir.file("dicteng.dat"));
        if (!plain.empty()) {
            wordlists::WordList8 list;
            for (const auto& w : plain) list.Add(w);
            dir.write("dict_eng.dat", list.EnglishBytes());
        }
        if (!classed.empty()) {
            wordlists::WordList8 list;
            for (const auto& [w, mask] : classed) list.Add(w, mask);
            dir.write("dicteng.dat", list.ClassedBytes());
        }
        ASSERT_TRUE(SecondEnglishModule::Open());
        ++opened;
    }
    testkit::TempDir dir{"english2-words"};
    int opened = 0;
};

}  // namespace engine::english2
