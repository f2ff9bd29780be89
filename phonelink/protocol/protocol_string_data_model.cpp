/*
 * Carries a single text as the whole content. Writing and reading both ask textEncoding for the
 * encoding, which depends on the header's category and encoding byte, so the header of a received
 * package must be in place before readContent runs.
 */
#include "phonelink/protocol/protocol_string_data_model.h"

namespace skl::protocol {

SKLProtocolStringDataModel::SKLProtocolStringDataModel()
    : SKLProtocolStringDataModel(std::string(), CategoryValue(SKLProtocolCategory::Text)) {}

SKLProtocolStringDataModel::SKLProtocolStringDataModel(std::string text, uint64_t category)
    : SKLProtocolDataModel(SKLProtocolDataHeader(kProtocolVersion, 0, category, 0, std::nullopt)),
      m_receivedString(std::move(text)) {}

ProtocolTextEncoding SKLProtocolStringDataModel::textEncoding() const {
    // Decided before the encoding byte is looked at, since a cloud type there would otherwise be
    // taken for a text encoding.
    if (m_header.category() == CategoryValue(SKLProtocolCategory::CloudShareLink)) return ProtocolTextEncoding::Utf8;
    return stringEncodingFromProtocolEncodingType(m_header.dataEncoding());
}

ByteData SKLProtocolStringDataModel::contentMessageData() const {
    return EncodeText(m_receivedString, textEncoding());
}

bool SKLProtocolStringDataModel::readContent(ByteView content) {
    m_receivedString = DecodeText(content, textEncoding());
    return true;
}

}  // namespace skl::protocol
