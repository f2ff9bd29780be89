/*
 * Stores settings in a typed QSettings file and layers in-memory defaults beneath them. Setters
 * check key and value, then go through storeValue() or registerDefault(); getters go through
 * current(), which prefers the stored value, and some then check or convert its type. m_lock
 * guards both the store and the defaults. The file format is registered with Qt once, with
 * readTyped() and writeTyped() as its reader and writer.
 */
#include "foundation/settings/settings_controller.h"

#include "foundation/settings/typed_settings_check.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

#include <mutex>

namespace skl::foundation {

namespace {

// The file is a QDataStream of the whole key-value map, behind a short magic,
// so that every value comes back with the type it was stored with.
constexpr quint32 kMagic = 0x534B4C53;  // "SKLS"
// Compared for equality on reading, so raising it makes files written with the old number
// unreadable unless readTyped() also accepts that one.
constexpr quint32 kFormatVersion = 1;

// An empty file counts as a valid store without entries. On failure the caller's map is left
// untouched, because decoding goes into a local map first.
bool readTyped(QIODevice& device, QSettings::SettingsMap& map) {
    if (device.size() == 0) return true;
    // Counts and lengths are checked against the file before Qt reserves room
    // for what they claim.
    const QByteArray bytes = device.readAll();
    if (!typedSettingsFitTheirSize(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    QDataStream in(bytes);
    // Must be the same stream version as in writeTyped(), since the encoding of values depends on
    // it.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    if (magic != kMagic || version != kFormatVersion) return false;
    QMap<QString, QVariant> stored;
    in >> stored;
    // Catches data that ends early or cannot be decoded, before it reaches the caller's map.
    if (in.status() != QDataStream::Ok) return false;
    map = stored;
    return true;
}

bool writeTyped(QIODevice& device, const QSettings::SettingsMap& map) {
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kFormatVersion << QMap<QString, QVariant>(map);
    return out.status() == QDataStream::Ok;
}

QSettings::Format typedFormat() {
    // The static keeps registration to a single call, so every controller shares one format.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("skl"), readTyped, writeTyped);
    return format;
}

// Bool is included, so a stored true reads as 1 through integerValueWithKey().
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong: return true;
        default: return false;
    }
}

// The leading decimal integer of a text ("12abc" gives 12), like the
// platform's integerValue of a string; false when there is none.
bool leadingInteger(const QString& text, qint64* out) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    // start keeps the sign and digits lies after it. For " -12abc" start is 1, digits is 2 and the
    // scan stops at 4, so "-12" is parsed. A lone "-" leaves i equal to digits and fails.
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == digits) return false;
    bool ok = false;
    *out = text.mid(start, i - start).toLongLong(&ok);
    // False when the digits do not fit in 64 bits; integerValueWithKey() then returns 0.
    return ok;
}

}  // namespace

bool readTypedSettings(QIODevice& device, QSettings::SettingsMap& map) {
    return readTyped(device, map);
}

QXSettingsController::QXSettingsController() {
    QString organisation = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    // Each name falls back separately. Both help to choose the file, so changing either leads to a
    // different store.
    if (organisation.isEmpty()) organisation = QStringLiteral("Tarnwell");
    if (application.isEmpty()) application = QStringLiteral("Skylatch");
    m_settings = std::make_unique<QSettings>(typedFormat(), QSettings::UserScope, organisation, application);
}

QXSettingsController::QXSettingsController(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, typedFormat())) {}

QXSettingsController::~QXSettingsController() = default;

// Created on first use, which is when the application and organisation names are read; set them
// before the first call.
QXSettingsController& QXSettingsController::sharedInstance() {
    static QXSettingsController instance;
    return instance;
}

QString QXSettingsController::fileName() const {
    return m_settings->fileName();
}

// Kept in memory only: defaults are not written to the file and must be registered again in each
// run.
void QXSettingsController::registerDefault(const QString& key, const QVariant& value) {
    QMutexLocker locker(&m_lock);
    m_defaults.insert(key, value);
}

void QXSettingsController::storeValue(const QString& key, const QVariant& value) {
    QMutexLocker locker(&m_lock);
    m_settings->setValue(key, value);
    // Writes the change out at once instead of leaving it to QSettings, still under the lock.
    m_settings->sync();
}

// A stored value hides the default even when its type is not the one the getter wants. Without
// either, the result is an invalid QVariant.
QVariant QXSettingsController::current(const QString& key) const {
    if (key.isEmpty()) return {};
    QMutexLocker locker(&m_lock);
    if (m_settings->contains(key)) return m_settings->value(key);
    return m_defaults.value(key);
}

// Defaults do not count, so this can be false while a getter still returns a value.
bool QXSettingsController::hasStoredValue(const QString& key) const {
    QMutexLocker locker(&m_lock);
    return !key.isEmpty() && m_settings->contains(key);
}

// Array
void QXSettingsController::setDefaultArrayValue_withKey(const QVariantList& value, const QString& key) {
    if (!key.isEmpty()) registerDefault(key, value);
}
void QXSettingsController::setArrayValue_withKey(const QVariantList& value, const QString& key) {
    if (!key.isEmpty()) storeValue(key, value);
}
QVariant QXSettingsController::arrayValueWithKey(const QString& key) const {
    return current(key);
}

// Dictionary
void QXSettingsController::setDefaultDictionaryValue_withKey(const QVariantMap& value, const QString& key) {
    if (!key.isEmpty()) registerDefault(key, value);
}
void QXSettingsController::setDictionaryValue_withKey(const QVariantMap& value, const QString& key) {
    if (!key.isEmpty()) storeValue(key, value);
}
QVariant QXSettingsController::dictionaryValueWithKey(const QString& key) const {
    return current(key);
}

// Data
void QXSettingsController::setDefaultDataValue_withKey(const QByteArray& value, const QString& key) {
    // A null array is ignored, whereas an empty but non-null one is a value and is kept.
    if (!key.isEmpty() && !value.isNull()) registerDefault(key, value);
}
void QXSettingsController::setDataValue_withKey(const QByteArray& value, const QString& key) {
    if (!key.isEmpty() && !value.isNull()) storeValue(key, value);
}
QByteArray QXSettingsController::dataValueWithKey(const QString& key) const {
    const QVariant value = current(key);
    // Only a byte array is accepted; a stored string is not converted and gives a null array.
    if (value.typeId() != QMetaType::QByteArray) return {};
    return value.toByteArray();
}

// Integer
void QXSettingsController::setDefaultIntegerValue_withKey(qint64 value, const QString& key) {
    if (!key.isEmpty()) registerDefault(key, value);
}
void QXSettingsController::setIntegerValue_withKey(qint64 value, const QString& key) {
    // kMissingInteger is what the getter returns for an absent value, so storing it would look the
    // same as having none.
    if (!key.isEmpty() && value != kMissingInteger) storeValue(key, value);
}
// Numbers convert directly and text by its leading digits: "12abc" gives 12 and "abc" gives 0. An
// absent value or another type gives kMissingInteger.
qint64 QXSettingsController::integerValueWithKey(const QString& key) const {
    const QVariant value = current(key);
    if (isNumber(value)) return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        qint64 parsed = 0;
        if (leadingInteger(value.toString(), &parsed)) return parsed;
        return 0;
    }
    return kMissingInteger;
}

// String
void QXSettingsController::setDefaultStringValue_withKey(const QString& value, const QString& key) {
    if (!key.isEmpty() && !value.isNull()) registerDefault(key, value);
}
void QXSettingsController::setStringValue_withKey(const QString& value, const QString& key) {
    if (!key.isEmpty() && !value.isNull()) storeValue(key, value);
}
QString QXSettingsController::stringValueWithKey(const QString& key) const {
    const QVariant value = current(key);
    if (value.typeId() == QMetaType::QString) return value.toString();
    // Tested before isNumber(), which also accepts Bool and would lead to "true" or "false"
    // instead of "1" or "0".
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value)) return value.toString();
    return {};
}

// Date
void QXSettingsController::setDefaultDateValue_withKey(const QDateTime& value, const QString& key) {
    // An invalid date is ignored and leaves an earlier default in place.
    if (!key.isEmpty() && value.isValid()) registerDefault(key, value);
}
void QXSettingsController::setDateValue_withKey(const QDateTime& value, const QString& key) {
    if (!key.isEmpty() && value.isValid()) storeValue(key, value);
}
QVariant QXSettingsController::dateValueWithKey(const QString& key) const {
    return current(key);
}

// Number
void QXSettingsController::setDefaultNumberValue_withKey(const QVariant& value, const QString& key) {
    if (!key.isEmpty() && value.isValid()) registerDefault(key, value);
}
void QXSettingsController::setNumberValue_withKey(const QVariant& value, const QString& key) {
    // Only validity is checked, so the type is stored as given and numberValueWithKey() returns it
    // unconverted.
    if (!key.isEmpty() && value.isValid()) storeValue(key, value);
}
QVariant QXSettingsController::numberValueWithKey(const QString& key) const {
    return current(key);
}

// A registered default shows through again afterwards. QSettings also removes keys below this one,
// so removing "a" takes "a/b" with it.
void QXSettingsController::removeValueWithKey(const QString& key) {
    if (key.isEmpty()) return;
    QMutexLocker locker(&m_lock);
    m_settings->remove(key);
    m_settings->sync();
}

QVariantMap QXSettingsController::allSettingsDict() const {
    QMutexLocker locker(&m_lock);
    QVariantMap all;
    const QStringList keys = m_settings->allKeys();
    // Reads the store alone; registered defaults are not part of the result.
    for (const QString& key : keys) all.insert(key, m_settings->value(key));
    return all;
}

// Replaces the stored settings instead of merging: keys missing from dict are gone afterwards. It
// writes to m_settings directly because storeValue() would take m_lock again and sync after each
// entry.
void QXSettingsController::setAllSettingsWithDict(const QVariantMap& dict) {
    QMutexLocker locker(&m_lock);
    m_settings->clear();
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) m_settings->setValue(it.key(), it.value());
}

// m_defaults is left alone, so getters fall back to the registered defaults.
void QXSettingsController::removeAllSettings() {
    QMutexLocker locker(&m_lock);
    m_settings->clear();
}

}  // namespace skl::foundation
