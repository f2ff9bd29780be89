/*
 * Writes and reads messages whose content is a pair of numbers, a point or a size. Both models
 * share one writer, which uses 2 bytes per number, and one reader, which takes the width from the
 * header's data size.
 */
#include "phonelink/protocol/protocol_geometry_data_models.h"

namespace skl::protocol {

namespace {

ByteData TwoValues(double a, double b) {
    ByteData out;
    AppendLittleEndian(out, static_cast<uint64_t>(TruncateToInt64(a)), 2);
    AppendLittleEndian(out, static_cast<uint64_t>(TruncateToInt64(b)), 2);
    return out;
}

// Each value is half the data size wide; a width that is zero or wider than
// 64 bits is refused.
bool ReadTwoValues(ByteView content, int64_t dataSize, double& a, double& b) {
    if (dataSize < 2 || dataSize > 17) return false;
    // A data size of 4 gives 2 bytes per value. The division drops an odd last byte, so 17 still
    // gives a width of 8.
    const size_t width = static_cast<size_t>(dataSize / 2);
    // The width comes from the header, so the bytes really present are checked before the subspans
    // are taken.
    if (content.size() < 2 * width) return false;
    a = static_cast<double>(ReadLittleEndian(content.subspan(0, width)));
    b = static_cast<double>(ReadLittleEndian(content.subspan(width, width)));
    return true;
}

}  // namespace

SKLProtocolPointDataModel::SKLProtocolPointDataModel()
    : SKLProtocolPointDataModel({}, CategoryValue(SKLProtocolCategory::LaserPoint)) {}

// The data size of 4 is the two 16-bit values TwoValues writes.
SKLProtocolPointDataModel::SKLProtocolPointDataModel(ProtocolPoint point, uint64_t category)
    : SKLProtocolDataModel(SKLProtocolDataHeader(kProtocolVersion, 4, category, 0, std::nullopt)), m_point(point) {}

ByteData SKLProtocolPointDataModel::contentMessageData() const {
    return TwoValues(m_point.x, m_point.y);
}

bool SKLProtocolPointDataModel::readContent(ByteView content) {
    // The header must already hold the received data size, so it has to be read before the
    // content.
    return ReadTwoValues(content, m_header.dataSize(), m_point.x, m_point.y);
}

SKLProtocolSizeDataModel::SKLProtocolSizeDataModel()
    : SKLProtocolSizeDataModel({}, CategoryValue(SKLProtocolCategory::PresentScreenSize)) {}

SKLProtocolSizeDataModel::SKLProtocolSizeDataModel(ProtocolSize size, uint64_t category)
    : SKLProtocolDataModel(SKLProtocolDataHeader(kProtocolVersion, 4, category, 0, std::nullopt)), m_size(size) {}

ByteData SKLProtocolSizeDataModel::contentMessageData() const {
    return TwoValues(m_size.width, m_size.height);
}

bool SKLProtocolSizeDataModel::readContent(ByteView content) {
    return ReadTwoValues(content, m_header.dataSize(), m_size.width, m_size.height);
}

}  // namespace skl::protocol
