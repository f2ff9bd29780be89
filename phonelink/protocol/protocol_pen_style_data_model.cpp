/*
 * Carries pen type, width and colour as six content bytes. The constructor declares that length in
 * the header, contentMessageData writes the bytes and readContent takes them back in the same
 * order, so the three must change together.
 */
#include "phonelink/protocol/protocol_pen_style_data_model.h"

namespace skl::protocol {

namespace {

// Truncates, does not round: 0.5 * 255 = 127.5 becomes 127.
uint8_t ComponentByte(double component) {
    return static_cast<uint8_t>(TruncateToInt64(component * 255.0) & 0xFF);
}

}  // namespace

SKLProtocolPenStyleDataModel::SKLProtocolPenStyleDataModel() : SKLProtocolPenStyleDataModel(std::nullopt, 1, 0) {}

SKLProtocolPenStyleDataModel::SKLProtocolPenStyleDataModel(std::optional<ProtocolColor> penColor, int64_t /*penType*/,
                                                           int64_t penWidth)
    : SKLProtocolDataModel(
          SKLProtocolDataHeader(kProtocolVersion, 6, CategoryValue(SKLProtocolCategory::Stroke), 2, std::nullopt)),
      m_penType(1),
      m_penWidth(penWidth),
      m_penColor(penColor) {}

ByteData SKLProtocolPenStyleDataModel::contentMessageData() const {
    // A missing colour travels as four zero bytes, so the receiver reads a present colour with
    // alpha 0, not an absent one.
    const ProtocolColor c = m_penColor.value_or(ProtocolColor{0, 0, 0, 0});
    return {static_cast<uint8_t>(m_penType & 0xFF),
            static_cast<uint8_t>(m_penWidth & 0xFF),
            ComponentByte(c.alpha),
            ComponentByte(c.red),
            ComponentByte(c.green),
            ComponentByte(c.blue)};
}

bool SKLProtocolPenStyleDataModel::readContent(ByteView content) {
    if (content.size() < 6) return false;
    m_penType = content[0];
    m_penWidth = content[1];
    // Alpha comes first in the content but last in ProtocolColor, hence index 2 at the end.
    m_penColor = ProtocolColor{content[3] / 255.0, content[4] / 255.0, content[5] / 255.0, content[2] / 255.0};
    return true;
}

}  // namespace skl::protocol
