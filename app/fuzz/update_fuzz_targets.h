#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the update feed the application fetches.
namespace skl::app {

// Bytes 0-3: the running version; the rest: the feed's body. A newer
// version's address is offered only over http or https.
int FuzzUpdateFeed(const uint8_t* data, size_t size);

}  // namespace skl::app
