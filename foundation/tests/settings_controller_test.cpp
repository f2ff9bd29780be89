/*
 * Checks the settings store from its setters and getters down to the bytes of its file. Fixture
 * tests work on a store path in their own temporary folder; a second controller on that path, or a
 * child process, shows what really reached the disk. Later tests build files by hand: typedFile()
 * streams a true map, while oneEntry() wraps raw bytes whose counts and lengths may lie.
 * typedSettingsFitTheirSize() judges such bytes against their length, and readTypedSettings()
 * turns them into a map.
 */
#include "foundation/settings/settings_controller.h"

#include "foundation/settings/typed_settings_check.h"
#include "foundation/tests/foundation_test_env.h"
#include "testkit/temp_dir.h"

#include <QBitArray>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(m_dir.file("store.skl").string()); }
    // gtest builds a new fixture for each test, so no store file carries over from one test to the
    // next.
    testkit::TempDir m_dir;
};

const QString kKey = QStringLiteral("key");

}  // namespace

TEST_F(SettingsStore, FreshProcessReadsBackWhatAnotherWrote) {
    // The exit code is the child's verdict. Writing and checking happen in two separate processes,
    // so nothing held in memory can make the check pass.
    ASSERT_EQ(runTestChild({QStringLiteral("--settings-write"), path()}), 0);
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(runTestChild({QStringLiteral("--settings-check"), path()}), 0);

    QXSettingsController store(path());
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("count")), 42);
    EXPECT_EQ(store.stringValueWithKey(QStringLiteral("text")), QStringLiteral("héllo"));
}

TEST_F(SettingsStore, MissingIntegerRule) {
    QXSettingsController store(path());
    // -99 is the answer for a missing integer, so it cannot be told apart from a real -99. That is
    // why the setter ignores this value below and the 7 stays.
    EXPECT_EQ(store.integerValueWithKey(kKey), -99);
    EXPECT_EQ(store.integerValueWithKey(QString()), -99);
    store.setIntegerValue_withKey(7, kKey);
    store.setIntegerValue_withKey(-99, kKey);  // never stored
    EXPECT_EQ(store.integerValueWithKey(kKey), 7);
    store.setIntegerValue_withKey(0, QString());  // empty key: nothing
    EXPECT_FALSE(store.hasStoredValue(QString()));

    // -99 can be registered as a default; it then reads like a missing value.
    store.setDefaultIntegerValue_withKey(-99, QStringLiteral("other"));
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("other")), -99);
}

TEST_F(SettingsStore, DefaultShowsOnlyWhereNothingIsStored) {
    QXSettingsController store(path());
    store.setDefaultStringValue_withKey(QStringLiteral("default"), kKey);
    EXPECT_EQ(store.stringValueWithKey(kKey), QStringLiteral("default"));
    store.setStringValue_withKey(QStringLiteral("stored"), kKey);
    EXPECT_EQ(store.stringValueWithKey(kKey), QStringLiteral("stored"));
    store.setStringValue_withKey(QString(), kKey);  // nil: no change
    EXPECT_EQ(store.stringValueWithKey(kKey), QStringLiteral("stored"));
    // Removing takes away only the stored value, so the default shows through again.
    store.removeValueWithKey(kKey);
    EXPECT_EQ(store.stringValueWithKey(kKey), QStringLiteral("default"));

    // Defaults live in memory only: a second store over the same file has none,
    // and the stored domain never contains them.
    store.setIntegerValue_withKey(3, QStringLiteral("n"));
    // The key removed above is absent here although it still reads as its default.
    EXPECT_EQ(store.allSettingsDict().keys(), QStringList{QStringLiteral("n")});
    QXSettingsController again(path());
    EXPECT_TRUE(again.stringValueWithKey(kKey).isNull());
    EXPECT_EQ(again.integerValueWithKey(QStringLiteral("n")), 3);
}

TEST_F(SettingsStore, GettersReadByKind) {
    QXSettingsController store(path());
    store.setNumberValue_withKey(5, QStringLiteral("five"));
    store.setStringValue_withKey(QStringLiteral("12abc"), QStringLiteral("text"));
    store.setDateValue_withKey(QDateTime(QDate(2024, 1, 31), QTime(9, 5)), QStringLiteral("date"));

    // Numbers turn into text, and text gives its leading digits, so 12abc reads as 12. Kinds that
    // do not convert count as missing: text is not data, and a date is neither text nor a number,
    // hence -99.
    EXPECT_EQ(store.stringValueWithKey(QStringLiteral("five")), QStringLiteral("5"));
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("text")), 12);
    EXPECT_TRUE(store.dataValueWithKey(QStringLiteral("text")).isNull());
    EXPECT_TRUE(store.stringValueWithKey(QStringLiteral("date")).isNull());
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("date")), -99);
    // Array and the other object getters hand back whatever is stored.
    EXPECT_EQ(store.arrayValueWithKey(QStringLiteral("text")).toString(), QStringLiteral("12abc"));
    EXPECT_EQ(store.dateValueWithKey(QStringLiteral("date")).toDateTime().date(), QDate(2024, 1, 31));
}

TEST_F(SettingsStore, SnapshotAndRestore) {
    QXSettingsController store(path());
    store.setIntegerValue_withKey(1, QStringLiteral("a"));
    store.setDictionaryValue_withKey({{QStringLiteral("x"), 1}}, QStringLiteral("d"));
    // A copy by value, so the changes and the removal that follow do not reach it.
    const QVariantMap snapshot = store.allSettingsDict();

    store.setIntegerValue_withKey(2, QStringLiteral("a"));
    store.setIntegerValue_withKey(9, QStringLiteral("b"));
    store.removeAllSettings();
    EXPECT_TRUE(store.allSettingsDict().isEmpty());
    // The store is empty at this point, so the test does not show what a restore does to keys that
    // are missing from the snapshot.
    store.setAllSettingsWithDict(snapshot);
    EXPECT_EQ(store.allSettingsDict(), snapshot);
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("b")), -99);
}

TEST(SettingsShared, SharedStoreLivesInPrivateConfigFolder) {
    // Both calls must give the same object. Its file has to lie below the test root, so that a
    // test run leaves the user's own settings alone.
    QXSettingsController& shared = QXSettingsController::sharedInstance();
    EXPECT_EQ(&shared, &QXSettingsController::sharedInstance());
    EXPECT_TRUE(shared.fileName().startsWith(foundationTestRoot() + QStringLiteral("/config/")))
        << shared.fileName().toStdString();
}

namespace {

// A typed settings file: magic, version and the map, as the store writes it.
QByteArray typedFile(const QMap<QString, QVariant>& map) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinned because the stream layout of some types depends on the version; the raw bytes in the
    // tests below follow the same layout.
    out.setVersion(QDataStream::Qt_6_4);
    // QDataStream writes big-endian, so the first number comes out as the bytes SKLS, the same
    // four that oneEntry() spells out.
    out << quint32(0x534B4C53) << quint32(1) << map;
    return bytes;
}

// Magic, version, one entry with an empty key, then `value` as raw bytes.
QByteArray oneEntry(const QByteArray& value) {
    // Four fields of 4 bytes: magic, version 1, entry count 1 and key length 0. The explicit 16 is
    // needed because the literal would otherwise end at its first NUL.
    return QByteArray("SKLS\0\0\0\1\0\0\0\1\0\0\0\0", 16) + value;
}

}  // namespace

TEST_F(SettingsStore, FileClaimingMoreThanItHoldsIsRefusedBeforeQtReservesIt) {
    // 25 bytes whose list claims 0x21000000 elements: Qt alone would reserve
    // gigabytes for it.
    const QByteArray hostile = oneEntry(QByteArray("\0\0\0\x09\0\x21\0\0\0", 9));
    ASSERT_EQ(hostile.size(), 25);
    {
        // The scope closes the file, so the bytes are on disk before the store opens it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile);
    }
    QXSettingsController store(path());
    // Asks for the empty key because that is the key oneEntry() gives its entry.
    EXPECT_FALSE(store.hasStoredValue(QString()));
    EXPECT_TRUE(store.allSettingsDict().isEmpty());
}

TEST_F(SettingsStore, TypedFileCheckRefusesWhatItsSizeCannotHold) {
    struct Case {
        const char* what;
        QByteArray value;  // the entry's value, after its key
    };
    // Each value is too short for what it announces or of a form that is not accepted. The list
    // claims 2 elements with 8 bytes left, though type and null flag alone take 5 bytes per
    // element. The string of 3 bytes is complete, but UTF-16 needs an even number.
    const Case refused[] = {
        {"list count", QByteArray("\0\0\0\x09\0\0\0\0\x02\0\0\0\x02\0\0\0\0", 17)},
        {"string list count", QByteArray("\0\0\0\x0B\0\x7F\xFF\xFF\xFF", 9)},
        {"string length", QByteArray("\0\0\0\x0A\0\0\0\0\x10"
                                     "ab",
                                     11)},
        {"byte array length", QByteArray("\0\0\0\x0C\0\xFF\xFF\xFF\x00", 9)},
        {"map count", QByteArray("\0\0\0\x08\0\0\0\x10\0", 9)},
        {"odd string length", QByteArray("\0\0\0\x0A\0\0\0\0\x03"
                                         "abc",
                                         12)},
        {"user type", QByteArray("\0\1\0\0\0\0\0\0\x04"
                                 "Foo\0",
                                 13)},
        {"truncated double", QByteArray("\0\0\0\x06\0\1\2\3", 8)},
        {"bit array length", QByteArray("\0\0\0\x0D\0\0\0\0\0\0\0\x01\0", 13)},
    };
    for (const Case& c : refused) {
        // The header in front is well formed, so a refusal can only come from the value.
        const QByteArray file = oneEntry(c.value);
        EXPECT_FALSE(typedSettingsFitTheirSize(file.constData(), static_cast<size_t>(file.size()))) << c.what;
    }

    // Lists nested deeper than the store ever writes.
    QVariant nested = QVariantList{};
    // Wraps an empty list one time more than the allowed depth. All counts in this file are true,
    // so only the depth can make the check refuse it.
    for (int i = 0; i < kTypedSettingsMaxDepth + 1; ++i) nested = QVariantList{nested};
    const QByteArray deep = typedFile({{QStringLiteral("deep"), nested}});
    EXPECT_FALSE(typedSettingsFitTheirSize(deep.constData(), static_cast<size_t>(deep.size())));
}

TEST_F(SettingsStore, EveryValueTypeTheStoreHoldsPassesTheCheckAndReadsBack) {
    QMap<QString, QVariant> map;
    map.insert(QStringLiteral("integer"), qint64(-5));
    map.insert(QStringLiteral("int"), 7);
    map.insert(QStringLiteral("unsigned"), 7u);
    map.insert(QStringLiteral("double"), 2.5);
    map.insert(QStringLiteral("float"), 1.5f);
    map.insert(QStringLiteral("bool"), true);
    map.insert(QStringLiteral("text"), QStringLiteral("héllo"));
    // A null string is streamed with a special length marker of all one bits, which the check must
    // not take for an impossible size.
    map.insert(QStringLiteral("null text"), QString());
    map.insert(QStringLiteral("data"), QByteArray("\0\1\2", 3));
    map.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), QVariantMap{{"k", 3.0}}});
    map.insert(QStringLiteral("strings"), QStringList{"a", "b"});
    // The four dates differ in how their time is fixed, and the stream stores more for some: the
    // offset adds its seconds, here -7200 for two hours behind UTC, and the zone adds its name.
    // The check has to know each form.
    map.insert(QStringLiteral("utc"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    map.insert(QStringLiteral("local"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    map.insert(QStringLiteral("offset"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -7200));
    map.insert(QStringLiteral("zone"),
               QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(QByteArrayLiteral("Europe/Helsinki"))));
    map.insert(QStringLiteral("invalid"), QVariant());
    // 11 bits need 2 bytes, so the check has to round up from bits to bytes.
    map.insert(QStringLiteral("bits"), QBitArray(11, true));
    const QByteArray file = typedFile(map);
    EXPECT_TRUE(typedSettingsFitTheirSize(file.constData(), static_cast<size_t>(file.size())));

    // The reader takes a device, like the read function QSettings expects for a custom format, so
    // the bytes are wrapped in a buffer.
    QBuffer device;
    device.setData(file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    QSettings::SettingsMap read;
    ASSERT_TRUE(readTypedSettings(device, read));
    EXPECT_EQ(read.size(), map.size());
    // Beyond the entry count, the nested list and the named time zone are compared by value, as
    // the two with the most structure to lose.
    EXPECT_EQ(read.value(QStringLiteral("list")), map.value(QStringLiteral("list")));
    EXPECT_EQ(read.value(QStringLiteral("zone")), map.value(QStringLiteral("zone")));
}
