#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the hub's voice-file transfer as a state machine.
namespace skl::phonelink {

// A sequence of up to 64 events, each a byte that picks it and its fields
// from the following bytes: a request to send (file count, total size), a
// file's information (a path of up to 255 bytes, size, segment count), a
// segment (index, up to 4,095 bytes of content), the connection dropped,
// back or given up on, the bytes read, the phone's or the user's cancel, the
// caches folder made unwritable or writable again. Each event's transfer
// identifier is one of three, or a string of the input. The transfer writes
// into a private folder (its caches and the voice folder); the entry checks
// that nothing lands outside the voice folder, that a segment is
// acknowledged only when it is on disk or its file was joined, and that the
// segment files do not outnumber the segments sent.
int FuzzVoiceTransfer(const uint8_t* data, size_t size);

}  // namespace skl::phonelink
