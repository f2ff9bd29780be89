#include "foundation/settings/settings_controller.h"

#include "foundation/tests/foundation_test_env.h"
#include "testkit/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(m_dir.file("store.skl").string()); }
    testkit::TempDir m_dir;
};

const QString kKey = QStringLiteral("key");

}  // namespace

TEST_F(SettingsStore, FreshProcessReadsBackWhatAnotherWrote) {
    ASSERT_EQ(runTestChild({QStringLiteral("--settings-write"), path()}), 0);
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(runTestChild({QStringLiteral("--settings-check"), path()}), 0);

    QXSettingsController store(path());
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("count")), 42);
    EXPECT_EQ(store.stringValueWithKey(QStringLiteral("text")), QStringLiteral("héllo"));
}

TEST_F(SettingsStore, MissingIntegerRule) {
    QXSettingsController store(path());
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
    store.removeValueWithKey(kKey);
    EXPECT_EQ(store.stringValueWithKey(kKey), QStringLiteral("default"));

    // Defaults live in memory only: a second store over the same file has none,
    // and the stored domain never contains them.
    store.setIntegerValue_withKey(3, QStringLiteral("n"));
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
    const QVariantMap snapshot = store.allSettingsDict();

    store.setIntegerValue_withKey(2, QStringLiteral("a"));
    store.setIntegerValue_withKey(9, QStringLiteral("b"));
    store.removeAllSettings();
    EXPECT_TRUE(store.allSettingsDict().isEmpty());
    store.setAllSettingsWithDict(snapshot);
    EXPECT_EQ(store.allSettingsDict(), snapshot);
    EXPECT_EQ(store.integerValueWithKey(QStringLiteral("b")), -99);
}

TEST(SettingsShared, SharedStoreLivesInPrivateConfigFolder) {
    QXSettingsController& shared = QXSettingsController::sharedInstance();
    EXPECT_EQ(&shared, &QXSettingsController::sharedInstance());
    EXPECT_TRUE(shared.fileName().startsWith(foundationTestRoot() + QStringLiteral("/config/")))
        << shared.fileName().toStdString();
}
