/*
 * Types keystrokes into an X server through the XTest extension. A poster exists only once open()
 * has connected to the display and found the extension, and it owns that connection until it is
 * destroyed. A virtual key becomes a keysym and then a keycode of the server's current keymap, so
 * a known key can still fail if the keymap lacks it.
 */
#include "platform/keyevents/xtest_key_event_poster.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace skl::platform {

namespace {
::Display* Dpy(void* d) {
    return static_cast<::Display*>(d);
}
}  // namespace

std::unique_ptr<XTestKeyEventPoster> XTestKeyEventPoster::open(const std::string& displayName) {
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<XTestKeyEventPoster>(new XTestKeyEventPoster(display));
}

XTestKeyEventPoster::XTestKeyEventPoster(void* display) : m_display(display) {}

XTestKeyEventPoster::~XTestKeyEventPoster() {
    if (m_display) XCloseDisplay(Dpy(m_display));
}

unsigned long XTestKeyEventPoster::keysymForVirtualKey(uint16_t virtualKey) {
    switch (virtualKey) {
        case VirtualKey::kZ: return XK_z;
        case VirtualKey::kV: return XK_v;
        case VirtualKey::kP: return XK_p;
        case VirtualKey::kReturn: return XK_Return;
        case VirtualKey::kSpace: return XK_space;
        case VirtualKey::kDelete: return XK_BackSpace;
        case VirtualKey::kEscape: return XK_Escape;
        default: return 0;
    }
}

bool XTestKeyEventPoster::postKeystroke(uint16_t virtualKey, uint64_t modifiers) {
    ::Display* display = Dpy(m_display);
    const KeySym keysym = keysymForVirtualKey(virtualKey);
    // Zero is also X's NoSymbol, so an unknown key ends here before anything is sent.
    if (!keysym) return false;
    const KeyCode key = XKeysymToKeycode(display, keysym);
    if (!key) return false;
    std::vector<KeyCode> held;
    if (modifiers & KeyModifier::kCommand) held.push_back(XKeysymToKeycode(display, XK_Control_L));
    if (modifiers & KeyModifier::kAlternate) held.push_back(XKeysymToKeycode(display, XK_Alt_L));
    for (KeyCode m : held)
        if (m) XTestFakeKeyEvent(display, m, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    // Released in reverse order: V with kCommandAlternate sends Control down, Alt down, V down, V
    // up, Alt up, Control up.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (*it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // Xlib buffers requests, so without the flush the keystroke could wait for a later call. True
    // means it was sent, not that a window acted on it.
    XFlush(display);
    return true;
}

}  // namespace skl::platform
