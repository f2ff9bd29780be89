/*
 * Waits for conditions by running the event loop, and swaps the process-wide engine services for a
 * set confined to one test. The constructor saves the shared services, redirects the defaults to
 * the stub's origin and to a settings file in a temporary folder, and installs the result; the
 * destructor puts the saved set back. Several of the installed lambdas point into the
 * StubbedServices object, so it must outlive their use.
 */
#include "language/dictionary/tests/test_support.h"

#include "foundation/settings/settings_controller.h"

#include <QTemporaryDir>

using namespace skl::dictionary;

using namespace skl::foundation;

// The condition is tested before the clock, so one that already holds costs no wait, and again at
// the end, so one met in the last round still counts.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

StubbedServices::StubbedServices(const testkit::HttpStub& site) : m_saved(EngineServices::shared()) {
    EngineServices services = EngineServices::defaults();
    const QString origin = site.origin();
    // Keys without this prefix read as a null string.
    services.stringSetting = [origin](const QString& key) {
        return key.startsWith(QStringLiteral("DictionaryEngine_")) ? origin : QString();
    };
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QXSettingsController>(m_folder->filePath("settings.skl"));
    QXSettingsController* settings = m_settings.get();
    // Looks at integers on each call, so a test can add entries after construction, and they win
    // over the settings store.
    services.integerSetting = [this, settings](const QString& key) -> qint64 {
        return integers.contains(key) ? integers.value(key) : settings->integerValueWithKey(key);
    };
    services.dataSetting = [settings](const QString& key) { return settings->dataValueWithKey(key); };
    services.setDataSetting = [settings](const QString& key, const QByteArray& data) {
        settings->setDataValue_withKey(data, key);
    };
    services.setDefaultDataSetting = [settings](const QString& key, const QByteArray& data) {
        settings->setDefaultDataValue_withKey(data, key);
    };
    services.checkWithHostName = [this](const QString&) { return reachable; };
    services.synthesizerFactory = nullptr;
    services.audioPlayerFactory = nullptr;
    EngineServices::shared() = services;
}

// The saved services return before the members that the lambdas point to are destroyed.
StubbedServices::~StubbedServices() {
    EngineServices::shared() = m_saved;
}
