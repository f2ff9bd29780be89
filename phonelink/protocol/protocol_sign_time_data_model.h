#pragma once

#include <string>

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Category 17, the text stamp: style byte, rectangle as four 16-bit values,
// then the text in UTF-16 little-endian (always, although the encoding byte
// says 2).
class SKLProtocolSignTimeDataModel : public SKLProtocolDataModel {
public:
    static constexpr size_t kFixedLength = 9;

    SKLProtocolSignTimeDataModel();
    SKLProtocolSignTimeDataModel(ProtocolRect signTimeTextRect, std::string dateString, uint64_t textStyle);

    uint64_t textStyle() const { return m_textStyle; }
    ProtocolRect signTimeTextRect() const { return m_signTimeTextRect; }
    const std::string& dateString() const { return m_dateString; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    uint64_t m_textStyle = 0;
    ProtocolRect m_signTimeTextRect;
    std::string m_dateString;
};

}  // namespace skl::protocol
