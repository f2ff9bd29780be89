#pragma once

#include <string>

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Categories 1, 2, 4, 16 and 31: the content is one text, UTF-8 for category
// 16 (whose encoding byte is the cloud type), else by the encoding byte.
class SKLProtocolStringDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolStringDataModel();
    SKLProtocolStringDataModel(std::string text, uint64_t category);

    const std::string& receivedString() const { return m_receivedString; }
    void setReceivedString(std::string v) { m_receivedString = std::move(v); }

    ProtocolTextEncoding textEncoding() const;
    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    std::string m_receivedString;
};

}  // namespace skl::protocol
