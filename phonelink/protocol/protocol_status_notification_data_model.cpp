/*
 * Carries a subject and a content value in three bytes. The size declared in the header, the bytes
 * written and the minimum length accepted on reading all rest on this one-plus-two layout.
 */
#include "phonelink/protocol/protocol_status_notification_data_model.h"

namespace skl::protocol {

SKLProtocolStatusNotificationDataModel::SKLProtocolStatusNotificationDataModel()
    : SKLProtocolStatusNotificationDataModel(1, 1) {}

SKLProtocolStatusNotificationDataModel::SKLProtocolStatusNotificationDataModel(uint64_t subject, int64_t content)
    : SKLProtocolDataModel(SKLProtocolDataHeader(
          kProtocolVersion, 3, CategoryValue(SKLProtocolCategory::StatusNotification), 0, std::nullopt)),
      m_subject(subject),
      m_content(content) {}

ByteData SKLProtocolStatusNotificationDataModel::contentMessageData() const {
    ByteData out{static_cast<uint8_t>(m_subject & 0xFF)};
    // Only the low 16 bits travel: subject 8 with content 12 is written as 08 0C 00.
    AppendLittleEndian(out, static_cast<uint64_t>(m_content), 2);
    return out;
}

bool SKLProtocolStatusNotificationDataModel::readContent(ByteView content) {
    // Bytes after the third are ignored here.
    if (content.size() < 3) return false;
    m_subject = content[0];
    m_content = static_cast<int64_t>(ReadLittleEndian(content.subspan(1, 2)));
    return true;
}

}  // namespace skl::protocol
