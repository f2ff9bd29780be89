/*
 * Runs a preference record through reading, querying, archiving and reading again; the values are
 * ignored, so only a crash or a sanitizer report shows a failure. The lowest bit of the first byte
 * picks the record, so 2 gives the language preference and 3 the user-added dictionaries. Input
 * that does not unarchive ends the run early.
 */
#include "language/dictionary/fuzz/preference_fuzz_targets.h"

#include <QByteArray>

#include "language/dictionary/language_preference.h"

using namespace skl::dictionary;

int FuzzPreferenceRecord(const uint8_t* data, size_t size) {
    // Without a first byte there is no selector, and size - 1 would wrap around.
    if (size == 0) return 0;
    const QByteArray archive(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if ((data[0] & 1) == 0) {
        const auto preference = QXLanguagePreference::unarchive(archive);
        if (preference == nullptr) return 0;
        (void)preference->fromLanguage();
        (void)preference->toLanguage();
        for (const int type : preference->fromLanguageDictionary().keys())
            (void)preference->fromLanguageOfEngineType(type);
        for (const int type : preference->toLanguageDictionary().keys()) (void)preference->toLanguageOfEngineType(type);
        (void)QXLanguagePreference::unarchive(preference->archive());
    } else {
        const auto preference = QXSpecialDictionaryPreference::unarchive(archive);
        if (preference == nullptr) return 0;
        (void)preference->currentDictionaryName();
        for (const BaseSpecialDictionaryModel& model : preference->dictionaryModelArray())
            (void)preference->isDictionaryNameExisted(model.displayName);
        (void)QXSpecialDictionaryPreference::unarchive(preference->archive());
    }
    return 0;
}
