// What ocrtool says when it cannot read: a file the image reader refuses, a
// language whose module this build lacks, a picture without text.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "api/line/line_driver.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string err;
};

struct OcrtoolMessages : ::testing::Test {
    void SetUp() override {
        wordlists::WordList8 list;
        list.Add("hello", 1);
        dir.write("dict_eng.dat", list.EnglishBytes());
        testkit::GreyImage white;
        white.width = 120;
        white.height = 40;
        white.pixels.assign(static_cast<size_t>(white.width) * white.height, 255);
        testkit::WriteBmp(dir.file("blank.bmp"), white);
        // The header and a few rows of a larger picture.
        white.height = 400;
        white.pixels.assign(static_cast<size_t>(white.width) * white.height, 255);
        testkit::WriteBmp(dir.file("whole.bmp"), white);
        std::filesystem::copy_file(dir.file("whole.bmp"), dir.file("truncated.bmp"));
        std::filesystem::resize_file(dir.file("truncated.bmp"), 2000);
    }

    // ocrtool with `arguments` and this folder's resources: its exit status
    // and what it wrote to stderr.
    ToolRun Ocrtool(const std::string& arguments) {
        const std::filesystem::path err = dir.file("err.txt");
        const std::string command = std::string(OCRTOOL_PATH) + " " + arguments + " --resources '" +
                                    dir.path().string() + "' > /dev/null 2> '" + err.string() + "'";
        ToolRun run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        run.err.assign(std::istreambuf_iterator<char>(in), {});
        return run;
    }

    testkit::TempDir dir;
};

// Every command that reads an image file ends with status 2 and the
// reader's reason.
TEST_F(OcrtoolMessages, AnUnreadableFileGivesTheReadersReason) {
    const std::string file = "'" + dir.file("truncated.bmp").string() + "'";
    for (const std::string& arguments :
         {"line " + file + " --lang 5", "word " + file + " 10 10 --lang 5", "phrase " + file + " --lang 5",
          "page " + file + " --lang 5", "snapshot " + file + " --lang 5", "groups " + file + " --lang 5"}) {
        SCOPED_TRACE(arguments);
        const ToolRun run = Ocrtool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("truncated BMP rows"), std::string::npos) << run.err;
    }
}

TEST_F(OcrtoolMessages, ALanguageWithoutItsModuleIsNamed) {
    // The first language whose line module this build lacks.
    int code = 0;
    const char* name = nullptr;
    for (int c = 1; c <= 40 && name == nullptr; ++c) {
        name = engine::MissingLineModule(static_cast<int16_t>(c));
        code = c;
    }
    if (name == nullptr) GTEST_SKIP() << "this build reads every language";
    for (const char* command : {"line", "page", "snapshot"}) {
        SCOPED_TRACE(command);
        const ToolRun run = Ocrtool(std::string(command) + " '" + dir.file("blank.bmp").string() + "' --lang " +
                                    std::to_string(code));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("ocrtool ") + command + ": the " + name + " module is not built\n");
    }
}

TEST_F(OcrtoolMessages, ABlankLineImageHasNoText) {
    const ToolRun run = Ocrtool("line '" + dir.file("blank.bmp").string() + "' --lang 5");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ocrtool line: no text found\n");
}

}  // namespace
