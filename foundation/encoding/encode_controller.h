#pragma once

#include <QByteArray>

#include <cstdint>

namespace skl::foundation {

// The RC4 state: a permutation of 0..255 and the two stream indexes.
struct QXRC4Key {
    uint8_t state[256];
    uint8_t x;
    uint8_t y;
};
static_assert(sizeof(QXRC4Key) == 258);

// Byte-level encodings: hexadecimal text, our keyed scrambling with a
// checksum, and RC4 with a key the caller supplies. No key is kept here.
// Results are returned as QByteArray; a null QByteArray stands for "no buffer".
class QXEncodeController {
public:
    // The masks the scrambling applies to every key byte and every source byte.
    static constexpr uint8_t kKeyMask = 0x5A;
    static constexpr uint8_t kSourceMask = 0xA5;

    // "0"-"9" give 0-9, letters give 10-35 (either case); anything else is returned as it is.
    static int intValueOfHexChar(char c);
    // 1 when the text is non-null, of even length and all hexadecimal digits.
    static int isValidHexCharData_dataLen(const char* data, int length);
    // One line per byte to the system log: "[index] value".
    static void logBuf_len(const uint8_t* bytes, int length);
    // One byte per pair of digits; null when the text is not valid.
    static QByteArray allocHexBytesFromHexCharData_dataLen_retLen(const char* data, int length, int* retLen);

    // The scrambled bytes followed by a 16-bit checksum, high byte first.
    static QByteArray allocEncodeDataWithSource_sourceLen_keyByte_keyLen_retLen(const uint8_t* source, int sourceLen,
                                                                                const uint8_t* key, int keyLen,
                                                                                int* retLen);
    // Null (and *retLen 0) for empty input, short data or a checksum mismatch.
    static QByteArray allocDecodeDataWithSource_sourceLen_keyByte_keyLen_retLen(const uint8_t* source, int sourceLen,
                                                                                const uint8_t* key, int keyLen,
                                                                                int* retLen);

    static bool RC4Init_keyLen_key(const uint8_t* keyBytes, int keyLen, QXRC4Key* key);
    // Encrypts or decrypts in place; consecutive calls continue one key stream.
    static bool RC4Works_dataLen_key(uint8_t* buffer, int length, QXRC4Key* key);
};

}  // namespace skl::foundation
