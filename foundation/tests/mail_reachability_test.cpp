/*
 * Tests the mail composer and the reachability controller without opening a mail program. Messages
 * go from the composer into a recording hand-off, while the desktop forms, a mailto URL and an
 * argument list, are compared as text. Reachability flags come from a fake probe that a test can
 * change under a running notifier, or from a routing table written into a temporary folder. The
 * status is then worked out from the flags.
 */
#include "foundation/mail/mail_compose_controller.h"
#include "foundation/operation/threads_and_timers.h"
#include "foundation/reachability/reachability_controller.h"

#include "foundation/tests/recording_hand_off.h"
#include "testkit/temp_dir.h"

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

class FakeProbe : public ReachabilityProbe {
public:
    // The answer to both kinds of lookup. A test may change it at any time; nullopt means the
    // probe could not tell, which counts as status 0.
    std::optional<quint32> flags = kReachabilityReachable;
    std::optional<quint32> flagsForAddress(const QHostAddress&) override { return flags; }
    std::optional<quint32> flagsForHostName(const QString&) override { return flags; }
};

}  // namespace

TEST(MailCompose, HandsOverBodyFirstThenAttachments) {
    // Shared with the controller, so the test can still read what was sent and switch availability
    // afterwards.
    auto handOff = std::make_shared<RecordingHandOff>();
    QXMailComposeWindowController mail(handOff);
    mail.setSubject(QStringLiteral("Support"));
    mail.setToRecipients({QStringLiteral("help@example.com")});
    mail.addAttachmentFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/a log.txt")));
    mail.openComposeWindow();
    ASSERT_EQ(handOff->sent.size(), 1);
    const QXMailMessage& m = handOff->sent.first();
    EXPECT_EQ(m.subject, QStringLiteral("Support"));
    EXPECT_FALSE(m.body.isNull());  // an empty body still goes over, as empty text
    EXPECT_TRUE(m.body.isEmpty());
    EXPECT_EQ(m.attachments.size(), 1);

    // The fake's compose() records whatever it is given, so the unchanged count shows that the
    // controller asks canCompose() first.
    handOff->available = false;
    mail.openComposeWindow();
    EXPECT_EQ(handOff->sent.size(), 1);
    EXPECT_FALSE(QXMailComposeWindowController::canSendMail(*handOff));
}

TEST(MailCompose, DesktopForms) {
    QXMailMessage m;
    m.subject = QStringLiteral("Hi & bye?");
    m.body = QStringLiteral("line 1\nline 2");
    // The second address looks like a command-line option, to check that it is passed on as an
    // address.
    m.recipients = {QStringLiteral("a@b.c"), QStringLiteral("--evil@x.y")};
    m.attachments = {QUrl::fromLocalFile(QStringLiteral("/tmp/f.txt"))};
    // The & and ? of the subject have to be escaped, or they could be read as part of the query
    // syntax; the newline becomes %0A. The attachment does not appear in the URL.
    EXPECT_EQ(DesktopMailHandOff::mailtoUrl(m).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:a%40b.c,--evil%40x.y?subject=Hi%20%26%20bye%3F&body=line%201%0Aline%202"));
    const QStringList args = DesktopMailHandOff::xdgEmailArguments(m);
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("--"))), (QStringList{"--", "a@b.c", "--evil@x.y"}));
    EXPECT_TRUE(args.contains(QStringLiteral("/tmp/f.txt")));
}

TEST(Reachability, StatusFromFlags) {
    // Reachable is necessary for status 1. If a connection is required as well, it must be one
    // that comes up by itself, on demand or on traffic, and without intervention: reachable,
    // required and on demand gives 1, and adding intervention required turns it to 0.
    struct Case {
        std::optional<quint32> flags;
        qint64 status;
    } cases[] = {
        {std::nullopt, 0},
        {0, 0},
        {kReachabilityConnectionOnDemand, 0},
        {kReachabilityReachable, 1},
        {kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand, 1},
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnTraffic, 1},
        {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand |
             kReachabilityInterventionRequired,
         0},
    };
    for (const Case& c : cases) {
        // 999 only labels the nullopt case in a failure message.
        EXPECT_EQ(QXNetworkReachabilityController::statusForFlags(c.flags), c.status) << (c.flags ? *c.flags : 999);
    }
}

TEST(Reachability, ControllersAndChecks) {
    EXPECT_FALSE(QXNetworkReachabilityController::checkWithHostName(QString()));
    EXPECT_FALSE(QXNetworkReachabilityController::checkWithHostName(QStringLiteral("")));
    // A null address yields no controller at all, as an empty pointer.
    EXPECT_FALSE(QXNetworkReachabilityController::networkReachabilityControllerWithAddress(QHostAddress()));
    EXPECT_TRUE(QXNetworkReachabilityController::checkWithAddress(QHostAddress::LocalHost));

    // With neither host nor address the controller reports status 0 and refuses to start its
    // notifier.
    QXNetworkReachabilityController empty;
    EXPECT_EQ(empty.status(), 0);
    EXPECT_FALSE(empty.connectionRequired());
    EXPECT_FALSE(empty.startNotifier());

    auto probe = std::make_shared<FakeProbe>();
    auto controller = QXNetworkReachabilityController::networkReachabilityControllerForInternetConnection(probe);
    EXPECT_EQ(controller->status(), 1);
    int changes = 0;
    // Counts a signal only if it carries this very controller.
    QObject::connect(controller.get(), &QXNetworkReachabilityController::reachabilityChanged,
                     [&](QXNetworkReachabilityController* c) { changes += c == controller.get(); });
    ASSERT_TRUE(controller->startNotifier(5));
    // A required connection that nothing brings up turns status 1 into 0. The flags change only
    // after the notifier has started, so the change must be noticed by it.
    probe->flags = kReachabilityReachable | kReachabilityConnectionRequired;
    // Waiting this way keeps the event loop running, so the notifier can work on this thread.
    QXWait::waitBlock([&] { return changes > 0; });
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(controller->connectionRequired());
    EXPECT_EQ(controller->status(), 0);
    controller->stopNotifier();
}

TEST(Reachability, DefaultRouteFromRoutingTable) {
    testkit::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    RouteReachabilityProbe probe(folder);
    // A missing table counts as having no default route.
    EXPECT_FALSE(probe.hasDefaultRoute());
    // The header line is followed by one route whose destination is not zero, so it leads to a
    // single network and does not count.
    dir.write("route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    EXPECT_FALSE(probe.hasDefaultRoute());
    EXPECT_EQ(probe.flagsForAddress(QHostAddress(QHostAddress::AnyIPv4)), 0u);
    // Destination and mask are now both zero, which marks the default route. The same probe sees
    // it, so the table is read again for each question.
    dir.write("route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    EXPECT_TRUE(probe.hasDefaultRoute());
    EXPECT_EQ(probe.flagsForHostName(QStringLiteral("example.com")), quint32(kReachabilityReachable));
}
