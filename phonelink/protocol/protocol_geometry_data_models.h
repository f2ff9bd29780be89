#pragma once

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Category 8: the presentation pointer's position, x and y 16 bits each.
class SKLProtocolPointDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolPointDataModel();
    SKLProtocolPointDataModel(ProtocolPoint point, uint64_t category);

    ProtocolPoint point() const { return m_point; }
    void setPoint(ProtocolPoint v) { m_point = v; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    ProtocolPoint m_point;
};

// Category 9 (presentation area) and category 15 with encoding 3 (drawing
// area): width and height 16 bits each.
class SKLProtocolSizeDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolSizeDataModel();
    SKLProtocolSizeDataModel(ProtocolSize size, uint64_t category);

    ProtocolSize size() const { return m_size; }
    void setSize(ProtocolSize v) { m_size = v; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    ProtocolSize m_size;
};

}  // namespace skl::protocol
