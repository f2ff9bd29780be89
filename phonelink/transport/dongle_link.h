#pragma once

#include "phonelink/protocol/dongle_package_assembler.h"
#include "phonelink/transport/ble_dongle_controller.h"
#include "phonelink/transport/phone_link.h"

namespace skl::phonelink {

// The dongle as a phone link: listens to the dongle controller, drops each
// report's ID byte, gathers the payloads into packages (a run of four 0xFE
// ends one, filler reports of 0xFF are ignored) and hands every whole
// package on, with the dongle's arrivals and removals. Runs on the thread of
// the dongle's reports (the main thread).
class DongleLink : public PhoneLink, public BLEDongleControllerDelegate {
public:
    DongleLink() : PhoneLink(Kind::Dongle) {}

    // BLEDongleControllerDelegate.
    void rawDataReceive_length(const uint8_t* bytes, int32_t length) override;
    void devicePlugInOut(bool pluggedIn) override;

    // One report's payload (the report without its ID byte).
    void receiveDataFromBLE_dataSize(const uint8_t* bytes, int64_t size);
    static bool checkFillInBuffer_dataSize(const uint8_t* bytes, int64_t size);
    uint64_t checkTerminate_dataSize(const uint8_t* bytes, int64_t size);

    // The package being gathered.
    const protocol::ByteData& dataBuffer() const { return m_assembler.dataBuffer(); }

private:
    protocol::DonglePackageAssembler m_assembler;
};

}  // namespace skl::phonelink
