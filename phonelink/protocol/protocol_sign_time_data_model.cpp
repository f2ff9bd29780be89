/*
 * Carries a text stamp as nine fixed bytes followed by UTF-16 text. The constructor encodes the
 * text once to declare the content length, and contentMessageData encodes it again to write it, so
 * both must use the same encoding. readContent splits the content at kFixedLength.
 */
#include "phonelink/protocol/protocol_sign_time_data_model.h"

namespace skl::protocol {

SKLProtocolSignTimeDataModel::SKLProtocolSignTimeDataModel() : SKLProtocolSignTimeDataModel({}, std::string(), 0) {}

// The declared size counts encoded bytes, not characters: "ab" takes 4 bytes in UTF-16, giving 9 +
// 4 = 13.
SKLProtocolSignTimeDataModel::SKLProtocolSignTimeDataModel(ProtocolRect signTimeTextRect, std::string dateString,
                                                           uint64_t textStyle)
    : SKLProtocolDataModel(SKLProtocolDataHeader(
          kProtocolVersion,
          static_cast<int64_t>(kFixedLength + EncodeText(dateString, ProtocolTextEncoding::Utf16LittleEndian).size()),
          CategoryValue(SKLProtocolCategory::SignTime), 2, std::nullopt)),
      m_textStyle(textStyle),
      m_signTimeTextRect(signTimeTextRect),
      m_dateString(std::move(dateString)) {}

ByteData SKLProtocolSignTimeDataModel::contentMessageData() const {
    ByteData out;
    out.push_back(static_cast<uint8_t>(m_textStyle & 0xFF));
    for (double v : {m_signTimeTextRect.x, m_signTimeTextRect.y, m_signTimeTextRect.width, m_signTimeTextRect.height})
        AppendLittleEndian(out, static_cast<uint64_t>(TruncateToInt64(v)), 2);
    ByteData text = EncodeText(m_dateString, ProtocolTextEncoding::Utf16LittleEndian);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

bool SKLProtocolSignTimeDataModel::readContent(ByteView content) {
    // Exactly nine bytes are enough and leave an empty span for the text.
    if (content.size() < kFixedLength) return false;
    m_textStyle = content[0];
    double* fields[] = {&m_signTimeTextRect.x, &m_signTimeTextRect.y, &m_signTimeTextRect.width,
                        &m_signTimeTextRect.height};
    // The style byte shifts the fields by one: i = 2 reads the width from bytes 5 and 6.
    for (size_t i = 0; i < 4; ++i) *fields[i] = static_cast<double>(ReadLittleEndian(content.subspan(1 + 2 * i, 2)));
    m_dateString = DecodeText(content.subspan(kFixedLength), ProtocolTextEncoding::Utf16LittleEndian);
    return true;
}

}  // namespace skl::protocol
