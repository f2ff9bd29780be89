#pragma once

#include <optional>

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Category 15, encoding 2: pen type, pen width, then alpha, red, green, blue
// bytes (each component times 255, truncated).
class SKLProtocolPenStyleDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolPenStyleDataModel();
    // The pen type recorded is always 1, whatever is given.
    SKLProtocolPenStyleDataModel(std::optional<ProtocolColor> penColor, int64_t penType, int64_t penWidth);

    int64_t penType() const { return m_penType; }
    int64_t penWidth() const { return m_penWidth; }
    const std::optional<ProtocolColor>& penColor() const { return m_penColor; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    int64_t m_penType = 1;
    int64_t m_penWidth = 0;
    std::optional<ProtocolColor> m_penColor;
};

}  // namespace skl::protocol
