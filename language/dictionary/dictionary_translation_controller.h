/*
 * Gathers engine lookup, language lists, pair checks, text work, speech and preferences behind one
 * class, whose calls name an engine by a plain integer. Many methods come in twin sets, one for
 * dictionary and one for translation, and the private helpers take a kind argument to tell the two
 * apart. Registration is static, while the repository, the OCR language list and the four
 * preference records belong to an object. The setters change only what the object holds in memory,
 * so a change meant to last needs the matching save call afterwards.
 */
#pragma once

#include "language/dictionary/base_engine.h"
#include "language/dictionary/data_source_repository.h"
#include "language/dictionary/language_preference.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace skl::dictionary {

// The one entry point of the dictionary, translation and speech component: a
// registry of engine classes by engine type, the languages each offers, the
// look-ups, translations and speech run through them, the styled page of a
// look-up (falling back from an offline dictionary to the online one), and
// the four preference records kept in the settings.
//
// Engine types: 0 none, 1 Bing, 2 Google, 3 Yahoo, 4 Baidu, 5 Dr.Eye, 6 the
// maker's dictionary, 7 TranStar, 8 Collins, 9 the default online engine,
// 10 StarDict, 11 Lingoes, 12 the system speech engine.
class QXDictionaryTranslationController {
public:
    using EngineFactory = std::function<BaseDictionaryTranslationEngine*()>;
    using StyledCompletion = std::function<void(bool usedOnlineDictionary, const QString& styledHTML,
                                                const QString& dictionaryResult, const QString& translationResult)>;

    // The key strings are part of the stored data: if a value changes, what was saved under the
    // old text is no longer found. This key stands apart from the four records, as the class has
    // no field, getter or setter for it.
    static constexpr const char* kUsingOnlineDictionaryWhenOfflineFailedKey =
        "QXDictionaryTranslationController_UsingOnlineDictionaryWhenOfflineFailed";
    // Dictionary and translation have separate keys, so saving the language choice of one leaves
    // that of the other alone.
    static constexpr const char* kDictionaryLanguagePreferenceKey =
        "QXDictionaryTranslationController_DictionaryLanguagePreference";
    static constexpr const char* kTranslationLanguagePreferenceKey =
        "QXDictionaryTranslationController_TranslationLanguagePreference";
    static constexpr const char* kStarDictPreferenceKey = "QXDictionaryTranslationController_StarDictPreference";
    static constexpr const char* kLingoesPreferenceKey = "QXDictionaryTranslationController_LingoesPreference";

    // The constructor is public too, so other instances can exist. Each has its own preference
    // pointers, and a setter called on one does not reach the shared instance.
    static QXDictionaryTranslationController& sharedInstance();
    // Loads the stored preferences; records not stored start empty.
    QXDictionaryTranslationController();

    // Registry.
    static QMap<int, QString> dictionaryOfDictionaryTranslationEngine();
    // Makes a class known by name (the engines of this system are known from
    // the start; tests add their own).
    static void registerEngineClass(const QString& className, EngineFactory factory);
    // Takes the name alone, so it must be the same string that was given to registerEngineClass.
    static void unregisterEngineClass(const QString& className);
    // Hands back a pointer to an engine object, not a class name or a factory.
    BaseDictionaryTranslationEngine* classWithEngineType(int engineType) const;
    QString engineNameFromEngineType(int engineType) const;
    int engineTypeFromEngineName(const QString& name) const;
    // Static, so the answer cannot depend on the preferences or repository of the object a caller
    // holds.
    static bool isOnlineEngineWithDictionaryTranslationEngineType(int engineType);
    static QList<int> availableEngineTypes();
    bool isDictionaryTranslationEngineValid(int engineType) const;

    // Language lists (never null).
    QStringList supportDictionaryFromLanguagesWithEngineType(int engineType) const;
    // The target list is asked for per source language, so a list fetched for one source must not
    // be reused for another.
    QStringList supportDictionaryToLanguagesWithEngineType_fromLanguage(int engineType, const QString& from) const;
    QStringList supportTranslationFromLanguagesWithEngineType(int engineType) const;
    QStringList supportTranslationToLanguagesWithEngineType_fromLanguage(int engineType, const QString& from) const;
    QStringList supportTextToSpeechLanguagesWithEngineType(int engineType) const;
    // Takes both lists by const reference and returns a new one, so neither input is changed.
    static QStringList arrayIntersectWithArray_andArray(const QStringList& a, const QStringList& b);

    // Pair checks.
    bool isDictionaryEngine_supportFromLanguage_toLanguage(int engineType, const QString& from,
                                                           const QString& to) const;
    bool isTranslationEngine_supportFromLanguage_toLanguage(int engineType, const QString& from,
                                                            const QString& to) const;
    bool isTextToSpeechEngine_supportLanguage(int engineType, const QString& language) const;
    // The engine type comes last here, but first in the pair checks above. The spelling "Langauge"
    // is part of the name, and callers have to match it.
    bool isSwitchableDictionaryLanguagePairWithFromLangauge_toLanguage_engineType(const QString& from,
                                                                                  const QString& to,
                                                                                  int engineType) const;
    bool isSwitchableTranslationLanguagePairWithFromLangauge_toLanguage_engineType(const QString& from,
                                                                                   const QString& to,
                                                                                   int engineType) const;

    // Engine names; null instead of empty.
    QStringList supportDictionaryEngineNames() const;
    QStringList supportedDictionaryEngineNamesWithFromLanguage_toLanguage(const QString& from, const QString& to) const;
    QStringList supportTranslationEngineNames() const;

    // Work.
    QString dictionaryWithString_fromLanguage_toLanguage_error_engineType(const QString& text, const QString& from,
                                                                          const QString& to, ErrorSlot error,
                                                                          int engineType);
    // Without an engine type argument the caller fixes only the text and the language pair, not
    // the engine. Translation has no such overload and needs the engine type on each call.
    QString dictionaryWithString_fromLanguage_toLanguage_error(const QString& text, const QString& from,
                                                               const QString& to, ErrorSlot error);
    QString translationWithString_fromLanguage_toLanguage_error_engineType(const QString& text, const QString& from,
                                                                           const QString& to, ErrorSlot error,
                                                                           int engineType);
    // Calls the completion once, before returning.
    void styledHTMLResultWithOriginal_error_completion(const QString& text, ErrorSlot error,
                                                       const StyledCompletion& completion);
    // The styled page; the translation goes to *translation when given.
    QString htmlOfDictionaryWithOriginal_translation_error(const QString& text, QString* translation, ErrorSlot error);
    // The delegate is a bare pointer and the class has no field for it, so its lifetime stays the
    // caller's concern. There is no engine type to pass either.
    void textToSpeechWithString_language_delegate_error(const QString& text, const QString& language,
                                                        TextToSpeechControllerDelegate* delegate, ErrorSlot error);
    void textToSpeechWithURL_error(const QUrl& url, ErrorSlot error);
    // Takes no handle or text, so a caller cannot pick out one particular utterance to stop.
    void textToSpeechStopWithError(ErrorSlot error);

    // The lists of the current preferences.
    QStringList supportDictionaryFromLanguagesWithCurrentPreference() const;
    // Unlike the version that takes an engine type, this one has no source language argument.
    // Fetch the list again after the preference changes.
    QStringList supportDictionaryToLanguagesWithCurrentPreference() const;
    QStringList supportTranslationFromLanguagesWithCurrentPreference() const;
    QStringList supportTranslationToLanguagesWithCurrentPreference() const;

    // Preferences.
    void saveAllSharedPreferenceToSetting();
    // The constructor already loads the records, so this is for reading the settings again later
    // in the object's life.
    void loadAllSharedPreferenceFromSetting();
    void saveDictionaryLanguagePreference();
    void loadDictionaryLanguagePreference();
    void saveTranslationLanguagePreference();
    void loadTranslationLanguagePreference();
    void saveStarDictPreference();
    void loadStarDictPreference();
    void saveLingoesPreference();
    void loadLingoesPreference();
    // Only the two language preferences have a save of this kind; the StarDict and Lingoes records
    // do not.
    void saveDictionaryLanguagePreferenceAsDefault();
    void saveTranslationLanguagePreferenceAsDefault();

    std::shared_ptr<BaseDictionaryDataSourceRepository> classOfDataSourceRepository() const { return m_repository; }
    // Taken by value and moved in, which spares a second reference count change. A null pointer is
    // stored as it is.
    void setClassOfDataSourceRepository(std::shared_ptr<BaseDictionaryDataSourceRepository> repository) {
        m_repository = std::move(repository);
    }
    // Empty optional: not installed yet.
    std::optional<QStringList> arrayOfAvailableOCRLanguages() const { return m_availableLanguages; }
    // No value and an empty list are different states. Passing QStringList() gives an optional
    // that holds a list of size 0, while std::nullopt, or a bare {}, leaves it without a value.
    void setArrayOfAvailableOCRLanguages(std::optional<QStringList> languages) {
        m_availableLanguages = std::move(languages);
    }
    // Returns the live record, not a copy: edits made through the pointer change the controller's
    // state without a setter call, even though the getter is const.
    std::shared_ptr<QXLanguagePreference> dictionaryLanguagePreference() const { return m_dictionaryPreference; }
    // Stores the pointer without copying the record or writing to the settings, so whoever else
    // holds it goes on sharing it. The three setters below work the same way.
    void setDictionaryLanguagePreference(std::shared_ptr<QXLanguagePreference> p) { m_dictionaryPreference = p; }
    std::shared_ptr<QXLanguagePreference> translationLanguagePreference() const { return m_translationPreference; }
    void setTranslationLanguagePreference(std::shared_ptr<QXLanguagePreference> p) { m_translationPreference = p; }
    // StarDict and Lingoes share one record type, so the compiler will not notice if the two are
    // swapped.
    std::shared_ptr<QXSpecialDictionaryPreference> starDictPreference() const { return m_starDictPreference; }
    void setStarDictPreference(std::shared_ptr<QXSpecialDictionaryPreference> p) { m_starDictPreference = p; }
    std::shared_ptr<QXSpecialDictionaryPreference> lingoesPreference() const { return m_lingoesPreference; }
    void setLingoesPreference(std::shared_ptr<QXSpecialDictionaryPreference> p) { m_lingoesPreference = p; }

private:
    // Picks the dictionary or translation side in the four helpers below, so one body can serve
    // both public twins. Speech has no entry, since its lists and checks deal with single
    // languages, not pairs.
    enum class ListKind { Dictionary, Translation };
    QStringList fromLanguages(ListKind kind, int engineType) const;
    QStringList toLanguages(ListKind kind, int engineType, const QString& from) const;
    bool isEngineSupportingPair(ListKind kind, int engineType, const QString& from, const QString& to) const;
    bool isSwitchablePair(ListKind kind, const QString& from, const QString& to, int engineType) const;
    // Yields the speech interface rather than the general engine type, and has an error slot to
    // report through.
    TextToSpeechProtocol* speechEngine(ErrorSlot error) const;

    std::shared_ptr<BaseDictionaryDataSourceRepository> m_repository;
    std::optional<QStringList> m_availableLanguages;
    // Copying the controller would copy these pointers, not the records, so both objects would
    // then edit the same preferences.
    std::shared_ptr<QXLanguagePreference> m_dictionaryPreference;
    std::shared_ptr<QXLanguagePreference> m_translationPreference;
    std::shared_ptr<QXSpecialDictionaryPreference> m_starDictPreference;
    std::shared_ptr<QXSpecialDictionaryPreference> m_lingoesPreference;
};

}  // namespace skl::dictionary
