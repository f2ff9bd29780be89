#pragma once

#include <vector>

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// One point of a signature stroke: its position in the phone's drawing area
// and its offset from the previous point ((0, 0) for the first).
struct StrokePoint {
    ProtocolPoint currentPoint;
    ProtocolPoint previousPointDistance;
    friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

// Category 15, encoding 0: a stroke travels as 19-byte frames. A begin frame
// (short header, first point, checksum), move frames of nine signed byte
// offset pairs and a checksum, and an end frame of up to eight pairs, the
// 0xFF 0xFF marker, the checksum, the terminator and zero fill to the next
// multiple of 19. One stroke is one package on the dongle link.
class SKLProtocolStrokePointDataModel : public SKLProtocolDataModel {
public:
    static constexpr size_t kFrameLength = 19;
    static constexpr size_t kPairsPerMoveFrame = 9;
    enum FrameKind : uint64_t { kReceived = 0, kBeginFrame = 1, kMoveFrame = 2, kEndFrame = 3 };

    SKLProtocolStrokePointDataModel();
    SKLProtocolStrokePointDataModel(std::vector<StrokePoint> strokePoints, uint64_t dataType);

    const std::vector<StrokePoint>& strokePoints() const { return m_strokePoints; }
    std::vector<StrokePoint>& strokePoints() { return m_strokePoints; }
    uint64_t dataType() const { return m_dataType; }

    // Reads a whole stroke package (begin frame to the end frame's terminator).
    bool initWithByteData(ByteView package) override;
    // The frame of the model's kind; a move list of fewer than nine points is
    // written as an end frame. Any other kind gives no bytes.
    ByteData messageData() override;

private:
    ByteData beginFrame();
    ByteData moveFrame() const;
    ByteData endFrame() const;

    std::vector<StrokePoint> m_strokePoints;
    uint64_t m_dataType = kReceived;
};

}  // namespace skl::protocol
