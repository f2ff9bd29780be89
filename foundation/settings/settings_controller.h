#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace skl::foundation {

// The typed settings store: a per-user, per-application key-value file in the
// XDG config folder, with a registered default under every stored value.
//
// Three layers are seen through one key, highest first: the stored value
// (written to disk at once by every setter), the registered default (kept in
// memory only, registered anew at every start), nothing. The integer -99
// stands for "no value": it is never stored, and the integer getter returns
// it when there is nothing.
//
// Values keep their exact type across processes (numbers stay numbers, data
// stays data): the file is written in a typed format of our own (".skl").
class QXSettingsController {
public:
    static constexpr qint64 kMissingInteger = -99;

    // The store of the running application: <XDG config>/<organisation>/<application>.skl,
    // named after QCoreApplication's organisation and application names.
    QXSettingsController();
    // A store over the given file (tests, tools).
    explicit QXSettingsController(const QString& filePath);
    virtual ~QXSettingsController();
    QXSettingsController(const QXSettingsController&) = delete;
    QXSettingsController& operator=(const QXSettingsController&) = delete;

    // The shared store, created once per process on first use. Class-level
    // operations of subclasses (the application's PreferenceController)
    // reach this instance.
    static QXSettingsController& sharedInstance();

    // The file behind the store.
    QString fileName() const;

    // Array: returns the object under the key whatever its kind.
    void setDefaultArrayValue_withKey(const QVariantList& value, const QString& key);
    void setArrayValue_withKey(const QVariantList& value, const QString& key);
    QVariant arrayValueWithKey(const QString& key) const;

    // Dictionary: returns the object under the key whatever its kind.
    void setDefaultDictionaryValue_withKey(const QVariantMap& value, const QString& key);
    void setDictionaryValue_withKey(const QVariantMap& value, const QString& key);
    QVariant dictionaryValueWithKey(const QString& key) const;

    // Data: a null QByteArray is "nil"; the getter returns data only.
    void setDefaultDataValue_withKey(const QByteArray& value, const QString& key);
    void setDataValue_withKey(const QByteArray& value, const QString& key);
    QByteArray dataValueWithKey(const QString& key) const;

    // Integer: the setter ignores -99; the getter reads a number or a string's
    // leading decimal integer, -99 otherwise.
    void setDefaultIntegerValue_withKey(qint64 value, const QString& key);
    void setIntegerValue_withKey(qint64 value, const QString& key);
    qint64 integerValueWithKey(const QString& key) const;

    // String: a null QString is "nil"; the getter gives a string, or a number as text.
    void setDefaultStringValue_withKey(const QString& value, const QString& key);
    void setStringValue_withKey(const QString& value, const QString& key);
    QString stringValueWithKey(const QString& key) const;

    // Date: an invalid QDateTime is "nil"; the getter returns whatever is under the key.
    void setDefaultDateValue_withKey(const QDateTime& value, const QString& key);
    void setDateValue_withKey(const QDateTime& value, const QString& key);
    QVariant dateValueWithKey(const QString& key) const;

    // Number: an invalid QVariant is "nil"; the getter returns whatever is under the key.
    void setDefaultNumberValue_withKey(const QVariant& value, const QString& key);
    void setNumberValue_withKey(const QVariant& value, const QString& key);
    QVariant numberValueWithKey(const QString& key) const;

    // Removes the stored value (the default shows again) and writes at once.
    void removeValueWithKey(const QString& key);
    // The stored values only (no defaults); empty when nothing is stored.
    QVariantMap allSettingsDict() const;
    // Replaces everything stored with the dictionary.
    void setAllSettingsWithDict(const QVariantMap& dict);
    void removeAllSettings();

    // Whether a value is stored under the key (defaults do not count).
    bool hasStoredValue(const QString& key) const;

private:
    void registerDefault(const QString& key, const QVariant& value);
    void storeValue(const QString& key, const QVariant& value);
    QVariant current(const QString& key) const;

    mutable QMutex m_lock;
    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QVariant> m_defaults;
};

// The reader QSettings calls for the store's file: the device's bytes into
// `map`. False for a file that is not a typed settings file, or one whose
// counts and lengths its size cannot hold. Declared for the fuzz target.
bool readTypedSettings(QIODevice& device, QSettings::SettingsMap& map);

}  // namespace skl::foundation
