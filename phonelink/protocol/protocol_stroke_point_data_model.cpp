/*
 * Writes a stroke frame by frame and reads it back as one package. For writing, messageData picks
 * the begin, move or end frame by m_dataType, and the model holds just the points of that frame.
 * For reading, initWithByteData takes the absolute first point from the begin frame and adds up
 * the signed offsets of the later frames until the end marker or the end of the bytes.
 */
#include "phonelink/protocol/protocol_stroke_point_data_model.h"

namespace skl::protocol {

namespace {

// Keeps the low byte in two's complement, so -2 becomes 0xFE and the reader's int8_t cast restores
// it. Offsets from -128 to 127 survive the trip.
uint8_t OffsetByte(double v) {
    return static_cast<uint8_t>(TruncateToInt64(v) & 0xFF);
}

}  // namespace

SKLProtocolStrokePointDataModel::SKLProtocolStrokePointDataModel() : SKLProtocolStrokePointDataModel({}, kReceived) {}

SKLProtocolStrokePointDataModel::SKLProtocolStrokePointDataModel(std::vector<StrokePoint> strokePoints,
                                                                 uint64_t dataType)
    : SKLProtocolDataModel(
          SKLProtocolDataHeader(kProtocolVersion, 0, CategoryValue(SKLProtocolCategory::Stroke), 0, std::nullopt)),
      m_strokePoints(std::move(strokePoints)),
      m_dataType(dataType) {}

ByteData SKLProtocolStrokePointDataModel::messageData() {
    switch (m_dataType) {
        case kBeginFrame: return beginFrame();
        case kMoveFrame:
            if (m_strokePoints.size() < kPairsPerMoveFrame) {
                // The kind is changed as well as the output, so dataType() afterwards tells the
                // caller that the stroke was ended.
                m_dataType = kEndFrame;
                return endFrame();
            }
            return moveFrame();
        case kEndFrame: return endFrame();
        default: return {};
    }
}

ByteData SKLProtocolStrokePointDataModel::beginFrame() {
    if (m_strokePoints.empty()) return {};
    ByteData out = m_header.messageData();
    const ProtocolPoint p = m_strokePoints.front().currentPoint;
    AppendLittleEndian(out, static_cast<uint64_t>(TruncateToInt64(p.x)), 2);
    AppendLittleEndian(out, static_cast<uint64_t>(TruncateToInt64(p.y)), 2);
    // Taken after the point is appended and before the zero fill: it covers the five header bytes
    // and four coordinate bytes and lands at index 9, where CheckStroke looks for it.
    const int64_t checkSum = checkSumWithByteData_dataSize(out, out.size());
    m_header.setCheckSum(checkSum);
    out.push_back(static_cast<uint8_t>(checkSum));
    out.resize(kFrameLength, 0);
    return out;
}

// Reads nine points without a size check, so messageData must first rule out shorter lists. Points
// after the ninth are not written. 18 offset bytes and the checksum fill the 19-byte frame.
ByteData SKLProtocolStrokePointDataModel::moveFrame() const {
    ByteData out;
    uint8_t x = 0;
    for (size_t i = 0; i < kPairsPerMoveFrame; ++i) {
        for (double v : {m_strokePoints[i].previousPointDistance.x, m_strokePoints[i].previousPointDistance.y}) {
            out.push_back(OffsetByte(v));
            x ^= out.back();
        }
    }
    out.push_back(x);
    return out;
}

ByteData SKLProtocolStrokePointDataModel::endFrame() const {
    ByteData out;
    uint8_t x = 0;
    for (const StrokePoint& point : m_strokePoints) {
        for (double v : {point.previousPointDistance.x, point.previousPointDistance.y}) {
            out.push_back(OffsetByte(v));
            x ^= out.back();
        }
    }
    out.insert(out.end(), {0xFF, 0xFF, x, 0, 0, 0xFE, 0xFE, 0xFE, 0xFE});
    // Rounds up to whole frames: two points give 4 + 9 = 13 bytes, filled to 19, and eight points
    // give 16 + 9 = 25, filled to 38.
    out.resize((out.size() + kFrameLength - 1) / kFrameLength * kFrameLength, 0);
    return out;
}

bool SKLProtocolStrokePointDataModel::initWithByteData(ByteView package) {
    std::optional<SKLProtocolDataHeader> header = SKLProtocolDataHeader::initWithByteData(package);
    // The first point ends at byte 8, so nine bytes are needed. A refusal here leaves the model's
    // header and points as they were.
    if (!header || package.size() < 9) return false;
    m_header = std::move(*header);
    m_dataType = kReceived;
    m_strokePoints.clear();

    ProtocolPoint current{static_cast<double>(ReadLittleEndian(package.subspan(5, 2))),
                          static_cast<double>(ReadLittleEndian(package.subspan(7, 2)))};
    m_strokePoints.push_back({current, {0, 0}});
    const size_t frames = (package.size() + kFrameLength - 1) / kFrameLength;
    for (size_t f = 1; f < frames; ++f) {
        for (size_t k = 0; k < kPairsPerMoveFrame; ++k) {
            // k stops at 8, so the last byte of a frame, the move frame's checksum, is passed
            // over: frame 1 gives offsets from bytes 19 to 36 and skips 37.
            const size_t at = kFrameLength * f + 2 * k;
            if (at + 1 >= package.size()) return true;
            // Stops at the marker, so that the checksum and terminator behind it are not taken for
            // offsets.
            if (package[at] == 0xFF && package[at + 1] == 0xFF) return true;
            const ProtocolPoint offset{static_cast<double>(static_cast<int8_t>(package[at])),
                                       static_cast<double>(static_cast<int8_t>(package[at + 1]))};
            // Positions accumulate: from (3, 4), the offsets (1, 2) and (-2, 3) give (4, 6) and
            // then (2, 9).
            current = {current.x + offset.x, current.y + offset.y};
            m_strokePoints.push_back({current, offset});
        }
    }
    return true;
}

}  // namespace skl::protocol
