#pragma once

#include "language/dictionary/engine_services.h"
#include "testkit/http_stub.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace skl::foundation {
class QXSettingsController;
}

// Runs the event loop until done() or the timeout; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Points every engine origin at the stub site and installs a settings store
// of its own, a reachability answer and fake speech; restored by the
// destructor.
class StubbedServices {
public:
    explicit StubbedServices(const testkit::HttpStub& site);
    ~StubbedServices();

    skl::dictionary::EngineServices& services() { return skl::dictionary::EngineServices::shared(); }
    // Stored integers (the settings' -99 rule for the rest).
    QHash<QString, qint64> integers;
    bool reachable = true;

private:
    skl::dictionary::EngineServices m_saved;
    std::unique_ptr<class QTemporaryDir> m_folder;
    std::unique_ptr<skl::foundation::QXSettingsController> m_settings;
};
