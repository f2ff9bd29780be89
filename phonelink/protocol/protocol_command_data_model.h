#pragma once

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Categories 3 (language), 7 (media command) and 10 (application mode): one
// command byte.
class SKLProtocolCommandDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolCommandDataModel();
    SKLProtocolCommandDataModel(int64_t command, uint64_t category);

    int64_t command() const { return m_command; }
    void setCommand(int64_t v) { m_command = v; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    int64_t m_command = 0;
};

}  // namespace skl::protocol
