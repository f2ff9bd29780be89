/*
 * Converts hexadecimal text to bytes, scrambles bytes with a keyed XOR chain that carries a 16-bit
 * sum, and applies the RC4 stream cipher. The functions hold no state of their own: RC4 keeps its
 * position in the caller's key structure, which must be initialised before the first buffer is
 * processed. The scrambling decoder mirrors the encoder step by step, so masks, pass order and
 * summing must change in both together.
 */
#include "foundation/encoding/encode_controller.h"

#include <QtGlobal>

#include <syslog.h>

#include <utility>

namespace skl::foundation {

// Letters beyond F give values above 15, which do not fit a hexadecimal digit, so the conversion
// to bytes validates its text first.
int QXEncodeController::intValueOfHexChar(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return c;
}

int QXEncodeController::isValidHexCharData_dataLen(const char* data, int length) {
    // An odd length leaves a digit without a partner. A length of 0 passes and counts as valid.
    if (data == nullptr || length < 0 || length % 2 != 0) return 0;
    for (int i = 0; i < length; ++i) {
        const char c = data[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) return 0;
    }
    return 1;
}

void QXEncodeController::logBuf_len(const uint8_t* bytes, int length) {
    if (bytes == nullptr) return;
    for (int i = 0; i < length; ++i) syslog(LOG_DEBUG, "[%d] %d", i, int(bytes[i]));
}

QByteArray QXEncodeController::allocHexBytesFromHexCharData_dataLen_retLen(const char* data, int length, int* retLen) {
    if (!isValidHexCharData_dataLen(data, length)) return {};
    QByteArray out(length / 2, '\0');
    for (int i = 0; i < length / 2; ++i) {
        // The first digit is the high half: "4f" gives 4 << 4 | 15 = 0x4F.
        out[i] = char((intValueOfHexChar(data[2 * i]) << 4) | intValueOfHexChar(data[2 * i + 1]));
    }
    if (retLen) *retLen = length / 2;
    return out;
}

QByteArray QXEncodeController::allocEncodeDataWithSource_sourceLen_keyByte_keyLen_retLen(const uint8_t* source,
                                                                                         int sourceLen,
                                                                                         const uint8_t* key, int keyLen,
                                                                                         int* retLen) {
    if (source == nullptr || key == nullptr || sourceLen <= 0 || keyLen <= 0) return {};
    QByteArray out(sourceLen + 2, '\0');
    auto* w = reinterpret_cast<uint8_t*>(out.data());
    for (int j = 0; j < sourceLen; ++j) w[j] = source[j] ^ kSourceMask;
    uint16_t sum = 0;
    // One pass over the whole buffer per key byte. Each byte is XORed with the scrambled byte
    // before it, the first with the masked key byte, so a change carries on to all later bytes of
    // the pass.
    for (int k = 0; k < keyLen; ++k) {
        uint8_t r = key[k] ^ kKeyMask;
        for (int j = 0; j < sourceLen; ++j) {
            const uint8_t old = w[j];
            // Adds the value from before this pass, which is what the decoder recovers when it
            // undoes the pass; the sum wraps at 65536. Source 0x41 with key 0x01 is masked to
            // 0xE4, adds 0xE4 and becomes 0x5B ^ 0xE4 = 0xBF, so the output is BF 00 E4.
            sum = uint16_t(sum + old);
            r ^= old;
            w[j] = r;
        }
    }
    w[sourceLen] = uint8_t(sum >> 8);
    w[sourceLen + 1] = uint8_t(sum & 0xFF);
    if (retLen) *retLen = sourceLen + 2;
    return out;
}

QByteArray QXEncodeController::allocDecodeDataWithSource_sourceLen_keyByte_keyLen_retLen(const uint8_t* source,
                                                                                         int sourceLen,
                                                                                         const uint8_t* key, int keyLen,
                                                                                         int* retLen) {
    // Cleared before the checks, so every failing return leaves a length of 0.
    if (retLen) *retLen = 0;
    if (source == nullptr || key == nullptr || sourceLen < 2 || keyLen <= 0) return {};
    const int n = sourceLen - 2;
    const uint16_t stored = uint16_t(source[sourceLen - 2] << 8 | source[sourceLen - 1]);
    QByteArray out(reinterpret_cast<const char*>(source), n);
    auto* d = reinterpret_cast<uint8_t*>(out.data());
    uint16_t sum = 0;
    // The last key byte was applied last, so the passes are undone from the end of the key.
    for (int k = keyLen - 1; k >= 0; --k) {
        uint8_t prev = key[k] ^ kKeyMask;
        for (int j = 0; j < n; ++j) {
            // The chain needs the scrambled byte, which the next line overwrites, so it is saved
            // first.
            const uint8_t cur = d[j];
            d[j] = prev ^ cur;
            sum = uint16_t(sum + d[j]);
            prev = cur;
        }
    }
    // The encoder summed bytes that already carried the source mask, so the comparison uses the
    // sum gathered before that mask is removed.
    if (sum != stored) return {};
    for (int j = 0; j < n; ++j) d[j] ^= kSourceMask;
    if (retLen) *retLen = n;
    return out;
}

bool QXEncodeController::RC4Init_keyLen_key(const uint8_t* keyBytes, int keyLen, QXRC4Key* key) {
    // A key starting with a zero byte is refused as well, and a refused call leaves the key
    // structure as it was.
    if (keyBytes == nullptr || key == nullptr || keyLen < 1 || keyBytes[0] == 0) return false;
    for (int i = 0; i < 256; ++i) key->state[i] = uint8_t(i);
    // Shorter keys repeat across the 256 steps; bytes after the 256th have no effect.
    const int wrap = keyLen < 256 ? keyLen : 256;
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + key->state[i] + keyBytes[i % wrap]);
        std::swap(key->state[i], key->state[j]);
    }
    key->x = 0;
    key->y = 0;
    return true;
}

bool QXEncodeController::RC4Works_dataLen_key(uint8_t* buffer, int length, QXRC4Key* key) {
    if (buffer == nullptr || key == nullptr || length < 1) return false;
    uint8_t x = key->x;
    uint8_t y = key->y;
    for (int i = 0; i < length; ++i) {
        // The 8-bit indexes wrap from 255 to 0, which keeps them inside the 256-entry state.
        x = uint8_t(x + 1);
        y = uint8_t(y + key->state[x]);
        std::swap(key->state[x], key->state[y]);
        buffer[i] ^= key->state[uint8_t(key->state[x] + key->state[y])];
    }
    // Saving the indexes lets the next call carry on the stream. To decrypt, start from a freshly
    // initialised key, since this one has moved on.
    key->x = x;
    key->y = y;
    return true;
}

}  // namespace skl::foundation
