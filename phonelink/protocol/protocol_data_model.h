#pragma once

#include <optional>

#include "phonelink/protocol/protocol_data_header.h"
#include "phonelink/protocol/text_encoding.h"

namespace skl::protocol {

// The base of every message model: one header and, in subclasses, one content
// layout with its reader and writer.
class SKLProtocolDataModel {
public:
    SKLProtocolDataModel();
    explicit SKLProtocolDataModel(std::optional<SKLProtocolDataHeader> header);
    virtual ~SKLProtocolDataModel() = default;
    SKLProtocolDataModel(const SKLProtocolDataModel&) = default;
    SKLProtocolDataModel& operator=(const SKLProtocolDataModel&) = default;

    // Reads a received package: the header, then the content from the
    // header's content range. Returns false when the package is too short for
    // its header and footer or for the model's fields; nothing is read past
    // the package's end.
    virtual bool initWithByteData(ByteView package);

    SKLProtocolDataHeader& header() { return m_header; }
    const SKLProtocolDataHeader& header() const { return m_header; }

    // The content bytes; the base has none.
    virtual ByteData contentMessageData() const;
    // The whole package: header, content, footer (short form). Sets the
    // header's data size to the content's length, and its checksum and total
    // size when it writes a footer.
    virtual ByteData messageData();
    // The footer for header + content written so far; empty for the long form.
    ByteData footerDataWithMessageData(ByteView soFar);

    static int64_t checkSumWithByteData_dataSize(ByteView bytes, size_t count);
    // Copies length bytes of data at position into destination and advances
    // the position. Returns false, copying nothing, when the data ends first.
    static bool getBytes_fromData_currentPosition(void* destination, ByteView data, size_t& position, size_t length);
    static ProtocolTextEncoding stringEncodingFromProtocolEncodingType(int64_t dataEncoding);

protected:
    // Reads the model's fields from the content; the base accepts anything.
    virtual bool readContent(ByteView content);
    // The content of a received package (empty before initWithByteData).
    static ByteView ContentOf(ByteView package, const SKLProtocolDataHeader& header);
    // Reads width (1-8) bytes little-endian at position; false when they are not there.
    static bool ReadUnsigned(ByteView data, size_t& position, size_t width, uint64_t& value);

    SKLProtocolDataHeader m_header;
};

}  // namespace skl::protocol
