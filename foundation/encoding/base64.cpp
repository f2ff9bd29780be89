/*
 * Turns bytes into Base64 text and back for whichever 64-character alphabet the caller supplies.
 * Encoding indexes the alphabet directly, while decoding needs the inverse table, which the two
 * ready-made decoders build from their alphabet and keep. Both directions work on groups of three
 * bytes and four characters, with null results kept for refused input.
 */
#include "foundation/encoding/base64.h"

#include <array>

namespace skl::foundation {

namespace QXBase64 {

const char kStandardAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kWebSafeAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

namespace {

using Table = std::array<uint8_t, 128>;

Table makeTable(const char* alphabet) {
    Table table{};
    convertBase64EncodingTable_toBase64DecodingTable(alphabet, table.data());
    return table;
}

}  // namespace

QString base64EncodedStringWithTable(const QByteArray& data, const char* alphabet) {
    if (alphabet == nullptr) return {};
    QString out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < n ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < n ? bytes[i + 2] : 0;
        // Missing bytes count as zero and their characters become "=" below. The bytes 4D 61 form
        // 0x4D6100, whose first three 6-bit parts are 19, 22 and 4, giving "TWE=" in the standard
        // alphabet.
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        out += QLatin1Char(alphabet[group >> 18 & 63]);
        out += QLatin1Char(alphabet[group >> 12 & 63]);
        out += i + 1 < n ? QLatin1Char(alphabet[group >> 6 & 63]) : QLatin1Char('=');
        out += i + 2 < n ? QLatin1Char(alphabet[group & 63]) : QLatin1Char('=');
    }
    // Empty data must give an empty but non-null string, because null stands for a missing
    // alphabet.
    return out.isNull() ? QStringLiteral("") : out;
}

QString base64EncodedStandardString(const QByteArray& data) {
    return base64EncodedStringWithTable(data, kStandardAlphabet);
}

QString base64EncodedWebSafeString(const QByteArray& data) {
    return base64EncodedStringWithTable(data, kWebSafeAlphabet);
}

void convertBase64EncodingTable_toBase64DecodingTable(const char* alphabet, uint8_t table[128]) {
    // The caller's array may be uninitialised, and the second loop writes only the 64 codes of the
    // alphabet.
    for (int i = 0; i < 128; ++i) table[i] = 0;
    for (int i = 0; i < 64; ++i) table[uint8_t(alphabet[i]) & 0x7F] = uint8_t(i);
}

QByteArray dataWithBase64EncodedString_table(const QString& text, const uint8_t table[128]) {
    // Has to come before the Latin-1 conversion and the 7-bit mask below, which would fold other
    // characters onto ASCII table entries.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) return {};
    }
    const qsizetype length = text.size();
    if (length % 4 != 0) return {};
    if (length == 0) return QByteArray("");
    qsizetype padding = 0;
    while (padding < length && text[length - 1 - padding] == u'=') ++padding;
    // Each "=" takes away one output byte, with the division rounding down: "TWE=" gives (12 - 3)
    // / 4 = 2 and "TQ==" gives (12 - 6) / 4 = 1.
    const qsizetype outLength = (3 * length - 3 * padding) / 4;
    const QByteArray ascii = text.left(length - padding).toLatin1();
    QByteArray out(outLength, '\0');
    qsizetype written = 0;
    for (qsizetype i = 0; i < ascii.size(); i += 4) {
        uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            const qsizetype at = i + k;
            group = group << 6 | (at < ascii.size() ? table[uint8_t(ascii[at]) & 0x7F] : 0);
        }
        // Digits cut off with the padding were read as 0, and the limit on written keeps the bytes
        // they would produce out of the result.
        for (int k = 0; k < 3 && written < outLength; ++k) out[written++] = char(group >> (16 - 8 * k) & 0xFF);
    }
    return out;
}

QByteArray dataWithBase64EncodedStandardString(const QString& text) {
    // Built on the first call and reused afterwards; C++ makes this initialisation happen once
    // even with concurrent callers.
    static const Table table = makeTable(kStandardAlphabet);
    return dataWithBase64EncodedString_table(text, table.data());
}

QByteArray dataWithBase64EncodedWebSafeString(const QString& text) {
    static const Table table = makeTable(kWebSafeAlphabet);
    return dataWithBase64EncodedString_table(text, table.data());
}

}  // namespace QXBase64

}  // namespace skl::foundation
