#include "phonelink/transport/dongle_link.h"

#include "phonelink/phonelink_log.h"

namespace skl::phonelink {

using protocol::ByteView;
using protocol::DonglePackageAssembler;

namespace {

ByteView View(const uint8_t* bytes, int64_t size) {
    return ByteView(bytes, bytes && size > 0 ? static_cast<size_t>(size) : 0);
}

}  // namespace

void DongleLink::rawDataReceive_length(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 1) return;  // not even a report ID
    receiveDataFromBLE_dataSize(bytes + 1, length - 1);
}

void DongleLink::devicePlugInOut(bool pluggedIn) {
    deliverPlugInOut(pluggedIn);
}

bool DongleLink::checkFillInBuffer_dataSize(const uint8_t* bytes, int64_t size) {
    return DonglePackageAssembler::checkFillInBuffer(View(bytes, size));
}

uint64_t DongleLink::checkTerminate_dataSize(const uint8_t* bytes, int64_t size) {
    return m_assembler.checkTerminate(View(bytes, size));
}

void DongleLink::receiveDataFromBLE_dataSize(const uint8_t* bytes, int64_t size) {
    const ByteView payload = View(bytes, size);
    if (payload.empty()) return;
    DonglePackageAssembler::Result result = m_assembler.receiveDataFromBLE(payload);
    if (result.dropped)
        LogError("receiveDataFromBLE:dataSize:", "dongle package over %zu bytes dropped",
                 DonglePackageAssembler::kMaxPackageLength);
    // The assembler has already let go of the bytes: a package the hub
    // cannot read cannot glue itself to the next.
    if (result.package) deliverPackage(*result.package);
}

}  // namespace skl::phonelink
