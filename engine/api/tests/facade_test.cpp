/*
 * Checks the facade's process-wide parts, which are the shared instance, the resource folder, the
 * language tables and the localizer, and the dictionary calls made through a replaceable set of
 * services. The dictionary tests give their own controller a fake that records its arguments and
 * returns prepared units, so they check both what reaches the engine and how its answer is read.
 * The fake's fields, the resource path and the localizer are static state that outlives a test. A
 * test therefore sets the fake's result and answer before it calls, and the localizer is taken out
 * again after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "base/scoped_injection.h"

namespace engine {
namespace {

using Controller = QXOCRController;

// The shared folder must be given before anything makes the shared instance, because the path is
// applied when that instance is made. The list of keys is enough to trigger this, which is why it
// is fetched before the path is checked.
TEST(Facade, SharedInstanceSetsTheResourceFolderWithItsSeparator) {
    // The first use of a table operation makes the shared instance.
    Controller::setSharedResourceDirectory("/opt/skl/resources");
    const auto& keys = Controller::arrayOfAvailableOCRLanguages();
    EXPECT_STREQ(OcrResourcePath(), "/opt/skl/resources/");
    EXPECT_EQ(&Controller::sharedInstance(), &Controller::sharedInstance());
    EXPECT_EQ(&keys, &Controller::arrayOfAvailableOCRLanguages());

    // Every instance sets the directory, appending "/" without looking.
    Controller other("/tmp/other/");
    // The path belongs to the engine, not to the instance, so making a second controller replaces
    // the one set by the first.
    EXPECT_STREQ(OcrResourcePath(), "/tmp/other//");
}

TEST(Facade, SharedInstanceIsMadeOnceAcrossThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads use it, so that each writes its own slot without a lock and nothing
    // is reallocated under them. The slots are read only after every thread is joined.
    std::vector<Controller*> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = &Controller::sharedInstance(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Facade, AvailableLanguagesAreTheSortedKeys) {
    const auto& keys = Controller::arrayOfAvailableOCRLanguages();
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    const std::vector<std::string> first(keys.begin(), keys.begin() + 5);
    EXPECT_EQ(first,
              (std::vector<std::string>{"MLS_Arabic", "MLS_ChineseSimplified", "MLS_ChineseSimplified(Landscape)",
                                        "MLS_ChineseSimplified(Portrait)", "MLS_ChineseTraditional"}));
    EXPECT_EQ(keys.back(), "MLS_Vietnamese");
    const auto& table = Controller::sharedInstance().dictionaryOfAvailableOCRLanguages();
    EXPECT_EQ(table.size(), 36u);
    EXPECT_EQ(table.at("MLS_Korean"), 4u);
    EXPECT_EQ(table.at("MLS_Japanese(Portrait)"), 0x12003u);
    // This name is not offered in the table, although modeMaskFromString knows it, as the next
    // test shows.
    EXPECT_EQ(table.count("MLS_ChineseHongKong"), 0u);
}

// The two lookups differ on purpose-built rows: Korean gives 0x1004 by string but 4 by language
// ID. They also differ on a miss, where the string lookup returns 0 and the ID lookup falls back
// to 5, the value of English. Names outside the offered table, such as "MLS_Korean+Hanja", are
// misses for the ID lookup only.
TEST(Facade, ModeMasksFromNamesAndLanguageIds) {
    struct Case {
        const char* name;
        uint32_t fromString;
        uint32_t fromLanguageId;
    };
    const Case cases[] = {
        {"MLS_Korean", 0x1004, 4},
        {"MLS_English", 0x1005, 5},
        {"MLS_Japanese", 0x10003, 0x10003},
        {"MLS_ChineseHongKong", 0x30001, 5},
        {"MLS_Korean+Hanja", 0x21004, 5},
        {"MLS_ChineseTraditional", 1, 1},
        {"MLS_ChineseSimplified(Portrait)", 0x2002, 0x2002},
        {"MLS_Malay", 0x101F, 31},
        {"MLS_Klingon", 0, 5},
        {"", 0, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Controller::modeMaskFromString(c.name), c.fromString) << c.name;
        EXPECT_EQ(Controller::modeMaskFromLanguageID(c.name), c.fromLanguageId) << c.name;
    }
}

// Names are matched in their localised form. "Deutsch" finds the row whose key is localised to it,
// and the key "MLS_German" works because the argument goes through the localizer too. Two rows
// sharing one text are settled by table order.
TEST(Facade, ModeMaskFromLocalisedText) {
    Controller::setLocalizer([](const std::string& key) -> std::string {
        if (key == "MLS_German") return "Deutsch";
        if (key == "MLS_Danish" || key == "MLS_Czech") return "Same";  // the earlier row wins
        return key;
    });
    EXPECT_EQ(Controller::modeMaskFromString("Deutsch"), 0x1007u);
    EXPECT_EQ(Controller::modeMaskFromString("MLS_German"), 0x1007u) << "a key is localised first";
    EXPECT_EQ(Controller::modeMaskFromString("Same"), 0x1016u);
    // The localizer is shared by all later lookups. Taking it out restores plain keys, so
    // "Deutsch" is unknown again and gives 0.
    Controller::setLocalizer(nullptr);
    EXPECT_EQ(Controller::modeMaskFromString("Deutsch"), 0u);
}

// This lookup is not the inverse of the language table: 0x12003 is listed there for
// "MLS_Japanese(Portrait)" but gives "MLS_Japanese" here, and the portrait key comes from 35.
// Several masks may share a key, as 0x1001 and 0x2001 do, and numbers without a language give
// null.
TEST(Facade, KeysFromModeMasks) {
    struct Case {
        int32_t mask;
        const char* key;
    };
    const Case cases[] = {
        {0x1019, "MLS_Greek"},
        {24, "MLS_Croatian"},
        {20, "MLS_Slovenian"},
        {30, "MLS_Vietnamese"},
        {0x101F, "MLS_Malay"},
        {0x31001, "MLS_ChineseHongKong(Landscape)"},
        {0x32001, "MLS_ChineseHongKong(Portrait)"},
        {0x20001, "MLS_ChineseHongKong"},
        {0x1001, "MLS_ChineseTraditional"},
        {0x2001, "MLS_ChineseTraditional"},
        {0x1002, "MLS_ChineseSimplified"},
        {0x12003, "MLS_Japanese"},
        {0x21004, "MLS_Korean+Hanja"},
        {4, "MLS_Korean"},
        {5, "MLS_English"},
        {32, "MLS_Thai"},
        {33, "MLS_ChineseTraditional(Portrait)"},
        {34, "MLS_ChineseSimplified(Portrait)"},
        {35, "MLS_Japanese(Portrait)"},
        {26, nullptr},
        {29, nullptr},
        {0, nullptr},
        {36, nullptr},
        {0x7F, nullptr},
    };
    for (const auto& c : cases) {
        const char* key = Controller::stringFromModeMask(c.mask);
        // Null is an expected answer here, so it is compared as a pointer; the text comparison is
        // kept for the cases that have a key.
        if (c.key == nullptr) {
            EXPECT_EQ(key, nullptr) << c.mask;
        } else {
            ASSERT_NE(key, nullptr) << c.mask;
            EXPECT_STREQ(key, c.key) << c.mask;
        }
    }
}

TEST(Facade, DocumentAnalysisLanguage) {
    const Controller& c = Controller::sharedInstance();
    EXPECT_EQ(c.documentAnalysisLanguageByModeMask(0x10003), 2);
    EXPECT_EQ(c.documentAnalysisLanguageByModeMask(0), 2);
    EXPECT_EQ(c.documentAnalysisLanguageByModeMask(0x1005), 1);
    EXPECT_EQ(c.documentAnalysisLanguageByModeMask(0x84), 1);
}

// A fake of the dictionary services that records what the facade passes.
struct FakeDictionary {
    // The services are plain function pointers without a context argument, so the fake can keep
    // its settings and records only in static fields.
    static inline int result = 1;
    static inline std::u16string form;
    static inline std::vector<uint16_t> predictions;
    static inline std::u16string lastWord;
    static inline int32_t lastCapacity = 0;
    static inline int16_t lastCount = 0;
    static inline uint32_t lastMask = 0;

    static int Prototype(uint32_t mask, const uint16_t* word, uint16_t* out, int32_t capacity) {
        lastMask = mask;
        lastWord.clear();
        // Reads up to the closing zero, so the facade must hand over a terminated copy of the
        // word.
        for (const uint16_t* p = word; *p != 0; ++p) lastWord.push_back(static_cast<char16_t>(*p));
        lastCapacity = capacity;
        // Writes the form without a closing zero. The exact result "run" in the test below
        // therefore also relies on the rest of the facade's buffer being zero.
        std::copy(form.begin(), form.end(), out);
        return result;
    }
    static int Predict(uint32_t mask, const uint16_t* prefix, uint16_t* out, int32_t capacity, int16_t count) {
        lastMask = mask;
        lastWord.clear();
        for (const uint16_t* p = prefix; *p != 0; ++p) lastWord.push_back(static_cast<char16_t>(*p));
        lastCapacity = capacity;
        lastCount = count;
        // Cut at the capacity, so a long prepared answer cannot overrun the facade's buffer.
        std::copy(predictions.begin(), predictions.begin() + std::min<size_t>(predictions.size(), capacity), out);
        return result;
    }
};
const DictionaryServices kFake = {FakeDictionary::Prototype, FakeDictionary::Predict};

TEST(Facade, DictionaryFormReturnsJustTheForm) {
    Controller c("/tmp", &kFake);
    FakeDictionary::result = 1;
    FakeDictionary::form = u"run";
    auto form = c.prototypeWordFromString(u"running", 0x1005);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(*form, u"run");
    EXPECT_EQ(FakeDictionary::lastWord, u"running");
    EXPECT_EQ(FakeDictionary::lastCapacity, 1024);
    EXPECT_EQ(FakeDictionary::lastMask, 0x1005u);

    // For the dictionary form only the result 1 was a success above; 0 and negative results must
    // give no value, even though the fake still writes its form.
    for (int r : {0, -1, -2}) {
        FakeDictionary::result = r;
        EXPECT_FALSE(c.prototypeWordFromString(u"xyzzy", 5).has_value()) << r;
    }
    // A word that cannot fit the engine's buffer is refused before the call.
    FakeDictionary::result = 1;
    FakeDictionary::lastWord.clear();
    // The limit counts the closing zero: 1023 letters and the zero fill the 1024 units exactly,
    // one letter more does not fit. The recorded length stays 1023, which shows that the second
    // word never reached the fake.
    EXPECT_TRUE(c.prototypeWordFromString(std::u16string(1023, u'a'), 5).has_value());
    EXPECT_FALSE(c.prototypeWordFromString(std::u16string(1024, u'a'), 5).has_value());
    EXPECT_EQ(FakeDictionary::lastWord.size(), 1023u);

    // Without installed services the service fails softly.
    Controller none("/tmp");
    ScopedInjection noServices(SetDictionaryServices, nullptr);
    EXPECT_FALSE(none.prototypeWordFromString(u"word", 5).has_value());
    EXPECT_FALSE(none.prefixStringWithString(u"wo", 5, 4).has_value());
}

TEST(Facade, PrefixPredictionReadsLengthPrefixedEntries) {
    Controller c("/tmp", &kFake);
    FakeDictionary::result = 0;
    // Each entry is its length followed by that many letters, and a length of 0 ends the list: 3
    // "cat", 4 "cart", 0. Here a result of 0 means success, unlike the dictionary form.
    FakeDictionary::predictions = {3, 'c', 'a', 't', 4, 'c', 'a', 'r', 't', 0};
    auto list = c.prefixStringWithString(u"ca", 6, 5);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::u16string>{u"cat", u"cart"}));
    // The buffer grows with the number of entries asked for: 129 units for each of the five and
    // one more, 646 in all.
    EXPECT_EQ(FakeDictionary::lastCapacity, 5 * 129 + 1);
    EXPECT_EQ(FakeDictionary::lastCount, 5);
    EXPECT_EQ(FakeDictionary::lastWord, u"ca");

    FakeDictionary::predictions = {0};
    list = c.prefixStringWithString(u"qq", 6, 3);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty()) << "nothing predicted is an empty list";

    FakeDictionary::result = -1;
    EXPECT_FALSE(c.prefixStringWithString(u"ca", 6, 3).has_value());
}

TEST(Facade, PrefixPredictionValidatesCountsAndLengths) {
    Controller c("/tmp", &kFake);
    FakeDictionary::result = 0;
    // An entry whose length runs past the buffer ends the list there.
    FakeDictionary::predictions = {2, 'a', 'b', 200, 'c'};
    auto list = c.prefixStringWithString(u"a", 6, 1);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, std::vector<std::u16string>{u"ab"});
    // No more entries than were asked for, even without a closing zero.
    FakeDictionary::predictions.assign(60, 0);
    for (int i = 0; i < 60; i += 2) {
        FakeDictionary::predictions[i] = 1;
        FakeDictionary::predictions[i + 1] = 'x';
    }
    list = c.prefixStringWithString(u"x", 6, 2);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 2u);

    EXPECT_FALSE(c.prefixStringWithString(u"a", 6, -1).has_value());
    // The service takes the count as a 16-bit signed number, whose largest value is 32767; one
    // more could not be passed on unchanged.
    EXPECT_FALSE(c.prefixStringWithString(u"a", 6, 32768).has_value());
    EXPECT_FALSE(c.prefixStringWithString(std::u16string(260, u'a'), 6, 3).has_value());
    // A value the facade would never pass, so that any call to the fake would overwrite it and be
    // noticed.
    FakeDictionary::lastCount = -5;
    list = c.prefixStringWithString(u"a", 6, 0);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(FakeDictionary::lastCount, -5) << "a count of 0 does not reach the engine";
}

// A caller may hold the lock across several calls. The dictionary call is made on the same thread
// while the lock is held, and with a mutex that is not recursive, locking it again inside the call
// would block forever.
TEST(Facade, LockIsRecursive) {
    Controller c("/tmp", &kFake);
    FakeDictionary::result = 1;
    FakeDictionary::form = u"x";
    std::lock_guard<std::recursive_mutex> outer(c.lock());
    EXPECT_TRUE(c.prototypeWordFromString(u"xs", 5).has_value());
}

}  // namespace
}  // namespace engine
