#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of what the voice page reads from outside: the speech
// services' replies and the speech keys file.
namespace skl::app {

// Byte 0 picks the reader: Google's recognition reply, Baidu's recognition
// reply, Baidu's OAuth reply, or the speech keys file (written to a private
// folder and loaded, then asked which keys each engine misses); the rest is
// the reply's body or the file.
int FuzzSpeechReplies(const uint8_t* data, size_t size);

}  // namespace skl::app
