#include "phonelink/protocol/protocol_command_data_model.h"

namespace skl::protocol {

SKLProtocolCommandDataModel::SKLProtocolCommandDataModel()
    : SKLProtocolCommandDataModel(0, CategoryValue(SKLProtocolCategory::LanguageCommand)) {}

SKLProtocolCommandDataModel::SKLProtocolCommandDataModel(int64_t command, uint64_t category)
    : SKLProtocolDataModel(SKLProtocolDataHeader(kProtocolVersion, 1, category, 0, std::nullopt)), m_command(command) {}

ByteData SKLProtocolCommandDataModel::contentMessageData() const {
    return {static_cast<uint8_t>(m_command & 0xFF)};
}

bool SKLProtocolCommandDataModel::readContent(ByteView content) {
    // The command is as wide as the data size says; wider than the field holds is refused.
    const int64_t width = m_header.dataSize();
    if (width < 1 || width > 8) return false;
    size_t position = 0;
    uint64_t value = 0;
    if (!ReadUnsigned(content, position, static_cast<size_t>(width), value)) return false;
    m_command = static_cast<int64_t>(value);
    return true;
}

}  // namespace skl::protocol
