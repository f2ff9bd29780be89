/*
 * Reads and writes package headers and holds the byte-level helpers the message models share. The
 * category decides the form: the range functions turn it into field positions, and parsing,
 * writing and construction all take the data size's place from them. initWithByteData checks the
 * length once, before any field past the third byte is read, and derives the content range that
 * the models later cut out. messageData writes the header alone; content and footer are added by
 * the data model.
 */
#include "phonelink/protocol/protocol_data_header.h"

#include <cmath>
#include <limits>
#include <random>

#include "phonelink/protocol/text_encoding.h"

namespace skl::protocol {

// Converts without the undefined behaviour of casting a double that int64_t cannot hold: NaN gives
// 0 and values out of range give the nearest limit. NaN must be tested first, since it fails both
// comparisons.
int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    // The literal rounds up to 2^63 as a double, so the comparison has to include equality: 2^63
    // itself no longer fits.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void AppendLittleEndian(ByteData& out, uint64_t value, size_t width) {
    // Writes the lowest byte first and drops bits above width bytes: 0x1234 with width 2 gives
    // 0x34, 0x12. The width must not exceed 8, or the shift would reach the size of the type.
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

uint64_t ReadLittleEndian(ByteView bytes) {
    uint64_t value = 0;
    // Bytes after the eighth are ignored, because shifting by 64 or more is undefined; an empty
    // view gives 0.
    const size_t width = bytes.size() < 8 ? bytes.size() : 8;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

std::string MakeProtocolGuid() {
    // One generator per thread, seeded on the thread's first call, so no lock is needed.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 8) {
        uint64_t r = generator();
        for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant 1
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // The dashes go before bytes 4, 6, 8 and 10, which gives 32 digits and 4 dashes: the 36
        // characters the long header reserves.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

SKLProtocolDataHeader::SKLProtocolDataHeader() : SKLProtocolDataHeader(kProtocolVersion, 0, 0, 0, std::nullopt) {}

SKLProtocolDataHeader::SKLProtocolDataHeader(int64_t protocolVersion, int64_t dataSize, uint64_t category,
                                             int64_t dataEncoding, std::optional<std::string> guid)
    : m_protocolVersion(protocolVersion),
      m_dataSize(dataSize),
      m_category(category),
      m_dataEncoding(dataEncoding),
      m_guid(std::move(guid)) {
    // The data size is the last field in both forms, so its end is the header length: 3 + 2 = 5 or
    // 39 + 4 = 43.
    const ProtocolRange size = rangeOfDataSizeWithProtocolCategory(category);
    m_headerLength = size.location + size.length;
    m_footerLength = kShortFooterLength;
    if (IsLongFormCategory(category)) {
        // This happens only at construction. A later setCategory changes neither the GUID nor the
        // stored lengths, although messageData follows the new category.
        m_guid = MakeProtocolGuid();
        m_footerLength = 0;
    }
}

std::optional<SKLProtocolDataHeader> SKLProtocolDataHeader::initWithByteData(ByteView package) {
    if (package.size() < 3) return std::nullopt;
    const uint64_t category = package[1];
    const bool longForm = IsLongFormCategory(category);
    // 43 bytes for the long form, 5 + 7 = 12 for the short one. This check keeps the subspans
    // below within the package and the content length from wrapping below zero.
    const uint64_t need = longForm ? kLongHeaderLength : kShortHeaderLength + kShortFooterLength;
    if (package.size() < need) return std::nullopt;

    SKLProtocolDataHeader header;
    header.m_protocolVersion = package[0];
    header.m_category = category;
    header.m_dataEncoding = package[2];
    const ProtocolRange guid = rangeOfGuidWithProtocolCategory(category);
    if (guid.location != kNotFound)
        header.m_guid = DecodeText(package.subspan(guid.location, guid.length), ProtocolTextEncoding::Utf8);
    const ProtocolRange size = rangeOfDataSizeWithProtocolCategory(category);
    header.m_dataSize = static_cast<int64_t>(ReadLittleEndian(package.subspan(size.location, size.length)));
    if (longForm) {
        // The long form has no footer, so both footer values are marked as not found.
        header.m_checkSum = static_cast<int64_t>(kNotFound);
        header.m_totalSize = static_cast<int64_t>(kNotFound);
        header.m_headerLength = kLongHeaderLength;
        header.m_footerLength = 0;
    } else {
        const size_t footer = package.size() - kShortFooterLength;
        header.m_checkSum = package[footer];
        // The 16-bit total size follows directly after the one checksum byte.
        header.m_totalSize = static_cast<int64_t>(ReadLittleEndian(package.subspan(footer + 1, 2)));
        header.m_headerLength = kShortHeaderLength;
        header.m_footerLength = kShortFooterLength;
    }
    // Taken from the package's real length, not from its stated data size: a short package of 20
    // bytes has its content at 5 with length 20 - 5 - 7 = 8, and one of 12 bytes has none.
    header.m_rangeOfContent = {header.m_headerLength, package.size() - header.m_headerLength - header.m_footerLength};
    return header;
}

ByteData SKLProtocolDataHeader::messageData() const {
    ByteData out;
    out.push_back(static_cast<uint8_t>(m_protocolVersion & 0xFF));
    out.push_back(static_cast<uint8_t>(m_category & 0xFF));
    out.push_back(static_cast<uint8_t>(m_dataEncoding & 0xFF));
    if (IsLongFormCategory(m_category)) {
        // Always exactly 36 bytes, so that a missing or odd GUID cannot shift
        // the data size: cut a longer one, fill a shorter one with zero bytes.
        const std::string guid = m_guid.value_or(std::string());
        const size_t n = guid.size() < kGuidLength ? guid.size() : kGuidLength;
        out.insert(out.end(), guid.begin(), guid.begin() + static_cast<std::ptrdiff_t>(n));
        out.insert(out.end(), kGuidLength - n, 0);
    }
    const ProtocolRange size = rangeOfDataSizeWithProtocolCategory(m_category);
    // The short form carries only the low 16 bits, so a data size above 65535 does not survive
    // writing.
    AppendLittleEndian(out, static_cast<uint64_t>(m_dataSize), size.length);
    return out;
}

ProtocolRange SKLProtocolDataHeader::rangeOfDataSizeWithProtocolCategory(uint64_t category) {
    return IsLongFormCategory(category) ? ProtocolRange{39, 4} : ProtocolRange{3, 2};
}

ProtocolRange SKLProtocolDataHeader::rangeOfGuidWithProtocolCategory(uint64_t category) {
    return IsLongFormCategory(category) ? ProtocolRange{3, kGuidLength} : ProtocolRange{kNotFound, 0};
}

ProtocolRange SKLProtocolDataHeader::rangeOfFooterWithProtocolCategory_dataSize(uint64_t category,
                                                                                uint64_t packageLength) {
    if (IsLongFormCategory(category)) return {kNotFound, 0};
    // packageLength must be at least 7, or the unsigned subtraction wraps. A package of 20 bytes
    // has its footer, and so its checksum, at index 13.
    return {packageLength - kShortFooterLength, kShortFooterLength};
}

// index is both the checksum's position and the number of bytes it covers; an index past the end
// fails instead of reading.
bool SKLProtocolDataHeader::checkCheckSum_checkSumIndex(ByteView bytes, size_t index) {
    if (index >= bytes.size()) return false;
    uint8_t x = 0;
    for (size_t i = 0; i < index; ++i) x ^= bytes[i];
    return x == bytes[index];
}

}  // namespace skl::protocol
