/*
 * Turns an engine type and a language pair, or a dictionary identifier, into the folder of an
 * offline database. The base class answers with refusals, and the default class does the real
 * work: it reduces both languages to their base names, lets a helper for each engine match the
 * pair against a small table, and checks that the resulting path exists. Identifier look-ups take
 * a shorter way through the documents folder, without a language and without that check. Failures
 * come back as a null string, with the reason in the error slot.
 */
#include "language/dictionary/data_source_repository.h"

#include "language/dictionary/language_id_controllers.h"

#include "foundation/paths/path_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace skl::dictionary {

using namespace skl::foundation;

namespace {

// The pair tables compare by plain string equality, so these names must match what base() returns,
// character for character.
const QString kEnglish = QStringLiteral("MLS_English");
const QString kTraditional = QStringLiteral("MLS_ChineseTraditional");
const QString kSimplified = QStringLiteral("MLS_ChineseSimplified");
const QString kJapanese = QStringLiteral("MLS_Japanese");

QString base(const QString& language) {
    return UniversalLanguageIDTranslateController::protoLanguageCodeFromMLSLanguageID(language);
}

// One table row serves both directions: a row for English and Japanese matches a look-up from
// Japanese to English as well.
bool eitherWay(const QString& from, const QString& to, const QString& a, const QString& b) {
    return (from == a && to == b) || (from == b && to == a);
}

// A dictionary identifier names one folder: it may not climb out of the
// dictionaries' folder or into another.
bool isPlainFolderName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains('/') &&
           !name.contains(QChar(0));
}

}  // namespace

// The base class does not narrow the list, and the default class keeps this behaviour by not
// overriding it.
QStringList BaseDictionaryDataSourceRepository::
    arrayOfAvailableLanguagesWithEngineType_interSectWithArray_isFromLanguages_sourceLanguageID(
        int, const QStringList& languages, bool, const QString&) {
    return languages;
}

// The three path methods of the base class report an error and return a null string, so a
// repository that leaves one out fails visibly instead of giving a wrong folder.
QString BaseDictionaryDataSourceRepository::dbPathWithEngineType_fromLanguage_toLanguage_error(int, const QString&,
                                                                                               const QString&,
                                                                                               ErrorSlot error) {
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("subclass should override this method."));
    return QString();
}

QString BaseDictionaryDataSourceRepository::dbPathOfStarDictWithDictionaryID_error(const QString&, ErrorSlot error) {
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("subclass should override this method."));
    return QString();
}

QString BaseDictionaryDataSourceRepository::dbPathOfLingoesWithDictionaryID_error(const QString&, ErrorSlot error) {
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("subclass should override this method."));
    return QString();
}

bool BaseDictionaryDataSourceRepository::isDictoinaryValidWithEngineType(int) {
    return false;
}
bool BaseDictionaryDataSourceRepository::isDictoinaryValidWithEngineType_language(int, const QString&) {
    return false;
}

DefaultDictionaryDataSourceRepository::DefaultDictionaryDataSourceRepository(QString resourceFolder,
                                                                             QString documentsFolder)
    : m_resourceFolder(std::move(resourceFolder)), m_documentsFolder(std::move(documentsFolder)) {}

// A folder given to the constructor wins. Otherwise the folder is looked for beside the
// executable, and that needs a running application object, because Qt cannot tell the
// application's directory without one. The empty string returned in that case becomes an error in
// resourceFolderOrReport().
QString DefaultDictionaryDataSourceRepository::resourceFolder() const {
    if (!m_resourceFolder.isEmpty()) return m_resourceFolder;
    if (!QCoreApplication::instance()) return QString();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
}

QString DefaultDictionaryDataSourceRepository::documentsFolder() const {
    if (!m_documentsFolder.isEmpty()) return m_documentsFolder;
    return QXPathController::documentsDirectory();
}

QString DefaultDictionaryDataSourceRepository::dbPathWithEngineType_fromLanguage_toLanguage_error(
    int engineType, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    // Both languages are reduced here, once, so the helpers and their tables deal with base names
    // alone.
    const QString from = base(fromLanguage);
    const QString to = base(toLanguage);
    QString path;
    QString message;
    switch (engineType) {
        case 5: path = dbPathWithDrEyeFromLanguage_toLanguage_error(from, to, error); break;
        case 7: path = dbPathWithTranStarFromLanguage_toLanguage_error(from, to, error); break;
        case 8: path = dbPathWithCollinsFromLanguage_toLanguage_error(from, to, error); break;
        default: message = QStringLiteral("unknown engineType:%1, break.").arg(engineType); break;
    }
    // A null path means that the helper has already reported its own reason, so the existence
    // check and its message are left out. A path that does not exist is reset to null, and the
    // caller does not receive a folder it cannot open.
    if (message.isNull() && !path.isNull() && !QFileInfo::exists(path)) {
        message = QStringLiteral("dbPath:%1 does not exist").arg(path);
        path = QString();
    }
    if (!message.isNull())
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__, message);
    return path;
}

// Returns the folder even when it is empty; callers must test for that and stop, since the error
// has been reported by then.
QString DefaultDictionaryDataSourceRepository::resourceFolderOrReport(ErrorSlot error) const {
    const QString folder = resourceFolder();
    if (folder.isEmpty())
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("bundlePath is nil."));
    return folder;
}

// The engine name is used just for the error text. An empty resource folder and an unmatched pair
// both give a null string, each with its own message.
QString DefaultDictionaryDataSourceRepository::pairFolder(const QString& engine, const QList<PairFolder>& pairs,
                                                          const QString& from, const QString& to, ErrorSlot error) {
    const QString folder = resourceFolderOrReport(error);
    if (folder.isEmpty()) return QString();
    for (const PairFolder& pair : pairs)
        if (eitherWay(from, to, pair.a, pair.b)) return QDir(folder).filePath(pair.folder);
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("unknown %1 fromLanguage:%2, toLanguage:%3").arg(engine, from, to));
    return QString();
}

QString DefaultDictionaryDataSourceRepository::dbPathWithDrEyeFromLanguage_toLanguage_error(const QString& from,
                                                                                            const QString& to,
                                                                                            ErrorSlot error) {
    // English to Traditional Chinese and the way back both give CHTData; Simplified Chinese gives
    // CHSData. A pair without English matches neither row.
    return pairFolder(
        QStringLiteral("Dr.Eye"),
        {{kEnglish, kTraditional, QStringLiteral("CHTData")}, {kEnglish, kSimplified, QStringLiteral("CHSData")}}, from,
        to, error);
}

QString DefaultDictionaryDataSourceRepository::dbPathWithTranStarFromLanguage_toLanguage_error(const QString& from,
                                                                                               const QString& to,
                                                                                               ErrorSlot error) {
    return pairFolder(
        QStringLiteral("TranStar"),
        {{kEnglish, kSimplified, QStringLiteral("EnChs")}, {kJapanese, kSimplified, QStringLiteral("JpChs")}}, from, to,
        error);
}

// Differs from the other two engines in that the path has a second level, named by the source
// language, so the two directions of a pair lead to different folders.
QString DefaultDictionaryDataSourceRepository::dbPathWithCollinsFromLanguage_toLanguage_error(const QString& from,
                                                                                              const QString& to,
                                                                                              ErrorSlot error) {
    const QString folder = resourceFolderOrReport(error);
    if (folder.isEmpty()) return QString();
    // The code is worked out before the table is searched, so a source language without one is
    // reported as such even if its pair is not in the table.
    const QString code = UniversalLanguageIDTranslateController::qxLanguageIDbyMLSLanguageID(from);
    if (code.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("convertedLanguageCode is nil."));
        return QString();
    }
    struct Row {
        const char* a;
        const char* b;
        bool bothWays;
        const char* folder;
    };
    // A row with bothWays set to false matches only from a to b. English to Arabic therefore finds
    // collins.enar, while Arabic to English falls through to the error below.
    static const Row kRows[] = {
        {"MLS_English", "MLS_Spanish", true, "collins.enes"},
        {"MLS_English", "MLS_ChineseTraditional", true, "collins.encht"},
        {"MLS_English", "MLS_ChineseSimplified", true, "collins.enchs"},
        {"MLS_English", "MLS_Italian", true, "collins.enit"},
        {"MLS_English", "MLS_German", true, "collins.ende"},
        {"MLS_English", "MLS_French", true, "collins.enfr"},
        {"MLS_English", "MLS_Portuguese", true, "collins.enpt"},
        {"MLS_English", "MLS_Polish", true, "collins.enpl"},
        {"MLS_English", "MLS_Norwegian", true, "collins.enno"},
        {"MLS_English", "MLS_Arabic", false, "collins.enar"},
        {"MLS_English", "MLS_Japanese", true, "collins.enja"},
        {"MLS_English", "MLS_Korean", true, "collins.enko"},
        {"MLS_English", "MLS_Russian", true, "collins.enru"},
        {"MLS_Spanish", "MLS_ChineseSimplified", true, "collins.eschs"},
        {"MLS_Spanish", "MLS_Japanese", true, "collins.esja"},
    };
    for (const Row& row : kRows) {
        const bool match = row.bothWays ? eitherWay(from, to, row.a, row.b) : (from == row.a && to == row.b);
        // English to French gives collins.enfr followed by the code for English, and French to
        // English gives collins.enfr followed by the code for French.
        if (match) return QDir(folder).filePath(QString::fromLatin1(row.folder) + '/' + code);
    }
    dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                             QStringLiteral("unknown Collins fromLanguage:%1, toLanguage:%2").arg(from, to));
    return QString();
}

// Shared by the StarDict and Lingoes look-ups, which differ just in kindFolder. The identifier is
// checked before it becomes part of a path, and a rejected one gives a null string.
QString DefaultDictionaryDataSourceRepository::specialDictionaryPath(const QString& kindFolder,
                                                                     const QString& dictionaryID, ErrorSlot error) {
    const QString documents = documentsFolder();
    if (documents.isEmpty()) {
        dictionary_error::replace(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                  QStringLiteral("document path is nil"));
        return QString();
    }
    if (!isPlainFolderName(dictionaryID)) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("dictionaryID is invalid"));
        return QString();
    }
    // The spelling of this folder name is part of the path on disk; changing it would lose sight
    // of dictionaries already stored there. The path is returned without a test that it exists,
    // unlike the engine paths above.
    return QDir(documents).filePath(QStringLiteral("Dictionarys/") + kindFolder + '/' + dictionaryID);
}

QString DefaultDictionaryDataSourceRepository::dbPathOfStarDictWithDictionaryID_error(const QString& dictionaryID,
                                                                                      ErrorSlot error) {
    return specialDictionaryPath(QStringLiteral("starDict"), dictionaryID, error);
}

QString DefaultDictionaryDataSourceRepository::dbPathOfLingoesWithDictionaryID_error(const QString& dictionaryID,
                                                                                     ErrorSlot error) {
    return specialDictionaryPath(QStringLiteral("lingoes"), dictionaryID, error);
}

}  // namespace skl::dictionary
