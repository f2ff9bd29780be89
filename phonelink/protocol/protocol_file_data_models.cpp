/*
 * Writes and reads the three messages that carry a file: the announcement, the file's description
 * and its segments. Each constructor gives the base a header whose data size is worked out from
 * the fields, contentMessageData writes the fields in a fixed order, and readContent takes them
 * back in that order. A reader returns false when the content is too short.
 */
#include "phonelink/protocol/protocol_file_data_models.h"

#include <algorithm>

namespace skl::protocol {

namespace {

// The GUID is set only when one is given, so the default-constructed models carry none. An empty
// string still counts as given, because the optional then holds a value.
SKLProtocolDataHeader LongHeader(SKLProtocolCategory category, int64_t dataSize, int64_t encoding,
                                 std::optional<std::string> guid) {
    SKLProtocolDataHeader header(kProtocolVersion, dataSize, CategoryValue(category), encoding, std::nullopt);
    if (guid) header.setGuid(std::move(guid));
    return header;
}

}  // namespace

SKLProtocolRequestToSendDataModel::SKLProtocolRequestToSendDataModel()
    : SKLProtocolDataModel(LongHeader(SKLProtocolCategory::RequestToSend, 8, 0, std::nullopt)) {}

SKLProtocolRequestToSendDataModel::SKLProtocolRequestToSendDataModel(uint64_t numberOfFile, uint64_t totalSize,
                                                                     uint64_t fileUse, std::string headerGuid)
    : SKLProtocolDataModel(LongHeader(SKLProtocolCategory::RequestToSend, 8, 0, std::move(headerGuid))),
      m_numberOfFile(numberOfFile),
      m_totalSize(totalSize),
      m_fileUse(fileUse) {}

// The widths 2 + 5 + 1 make up the data size of 8 that both constructors put in the header.
ByteData SKLProtocolRequestToSendDataModel::contentMessageData() const {
    ByteData out;
    AppendLittleEndian(out, m_numberOfFile, 2);
    AppendLittleEndian(out, m_totalSize, 5);
    AppendLittleEndian(out, m_fileUse, 1);
    return out;
}

bool SKLProtocolRequestToSendDataModel::readContent(ByteView content) {
    size_t position = 0;
    // The chain stops at the first field that is missing, and the fields before it are already
    // stored. With 7 bytes of content the first two fields are overwritten and the result is
    // false, so a failed model must not be used.
    return ReadUnsigned(content, position, 2, m_numberOfFile) && ReadUnsigned(content, position, 5, m_totalSize) &&
           ReadUnsigned(content, position, 1, m_fileUse);
}

SKLProtocolFileInfoDataModel::SKLProtocolFileInfoDataModel()
    : SKLProtocolDataModel(LongHeader(SKLProtocolCategory::FileInfo, kFixedLength, 1, std::nullopt)) {}

// The base is initialised before the members, so the path is encoded for its length before it is
// moved into m_filePath. Encoding 1 in the header goes with the UTF-16 length measured here.
SKLProtocolFileInfoDataModel::SKLProtocolFileInfoDataModel(std::string filePath, uint64_t fileSize,
                                                           uint64_t totalSegment, std::string headerGuid)
    : SKLProtocolDataModel(LongHeader(
          SKLProtocolCategory::FileInfo,
          static_cast<int64_t>(EncodeText(filePath, ProtocolTextEncoding::Utf16LittleEndian).size() + kFixedLength), 1,
          std::move(headerGuid))),
      m_filePath(std::move(filePath)),
      m_fileSize(fileSize),
      m_totalSegment(totalSegment) {}

ByteData SKLProtocolFileInfoDataModel::contentMessageData() const {
    // The encoding comes from the header, so changing the header's data encoding changes how the
    // path is written.
    ByteData out = EncodeText(m_filePath, stringEncodingFromProtocolEncodingType(m_header.dataEncoding()));
    AppendLittleEndian(out, m_fileSize, 5);
    AppendLittleEndian(out, m_totalSegment, 1);
    return out;
}

bool SKLProtocolFileInfoDataModel::readContent(ByteView content) {
    // The length test must come first: the sizes are unsigned, and a shorter content would wrap
    // around in the subtraction.
    if (content.size() < kFixedLength || content.size() - kFixedLength > kMaxPathBytes) return false;
    // The path has no length field of its own; it is whatever precedes the last 6 bytes. For 26
    // bytes the path takes 0 to 19, the file size 20 to 24 and the segment count 25.
    const size_t pathBytes = content.size() - kFixedLength;
    m_filePath =
        DecodeText(content.subspan(0, pathBytes), stringEncodingFromProtocolEncodingType(m_header.dataEncoding()));
    m_fileSize = ReadLittleEndian(content.subspan(pathBytes, 5));
    m_totalSegment = content[pathBytes + 5];
    return true;
}

SKLProtocolFileTransferDataModel::SKLProtocolFileTransferDataModel()
    : SKLProtocolDataModel(LongHeader(SKLProtocolCategory::FileTransfer, kFixedLength, 0, std::nullopt)) {}

// The data size is taken from content before content is moved into m_content, which holds because
// the base is initialised first.
SKLProtocolFileTransferDataModel::SKLProtocolFileTransferDataModel(int64_t fileUse, int64_t fileLanguage,
                                                                   int64_t currentSegment, ByteData content,
                                                                   std::string headerGuid)
    : SKLProtocolDataModel(LongHeader(SKLProtocolCategory::FileTransfer,
                                      static_cast<int64_t>(kFixedLength + content.size()), 0, std::move(headerGuid))),
      m_fileUse(fileUse),
      m_fileLanguage(fileLanguage),
      m_currentSegment(currentSegment),
      m_content(std::move(content)) {}

ByteData SKLProtocolFileTransferDataModel::contentMessageData() const {
    ByteData out(kFixedLength + m_content.size());
    // These three fields travel as one byte each, so their range in a package is 0 to 255.
    out[0] = static_cast<uint8_t>(m_fileUse & 0xFF);
    out[1] = static_cast<uint8_t>(m_fileLanguage & 0xFF);
    out[2] = static_cast<uint8_t>(m_currentSegment & 0xFF);
    std::copy(m_content.begin(), m_content.end(), out.begin() + kFixedLength);
    return out;
}

bool SKLProtocolFileTransferDataModel::readContent(ByteView content) {
    if (content.size() < kFixedLength) return false;
    m_fileUse = content[0];
    m_fileLanguage = content[1];
    m_currentSegment = content[2];
    // Copies the segment, so the model does not depend on the package's bytes afterwards. Exactly
    // 3 bytes of content are valid and leave an empty segment.
    m_content.assign(content.begin() + kFixedLength, content.end());
    return true;
}

}  // namespace skl::protocol
