#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/resource_path.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_recog.h"

// The rendered Korean line tests' fixture: the recogniser reads the trained
// files of the CJK data folder, and its phrase file and recogniser data are
// released around each test.
namespace koreantest {

class KoreanRecognizerFiles : public testing::Test {
protected:
    void SetUp() override {
        m_saved = engine::OcrResourcePath();
        engine::OcrSetResourcePath(SKL_CJK_DATA_DIR "/");
        engine::korean::ReleasePhraseFile();
    }
    void TearDown() override {
        engine::korean::ReleasePhraseFile();
        engine::korean::KoreanModule::FreeRecognizerData();
        engine::OcrSetResourcePath(m_saved.c_str());
    }

private:
    std::string m_saved;
};

}  // namespace koreantest
