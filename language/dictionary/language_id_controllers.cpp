/*
 * Maps language identifiers between naming schemes by hash tables built from constant arrays, and
 * replaces words by their base forms through an installed service. kCodeTable feeds all three
 * tables: two keep the orientation suffix and serve the lookups between MLS names and codes, while
 * the identifier table drops it and adds plain names, bare codes and a few extra variants. The
 * lookups build their table on first use and keep it for the life of the program.
 * PrototypeWordController is separate from the tables: it splits a phrase, asks the service word
 * by word and joins the answers.
 */
#include "language/dictionary/language_id_controllers.h"

#include "language/dictionary/engine_services.h"

#include <QStringList>

namespace skl::dictionary {

namespace {

// MLS name and code, one to one.
const char* const kCodeTable[][2] = {
    {"MLS_Afrikaans", "af"},
    {"MLS_Albanian", "sq"},
    {"MLS_Arabic", "ar"},
    {"MLS_Armenian", "hy"},
    {"MLS_Azerbaijani", "az"},
    {"MLS_Basque", "eu"},
    {"MLS_Belarusian", "be"},
    {"MLS_Bengali", "bn"},
    {"MLS_Bulgarian", "bg"},
    {"MLS_Catalan", "ca"},
    {"MLS_ChineseSimplified", "zh-CN"},
    {"MLS_ChineseSimplified(Landscape)", "zh-CN_Landscape"},
    {"MLS_ChineseSimplified(Portrait)", "zh-CN_Portrait"},
    {"MLS_ChineseTraditional", "zh-TW"},
    {"MLS_ChineseTraditional(Landscape)", "zh-TW_Landscape"},
    {"MLS_ChineseTraditional(Portrait)", "zh-TW_Portrait"},
    {"MLS_Croatian", "hr"},
    {"MLS_Czech", "cs"},
    {"MLS_Danish", "da"},
    {"MLS_Dutch", "nl"},
    {"MLS_English", "en"},
    {"MLS_Esperanto", "eo"},
    {"MLS_Estonian", "et"},
    {"MLS_Filipino", "tl"},
    {"MLS_Finnish", "fi"},
    {"MLS_French", "fr"},
    {"MLS_Galician", "gl"},
    {"MLS_Georgian", "ka"},
    {"MLS_German", "de"},
    {"MLS_Greek", "el"},
    {"MLS_Gujarati", "gu"},
    {"MLS_HaitianCreole", "ht"},
    {"MLS_Hebrew", "iw"},
    {"MLS_Hindi", "hi"},
    {"MLS_HmongDaw", "mww"},
    {"MLS_Hungarian", "hu"},
    {"MLS_Icelandic", "is"},
    {"MLS_Indonesian", "id"},
    {"MLS_Irish", "ga"},
    {"MLS_Italian", "it"},
    {"MLS_Japanese", "ja"},
    {"MLS_Japanese(Landscape)", "ja_Landscape"},
    {"MLS_Japanese(Portrait)", "ja_Portrait"},
    {"MLS_Kannada", "kn"},
    {"MLS_Korean", "ko"},
    {"MLS_Lao", "lo"},
    {"MLS_Latin", "la"},
    {"MLS_Latvian", "lv"},
    {"MLS_Lithuanian", "lt"},
    {"MLS_Macedonian", "mk"},
    {"MLS_Malay", "ms"},
    {"MLS_Maltese", "mt"},
    {"MLS_Norwegian", "no"},
    {"MLS_Persian", "fa"},
    {"MLS_Polish", "pl"},
    {"MLS_Portuguese", "pt"},
    {"MLS_Romanian", "ro"},
    {"MLS_Russian", "ru"},
    {"MLS_Serbian", "sr"},
    {"MLS_Slovak", "sk"},
    {"MLS_Slovenian", "sl"},
    {"MLS_Spanish", "es"},
    {"MLS_Swahili", "sw"},
    {"MLS_Swedish", "sv"},
    {"MLS_Tamil", "ta"},
    {"MLS_Telugu", "te"},
    {"MLS_Thai", "th"},
    {"MLS_Turkish", "tr"},
    {"MLS_Ukrainian", "uk"},
    {"MLS_Urdu", "ur"},
    {"MLS_Vietnamese", "vi"},
    {"MLS_Welsh", "cy"},
    {"MLS_Yiddish", "yi"},
};
// A row added or dropped must be matched here. Repeated entries are not caught: the tables are
// filled with insert(), so a repeated code would silently lose one MLS name in the reverse table.
static_assert(std::size(kCodeTable) == 73);

// Plain English names, used only as keys of the identifier table. A name that is not listed, such
// as "English", comes back from languageIDbyLanguageID() unchanged.
const char* const kNameTable[][2] = {
    {"Afrikaans", "af"},      {"Albanian", "sq"},  {"Armenian", "hy"},  {"Azerbaijani", "az"}, {"Basque", "eu"},
    {"Belarusian", "be"},     {"Bulgarian", "bg"}, {"Catalan", "ca"},   {"Croatian", "hr"},    {"Czech", "cs"},
    {"Estonian", "et"},       {"Filipino", "tl"},  {"Galician", "gl"},  {"Georgian", "ka"},    {"Greek", "el"},
    {"Haitian Creole", "ht"}, {"Hindi", "hi"},     {"Hungarian", "hu"}, {"Icelandic", "is"},   {"Indonesian", "id"},
    {"Irish", "ga"},          {"Latin", "la"},     {"Latvian", "lv"},   {"Lithuanian", "lt"},  {"Macedonian", "mk"},
    {"Malay", "ms"},          {"Maltese", "mt"},   {"Romanian", "ro"},  {"Serbian", "sr"},     {"Slovak", "sk"},
    {"Slovenian", "sl"},      {"Swahili", "sw"},   {"Thai", "th"},      {"Turkish", "tr"},     {"Ukrainian", "uk"},
    {"Vietnamese", "vi"},     {"Welsh", "cy"},
};
static_assert(std::size(kNameTable) == 37);

// Codes that map to themselves. A lookup would return them anyway, but whoever reads the whole
// identifier table finds them as keys.
const char* const kSelfCodes[] = {"ar", "zh-CN", "zh-TW", "da", "nl", "en", "fi", "fr", "de", "iw", "it",
                                  "ja", "ko",    "no",    "fa", "pl", "pt", "ru", "es", "sv", "ur", "yi"};
static_assert(std::size(kSelfCodes) == 22);

// "zh-CN_Landscape" has its underscore at index 5 and gives "zh-CN". The region is set off by a
// hyphen and so survives.
QString codeWithoutOrientation(QString code) {
    const qsizetype underscore = code.indexOf('_');
    return underscore >= 0 ? code.left(underscore) : code;
}

}  // namespace

QHash<QString, QString> UniversalLanguageIDTranslateController::dictionaryOfLanguageIDMapping() {
    QHash<QString, QString> table;
    // The groups of keys inserted below do not overlap, so their order does not affect the result.
    for (const auto& row : kNameTable) table.insert(row[0], row[1]);
    for (const char* code : kSelfCodes) table.insert(code, code);
    for (const auto& row : kCodeTable) table.insert(row[0], codeWithoutOrientation(row[1]));
    // These names have no row in kCodeTable, so they resolve to "zh-TW" here only.
    // qxLanguageIDbyMLSLanguageID() returns them unchanged, and "zh-TW" maps back to
    // "MLS_ChineseTraditional".
    for (const char* name : {"MLS_ChineseHongKong", "MLS_ChineseHongKong(Landscape)", "MLS_ChineseHongKong(Portrait)"})
        table.insert(name, "zh-TW");
    table.insert("MLS_Korean+Hanja", "ko");
    for (const char* code :
         {"zh-TW_Landscape", "zh-TW_Portrait", "zh-CN_Landscape", "zh-CN_Portrait", "ja_Landscape", "ja_Portrait"})
        table.insert(code, codeWithoutOrientation(code));
    return table;
}

// Orientation is lost on this path: "MLS_Japanese(Portrait)" gives "ja", where
// qxLanguageIDbyMLSLanguageID() gives "ja_Portrait". An empty string that is not null is looked up
// like any other and comes back as it is.
QString UniversalLanguageIDTranslateController::languageIDbyLanguageID(const QString& identifier) {
    if (identifier.isNull()) return QString();
    static const QHash<QString, QString> table = dictionaryOfLanguageIDMapping();
    return table.value(identifier, identifier);
}

const QHash<QString, QString>& UniversalLanguageIDTranslateController::dictionaryOfQXLanguageIDMappingMLS() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // Code and name swap places, which works only while the codes are unique. The suffix keeps
        // them so: "ja", "ja_Landscape" and "ja_Portrait" are three keys.
        for (const auto& row : kCodeTable) t.insert(row[1], row[0]);
        return t;
    }();
    return table;
}

const QHash<QString, QString>& UniversalLanguageIDTranslateController::dictionaryOfMLSLanguageIDMappingQX() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const auto& row : kCodeTable) t.insert(row[0], row[1]);
        return t;
    }();
    // The reference is to a function-local static, so callers may keep it.
    return table;
}

QString UniversalLanguageIDTranslateController::mLSLanguageIDbyQXLanguageID(const QString& code) {
    if (code.isNull()) return QString();
    return dictionaryOfQXLanguageIDMappingMLS().value(code, code);
}

QString UniversalLanguageIDTranslateController::qxLanguageIDbyMLSLanguageID(const QString& language) {
    if (language.isNull()) return QString();
    return dictionaryOfMLSLanguageIDMappingQX().value(language, language);
}

QString UniversalLanguageIDTranslateController::protoLanguageCodeFromMLSLanguageID(const QString& language) {
    if (language.isNull()) return QString();
    // "MLS_Japanese(Portrait)" has its bracket at index 12, and the 12 characters before it are
    // kept. A name without a bracket passes through.
    const qsizetype bracket = language.indexOf('(');
    return bracket >= 0 ? language.left(bracket) : language;
}

QString UniversalLanguageIDTranslateController::landscapeMLSLanguageIDFromProtoLanguage(const QString& language) {
    if (language.isNull()) return QString();
    static const QStringList kBases = {"MLS_ChineseHongKong", "MLS_ChineseTraditional", "MLS_ChineseSimplified",
                                       "MLS_Japanese"};
    // Only an exact base name gets the suffix, so a name that already has one is not given a
    // second. To turn a portrait name into landscape, strip it with
    // protoLanguageCodeFromMLSLanguageID() first.
    return kBases.contains(language) ? language + QStringLiteral("(Landscape)") : language;
}

QString PrototypeWordController::prototypeWordFromString_languageID(const QString& word, const QString& language) {
    const auto& service = EngineServices::shared().dictionaryForms;
    if (!service || word.isNull() || language.isNull()) return QString();
    // The service wants the language as a mode mask, so the name is converted by the same service
    // first.
    return service->prototypeWordFromString_modeMask(word, service->modeMaskFromString(language));
}

QString PrototypeWordController::prototypeStringFromString_withLanguage_error(const QString& phrase,
                                                                              const QString& language,
                                                                              ErrorSlot error) {
    if (phrase.isNull() || language.isNull()) {
        dictionary_error::replace(error, QStringLiteral("PrototypeWordController"),
                                  dictionary_error::kParameterInvalidity, 63,
                                  QStringLiteral("string or language is nil"));
        return QString();
    }
    QString result;
    // Empty pieces are kept by this split, so a double space yields an empty word between two
    // others. Where the service has no base form for it, the spacing of the phrase survives.
    for (const QString& word : phrase.split(' ')) {
        const QString base = prototypeWordFromString_languageID(word, language);
        // Only a null base falls back to the word; an empty one would replace it. With "a b" and
        // base "c" for "b", the result grows to "a c " and the chop below removes the last space.
        result += (base.isNull() ? word : base) + ' ';
    }
    result.chop(1);
    return result;
}

}  // namespace skl::dictionary
