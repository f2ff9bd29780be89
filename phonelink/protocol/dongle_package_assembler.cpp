/*
 * Joins report payloads into packages that end with a terminator. receiveDataFromBLE first skips
 * filler, then scans for the terminator, and only then looks at the buffer, so the run counter
 * stays current even while a package is being discarded. Buffer, counter and discarding flag carry
 * over between calls, so reports must be passed in the order they arrived.
 */
#include "phonelink/protocol/dongle_package_assembler.h"

namespace skl::protocol {

DonglePackageAssembler::DonglePackageAssembler(size_t maxPackageLength) : m_maxPackageLength(maxPackageLength) {}

bool DonglePackageAssembler::checkFillInBuffer(ByteView payload) {
    for (uint8_t b : payload)
        if (b != 0xFF) return false;
    return true;
}

uint64_t DonglePackageAssembler::checkTerminate(ByteView payload) {
    for (size_t i = 0; i < payload.size(); ++i) {
        m_contiousTerminatePostFixCount = payload[i] == 0xFE ? m_contiousTerminatePostFixCount + 1 : 0;
        if (m_contiousTerminatePostFixCount > 3) return i;
    }
    return kNotFound;
}

DonglePackageAssembler::Result DonglePackageAssembler::receiveDataFromBLE(ByteView payload) {
    Result result;
    // Filler returns before the scan, so it neither breaks nor extends a run of 0xFE split across
    // reports.
    if (checkFillInBuffer(payload)) return result;
    const uint64_t end = checkTerminate(payload);
    // end is the index of the terminator's last byte, which still belongs to the package, hence
    // the added one.
    const size_t take = end == kNotFound ? payload.size() : static_cast<size_t>(end) + 1;

    if (m_discarding) {
        // Resynchronising: everything up to the next terminator belongs to the dropped package.
        if (end != kNotFound) m_discarding = false;
        return result;
    }
    if (m_dataBuffer.size() + take > m_maxPackageLength) {
        m_dataBuffer.clear();
        // If this report also holds the terminator, the dropped package is already over and
        // nothing more has to be skipped.
        m_discarding = end == kNotFound;
        result.dropped = true;
        return result;
    }
    m_dataBuffer.insert(m_dataBuffer.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(take));
    if (end != kNotFound) {
        result.package = std::move(m_dataBuffer);
        m_dataBuffer.clear();
    }
    return result;
}

}  // namespace skl::protocol
