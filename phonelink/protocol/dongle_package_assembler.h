#pragma once

#include <optional>

#include "phonelink/protocol/protocol_types.h"

namespace skl::protocol {

// Gathers the dongle's report payloads into packages. A package ends at the
// fourth 0xFE of a run that may span reports; bytes of a report after that
// end are discarded, and a report of nothing but 0xFF is filler. The buffer is
// capped: a package that outgrows it is dropped, and gathering starts again
// after the next terminator, so one lost end cannot glue packages together.
class DonglePackageAssembler {
public:
    // The largest short-form package (a 16-bit data size), also ample for strokes.
    static constexpr size_t kMaxPackageLength = 5 + 65535 + 7;

    struct Result {
        std::optional<ByteData> package;  // a whole package, ending with its terminator
        bool dropped = false;             // a package outgrew the buffer and was dropped
    };

    explicit DonglePackageAssembler(size_t maxPackageLength = kMaxPackageLength);

    // One report's payload (the report without its ID byte).
    Result receiveDataFromBLE(ByteView payload);

    // True when every byte is 0xFF (also for no bytes).
    static bool checkFillInBuffer(ByteView payload);
    // Index of the byte at which the run of 0xFE, counted across reports,
    // reaches four; kNotFound when it does not. Updates the run counter.
    uint64_t checkTerminate(ByteView payload);

    const ByteData& dataBuffer() const { return m_dataBuffer; }
    void clear() { m_dataBuffer.clear(); }
    int64_t contiousTerminatePostFixCount() const { return m_contiousTerminatePostFixCount; }
    bool isResynchronising() const { return m_discarding; }

private:
    size_t m_maxPackageLength;
    ByteData m_dataBuffer;
    int64_t m_contiousTerminatePostFixCount = 0;
    bool m_discarding = false;
};

}  // namespace skl::protocol
