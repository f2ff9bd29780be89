#pragma once

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// The subject byte of a status notification.
enum class StatusNotificationSubject : uint64_t {
    TestConnect = 1,
    TestConnectSuccess = 2,
    RequestToSendReceived = 4,
    FileInfoReceived = 6,
    FileTransferReceived = 7,
    ErrorCode = 8,
    Cancel = 10,
};

// The content of subject 8: why a file message was refused.
enum class StatusNotificationErrorCode : int64_t {
    ErrorPreferenceWindowOpen = 10,
    ErrorRecognizing = 11,
    ErrorEditingResult = 12,
};

// Category 27 (long form): subject byte, then a 16-bit content.
class SKLProtocolStatusNotificationDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolStatusNotificationDataModel();
    SKLProtocolStatusNotificationDataModel(uint64_t subject, int64_t content);

    uint64_t subject() const { return m_subject; }
    int64_t content() const { return m_content; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    uint64_t m_subject = 1;
    int64_t m_content = 1;
};

}  // namespace skl::protocol
