/*
 * Checks the text QXSupportController builds for support mails and for a URL query, and its
 * parsers for OS version, machine id and device model. sources() supplies fixed facts, including
 * the time, so whole texts can be compared exactly, and each test works on its own copy. Mail goes
 * to a RecordingHandOff, and the test reads the outcome from its sent list. The parsers are
 * pointed at files in a temporary folder, so the results do not depend on the machine running the
 * tests.
 */
#include "foundation/support/support_controller.h"

#include "foundation/tests/recording_hand_off.h"
#include "testkit/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

QXSupportSources sources() {
    QXSupportSources s;
    s.info = {{QStringLiteral("CFBundleName"), QStringLiteral("Skylatch")},
              {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.3.0")},
              {QStringLiteral("CFBundleVersion"), QStringLiteral("130")},
              {QStringLiteral("QXAppLang"), QStringLiteral("EN")},
              {QStringLiteral("QXSupportEMails"), QVariantList{QStringLiteral("support@example.com")}}};
    s.osVersion = QStringLiteral("12.4.0");
    // Awkward on purpose in two ways: a later QString::arg call would treat %1 as a placeholder,
    // and a bare & would split a URL query.
    s.deviceModel = QStringLiteral("ThinkPad %1 & Co");
    s.uuid = QStringLiteral("0123ABCD-0000-1111-2222-333344445555");
    s.locale.languageCode = QStringLiteral("de");
    s.locale.countryCode = QStringLiteral("DE");
    s.locale.preferredLocalizations = {QStringLiteral("de")};
    // A fixed time makes the date in the mail title predictable.
    s.now = QDateTime(QDate(2024, 1, 31), QTime(9, 5, 0));
    return s;
}

}  // namespace

TEST(SupportMail, TitleAndBody) {
    QXSupportSources s = sources();
    EXPECT_EQ(QXSupportController::mailTitle(s),
              QStringLiteral("Tarnwell Technical Support Request(2024/01/31 09:05:00)"));
    // An earlier version appears in brackets after the current one, giving "1.3.0 (1.2.0)".
    s.oldAppVersion = QStringLiteral("1.2.0");
    // The product name is lowercased, while AppLang keeps the case it has in the info map.
    EXPECT_EQ(QXSupportController::mailBodyWithLicense_additionalInfos(QStringLiteral("active"), {}, s),
              QStringLiteral("Your Question: \n\nOSType = Linux\nOSV = 12.4.0\nOSLang = de\nProduct = skylatch\n"
                             "AppLicense = active\nSWV = 1.3.0 (1.2.0)\nBuild = 130\nAppLang = EN\nRegional = de\n"
                             "HWV = ThinkPad %1 & Co\nUID:0123ABCD-0000-1111-2222-333344445555\n"));

    // Without a uuid the UID line is left out altogether.
    s.uuid.reset();
    // This key takes precedence over CFBundleName and is lowercased in the same way.
    s.info.insert(QStringLiteral("QXSupportProductName"), QStringLiteral("Skylatch Pro"));
    // The first dictionary is printed ahead of the mail body and the second after it. With the
    // first one empty, the body has to start directly with the question.
    const QVariantMap extra = QXSupportController::additionalInfosDictionaryWithPrevDictionary_andPostDictionary(
        {}, {{QStringLiteral("Device"), QStringLiteral("phone")}});
    const QString body = QXSupportController::mailBodyWithLicense_additionalInfos(QStringLiteral("active"), extra, s);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Your Question")));  // no separator before an empty prev part
    EXPECT_FALSE(body.contains(QStringLiteral("UID:")));
    EXPECT_TRUE(body.contains(QStringLiteral("Product = skylatch pro\n")));
    EXPECT_TRUE(
        body.endsWith(QStringLiteral("\n---------------------------------------\n\tDevice: phone\n"
                                     "---------------------------------------\n")));
    const QVariantMap before = QXSupportController::additionalInfosDictionaryWithPrevDictionary_andPostDictionary(
        {{QStringLiteral("A"), QStringLiteral("1")}}, {});
    // When there is a leading block, a blank line separates it from the question.
    EXPECT_TRUE(QXSupportController::mailBodyWithLicense_additionalInfos(QStringLiteral("x"), before, s)
                    .startsWith(QStringLiteral("---------------------------------------\n\tA: 1\n"
                                               "---------------------------------------\n\nYour Question")));
}

TEST(SupportMail, ReportUsesDefaultRecipientsAndExpandsHome) {
    // Shared ownership lets the test keep its own reference and read the recorded mail after the
    // call.
    auto handOff = std::make_shared<RecordingHandOff>();
    // The empty recipient list makes the addresses from QXSupportEMails apply, and "~/" in the
    // attachment path stands for the home folder.
    ASSERT_TRUE(QXSupportController::reportMailWithLicense_recipients_attachmentFilePaths_additionalInfos(
        QStringLiteral("active"), {}, {QStringLiteral("~/logs/a.txt")}, {}, handOff, sources()));
    // Fatal, because the checks below index the first recorded mail.
    ASSERT_EQ(handOff->sent.size(), 1);
    EXPECT_EQ(handOff->sent[0].recipients, QStringList{QStringLiteral("support@example.com")});
    EXPECT_EQ(handOff->sent[0].attachments.first().toLocalFile(), QDir::homePath() + QStringLiteral("/logs/a.txt"));
    EXPECT_TRUE(handOff->sent[0].subject.startsWith(QStringLiteral("Tarnwell Technical Support Request(")));
}

TEST(SupportMail, MoreAppsParameters) {
    // Values are percent-encoded, so the model's "%1 & Co" becomes "%251%20%26%20Co" and its &
    // cannot start a new parameter. Unlike in the mail, AppLang is lowercased.
    EXPECT_EQ(QXSupportController::moreAppsURLParamsWithProductName_license(QStringLiteral("Skylatch"),
                                                                            QStringLiteral("active"), sources()),
              QStringLiteral("WebVer=2&OSType=iOS&OSV=12.4.0&OSLang=de&Product=skylatch&AppLicense=active&SWV=1.3.0&"
                             "AppLang=en&Regional=de&HWV=ThinkPad%20%251%20%26%20Co"));
}

TEST(SupportMail, MachineFacts) {
    testkit::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    // The quotes are removed and missing parts are filled with zeros, so "12" becomes 12.0.0.
    dir.write("os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
    EXPECT_EQ(QXSupportController::osVersionFromOsRelease(root + QStringLiteral("/os-release")),
              QStringLiteral("12.0.0"));
    // Parts are read as numbers, so the 04 loses its leading zero; the value may also stand
    // without quotes.
    dir.write("os-release2", "VERSION_ID=22.04\n");
    EXPECT_EQ(QXSupportController::osVersionFromOsRelease(root + QStringLiteral("/os-release2")),
              QStringLiteral("22.4.0"));
    // A file that cannot be read gives a version of zeros in the same three-part form.
    EXPECT_EQ(QXSupportController::osVersionFromOsRelease(root + QStringLiteral("/missing")), QStringLiteral("0.0.0"));

    // The 32 digits are uppercased and grouped 8-4-4-4-12; the trailing newline is not part of the
    // id.
    dir.write("machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(QXSupportController::uuidFromMachineId(root + QStringLiteral("/machine-id")),
              QStringLiteral("01234567-89AB-CDEF-0123-456789ABCDEF"));
    // Text that is not an id gives no value at all, so the mail can leave out its UID line.
    dir.write("bad-id", "uninitialized\n");
    EXPECT_FALSE(QXSupportController::uuidFromMachineId(root + QStringLiteral("/bad-id")).has_value());

    dir.write("product_name", "Standard PC (Q35)\n");
    // Takes the folder, not the file, and looks for product_name in it. If that is missing, the
    // model is "Unknown".
    EXPECT_EQ(QXSupportController::deviceModelFromDmi(root), QStringLiteral("Standard PC (Q35)"));
    EXPECT_EQ(QXSupportController::deviceModelFromDmi(root + QStringLiteral("/none")), QStringLiteral("Unknown"));
}
