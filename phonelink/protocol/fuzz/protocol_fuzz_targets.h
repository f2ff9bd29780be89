#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points over the phone link's readers: the framing of both links
// and the message models.
namespace skl::protocol {

// The input as a TCP stream (after byte 0, which sets how it is cut into
// reads), framed by a framer with the link's size limit and one with a small
// limit; every package is checked and read into its model.
int FuzzTcpFraming(const uint8_t* data, size_t size);
// The input as the dongle's report payloads (byte 0 sets their lengths),
// gathered into packages; every package is checked and read into its model.
int FuzzDongleFraming(const uint8_t* data, size_t size);
// The input as one received package: checked, read into its model, written
// again and the result read once more.
int FuzzProtocolPackage(const uint8_t* data, size_t size);

}  // namespace skl::protocol
