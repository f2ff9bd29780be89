#include "test_support.h"

#include "testkit/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

QCoreApplication& testApplication() {
    static int argc = 1;
    static char name[] = "dictionary_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        // Private folders: nothing of the user's settings is touched.
        static testkit::TempDir home;
        setenv("XDG_CONFIG_HOME", (home.path() / "config").string().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().string().c_str(), 1);
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

StubbedServices::StubbedServices(const StubSite& site) : m_saved(EngineServices::shared()) {
    testApplication();
    EngineServices services = EngineServices::defaults();
    const QString origin = site.origin();
    services.stringSetting = [origin](const QString& key) {
        return key.startsWith(QStringLiteral("DictionaryEngine_")) ? origin : QString();
    };
    services.integerSetting = [this](const QString& key) -> qint64 { return integers.value(key, -99); };
    services.checkWithHostName = [this](const QString&) { return reachable; };
    services.synthesizerFactory = nullptr;
    services.audioPlayerFactory = nullptr;
    EngineServices::shared() = services;
}

StubbedServices::~StubbedServices() { EngineServices::shared() = m_saved; }

namespace {

// The application object exists before any test makes its stub site.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testApplication(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
