/*
 * Carries a message between its bytes and its fields, leaving the content to subclasses. Reading
 * parses the header, cuts out the content and passes it to readContent; writing asks
 * contentMessageData for the content and then builds header, content and footer in that order. The
 * reading helpers share a position that moves forward only on success, so a subclass can read its
 * fields one after another and stop at the first failure.
 */
#include "phonelink/protocol/protocol_data_model.h"

#include <cstring>

namespace skl::protocol {

SKLProtocolDataModel::SKLProtocolDataModel() = default;

SKLProtocolDataModel::SKLProtocolDataModel(std::optional<SKLProtocolDataHeader> header)
    : m_header(header ? std::move(*header) : SKLProtocolDataHeader()) {}

bool SKLProtocolDataModel::initWithByteData(ByteView package) {
    std::optional<SKLProtocolDataHeader> header = SKLProtocolDataHeader::initWithByteData(package);
    if (!header) return false;
    // The header is stored before readContent runs because subclasses consult it; the command
    // model takes its field width from the data size. If readContent then fails, the new header
    // stays in place.
    m_header = std::move(*header);
    return readContent(ContentOf(package, m_header));
}

bool SKLProtocolDataModel::readContent(ByteView) {
    return true;
}

ByteView SKLProtocolDataModel::ContentOf(ByteView package, const SKLProtocolDataHeader& header) {
    const ProtocolRange r = header.rangeOfContent();
    // Subtracting only after location is known to be within the package keeps the test free of
    // overflow, which location + length would not be.
    if (r.location == kNotFound || r.location > package.size() || r.length > package.size() - r.location) return {};
    return package.subspan(r.location, r.length);
}

ByteData SKLProtocolDataModel::contentMessageData() const {
    return {};
}

ByteData SKLProtocolDataModel::messageData() {
    ByteData content = contentMessageData();
    // The size must be set before the header is written, and the footer comes last because its
    // checksum covers header and content.
    m_header.setDataSize(static_cast<int64_t>(content.size()));
    ByteData out = m_header.messageData();
    out.insert(out.end(), content.begin(), content.end());
    ByteData footer = footerDataWithMessageData(out);
    out.insert(out.end(), footer.begin(), footer.end());
    return out;
}

ByteData SKLProtocolDataModel::footerDataWithMessageData(ByteView soFar) {
    if (IsLongFormCategory(m_header.category())) {
        m_header.setFooterLength(0);
        return {};
    }
    const int64_t checkSum = checkSumWithByteData_dataSize(soFar, soFar.size());
    // The total counts header, content and the checksum byte, but not itself or the four 0xFE.
    // Bytes 4, 3, 0, 1, 0, 1 give checksum 7 and total 7, in a package of 13 bytes.
    const int64_t total = static_cast<int64_t>(soFar.size()) + 1;
    m_header.setCheckSum(checkSum);
    m_header.setTotalSize(total);
    return {static_cast<uint8_t>(checkSum),
            static_cast<uint8_t>(total & 0xFF),
            static_cast<uint8_t>((total >> 8) & 0xFF),
            0xFE,
            0xFE,
            0xFE,
            0xFE};
}

int64_t SKLProtocolDataModel::checkSumWithByteData_dataSize(ByteView bytes, size_t count) {
    uint8_t x = 0;
    for (size_t i = 0; i < count && i < bytes.size(); ++i) x ^= bytes[i];
    return x;
}

bool SKLProtocolDataModel::getBytes_fromData_currentPosition(void* destination, ByteView data, size_t& position,
                                                             size_t length) {
    // On failure neither the position nor the destination is touched.
    if (position > data.size() || length > data.size() - position) return false;
    if (length) std::memcpy(destination, data.data() + position, length);
    position += length;
    return true;
}

bool SKLProtocolDataModel::ReadUnsigned(ByteView data, size_t& position, size_t width, uint64_t& value) {
    uint8_t bytes[8] = {};
    // Widths above 8 are refused before the copy, which would otherwise overrun the local array. A
    // width of 0 succeeds and gives 0.
    if (width > 8 || !getBytes_fromData_currentPosition(bytes, data, position, width)) return false;
    value = ReadLittleEndian(ByteView(bytes, width));
    return true;
}

ProtocolTextEncoding SKLProtocolDataModel::stringEncodingFromProtocolEncodingType(int64_t dataEncoding) {
    // Every value other than 2 is taken as UTF-16 little-endian, including the default 0.
    return dataEncoding == 2 ? ProtocolTextEncoding::Utf8 : ProtocolTextEncoding::Utf16LittleEndian;
}

}  // namespace skl::protocol
