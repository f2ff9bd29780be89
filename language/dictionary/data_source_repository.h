#pragma once

#include "language/dictionary/engine_error.h"

#include <QString>
#include <QStringList>

namespace skl::dictionary {

// The application's hook into the dictionary component: which engine types
// are valid, how an engine's language lists are narrowed and where the
// offline dictionaries keep their databases. The base refuses everything.
class BaseDictionaryDataSourceRepository {
public:
    virtual ~BaseDictionaryDataSourceRepository() = default;
    virtual QString className() const { return QStringLiteral("BaseDictionaryDataSourceRepository"); }

    virtual QStringList arrayOfAvailableLanguagesWithEngineType_interSectWithArray_isFromLanguages_sourceLanguageID(
        int engineType, const QStringList& languages, bool isFromLanguages, const QString& sourceLanguage);
    virtual QString dbPathWithEngineType_fromLanguage_toLanguage_error(int engineType, const QString& fromLanguage,
                                                                       const QString& toLanguage, ErrorSlot error);
    virtual QString dbPathOfStarDictWithDictionaryID_error(const QString& dictionaryID, ErrorSlot error);
    virtual QString dbPathOfLingoesWithDictionaryID_error(const QString& dictionaryID, ErrorSlot error);
    virtual bool isDictoinaryValidWithEngineType(int engineType);
    virtual bool isDictoinaryValidWithEngineType_language(int engineType, const QString& language);
};

// The repository the application installs: every engine valid, language
// lists unchanged, databases under the resource folder and the documents
// folder.
class DefaultDictionaryDataSourceRepository : public BaseDictionaryDataSourceRepository {
public:
    // Empty folders mean the application's resource folder and the user's
    // documents folder.
    explicit DefaultDictionaryDataSourceRepository(QString resourceFolder = QString(),
                                                   QString documentsFolder = QString());
    QString className() const override { return QStringLiteral("DefaultDictionaryDataSourceRepository"); }

    bool isDictoinaryValidWithEngineType(int) override { return true; }
    bool isDictoinaryValidWithEngineType_language(int, const QString&) override { return true; }
    QString dbPathWithEngineType_fromLanguage_toLanguage_error(int engineType, const QString& fromLanguage,
                                                               const QString& toLanguage, ErrorSlot error) override;
    QString dbPathWithDrEyeFromLanguage_toLanguage_error(const QString& from, const QString& to, ErrorSlot error);
    QString dbPathWithTranStarFromLanguage_toLanguage_error(const QString& from, const QString& to, ErrorSlot error);
    QString dbPathWithCollinsFromLanguage_toLanguage_error(const QString& from, const QString& to, ErrorSlot error);
    QString dbPathOfStarDictWithDictionaryID_error(const QString& dictionaryID, ErrorSlot error) override;
    QString dbPathOfLingoesWithDictionaryID_error(const QString& dictionaryID, ErrorSlot error) override;

private:
    struct PairFolder {
        QString a;
        QString b;
        QString folder;
    };
    QString resourceFolder() const;
    QString resourceFolderOrReport(ErrorSlot error) const;
    // The folder of the first pair that matches in either direction.
    QString pairFolder(const QString& engine, const QList<PairFolder>& pairs, const QString& from, const QString& to,
                       ErrorSlot error);
    QString specialDictionaryPath(const QString& kindFolder, const QString& dictionaryID, ErrorSlot error);
    QString documentsFolder() const;
    QString m_resourceFolder;
    QString m_documentsFolder;
};

}  // namespace skl::dictionary
