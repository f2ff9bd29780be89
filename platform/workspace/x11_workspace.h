#pragma once

#include <QTimer>
#include <memory>

#include "platform/workspace/workspace.h"

namespace skl::platform {

// The X11 workspace: the front application is the window the window manager
// names active (_NET_ACTIVE_WINDOW), or the window with the input focus where
// no window manager says; it is looked at every quarter second.
class X11Workspace : public Workspace {
    Q_OBJECT
public:
    // Nothing when the display cannot be opened. An empty name means $DISPLAY.
    static std::unique_ptr<X11Workspace> open(const QString& displayName = QString());
    ~X11Workspace() override;

    RunningApplication frontApplication() const override;
    bool activate(const RunningApplication& application) override;

    // Looks at the front window now (the timer does so on its own).
    void poll();

private:
    explicit X11Workspace(void* display);
    RunningApplication applicationOfWindow(unsigned long window) const;

    void* m_display;
    QTimer m_timer;
    RunningApplication m_front;
};

}  // namespace skl::platform
