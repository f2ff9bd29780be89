/*
 * Routes look-ups, translations and speech to engines chosen by a number. The number leads to a
 * class name, the name to a factory in a process-wide table, and the factory to a shared engine,
 * which is then cast to the protocol that the task needs. Language lists come from the engine and
 * are narrowed by the repository, and the pair checks and engine name lists build on them. The
 * styled look-up takes engine and languages from the stored preference and can fall back to the
 * online engine of type 9. Preferences are read from and written to settings through hooks in
 * EngineServices.
 */
#include "language/dictionary/dictionary_translation_controller.h"

#include "language/dictionary/baidu_engine.h"
#include "language/dictionary/engine_services.h"
#include "language/dictionary/google_engine.h"
#include "language/dictionary/language_id_controllers.h"
#include "language/dictionary/system_tts_engine.h"
#include "language/dictionary/yahoo_engine.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace skl::dictionary {

namespace {

const QString kDomain = QStringLiteral("QXDictionaryTranslationController");

// The lock guards factories, which can be read and changed from several threads; hold it for each
// access.
struct ClassTable {
    QMutex lock;
    QHash<QString, QXDictionaryTranslationController::EngineFactory> factories;
};

// Built once, on first use, and not destroyed, so it stays usable while other static objects are
// torn down at exit. Just the engines named here are present from the start; the other class names
// in the type map have no engine until registerEngineClass() supplies a factory.
ClassTable& classTable() {
    static ClassTable* table = [] {
        auto* t = new ClassTable;
        t->factories.insert("GoogleDictionaryTranslationEngine",
                            [] { return &GoogleDictionaryTranslationEngine::sharedInstance(); });
        t->factories.insert("YahooDictionaryTranslationEngine",
                            [] { return &YahooDictionaryTranslationEngine::sharedInstance(); });
        t->factories.insert("BaiduDictionaryTranslationEngine",
                            [] { return &BaiduDictionaryTranslationEngine::sharedInstance(); });
        t->factories.insert("DefaultOnlineDictionaryTranslationEngine",
                            [] { return &DefaultOnlineDictionaryTranslationEngine::sharedInstance(); });
        t->factories.insert("AppleTextToSpeechEngine", [] { return &AppleTextToSpeechEngine::sharedInstance(); });
        return t;
    }();
    return *table;
}

// Pair checks compare base names, so a regional or layout variant of a language has to go through
// here first.
QString base(const QString& language) {
    return UniversalLanguageIDTranslateController::protoLanguageCodeFromMLSLanguageID(language);
}

QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Types 10 and 11 are the StarDict and Lingoes engines. They work without a language pair, so the
// checks on languages and the online fallback pass them over.
bool isSpecialType(int engineType) {
    return engineType == 10 || engineType == 11;
}

// The line is a parameter so that __LINE__ is expanded at the place of the failure and not in this
// helper.
void fail(ErrorSlot error, qint64 code, unsigned long line, const QString& detail) {
    dictionary_error::replace(error, kDomain, code, line, detail);
}

}  // namespace

QXDictionaryTranslationController& QXDictionaryTranslationController::sharedInstance() {
    static QXDictionaryTranslationController* instance = new QXDictionaryTranslationController();
    return *instance;
}

// Loading comes first and leaves a pointer null when its setting is empty; the gaps are filled
// afterwards. The order matters, because the methods that work with the current preference use the
// pointers without a test.
QXDictionaryTranslationController::QXDictionaryTranslationController() {
    loadAllSharedPreferenceFromSetting();
    if (!m_dictionaryPreference) m_dictionaryPreference = std::make_shared<QXLanguagePreference>();
    if (!m_translationPreference) m_translationPreference = std::make_shared<QXLanguagePreference>();
    if (!m_starDictPreference) m_starDictPreference = std::make_shared<QXSpecialDictionaryPreference>();
    if (!m_lingoesPreference) m_lingoesPreference = std::make_shared<QXSpecialDictionaryPreference>();
}

// Registry ------------------------------------------------------------------

QMap<int, QString> QXDictionaryTranslationController::dictionaryOfDictionaryTranslationEngine() {
    // The numbers are the engine types used throughout, and the names are the keys of the factory
    // table. Type 0 is left out and stands for an unknown engine, so a look-up with it finds no
    // name.
    return {{1, "BingDictionaryTranslationEngine"},          {2, "GoogleDictionaryTranslationEngine"},
            {3, "YahooDictionaryTranslationEngine"},         {4, "BaiduDictionaryTranslationEngine"},
            {5, "DrEyeDictionaryTranslationEngine"},         {6, "TarnwellDictionaryTranslationEngine"},
            {7, "TranStarDictionaryTranslationEngine"},      {8, "CollinsDictionaryTranslationEngine"},
            {9, "DefaultOnlineDictionaryTranslationEngine"}, {10, "StarDictDictionaryTranslationEngine"},
            {11, "LingoesDictionaryTranslationEngine"},      {12, "AppleTextToSpeechEngine"}};
}

// A factory already held under the same name is replaced, which also allows a built-in engine to
// be exchanged. The name has to be one from the type map, or no engine type will lead to it.
void QXDictionaryTranslationController::registerEngineClass(const QString& className, EngineFactory factory) {
    QMutexLocker lock(&classTable().lock);
    classTable().factories.insert(className, std::move(factory));
}

void QXDictionaryTranslationController::unregisterEngineClass(const QString& className) {
    QMutexLocker lock(&classTable().lock);
    classTable().factories.remove(className);
}

BaseDictionaryTranslationEngine* QXDictionaryTranslationController::classWithEngineType(int engineType) const {
    const QString name = dictionaryOfDictionaryTranslationEngine().value(engineType);
    if (name.isEmpty()) return nullptr;
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that registers a class or asks for another engine would otherwise
    // block itself.
    EngineFactory factory;
    {
        QMutexLocker lock(&classTable().lock);
        factory = classTable().factories.value(name);
    }
    return factory ? factory() : nullptr;
}

QString QXDictionaryTranslationController::engineNameFromEngineType(int engineType) const {
    BaseDictionaryTranslationEngine* engine = classWithEngineType(engineType);
    return engine ? engine->engineName() : QString();
}

// Types are tried in ascending order because QMap sorts its keys, so the lowest type wins if two
// engines share a name. Engines that are not registered give a null name and are skipped; 0 means
// that no engine matched.
int QXDictionaryTranslationController::engineTypeFromEngineName(const QString& name) const {
    for (int type : dictionaryOfDictionaryTranslationEngine().keys()) {
        const QString engineName = engineNameFromEngineType(type);
        if (!engineName.isNull() && engineName == name) return type;
    }
    return 0;
}

bool QXDictionaryTranslationController::isOnlineEngineWithDictionaryTranslationEngineType(int engineType) {
    // Indexed by engine type, with a filler at 0. Types 1 to 4 and 9 are online. The range test
    // runs before the array is read, so type 12 gives false and does not reach past the end.
    static constexpr bool kOnline[] = {false, true, true, true, true, false, false, false, false, true};
    return engineType >= 1 && engineType <= 9 && kOnline[engineType];
}

// The order here is the order in which the engine names are returned. Types 1, 2, 3 and 12 are
// left out.
QList<int> QXDictionaryTranslationController::availableEngineTypes() {
    static const QList<int> types = {9, 5, 4, 6, 7, 8, 10, 11};
    return types;
}

// Without a repository no engine counts as valid.
bool QXDictionaryTranslationController::isDictionaryTranslationEngineValid(int engineType) const {
    return m_repository && m_repository->isDictoinaryValidWithEngineType(engineType);
}

// Language lists ------------------------------------------------------------

QStringList QXDictionaryTranslationController::fromLanguages(ListKind kind, int engineType) const {
    // An unknown type, a missing engine and an engine without a list all give an empty result,
    // with no error to tell them apart.
    QStringList result;
    if (engineType == 0) return result;
    BaseDictionaryTranslationEngine* engine = classWithEngineType(engineType);
    if (!engine) return result;
    // A special dictionary has no language table of its own, so it offers the available languages
    // as they are, neither narrowed by the repository nor sorted.
    if (engine->isSpecialDictionary()) return m_availableLanguages.value_or(QStringList());
    QStringList list = kind == ListKind::Dictionary ? engine->supportDictionaryFromLanguages()
                                                    : engine->supportTranslationFromLanguages();
    if (list.isEmpty()) return result;
    if (m_repository)
        list =
            m_repository->arrayOfAvailableLanguagesWithEngineType_interSectWithArray_isFromLanguages_sourceLanguageID(
                engineType, list, true, QString());
    // The result is filled only here. Until a list of available languages has been set, an engine
    // with its own table gives an empty list, and so the pair checks based on it fail.
    if (m_availableLanguages) result = sorted(arrayIntersectWithArray_andArray(list, *m_availableLanguages));
    return result;
}

QStringList QXDictionaryTranslationController::toLanguages(ListKind kind, int engineType, const QString& from) const {
    // Targets are narrowed by the repository but not cut down to the available languages, as
    // sources are. A special dictionary gives no targets at all.
    if (engineType == 0) return {};
    BaseDictionaryTranslationEngine* engine = classWithEngineType(engineType);
    if (!engine || engine->isSpecialDictionary()) return {};
    QStringList list = kind == ListKind::Dictionary ? engine->supportDictionaryToLanguagesWithFromLanguage(from)
                                                    : engine->supportTranslationToLanguagesWithFromLanguage(from);
    if (list.isEmpty()) return {};
    if (m_repository)
        list =
            m_repository->arrayOfAvailableLanguagesWithEngineType_interSectWithArray_isFromLanguages_sourceLanguageID(
                engineType, list, false, QString());
    return sorted(list);
}

QStringList QXDictionaryTranslationController::supportDictionaryFromLanguagesWithEngineType(int engineType) const {
    return fromLanguages(ListKind::Dictionary, engineType);
}

QStringList QXDictionaryTranslationController::supportDictionaryToLanguagesWithEngineType_fromLanguage(
    int engineType, const QString& from) const {
    return toLanguages(ListKind::Dictionary, engineType, from);
}

QStringList QXDictionaryTranslationController::supportTranslationFromLanguagesWithEngineType(int engineType) const {
    return fromLanguages(ListKind::Translation, engineType);
}

QStringList QXDictionaryTranslationController::supportTranslationToLanguagesWithEngineType_fromLanguage(
    int engineType, const QString& from) const {
    return toLanguages(ListKind::Translation, engineType, from);
}

QStringList QXDictionaryTranslationController::supportTextToSpeechLanguagesWithEngineType(int engineType) const {
    if (engineType == 0) return {};
    BaseDictionaryTranslationEngine* engine = classWithEngineType(engineType);
    return engine ? engine->supportTextToSpeechLanguages() : QStringList();
}

QStringList QXDictionaryTranslationController::arrayIntersectWithArray_andArray(const QStringList& a,
                                                                                const QStringList& b) {
    // Keeps the order of a and drops its duplicates: x, y, x against a b of x and z gives x once.
    QStringList result;
    for (const QString& item : a)
        if (b.contains(item) && !result.contains(item)) result << item;
    return result;
}

// Pair checks ---------------------------------------------------------------

bool QXDictionaryTranslationController::isEngineSupportingPair(ListKind kind, int engineType, const QString& from,
                                                               const QString& to) const {
    // The repository is asked first, so a refused engine is rejected before its lists are built.
    if (engineType == 0 || !m_repository || !m_repository->isDictoinaryValidWithEngineType(engineType)) return false;
    const QString baseFrom = base(from);
    const QString baseTo = base(to);
    const QStringList sources = fromLanguages(kind, engineType);
    // A source may be listed under its base name or with a layout suffix. For the base name
    // MLS_English, that name is tried first and then MLS_English(Landscape). The name that was
    // found must be used for the targets too, since the table keeps them under that key.
    QString found = baseFrom;
    if (!sources.contains(found)) {
        found = baseFrom + QStringLiteral("(Landscape)");
        if (!sources.contains(found)) return false;
    }
    return toLanguages(kind, engineType, found).contains(baseTo);
}

bool QXDictionaryTranslationController::isDictionaryEngine_supportFromLanguage_toLanguage(int engineType,
                                                                                          const QString& from,
                                                                                          const QString& to) const {
    return isEngineSupportingPair(ListKind::Dictionary, engineType, from, to);
}

bool QXDictionaryTranslationController::isTranslationEngine_supportFromLanguage_toLanguage(int engineType,
                                                                                           const QString& from,
                                                                                           const QString& to) const {
    return isEngineSupportingPair(ListKind::Translation, engineType, from, to);
}

bool QXDictionaryTranslationController::isTextToSpeechEngine_supportLanguage(int engineType,
                                                                             const QString& language) const {
    if (engineType == 0) return false;
    const QStringList languages = supportTextToSpeechLanguagesWithEngineType(engineType);
    // An exact match is tried before the base name, so an engine can list a regional voice and
    // still serve variants it does not list.
    return languages.contains(language) || languages.contains(base(language));
}

bool QXDictionaryTranslationController::isSwitchablePair(ListKind kind, const QString& from, const QString& to,
                                                         int engineType) const {
    // Special dictionaries have no pair that could be turned around.
    if (isSpecialType(engineType) || from.isNull() || to.isNull()) return false;
    const QStringList sources = fromLanguages(kind, engineType);
    // The old target becomes the source and is looked up as given, not reduced to its base name.
    // The old source becomes the target and is reduced, because the target lists are compared by
    // base name.
    QString newFrom = to;
    if (!sources.contains(newFrom)) {
        // A name that already has a bracket carries a variant, and a second suffix would give a
        // name that cannot be meant, so the check ends here.
        if (newFrom.contains('(')) return false;
        newFrom += QStringLiteral("(Landscape)");
        if (!sources.contains(newFrom)) return false;
    }
    return toLanguages(kind, engineType, newFrom).contains(base(from));
}

bool QXDictionaryTranslationController::isSwitchableDictionaryLanguagePairWithFromLangauge_toLanguage_engineType(
    const QString& from, const QString& to, int engineType) const {
    return isSwitchablePair(ListKind::Dictionary, from, to, engineType);
}

bool QXDictionaryTranslationController::isSwitchableTranslationLanguagePairWithFromLangauge_toLanguage_engineType(
    const QString& from, const QString& to, int engineType) const {
    return isSwitchablePair(ListKind::Translation, from, to, engineType);
}

// Engine names --------------------------------------------------------------

QStringList QXDictionaryTranslationController::supportDictionaryEngineNames() const {
    if (!m_repository) return QStringList();
    QStringList names;
    for (int type : availableEngineTypes()) {
        const QString name = engineNameFromEngineType(type);
        // A null name means that no engine is registered for the type, so an offline engine
        // appears in the list only once its factory has been added.
        if (!name.isNull() && m_repository->isDictoinaryValidWithEngineType(type)) names << name;
    }
    return names.isEmpty() ? QStringList() : names;
}

QStringList QXDictionaryTranslationController::supportedDictionaryEngineNamesWithFromLanguage_toLanguage(
    const QString& from, const QString& to) const {
    // An empty language on either side gives an empty list and not the full one;
    // supportDictionaryEngineNames() is the call for a list without a pair.
    if (!m_repository || from.isEmpty() || to.isEmpty()) return QStringList();
    QStringList names;
    for (int type : availableEngineTypes()) {
        const QString name = engineNameFromEngineType(type);
        if (!name.isNull() && m_repository->isDictoinaryValidWithEngineType(type) &&
            isDictionaryEngine_supportFromLanguage_toLanguage(type, from, to))
            names << name;
    }
    return names;
}

QStringList QXDictionaryTranslationController::supportTranslationEngineNames() const {
    QStringList names;
    // Just Google and Baidu are offered for translation. The repository is not asked here, so its
    // refusal does not remove them.
    for (int type : {2, 4}) {
        const QString name = engineNameFromEngineType(type);
        if (!name.isNull()) names << name;
    }
    return names;
}

// Work ----------------------------------------------------------------------

QString QXDictionaryTranslationController::dictionaryWithString_fromLanguage_toLanguage_error_engineType(
    const QString& text, const QString& from, const QString& to, ErrorSlot error, int engineType) {
    BaseDictionaryTranslationEngine* engine = classWithEngineType(engineType);
    if (!engine) {
        fail(error, dictionary_error::kOperationFailed, __LINE__, QStringLiteral("class is nil"));
        return QString();
    }
    // The protocol is a second base class beside the engine base, so a dynamic cast is needed to
    // cross over. It gives null for an engine that cannot do look-ups, such as a speech engine.
    auto* dictionary = dynamic_cast<DictionaryProtocol*>(engine);
    if (!dictionary) {
        fail(error, dictionary_error::kOperationFailed, __LINE__,
             QStringLiteral("dictionary does not conform to DictionaryProtocol"));
        return QString();
    }
    // An error left from an earlier call would make the test below take this look-up for a failed
    // one and skip the second try.
    dictionary_error::clear(error);
    const QString result = dictionary->dictionaryWithString_fromLanguage_toLanguage_error(text, from, to, error);
    // Null alone means not found; an empty but non-null string counts as an answer and is
    // returned.
    if (!result.isNull()) return result;
    // A second try makes sense only when the word was simply not found. A real error is passed on,
    // and an online engine is asked once.
    if (dictionary_error::isSet(error) || isOnlineEngineWithDictionaryTranslationEngineType(engineType))
        return QString();
    // An offline dictionary may know the word's dictionary form.
    const QString forms = PrototypeWordController::prototypeStringFromString_withLanguage_error(text, from, error);
    if (forms.isNull()) {
        if (!dictionary_error::isSet(error))
            fail(error, dictionary_error::kOperationFailed, __LINE__, QStringLiteral("prototypeString is nil"));
        return QString();
    }
    // The forms go to the same engine, and this answer is final: if it is null as well, the caller
    // gets null and whatever error the engine has set.
    return dictionary->dictionaryWithString_fromLanguage_toLanguage_error(forms, from, to, error);
}

QString QXDictionaryTranslationController::dictionaryWithString_fromLanguage_toLanguage_error(const QString& text,
                                                                                              const QString& from,
                                                                                              const QString& to,
                                                                                              ErrorSlot error) {
    // Type 9 is the default online engine, used when the caller does not choose one.
    return dictionaryWithString_fromLanguage_toLanguage_error_engineType(text, from, to, error, 9);
}

QString QXDictionaryTranslationController::translationWithString_fromLanguage_toLanguage_error_engineType(
    const QString& text, const QString& from, const QString& to, ErrorSlot error, int engineType) {
    // A dynamic cast of a null pointer gives null, so a missing engine and one without translation
    // end in the same error. Unlike the dictionary call, this one does not clear the error slot
    // first.
    auto* translation = dynamic_cast<TranslationProtocol*>(classWithEngineType(engineType));
    if (!translation) {
        fail(error, dictionary_error::kOperationFailed, __LINE__,
             QStringLiteral("does not conform to TranslationProtocol"));
        return QString();
    }
    return translation->translationWithString_fromLanguage_toLanguage_error(text, from, to, error);
}

void QXDictionaryTranslationController::styledHTMLResultWithOriginal_error_completion(
    const QString& text, ErrorSlot error, const StyledCompletion& completion) {
    QString styledHTML;
    QString dictionaryResult;
    QString translationResult;
    bool usedOnlineDictionary = false;
    // The work sits in a lambda that is called at once, so its early returns leave the lambda and
    // not the method. The completion below is therefore reached after a failure too, with the
    // strings that are still null.
    [&] {
        if (text.isEmpty()) {
            fail(error, dictionary_error::kParameterInvalidity, __LINE__,
                 QStringLiteral("original cannot be nil or empty"));
            return;
        }
        const QString from = m_dictionaryPreference->fromLanguage();
        const QString to = m_dictionaryPreference->toLanguage();
        int type = m_dictionaryPreference->engineType();
        // Special dictionaries are let through without languages, as they do not choose their data
        // by pair.
        if ((from.isNull() || to.isNull()) && !isSpecialType(type)) {
            fail(error, dictionary_error::kOperationFailed, __LINE__,
                 QStringLiteral("fromLanguage or toLanguage cannot be nil."));
            return;
        }
        if (type == 0) {
            fail(error, dictionary_error::kOperationFailed, __LINE__, QStringLiteral("engineType cannot be unknown"));
            return;
        }
        dictionaryResult = dictionaryWithString_fromLanguage_toLanguage_error_engineType(text, from, to, error, type);
        translationResult = translationWithString_fromLanguage_toLanguage_error_engineType(text, from, to, error, type);
        // The dictionary call above makes its own second try with the prototype forms, while the
        // translation call does not, so that step is done here.
        if (translationResult.isEmpty()) {
            const QString forms =
                PrototypeWordController::prototypeStringFromString_withLanguage_error(text, from, error);
            translationResult =
                translationWithString_fromLanguage_toLanguage_error_engineType(forms, from, to, error, type);
        }
        // Without a settings hook the value is -99, and the test below compares with 0, so the
        // fallback is on unless the setting is readable and holds 0.
        const qint64 fallBack =
            EngineServices::shared().integerSetting
                ? EngineServices::shared().integerSetting(kUsingOnlineDictionaryWhenOfflineFailedKey)
                : -99;
        // The fallback is for ordinary offline engines whose dictionary result is empty. With the
        // setting at 1, type 8 goes on to type 9, while type 4 is already online and type 10 is
        // special, so both keep their own result.
        if (dictionaryResult.isEmpty() && !isSpecialType(type) &&
            !isOnlineEngineWithDictionaryTranslationEngineType(type) && fallBack != 0) {
            // Set before the online engine is asked, so it tells that the fallback was used and
            // not that it found something.
            usedOnlineDictionary = true;
            // Both results are replaced, including a translation that the offline engine may have
            // found, so the page does not mix two sources.
            dictionaryResult = dictionaryWithString_fromLanguage_toLanguage_error_engineType(text, from, to, error, 9);
            translationResult =
                translationWithString_fromLanguage_toLanguage_error_engineType(text, from, to, error, 9);
            // The page must come from the engine that gave the results, since each engine has its
            // own header and body templates.
            type = 9;
        }
        if (BaseDictionaryTranslationEngine* engine = classWithEngineType(type))
            styledHTML = engine->styledHTMLResultWithDictionaryResult_translationResult_fromLanguage_toLanguage_error(
                dictionaryResult, translationResult, from, to, error);
    }();
    // Runs before the method returns, on the caller's thread, which lets a caller pass a lambda
    // that refers to its local variables.
    if (completion) completion(usedOnlineDictionary, styledHTML, dictionaryResult, translationResult);
}

QString QXDictionaryTranslationController::htmlOfDictionaryWithOriginal_translation_error(const QString& text,
                                                                                          QString* translation,
                                                                                          ErrorSlot error) {
    // Works as a plain call because the completion runs before the styled look-up returns; the
    // lambda writes to this local by reference. The translation pointer may be null if the caller
    // does not need it.
    QString html;
    styledHTMLResultWithOriginal_error_completion(
        text, error, [&](bool, const QString& styled, const QString&, const QString& translated) {
            html = styled;
            if (translation) *translation = translated;
        });
    return html;
}

// Fetches the engine of type 12 for the three speech calls. A null return comes with an error
// already set, so they do nothing more in that case.
TextToSpeechProtocol* QXDictionaryTranslationController::speechEngine(ErrorSlot error) const {
    BaseDictionaryTranslationEngine* engine = classWithEngineType(12);
    if (!engine) {
        fail(error, dictionary_error::kOperationFailed, __LINE__, QStringLiteral("class is nil"));
        return nullptr;
    }
    auto* speech = dynamic_cast<TextToSpeechProtocol*>(engine);
    if (!speech)
        fail(error, dictionary_error::kOperationFailed, __LINE__,
             QStringLiteral("dictionary does not conform to protocol"));
    return speech;
}

void QXDictionaryTranslationController::textToSpeechWithString_language_delegate_error(
    const QString& text, const QString& language, TextToSpeechControllerDelegate* delegate, ErrorSlot error) {
    if (TextToSpeechProtocol* speech = speechEngine(error))
        speech->textToSpeechWithString_language_delegate(text, language, delegate);
}

void QXDictionaryTranslationController::textToSpeechWithURL_error(const QUrl& url, ErrorSlot error) {
    if (TextToSpeechProtocol* speech = speechEngine(error)) speech->textToSpeechWithURL(url);
}

void QXDictionaryTranslationController::textToSpeechStopWithError(ErrorSlot error) {
    if (TextToSpeechProtocol* speech = speechEngine(error)) speech->textToSpeechStop();
}

QStringList QXDictionaryTranslationController::supportDictionaryFromLanguagesWithCurrentPreference() const {
    return supportDictionaryFromLanguagesWithEngineType(m_dictionaryPreference->engineType());
}

QStringList QXDictionaryTranslationController::supportDictionaryToLanguagesWithCurrentPreference() const {
    // The targets depend on the source language, so both values are taken from the same
    // preference.
    return supportDictionaryToLanguagesWithEngineType_fromLanguage(m_dictionaryPreference->engineType(),
                                                                   m_dictionaryPreference->fromLanguage());
}

QStringList QXDictionaryTranslationController::supportTranslationFromLanguagesWithCurrentPreference() const {
    return supportTranslationFromLanguagesWithEngineType(m_translationPreference->engineType());
}

QStringList QXDictionaryTranslationController::supportTranslationToLanguagesWithCurrentPreference() const {
    return supportTranslationToLanguagesWithEngineType_fromLanguage(m_translationPreference->engineType(),
                                                                    m_translationPreference->fromLanguage());
}

// Preferences ---------------------------------------------------------------

namespace {

void store(const QString& key, const QByteArray& data) {
    // An empty archive is not written, so a record that could not be packed does not wipe out the
    // stored one. Without a settings hook the call does nothing.
    if (!data.isEmpty() && EngineServices::shared().setDataSetting) EngineServices::shared().setDataSetting(key, data);
}

void storeDefault(const QString& key, const QByteArray& data) {
    if (!data.isEmpty() && EngineServices::shared().setDefaultDataSetting)
        EngineServices::shared().setDefaultDataSetting(key, data);
}

// Data that is no archive of the record gives an empty record rather than
// none, so that every later use finds one.
template <typename Record>
std::shared_ptr<Record> orEmpty(std::shared_ptr<Record> record) {
    return record ? record : std::make_shared<Record>();
}

QByteArray stored(const QString& key) {
    // A missing hook reads as no data, which the load methods treat like a setting that was never
    // written.
    return EngineServices::shared().dataSetting ? EngineServices::shared().dataSetting(key) : QByteArray();
}

}  // namespace

// Each record has its own key, so one of them can also be saved or loaded alone.
void QXDictionaryTranslationController::saveAllSharedPreferenceToSetting() {
    saveDictionaryLanguagePreference();
    saveTranslationLanguagePreference();
    saveLingoesPreference();
    saveStarDictPreference();
}

void QXDictionaryTranslationController::loadAllSharedPreferenceFromSetting() {
    loadDictionaryLanguagePreference();
    loadTranslationLanguagePreference();
    loadLingoesPreference();
    loadStarDictPreference();
}

void QXDictionaryTranslationController::saveDictionaryLanguagePreference() {
    if (m_dictionaryPreference) store(kDictionaryLanguagePreferenceKey, m_dictionaryPreference->archive());
}

void QXDictionaryTranslationController::loadDictionaryLanguagePreference() {
    const QByteArray data = stored(kDictionaryLanguagePreferenceKey);
    // Without stored data the present record stays. With data, a new record takes its place, even
    // an empty one if the data cannot be read, so code that still holds the old shared pointer no
    // longer sees the current preference.
    if (!data.isEmpty()) m_dictionaryPreference = orEmpty(QXLanguagePreference::unarchive(data));
}

void QXDictionaryTranslationController::saveTranslationLanguagePreference() {
    if (m_translationPreference) store(kTranslationLanguagePreferenceKey, m_translationPreference->archive());
}

void QXDictionaryTranslationController::loadTranslationLanguagePreference() {
    const QByteArray data = stored(kTranslationLanguagePreferenceKey);
    if (!data.isEmpty()) m_translationPreference = orEmpty(QXLanguagePreference::unarchive(data));
}

void QXDictionaryTranslationController::saveStarDictPreference() {
    if (m_starDictPreference) store(kStarDictPreferenceKey, m_starDictPreference->archive());
}

void QXDictionaryTranslationController::loadStarDictPreference() {
    const QByteArray data = stored(kStarDictPreferenceKey);
    if (!data.isEmpty()) m_starDictPreference = orEmpty(QXSpecialDictionaryPreference::unarchive(data));
}

void QXDictionaryTranslationController::saveLingoesPreference() {
    if (m_lingoesPreference) store(kLingoesPreferenceKey, m_lingoesPreference->archive());
}

void QXDictionaryTranslationController::loadLingoesPreference() {
    const QByteArray data = stored(kLingoesPreferenceKey);
    if (!data.isEmpty()) m_lingoesPreference = orEmpty(QXSpecialDictionaryPreference::unarchive(data));
}

// Uses the same key as the normal save but goes through the hook for default values. An empty
// archive is left out here as well.
void QXDictionaryTranslationController::saveDictionaryLanguagePreferenceAsDefault() {
    if (m_dictionaryPreference) storeDefault(kDictionaryLanguagePreferenceKey, m_dictionaryPreference->archive());
}

// Language preferences alone have this default form; the StarDict and Lingoes records are written
// just by the normal save.
void QXDictionaryTranslationController::saveTranslationLanguagePreferenceAsDefault() {
    if (m_translationPreference) storeDefault(kTranslationLanguagePreferenceKey, m_translationPreference->archive());
}

}  // namespace skl::dictionary
