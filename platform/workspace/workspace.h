#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace skl::platform {

// An application with a window in front: its identifier (the window class)
// and the window the workspace activates to bring it back.
struct RunningApplication {
    QString bundleIdentifier;
    quint64 window = 0;
    bool isValid() const { return window != 0 || !bundleIdentifier.isEmpty(); }
    bool operator==(const RunningApplication&) const = default;
};

// Follows which application is in front and brings one back to the front.
// applicationActivated is emitted on the workspace's thread whenever another
// application becomes active.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual RunningApplication frontApplication() const = 0;
    // Gives the application's window the keyboard focus; false when it cannot.
    virtual bool activate(const RunningApplication& application) = 0;

signals:
    void applicationActivated(const skl::platform::RunningApplication& application);
};

// A workspace that only changes when told to (tests, headless runs).
class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;
    RunningApplication frontApplication() const override { return m_front; }
    bool activate(const RunningApplication& application) override {
        m_activated.push_back(application);
        return true;
    }
    void setFrontApplication(const RunningApplication& application) {
        m_front = application;
        emit applicationActivated(application);
    }
    const std::vector<RunningApplication>& activated() const { return m_activated; }

private:
    RunningApplication m_front;
    std::vector<RunningApplication> m_activated;
};

}  // namespace skl::platform
