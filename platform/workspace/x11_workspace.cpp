/*
 * Tracks the front window of an X11 desktop by polling over a display connection that the object
 * owns. The timer drives poll(), which finds the active window, lets applicationOfWindow() turn it
 * into an application and emits the signal only when that differs from the cached m_front;
 * frontApplication() just returns the cache. Both poll() and activate() ignore X errors while they
 * run, because a window they name can be destroyed at any moment.
 */
#include "platform/workspace/x11_workspace.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace skl::platform {

namespace {
::Display* Dpy(void* d) {
    return static_cast<::Display*>(d);
}
// Xlib's default handler ends the process on a protocol error, such as BadWindow for a window that
// has just closed.
int IgnoreErrors(::Display*, XErrorEvent*) {
    return 0;
}
}  // namespace

std::unique_ptr<X11Workspace> X11Workspace::open(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    ::Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) return nullptr;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<X11Workspace>(new X11Workspace(display));
}

X11Workspace::X11Workspace(void* display) : m_display(display) {
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &X11Workspace::poll);
    m_timer.start();
}

X11Workspace::~X11Workspace() {
    XCloseDisplay(Dpy(m_display));
}

RunningApplication X11Workspace::frontApplication() const {
    return m_front;
}

RunningApplication X11Workspace::applicationOfWindow(unsigned long window) const {
    RunningApplication app;
    app.window = window;
    // The class hint sits on the top-level window, which may be a parent of
    // the focused one.
    ::Display* display = Dpy(m_display);
    Window current = window;
    for (int depth = 0; current && depth < 8; ++depth) {
        XClassHint hint{};
        if (XGetClassHint(display, current, &hint)) {
            app.bundleIdentifier = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
            // The ancestor's id replaces the focused child's, so focus moving between children of
            // one top-level window compares equal in poll() and emits nothing.
            app.window = current;
            break;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        current = parent;
    }
    return app;
}

void X11Workspace::poll() {
    ::Display* display = Dpy(m_display);
    auto* previousHandler = XSetErrorHandler(IgnoreErrors);
    Window active = 0;
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            // Xlib hands format 32 items over as longs, also where long has 64 bits, which is the
            // size of Window.
            if (items == 1 && format == 32) active = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
    }
    if (!active) {
        int revert = 0;
        XGetInputFocus(display, &active, &revert);
        if (active == PointerRoot || active == None) active = 0;
    }
    RunningApplication app = active ? applicationOfWindow(active) : RunningApplication{};
    // Errors arrive asynchronously; the round trip brings in those still due before the previous
    // handler returns.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    // With no active window the last application stays in front. m_front changes before the
    // signal, so a slot that asks frontApplication() sees the new one.
    if (app.isValid() && !(app == m_front)) {
        m_front = app;
        emit applicationActivated(app);
    }
}

bool X11Workspace::activate(const RunningApplication& application) {
    if (!application.window) return false;
    ::Display* display = Dpy(m_display);
    auto* previousHandler = XSetErrorHandler(IgnoreErrors);
    const Window window = application.window;
    // Ask a window manager, and set the focus directly for a desktop without one.
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = active;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: honoured without user time
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    return true;
}

}  // namespace skl::platform
