#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/language_resources.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace engine {
namespace {

// A resource folder with a small English word list: base forms only, as the
// rules expect to find them, and a filler word of every length.
class DictionaryForm : public ::testing::Test {
protected:
    void SetUp() override {
        wordlists::WordList8 list;
        for (const auto& [word, mask] : {std::pair<const char*, uint16_t>{"run", 4}, {"stop", 4 | 1}, {"city", 1}}) {
            list.Add(word, mask);
        }
        for (size_t n = 2; n <= 25; ++n) list.Add(std::string(n, 'q'), 8);
        m_dir.write("dict_eng.dat", list.EnglishBytes());
    }
    void TearDown() override { FreeRecogLanguages(); }

    testkit::TempDir m_dir;
};

TEST_F(DictionaryForm, FacadeDerivesTheFormThroughTheEngine) {
    QXOCRController controller(m_dir.path().string());
    struct Case {
        const char16_t* word;
        uint32_t mask;
        const char16_t* form;  // null: none
    };
    const Case cases[] = {
        {u"running", 0x1005, u"run"},  {u"cities", 0x1005, u"city"},
        {u"stopped", 5, u"stop"},      {u"zebras", 0x1005, nullptr},  // not in the list
        {u"running", 0x1006, nullptr},                                // no French list in the folder
    };
    for (const auto& c : cases) {
        const auto form = controller.prototypeWordFromString(c.word, c.mask);
        if (c.form == nullptr) {
            EXPECT_FALSE(form.has_value());
        } else {
            ASSERT_TRUE(form.has_value());
            EXPECT_EQ(*form, std::u16string(c.form));
        }
    }
    // Each call releases what it loaded.
    for (int f = 0; f < kLanguageFamilyCount; ++f) EXPECT_FALSE(IsLanguageFamilyOpen(static_cast<LanguageFamily>(f)));
    // Prediction runs through the engine on the same list.
    const auto predicted = controller.prefixStringWithString(u"Ru", 0x1005, 4);
    ASSERT_TRUE(predicted.has_value());
    EXPECT_EQ(*predicted, std::vector<std::u16string>{u"Run"});
}

}  // namespace
}  // namespace engine
