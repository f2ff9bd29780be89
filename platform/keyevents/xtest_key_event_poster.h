#pragma once

#include <memory>
#include <string>

#include "platform/keyevents/key_event_poster.h"

namespace skl::platform {

// Posts keystrokes into the X server with the XTest extension, as if typed on
// the keyboard. Command becomes Control and Option becomes Alt.
class XTestKeyEventPoster : public KeyEventPoster {
public:
    // Nothing when the display cannot be opened or has no XTest extension.
    // An empty name means $DISPLAY.
    static std::unique_ptr<XTestKeyEventPoster> open(const std::string& displayName = std::string());
    ~XTestKeyEventPoster() override;

    bool postKeystroke(uint16_t virtualKey, uint64_t modifiers) override;

    // The X key symbol of a virtual key, 0 for a key this poster does not know.
    static unsigned long keysymForVirtualKey(uint16_t virtualKey);

private:
    explicit XTestKeyEventPoster(void* display);
    void* m_display;
};

}  // namespace skl::platform
