#pragma once

#include "language/dictionary/engine_error.h"

#include <QHash>
#include <QString>

namespace skl::dictionary {

// Translation between the application's language identifiers ("MLS_English",
// also localisation keys), the short codes of the dictionary data and web
// services ("en", "zh-TW") and English language names. Every lookup gives a
// null string for a null argument and the argument itself when it has no
// entry.
class UniversalLanguageIDTranslateController {
public:
    // The identifier table (names, codes and MLS names to codes), new each call.
    static QHash<QString, QString> dictionaryOfLanguageIDMapping();
    static QString languageIDbyLanguageID(const QString& identifier);
    // The code table, code to MLS name and MLS name to code.
    static const QHash<QString, QString>& dictionaryOfQXLanguageIDMappingMLS();
    static const QHash<QString, QString>& dictionaryOfMLSLanguageIDMappingQX();
    static QString mLSLanguageIDbyQXLanguageID(const QString& code);
    static QString qxLanguageIDbyMLSLanguageID(const QString& language);
    // "MLS_Japanese(Portrait)" gives "MLS_Japanese".
    static QString protoLanguageCodeFromMLSLanguageID(const QString& language);
    // The Chinese and Japanese names get "(Landscape)".
    static QString landscapeMLSLanguageIDFromProtoLanguage(const QString& language);
};

// Words replaced by their dictionary (base) forms through the OCR engine's
// word services.
class PrototypeWordController {
public:
    // Null when the engine has no base form (or no word service is installed).
    static QString prototypeWordFromString_languageID(const QString& word, const QString& language);
    // Each space-separated word by its base form (or itself); null with an
    // error for a null phrase or language.
    static QString prototypeStringFromString_withLanguage_error(const QString& phrase, const QString& language,
                                                                ErrorSlot error);
};

}  // namespace skl::dictionary
