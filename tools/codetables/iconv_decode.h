#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One glibc iconv converter from a legacy character set to UTF-32, used by
// the code-table builders to read what a byte sequence means.
class IconvDecoder {
public:
    explicit IconvDecoder(const char* charset);
    ~IconvDecoder();
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The code points the whole byte sequence decodes to; empty when iconv
    // rejects it or leaves bytes over.
    std::vector<uint32_t> decode(const std::string& bytes);

private:
    iconv_t m_cd;
};

// The reverse direction: UTF-32 to the legacy set.
class IconvEncoder {
public:
    explicit IconvEncoder(const char* charset);
    ~IconvEncoder();
    IconvEncoder(const IconvEncoder&) = delete;
    IconvEncoder& operator=(const IconvEncoder&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The bytes of one code point; empty when the set has no such character.
    std::string encode(uint32_t codePoint);

private:
    iconv_t m_cd;
};

// The double-byte code for a single decoded BMP character, or 0 when the
// bytes decode to nothing, to several characters or to one beyond the BMP.
inline uint32_t SingleCodePoint(const std::vector<uint32_t>& cps) {
    return cps.size() == 1 ? cps[0] : 0;
}

// Big5 private-use scheme shared by HKSCS and the Windows end-user range:
// four runs of Big5 codes laid out one after another from U+E000. Returns
// the private-use unit of a Big5 code, or 0 when the code lies outside them.
uint16_t Big5PrivateUseUnit(int lead, int trail);

}  // namespace tools
