/*
 * Checks what two preference objects store and what survives a round trip through archive() and
 * unarchive(). The language preference files languages under an engine type, either named in the
 * call or taken from the current type. The special-dictionary preference holds a list of name and
 * ID pairs plus the ID of the current one, so removals have to keep that ID in step with the list.
 * Each test builds its own objects and shares no state with the other.
 */
#include "language/dictionary/language_preference.h"

#include <gtest/gtest.h>

using namespace skl::dictionary;

namespace {

TEST(LanguagePreference, KeepsLanguagesPerEngineType) {
    QXLanguagePreference preference;
    // Engine type 0 and a null language are both refused silently, so neither call leaves an entry
    // behind.
    preference.setFromLanguage_ofEngineType("MLS_English", 0);
    preference.setFromLanguage_ofEngineType(QString(), 2);
    EXPECT_TRUE(preference.fromLanguageDictionary().isEmpty());
    preference.setFromLanguage("MLS_English");  // engine type 0: nothing
    EXPECT_TRUE(preference.fromLanguageDictionary().isEmpty());

    preference.setEngineType(4);
    // The setters without a type write under the one set just before: type 4 gets the entry and
    // type 2 still reads as null.
    preference.setFromLanguage("MLS_English");
    preference.setToLanguage("MLS_ChineseSimplified");
    EXPECT_EQ(preference.fromLanguageOfEngineType(4), "MLS_English");
    EXPECT_TRUE(preference.fromLanguageOfEngineType(2).isNull());

    const auto copy = QXLanguagePreference::unarchive(preference.archive());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->engineType(), 4);
    EXPECT_EQ(copy->fromLanguageDictionary(), preference.fromLanguageDictionary());
    EXPECT_EQ(copy->toLanguageDictionary(), preference.toLanguageDictionary());
    EXPECT_FALSE(QXLanguagePreference::unarchive("not an archive"));
    // The archive of another preference class is a real archive with the wrong contents, so it
    // must be refused as firmly as plain garbage.
    EXPECT_FALSE(QXLanguagePreference::unarchive(QXSpecialDictionaryPreference().archive()));
}

TEST(SpecialDictionaryPreference, RemovingTheCurrentDictionaryClearsIt) {
    QXSpecialDictionaryPreference preference;
    preference.dictionaryModelArray() << BaseSpecialDictionaryModel{"Oxford", "id1"}
                                      << BaseSpecialDictionaryModel{"Webster", "id2"};
    preference.setCurrentDictionaryID("id1");
    EXPECT_EQ(preference.currentDictionaryName(), "Oxford");
    EXPECT_TRUE(preference.isDictionaryNameExisted("Webster"));

    // Removing id2 while id1 is current leaves the current ID alone; removing the current entry,
    // here by its name, resets it to null.
    preference.removeDictionaryModelWithID("id2");
    EXPECT_EQ(preference.currentDictionaryID(), "id1");
    EXPECT_FALSE(preference.isDictionaryNameExisted("Webster"));
    preference.removeDictionaryModelWithDisplayName("Oxford");
    EXPECT_TRUE(preference.currentDictionaryID().isNull());
    EXPECT_TRUE(preference.dictionaryModelArray().isEmpty());

    const BaseSpecialDictionaryModel model{"A", "a"};
    EXPECT_TRUE(model.debugDescription().startsWith("<BaseSpecialDictionaryModel: 0x"));
    // The address in front differs per object, so only the two ends of the text are compared.
    EXPECT_TRUE(model.debugDescription().endsWith(":\":A\", ID:a>"));
    EXPECT_TRUE(model.description().startsWith("<0x"));
    preference.dictionaryModelArray() << model;
    // An ID without an entry is kept as set: its name reads as null, and the archive carries the
    // ID through unchanged.
    preference.setCurrentDictionaryID("gone");
    EXPECT_TRUE(preference.currentDictionaryName().isNull());
    const auto copy = QXSpecialDictionaryPreference::unarchive(preference.archive());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->dictionaryModelArray(), preference.dictionaryModelArray());
    EXPECT_EQ(copy->currentDictionaryID(), "gone");
}

}  // namespace
