/*
 * Feeds arbitrary bytes to the typed settings reader, converts the values it accepts, then
 * serialises the map and reads it back. Input the reader rejects ends the run early.
 */
#include "foundation/settings/fuzz/settings_fuzz_targets.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include "foundation/settings/settings_controller.h"

using namespace skl::foundation;

namespace {

// The results are dropped; running the conversions on whatever type was decoded is the purpose.
void Touch(const QVariant& value) {
    (void)value.toLongLong();
    (void)value.toString();
    (void)value.toByteArray();
    (void)value.toDateTime();
    (void)value.toList();
    (void)value.toMap();
}

}  // namespace

int FuzzTypedSettings(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QSettings::SettingsMap map;
    if (!readTypedSettings(file, map)) return 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) Touch(it.value());

    // What the store writes back is read again.
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // Header and stream version must match what the reader expects, or the second read would
        // stop before reaching the map.
        out << quint32(0x534B4C53) << quint32(1) << QMap<QString, QVariant>(map);
    }
    QBuffer again(&written);
    if (again.open(QIODevice::ReadOnly)) {
        QSettings::SettingsMap reread;
        (void)readTypedSettings(again, reread);
    }
    return 0;
}
