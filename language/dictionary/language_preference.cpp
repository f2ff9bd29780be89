/*
 * Holds the user's language and dictionary choices and converts them to and from compact JSON.
 * QXLanguagePreference keeps a source and a target language per engine type plus the current type,
 * with m_lock taken in each accessor and in archive(). QXSpecialDictionaryPreference keeps a list
 * of dictionary models and the ID of the current one, and clears that ID when the model is
 * removed. Both archives carry a class name, which unarchive() checks before it builds a new
 * object, giving null on a mismatch.
 */
#include "language/dictionary/language_preference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace skl::dictionary {

namespace {

const QString kArchiveClass = QStringLiteral("$class");

// JSON keys must be strings, so engine type 3 with "en" is written as "3": "en" and parsed back in
// languagesFromJson().
QJsonObject languagesToJson(const QMap<int, QString>& languages) {
    QJsonObject object;
    for (auto it = languages.begin(); it != languages.end(); ++it) object.insert(QString::number(it.key()), it.value());
    return object;
}

QMap<int, QString> languagesFromJson(const QJsonObject& object) {
    QMap<int, QString> languages;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int type = it.key().toInt(&ok);
        // Drops entries the setters would not have stored. From "2": "en", "x": "fr", "0": "de"
        // and "4": 7 only type 2 with "en" remains: "x" is no number, 0 is no valid key and 7 is
        // no string.
        if (ok && type != 0 && it.value().isString()) languages.insert(type, it.value().toString());
    }
    return languages;
}

// An empty object stands for every failure: unreadable JSON, a root that is not an object, or
// another class. A good archive has at least its class entry, so callers can test with isEmpty().
QJsonObject archivedObject(const QByteArray& data, const QString& className) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonObject object = document.object();
    if (object.value(kArchiveClass).toString() != className) return {};
    return object;
}

}  // namespace

void QXLanguagePreference::setFromLanguage_ofEngineType(const QString& language, int engineType) {
    // Null is what the getter returns for an engine type without an entry, so it is not stored as
    // a language. An empty string is accepted.
    if (language.isNull() || engineType == 0) return;
    QMutexLocker lock(&m_lock);
    m_fromLanguages.insert(engineType, language);
}

void QXLanguagePreference::setToLanguage_ofEngineType(const QString& language, int engineType) {
    if (language.isNull() || engineType == 0) return;
    // Source and target are set under separate locks, so another thread may see the new source
    // language together with the old target.
    QMutexLocker lock(&m_lock);
    m_toLanguages.insert(engineType, language);
}

QString QXLanguagePreference::fromLanguageOfEngineType(int engineType) const {
    QMutexLocker lock(&m_lock);
    return m_fromLanguages.value(engineType);
}

QString QXLanguagePreference::toLanguageOfEngineType(int engineType) const {
    QMutexLocker lock(&m_lock);
    return m_toLanguages.value(engineType);
}

int QXLanguagePreference::engineType() const {
    QMutexLocker lock(&m_lock);
    return m_engineType;
}

void QXLanguagePreference::setEngineType(int engineType) {
    QMutexLocker lock(&m_lock);
    // Unlike the language setters this accepts 0, which is also the value unarchive() falls back
    // to. The stored languages stay as they are.
    m_engineType = engineType;
}

QMap<int, QString> QXLanguagePreference::fromLanguageDictionary() const {
    QMutexLocker lock(&m_lock);
    // The copy is made before the lock is released, so the caller can walk it while other threads
    // change the preference.
    return m_fromLanguages;
}

QMap<int, QString> QXLanguagePreference::toLanguageDictionary() const {
    QMutexLocker lock(&m_lock);
    return m_toLanguages;
}

QByteArray QXLanguagePreference::archive() const {
    // One lock covers all three fields, so the archive shows a single moment. The members are read
    // directly because the getters lock m_lock themselves.
    QMutexLocker lock(&m_lock);
    QJsonObject object;
    object.insert(kArchiveClass, QStringLiteral("QXLanguagePreference"));
    object.insert(QStringLiteral("engineType"), m_engineType);
    object.insert(QStringLiteral("fromLanguageDictionary"), languagesToJson(m_fromLanguages));
    object.insert(QStringLiteral("toLanguageDictionary"), languagesToJson(m_toLanguages));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::shared_ptr<QXLanguagePreference> QXLanguagePreference::unarchive(const QByteArray& data) {
    const QJsonObject object = archivedObject(data, QStringLiteral("QXLanguagePreference"));
    if (object.isEmpty()) return nullptr;
    auto preference = std::make_shared<QXLanguagePreference>();
    // Missing or mistyped fields do not fail the whole archive: the engine type becomes 0 and the
    // maps stay empty. No lock is needed, as no other thread can know the new object yet.
    preference->m_engineType = object.value(QStringLiteral("engineType")).toInt(0);
    preference->m_fromLanguages = languagesFromJson(object.value(QStringLiteral("fromLanguageDictionary")).toObject());
    preference->m_toLanguages = languagesFromJson(object.value(QStringLiteral("toLanguageDictionary")).toObject());
    return preference;
}

QString QXSpecialDictionaryPreference::currentDictionaryName() const {
    for (const auto& model : m_models)
        if (model.dictionaryID == m_currentDictionaryID) return model.displayName;
    // Null when no model in the list has the current ID, as after the current dictionary was
    // removed.
    return QString();
}

void QXSpecialDictionaryPreference::removeDictionaryModelWithID(const QString& id) {
    for (const auto& model : m_models) {
        if (model.dictionaryID != id) continue;
        // model refers into the list that removeAll() changes, so a copy is passed instead. The
        // return below matters too, because the loop must not go on over the changed list.
        const BaseSpecialDictionaryModel found = model;
        if (m_currentDictionaryID == id) m_currentDictionaryID.clear();
        m_models.removeAll(found);
        return;
    }
}

void QXSpecialDictionaryPreference::removeDictionaryModelWithDisplayName(const QString& name) {
    for (const auto& model : m_models) {
        if (model.displayName != name) continue;
        const BaseSpecialDictionaryModel found = model;
        // This must come before the removal, since currentDictionaryName() looks the name up in
        // m_models and would no longer find it.
        if (currentDictionaryName() == name) m_currentDictionaryID.clear();
        m_models.removeAll(found);
        return;
    }
}

bool QXSpecialDictionaryPreference::isDictionaryNameExisted(const QString& name) const {
    for (const auto& model : m_models)
        if (model.displayName == name) return true;
    return false;
}

QByteArray QXSpecialDictionaryPreference::archive() const {
    QJsonArray models;
    for (const auto& model : m_models)
        models.append(QJsonObject{{"displayName", model.displayName}, {"dictionaryID", model.dictionaryID}});
    QJsonObject object;
    object.insert(kArchiveClass, QStringLiteral("QXSpecialDictionaryPreference"));
    object.insert(QStringLiteral("dictionaryModelArray"), models);
    // A null ID is left out, because written as a string it would come back as an ID that is set
    // but empty.
    if (!m_currentDictionaryID.isNull()) object.insert(QStringLiteral("currentDictionaryID"), m_currentDictionaryID);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::shared_ptr<QXSpecialDictionaryPreference> QXSpecialDictionaryPreference::unarchive(const QByteArray& data) {
    const QJsonObject object = archivedObject(data, QStringLiteral("QXSpecialDictionaryPreference"));
    if (object.isEmpty()) return nullptr;
    auto preference = std::make_shared<QXSpecialDictionaryPreference>();
    for (const QJsonValue& value : object.value(QStringLiteral("dictionaryModelArray")).toArray()) {
        const QJsonObject model = value.toObject();
        // Entries are not filtered: an array value that is not an object becomes a model with two
        // empty strings.
        preference->m_models.append({model.value("displayName").toString(), model.value("dictionaryID").toString()});
    }
    const QJsonValue current = object.value(QStringLiteral("currentDictionaryID"));
    // The ID is not compared with the models just read. If none has it, it is kept and
    // currentDictionaryName() gives null.
    if (current.isString()) preference->m_currentDictionaryID = current.toString();
    return preference;
}

}  // namespace skl::dictionary
