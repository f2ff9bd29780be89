#pragma once

#include <cstdint>
#include <vector>

namespace skl::platform {

// Keys the application types, by their US-layout virtual key codes.
namespace VirtualKey {
constexpr uint16_t kZ = 6;
constexpr uint16_t kV = 9;
constexpr uint16_t kP = 35;
constexpr uint16_t kReturn = 36;
constexpr uint16_t kSpace = 49;
constexpr uint16_t kDelete = 51;  // backspace
constexpr uint16_t kEscape = 53;
}  // namespace VirtualKey

// Modifier flags of a keystroke. Command is Control on Linux and Option is Alt.
namespace KeyModifier {
constexpr uint64_t kNone = 0;
constexpr uint64_t kAlternate = 0x80000;
constexpr uint64_t kCommand = 0x100000;
constexpr uint64_t kCommandAlternate = kCommand | kAlternate;
}  // namespace KeyModifier

// Posts keystrokes to whatever window has the keyboard focus: a key-down
// immediately followed by a key-up, the modifiers held for the key-down.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;
    // False when the keystroke could not be posted (no display, unknown key).
    virtual bool postKeystroke(uint16_t virtualKey, uint64_t modifiers) = 0;
};

// Keeps every keystroke instead of posting it (tests, and a headless run).
class RecordingKeyEventPoster : public KeyEventPoster {
public:
    struct Keystroke {
        uint16_t virtualKey;
        uint64_t modifiers;
        bool operator==(const Keystroke&) const = default;
    };
    bool postKeystroke(uint16_t virtualKey, uint64_t modifiers) override {
        m_keystrokes.push_back({virtualKey, modifiers});
        return true;
    }
    const std::vector<Keystroke>& keystrokes() const { return m_keystrokes; }
    void clear() { m_keystrokes.clear(); }

private:
    std::vector<Keystroke> m_keystrokes;
};

}  // namespace skl::platform
