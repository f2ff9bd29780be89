// The update stand-in: the product version from the short version, and a
// feed that offers a newer version only at a web address.
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "app/present_window_controller.h"
#include "app/update_proc.h"

using namespace skl::app;

namespace {

// The product version is the short version with its dots taken out. A feed is offered only if its
// version is above the current one and its address is on the web: 200 against 100 passes, 100
// against 100 does not.
TEST(UpdateProc, ProductVersionAndFeed) {
    EXPECT_EQ(QXUpdateProc::productVersionFromShortVersion("2.0"), QStringLiteral("20"));
    EXPECT_EQ(QXUpdateProc::productVersionFromShortVersion("1.2.3"), QStringLiteral("123"));
    const struct {
        const char* feed;
        qint64 current;
        const char* offered;
    } cases[] = {
        {R"({"version": 200, "url": "https://example.org/skylatch.deb"})", 100, "https://example.org/skylatch.deb"},
        {R"({"version": 100, "url": "https://example.org/skylatch.deb"})", 100, ""},
        {R"({"version": 200, "url": "file:///tmp/evil"})", 100, ""},
        {"not json", 100, ""},
    };
    // A refused feed gives an empty URL, whose text is an empty string, so one comparison serves
    // both outcomes.
    for (const auto& c : cases)
        EXPECT_EQ(QXUpdateProc::newerVersionFromFeed(c.feed, c.current).toString(), QString::fromLatin1(c.offered))
            << c.feed;
}

TEST(PresentWindow, EscapeHidesIt) {
    PresentWindowController window;
    // Shown first, as a window that was never visible would pass the check below without handling
    // the key.
    window.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key directly and returns after it is handled, so neither focus nor an
    // event loop is needed.
    QCoreApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
