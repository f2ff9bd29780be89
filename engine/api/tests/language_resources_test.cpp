/*
 * Checks how loading a recognition language opens its modules and data, and how freeing it or
 * failing part-way undoes that. Fakes replace the language modules and the word-list and phrase
 * loaders, and each call to one adds a line to a shared log that the tests compare with the exact
 * order they expect. The loader's state and the log outlive a single test, so the fixture installs
 * the fakes, frees whatever is open and only then empties the log. One test runs without the
 * fixture and its fakes, against an empty resource folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/built_in_services.h"
#include "api/engine_state.h"
#include "api/language_resources.h"
#include "base/code_table.h"
#include "base/scoped_injection.h"
#include "testkit/temp_dir.h"

namespace engine {
namespace {

// Every call the loader makes, in order ("open English 1", "close Thai",
// "dict 5", ...).
std::vector<std::string> g_calls;
int g_dictResult = 1;
int g_phraseResult = 1;

// Indexed by the numeric value of LanguageFamily: SetUp installs ops[f] for family f, and
// FakeOpen<f> logs kNames[f]. The order must follow the enum, or the log would name the wrong
// family.
const char* const kNames[] = {"English", "WestEuropean",  "Turkish", "Russian",    "CentralEuropean",
                              "Greek",   "SecondEnglish", "Arabic",  "Vietnamese", "Thai"};

template <int F>
int FakeOpen(int16_t index) {
    g_calls.push_back(std::string("open ") + kNames[F] + " " + std::to_string(index));
    return 0;  // a failing Open is not the loader's business
}
template <int F>
int FakeClose() {
    g_calls.push_back(std::string("close ") + kNames[F]);
    return 1;
}

// Expands F into one open/close pair per family, in the order given. recognizeLine is not filled
// in and stays null, which is enough here because no test of this fixture reads a line.
template <int... F>
struct FakeModules {
    static constexpr LanguageModuleOps ops[] = {{FakeOpen<F>, FakeClose<F>}...};
};

// The entries are positional: load the word list, free it, load the phrases, free them. The
// lambdas capture nothing, so that they convert to plain function pointers, and reach the log and
// the results through globals.
const LanguageDataServices kFakeData = {
    [](int16_t code, const char*) {
        g_calls.push_back("dict " + std::to_string(code));
        return g_dictResult;
    },
    [] {
        g_calls.push_back("dict free");
        return 1;
    },
    [](int16_t code, const char*) {
        g_calls.push_back("phrase " + std::to_string(code));
        return g_phraseResult;
    },
    [] { g_calls.push_back("phrase free"); },
};

class LanguageResources : public ::testing::Test {
protected:
    void SetUp() override {
        using Modules = FakeModules<0, 1, 2, 3, 4, 5, 6, 7, 8, 9>;
        for (int f = 0; f < kLanguageFamilyCount; ++f) {
            m_modules.push_back(
                std::make_unique<ScopedInjection>(SetLanguageModule, static_cast<LanguageFamily>(f), &Modules::ops[f]));
        }
        m_data = std::make_unique<ScopedInjection>(SetLanguageDataServices, &kFakeData);
        // Runs with the fakes already in place, so it logs at least "dict free" and "phrase free"
        // itself; the log has to be cleared after it, not before.
        FreeRecogLanguages();
        g_calls.clear();
        g_dictResult = 1;
        g_phraseResult = 1;
    }
    // Closes what the fakes opened; the guards then put back the modules and
    // loaders installed before.
    void TearDown() override { FreeRecogLanguages(); }
    // The module opens of one load, without the data loaders' calls.
    static std::vector<std::string> Opens() {
        std::vector<std::string> opens;
        for (const auto& c : g_calls) {
            if (c.rfind("open ", 0) == 0) opens.push_back(c);
        }
        return opens;
    }

    std::vector<std::unique_ptr<ScopedInjection>> m_modules;
    std::unique_ptr<ScopedInjection> m_data;
};

TEST_F(LanguageResources, EachCodeOpensItsFamiliesInOrder) {
    struct Case {
        uint32_t mask;
        std::vector<std::string> opens;
    };
    // Higher mask bits do not change the family: 0x1005 opens what 5 opens. The index counts
    // within the family: WestEuropean gets the code less 4 (6 gives 2, 15 gives 11),
    // CentralEuropean the code less 16 (18 gives 2, 24 gives 8). Codes 0 and 33 open nothing, yet
    // the load returns 1.
    const Case cases[] = {
        {5, {"open English 1"}},
        {0x1005, {"open English 1"}},
        {27, {"open English 2"}},
        {31, {"open English 3"}},
        {28, {"open English 1", "open Arabic 2"}},
        {2, {"open English 1"}},
        {0x10003, {"open English 1"}},
        {29, {"open SecondEnglish 0"}},
        {26, {"open SecondEnglish 0"}},
        {6, {"open WestEuropean 2"}},
        {12, {"open WestEuropean 8"}},
        {15, {"open WestEuropean 11"}},
        {16, {"open Turkish 0"}},
        {17, {"open Russian 0"}},
        {18, {"open CentralEuropean 2"}},
        {20, {"open CentralEuropean 4"}},
        {24, {"open CentralEuropean 8"}},
        {25, {"open Greek 0"}},
        {30, {"open Vietnamese 2"}},
        {32, {"open Thai 2"}},
        {0, {}},
        {33, {}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        EXPECT_EQ(LoadRecogLanguage(c.mask), 1) << c.mask;
        EXPECT_EQ(Opens(), c.opens) << c.mask;
        // Without this, English would still be open from one case and the next would log no open
        // for it.
        FreeRecogLanguages();
    }
}

TEST_F(LanguageResources, LoadThenFreeRunsTheSpecifiedSequence) {
    ASSERT_EQ(LoadRecogLanguage(28), 1);
    EXPECT_TRUE(IsLanguageFamilyOpen(LanguageFamily::English));
    EXPECT_TRUE(IsLanguageFamilyOpen(LanguageFamily::Arabic));
    EXPECT_EQ(FreeRecogLanguages(), 1);
    // Modules open before the data loads. A normal free closes them in opening order, whereas the
    // rollback of a failed load goes backwards.
    const std::vector<std::string> expected = {"open English 1", "open Arabic 2", "dict 28",   "phrase 28",
                                               "close English",  "close Arabic",  "dict free", "phrase free"};
    EXPECT_EQ(g_calls, expected);
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::English));
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::Arabic));
}

TEST_F(LanguageResources, SecondLoadWithoutFreeOpensNothingTwice) {
    ASSERT_EQ(LoadRecogLanguage(5), 1);
    ASSERT_EQ(LoadRecogLanguage(27), 1);
    // Code 27 alone would open English with index 2, but the family is already open with index 1
    // and stays that way. A single free then undoes both loads.
    EXPECT_EQ(Opens(), std::vector<std::string>{"open English 1"});
    g_calls.clear();
    FreeRecogLanguages();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"close English", "dict free", "phrase free"}));
}

TEST_F(LanguageResources, FreeWithNothingOpenStillReleasesTheData) {
    EXPECT_EQ(FreeRecogLanguages(), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"dict free", "phrase free"}));
}

TEST_F(LanguageResources, FailedLoadsCloseWhatTheyOpened) {
    // The word list fails: the modules this call opened are closed again.
    g_dictResult = 0;
    // The load stops at the word list: the phrases are never tried, and no "dict free" follows.
    EXPECT_EQ(LoadRecogLanguage(28), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"open English 1", "open Arabic 2", "dict 28", "close Arabic",
                                                 "close English"}));
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::English));

    // The phrase dictionary fails: the word list is released as well.
    g_calls.clear();
    g_dictResult = 1;
    g_phraseResult = 0;
    EXPECT_EQ(LoadRecogLanguage(2), 0);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"open English 1", "dict 2", "phrase 2", "close English", "dict free"}));

    // A family opened by an earlier successful load stays open.
    g_calls.clear();
    g_phraseResult = 1;
    ASSERT_EQ(LoadRecogLanguage(5), 1);
    g_phraseResult = 0;
    g_calls.clear();
    EXPECT_EQ(LoadRecogLanguage(28), 0);
    EXPECT_TRUE(IsLanguageFamilyOpen(LanguageFamily::English));
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::Arabic));
}

TEST_F(LanguageResources, MissingModuleIsPassedOverMissingLoadersFail) {
    ScopedInjection noArabic(SetLanguageModule, LanguageFamily::Arabic, nullptr);
    EXPECT_EQ(LoadRecogLanguage(28), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"open English 1", "dict 28", "phrase 28"}));
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::Arabic));
    g_calls.clear();
    FreeRecogLanguages();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"close English", "dict free", "phrase free"}));

    g_calls.clear();
    // Without a loader table the load itself fails, while the missing module above only left its
    // family closed.
    ScopedInjection noLoaders(SetLanguageDataServices, nullptr);
    EXPECT_EQ(LoadRecogLanguage(5), 0);
    EXPECT_FALSE(IsLanguageFamilyOpen(LanguageFamily::English));
}

TEST_F(LanguageResources, ScopeReleasesOnEveryPath) {
    {
        RecogLanguageScope scope(28);
        EXPECT_TRUE(scope.loaded());
        EXPECT_EQ(scope.status(), 0);
        g_calls.clear();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"close English", "close Arabic", "dict free", "phrase free"}));
    g_calls.clear();
    g_dictResult = 0;
    {
        RecogLanguageScope scope(5);
        EXPECT_EQ(scope.status(), -2);
    }
    // The failed load has already closed English. The destructor frees all the same, which adds
    // the two data releases at the end.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"open English 1", "dict 5", "close English", "dict free", "phrase free"}));
}

TEST(LanguageResourcesBuiltIn, EmptyResourceFolderFailsTheLoad) {
    testkit::TempDir dir;
    ASSERT_EQ(OcrSetResourcePath(dir.path().c_str()), 1);
    for (uint32_t mask : {0x1005u, 2u, 28u, 0x10003u}) {
        RecogLanguageScope scope(mask);
        EXPECT_EQ(scope.status(), -2) << mask;
    }
    for (int f = 0; f < kLanguageFamilyCount; ++f) EXPECT_FALSE(IsLanguageFamilyOpen(static_cast<LanguageFamily>(f)));
}

// The fake loaders succeed whatever the folder holds, so the empty folder does not fail this load
// as it does in the test above.
TEST_F(LanguageResources, CodeTableFollowsTheResourceDirectory) {
    testkit::TempDir dir;
    ASSERT_EQ(OcrSetResourcePath(dir.path().c_str()), 1);
    // No code-table file: the load still succeeds, and nothing is mapped.
    ASSERT_EQ(LoadRecogLanguage(2), 1);
    EXPECT_EQ(CurrentCodeTable().base, nullptr);
    FreeRecogLanguages();
}

}  // namespace
}  // namespace engine
