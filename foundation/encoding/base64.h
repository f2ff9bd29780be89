#pragma once

#include <QByteArray>
#include <QString>

namespace skl::foundation {

// Base64 with the standard alphabet of RFC 4648 and its URL-safe alphabet,
// with "=" padding.
namespace QXBase64 {

extern const char kStandardAlphabet[65];
extern const char kWebSafeAlphabet[65];

// A null string for a null alphabet.
QString base64EncodedStringWithTable(const QByteArray& data, const char* alphabet);
QString base64EncodedStandardString(const QByteArray& data);
QString base64EncodedWebSafeString(const QByteArray& data);

// 128 entries, one per ASCII code: the alphabet position, 0 for other codes.
void convertBase64EncodingTable_toBase64DecodingTable(const char* alphabet, uint8_t table[128]);
// A null QByteArray for non-ASCII text or a length that is not a multiple of 4.
QByteArray dataWithBase64EncodedString_table(const QString& text, const uint8_t table[128]);
QByteArray dataWithBase64EncodedStandardString(const QString& text);
QByteArray dataWithBase64EncodedWebSafeString(const QString& text);

}  // namespace QXBase64

}  // namespace skl::foundation
