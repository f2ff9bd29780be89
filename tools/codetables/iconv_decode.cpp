/*
 * Converts single characters between a legacy character set and UTF-32 through iconv, and computes
 * private-use units for Big5 codes. Each converter owns one iconv descriptor from construction to
 * destruction, and callers must see ok() return true before converting. Every conversion starts by
 * resetting the descriptor, so nothing carries over from an earlier or failed call, and a failure
 * comes back as an empty result.
 */
#include "iconv_decode.h"

#include <cerrno>

namespace tools {

namespace {

std::vector<uint32_t> FromUtf32Le(const char* data, size_t length) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= length; i += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(data + i);
        out.push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    return out;
}

}  // namespace

// Naming the byte order keeps iconv from putting a byte order mark before the character.
IconvDecoder::IconvDecoder(const char* charset) : m_cd(iconv_open("UTF-32LE", charset)) {}

IconvDecoder::~IconvDecoder() {
    if (ok()) iconv_close(m_cd);
}

std::vector<uint32_t> IconvDecoder::decode(const std::string& bytes) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = bytes;
    char out[64];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof(out);
    if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
    // Flush any state the converter holds back (combining sequences).
    if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    return FromUtf32Le(out, sizeof(out) - outLeft);
}

IconvEncoder::IconvEncoder(const char* charset) : m_cd(iconv_open(charset, "UTF-32LE")) {}

IconvEncoder::~IconvEncoder() {
    if (ok()) iconv_close(m_cd);
}

std::string IconvEncoder::encode(uint32_t codePoint) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char in[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
                  static_cast<char>((codePoint >> 16) & 0xFF), static_cast<char>(codePoint >> 24)};
    char out[16];
    char* inPtr = in;
    size_t inLeft = sizeof(in);
    char* outPtr = out;
    size_t outLeft = sizeof(out);
    if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
    if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    return std::string(out, sizeof(out) - outLeft);
}

uint16_t Big5PrivateUseUnit(int lead, int trail) {
    int column;
    if (trail >= 0x40 && trail <= 0x7E) {
        column = trail - 0x40;
    } else if (trail >= 0xA1 && trail <= 0xFE) {
        // Trail bytes 0x40-0x7E fill columns 0-62, so 0xA1 continues at 63 and a lead byte spans
        // 157 columns.
        column = trail - 0xA1 + 63;
    } else {
        return 0;
    }
    // For example, 0xFB 0xA1 gives 0xE000 + 157 + 63 = 0xE0DC.
    if (lead >= 0xFA && lead <= 0xFE) return static_cast<uint16_t>(0xE000 + (lead - 0xFA) * 157 + column);
    if (lead >= 0x8E && lead <= 0xA0) return static_cast<uint16_t>(0xE311 + (lead - 0x8E) * 157 + column);
    if (lead >= 0x81 && lead <= 0x8D) return static_cast<uint16_t>(0xEEB8 + (lead - 0x81) * 157 + column);
    if (lead == 0xC6 && trail >= 0xA1) return static_cast<uint16_t>(0xF6B1 + (trail - 0xA1));
    // Lead 0xC6 contributes only its 94 upper trail bytes, so 0xC7 0x40 follows at 0xF6B1 + 94 =
    // 0xF70F.
    if (lead >= 0xC7 && lead <= 0xC8) return static_cast<uint16_t>(0xF6B1 + 94 + (lead - 0xC7) * 157 + column);
    return 0;
}

}  // namespace tools
