#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>

namespace skl::dictionary {

// A user-added dictionary (StarDict or Lingoes): the name shown and the
// identifier, which is also its folder name.
struct BaseSpecialDictionaryModel {
    QString displayName;
    QString dictionaryID;

    static BaseSpecialDictionaryModel modelWithDisplayName_dictionaryID(const QString& name, const QString& id) {
        return {name, id};
    }
    bool operator==(const BaseSpecialDictionaryModel&) const = default;

    // "<address>", and the class, address, name and identifier for debugging.
    QString description() const { return QStringLiteral("<%1>").arg(address()); }
    QString debugDescription() const {
        return QStringLiteral("<BaseSpecialDictionaryModel: %1:\":%2\", ID:%3>")
            .arg(address(), displayName, dictionaryID);
    }

private:
    QString address() const { return QStringLiteral("0x%1").arg(quintptr(this), 0, 16); }
};

// The language to translate from and to, per engine type, and the current
// engine type. Stored in the settings as an archive (archive()/unarchive()).
// The page's worker reads it while the interface changes it: every access
// takes the record's own lock.
class QXLanguagePreference {
public:
    QXLanguagePreference() = default;
    QXLanguagePreference(const QXLanguagePreference&) = delete;
    QXLanguagePreference& operator=(const QXLanguagePreference&) = delete;

    void setFromLanguage_ofEngineType(const QString& language, int engineType);
    void setToLanguage_ofEngineType(const QString& language, int engineType);
    QString fromLanguageOfEngineType(int engineType) const;
    QString toLanguageOfEngineType(int engineType) const;

    // The languages of the current engine type.
    QString fromLanguage() const { return fromLanguageOfEngineType(engineType()); }
    QString toLanguage() const { return toLanguageOfEngineType(engineType()); }
    void setFromLanguage(const QString& language) { setFromLanguage_ofEngineType(language, engineType()); }
    void setToLanguage(const QString& language) { setToLanguage_ofEngineType(language, engineType()); }

    int engineType() const;
    void setEngineType(int engineType);
    QMap<int, QString> fromLanguageDictionary() const;
    QMap<int, QString> toLanguageDictionary() const;

    QByteArray archive() const;
    // Null for data that is not such an archive.
    static std::shared_ptr<QXLanguagePreference> unarchive(const QByteArray& data);

private:
    mutable QMutex m_lock;
    QMap<int, QString> m_fromLanguages;
    QMap<int, QString> m_toLanguages;
    int m_engineType = 0;
};

// The user-added dictionaries of one kind and which of them is current.
class QXSpecialDictionaryPreference {
public:
    QList<BaseSpecialDictionaryModel>& dictionaryModelArray() { return m_models; }
    const QList<BaseSpecialDictionaryModel>& dictionaryModelArray() const { return m_models; }
    QString currentDictionaryID() const { return m_currentDictionaryID; }
    void setCurrentDictionaryID(const QString& id) { m_currentDictionaryID = id; }

    // The display name of the current dictionary, null when none matches.
    QString currentDictionaryName() const;
    void removeDictionaryModelWithID(const QString& id);
    void removeDictionaryModelWithDisplayName(const QString& name);
    bool isDictionaryNameExisted(const QString& name) const;

    QByteArray archive() const;
    static std::shared_ptr<QXSpecialDictionaryPreference> unarchive(const QByteArray& data);

private:
    QList<BaseSpecialDictionaryModel> m_models;
    QString m_currentDictionaryID;
};

}  // namespace skl::dictionary
