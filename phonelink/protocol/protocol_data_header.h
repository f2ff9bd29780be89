#pragma once

#include <optional>
#include <string>

#include "phonelink/protocol/protocol_types.h"

namespace skl::protocol {

// The header of one package. Short form (categories up to 25): version,
// category, encoding, 16-bit data size, and a 7-byte footer after the content
// (checksum, 16-bit total size, four 0xFE). Long form (26 and above): version,
// category, encoding, a 36-character GUID, 32-bit data size, no footer.
class SKLProtocolDataHeader {
public:
    static constexpr uint64_t kShortHeaderLength = 5;
    static constexpr uint64_t kShortFooterLength = 7;
    static constexpr uint64_t kLongHeaderLength = 43;
    static constexpr uint64_t kGuidLength = 36;

    // Version 4, data size 0, category 0, encoding 0, no GUID.
    SKLProtocolDataHeader();
    // A category above 25 gets a fresh GUID in place of the given one.
    SKLProtocolDataHeader(int64_t protocolVersion, int64_t dataSize, uint64_t category, int64_t dataEncoding,
                          std::optional<std::string> guid);

    // Reads a received package's header. Returns nothing when the package is
    // shorter than its form's header and footer.
    static std::optional<SKLProtocolDataHeader> initWithByteData(ByteView package);

    // The header's bytes, in the form of the category it holds now.
    ByteData messageData() const;

    static ProtocolRange rangeOfDataSizeWithProtocolCategory(uint64_t category);
    static ProtocolRange rangeOfGuidWithProtocolCategory(uint64_t category);
    // packageLength is the length of the whole package, not the data size.
    static ProtocolRange rangeOfFooterWithProtocolCategory_dataSize(uint64_t category, uint64_t packageLength);
    // True when the XOR of the bytes before index equals the byte at index.
    static bool checkCheckSum_checkSumIndex(ByteView bytes, size_t index);

    int64_t protocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(int64_t v) { m_protocolVersion = v; }
    int64_t dataSize() const { return m_dataSize; }
    void setDataSize(int64_t v) { m_dataSize = v; }
    uint64_t category() const { return m_category; }
    void setCategory(uint64_t v) { m_category = v; }
    int64_t dataEncoding() const { return m_dataEncoding; }
    void setDataEncoding(int64_t v) { m_dataEncoding = v; }
    const std::optional<std::string>& guid() const { return m_guid; }
    void setGuid(std::optional<std::string> v) { m_guid = std::move(v); }
    ProtocolRange rangeOfContent() const { return m_rangeOfContent; }
    uint64_t headerLength() const { return m_headerLength; }
    uint64_t footerLength() const { return m_footerLength; }
    void setFooterLength(uint64_t v) { m_footerLength = v; }
    int64_t checkSum() const { return m_checkSum; }
    void setCheckSum(int64_t v) { m_checkSum = v; }
    int64_t totalSize() const { return m_totalSize; }
    void setTotalSize(int64_t v) { m_totalSize = v; }

private:
    int64_t m_protocolVersion = kProtocolVersion;
    int64_t m_dataSize = 0;
    uint64_t m_category = 0;
    int64_t m_dataEncoding = 0;
    std::optional<std::string> m_guid;
    ProtocolRange m_rangeOfContent{kNotFound, 0};
    uint64_t m_headerLength = kShortHeaderLength;
    uint64_t m_footerLength = kShortFooterLength;
    int64_t m_checkSum = 0;
    int64_t m_totalSize = 0;
};

// A new random UUID as 36 lower-case characters (8-4-4-4-12).
std::string MakeProtocolGuid();

}  // namespace skl::protocol
