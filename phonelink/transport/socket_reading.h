#pragma once

#include <QTcpSocket>

#include "phonelink/protocol/protocol_types.h"

namespace skl::phonelink {

// Hands on every byte a socket holds, in chunks as large as the kernel gives
// them (up to 64 KiB), for as long as the socket is still the current one:
// data is handled as it arrives, never at a polled rate.
template <class StillCurrent, class Deliver>
void ReadAvailableChunks(QTcpSocket* socket, StillCurrent stillCurrent, Deliver deliver) {
    constexpr qint64 kReadChunk = 64 * 1024;
    char buffer[kReadChunk];
    while (socket && stillCurrent() && socket->bytesAvailable() > 0) {
        const qint64 got = socket->read(buffer, kReadChunk);
        if (got <= 0) break;
        deliver(protocol::ByteView(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(got)));
    }
}

}  // namespace skl::phonelink
