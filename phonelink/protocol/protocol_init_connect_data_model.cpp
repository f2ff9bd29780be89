/*
 * Writes and reads the fixed 96-byte content that tells the other side how to join a network. Each
 * text is cut or zero-filled to its exact width, which lets the reader find every field by a
 * constant offset. Decoding does not trim the fill; TrimControlCharacters does that for the users
 * of the texts.
 */
#include "phonelink/protocol/protocol_init_connect_data_model.h"

namespace skl::protocol {

namespace {

// A text longer than its field is cut at the last whole character that fits,
// so that it cannot shift the fields after it.
void AppendField(ByteData& out, const std::string& text, size_t width) {
    ByteData bytes = EncodeText(text, ProtocolTextEncoding::Utf8);
    size_t n = bytes.size();
    if (n > width) {
        // bytes[n] is the first byte left out; while it is a continuation byte, the cut would
        // split a character and moves back. With width 32 and a two-byte character at 31 and 32, n
        // ends at 31 and one zero is added.
        n = width;
        while (n > 0 && (bytes[n] & 0xC0) == 0x80) --n;
    }
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    // A text that fills its field exactly gets no zero after it.
    out.insert(out.end(), width - n, 0);
}

}  // namespace

std::string TrimControlCharacters(const std::string& text) {
    // The unsigned parameter keeps UTF-8 bytes from 0x80 up from comparing as negative and being
    // trimmed.
    auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    size_t begin = 0, end = text.size();
    while (begin < end && control(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && control(static_cast<unsigned char>(text[end - 1]))) --end;
    // Control characters inside the text stay; a text made only of them gives an empty string.
    return text.substr(begin, end - begin);
}

SKLProtocolInitConnectDataModel::SKLProtocolInitConnectDataModel()
    : SKLProtocolInitConnectDataModel(std::string(), std::string(), 0, std::string()) {}

SKLProtocolInitConnectDataModel::SKLProtocolInitConnectDataModel(std::string ssid, std::string sourceIP,
                                                                 int64_t linkPort, std::string password)
    : SKLProtocolDataModel(SKLProtocolDataHeader(kProtocolVersion, kContentLength,
                                                 CategoryValue(SKLProtocolCategory::InitConnect), 0, std::nullopt)),
      m_ssid(std::move(ssid)),
      m_sourceIP(std::move(sourceIP)),
      m_linkPort(linkPort),
      m_password(std::move(password)) {}

ByteData SKLProtocolInitConnectDataModel::contentMessageData() const {
    ByteData out;
    out.reserve(kContentLength);
    AppendField(out, m_ssid, kSsidWidth);
    AppendField(out, m_sourceIP, kSourceIPWidth);
    AppendLittleEndian(out, static_cast<uint64_t>(m_linkPort), 2);
    AppendField(out, m_password, kPasswordWidth);
    return out;
}

bool SKLProtocolInitConnectDataModel::readContent(ByteView content) {
    // The offsets below are running sums of the widths: 32, 32 + 30 = 62, 62 + 2 = 64. Content
    // beyond 96 bytes is ignored.
    if (content.size() < kContentLength) return false;
    m_ssid = DecodeText(content.subspan(0, kSsidWidth), ProtocolTextEncoding::Utf8);
    m_sourceIP = DecodeText(content.subspan(32, kSourceIPWidth), ProtocolTextEncoding::Utf8);
    m_linkPort = static_cast<int64_t>(ReadLittleEndian(content.subspan(62, 2)));
    m_password = DecodeText(content.subspan(64, kPasswordWidth), ProtocolTextEncoding::Utf8);
    return true;
}

}  // namespace skl::protocol
