#pragma once

#include <QByteArray>
#include <QString>

namespace skl::foundation {

// AES-256 in cipher block chaining mode with PKCS #7 padding (OpenSSL EVP).
// The key block is the key text's UTF-8 bytes cut after 32 bytes or filled
// up with zero bytes; the vector block is the first 16 bytes of the vector,
// filled up with zero bytes (16 zero bytes when none is given).
namespace QXAES256 {

enum Operation { kEncrypt = 0, kDecrypt = 1 };

// A null QByteArray on failure (a wrong key or damaged data on decryption).
QByteArray cryptDataWithOperation_key_initializationVector(const QByteArray& data, int operation, const QString& key,
                                                           const QByteArray& vector);
QByteArray AES256EncryptDataWithKey_initializationVector(const QByteArray& data, const QString& key,
                                                         const QByteArray& vector);
QByteArray AES256DecryptDataWithKey_initializationVector(const QByteArray& data, const QString& key,
                                                         const QByteArray& vector);
QByteArray AES256EncryptDataWithKey(const QByteArray& data, const QString& key);
QByteArray AES256DecryptDataWithKey(const QByteArray& data, const QString& key);

// 16 bytes from the system's cryptographically secure generator.
QByteArray generateInitializationVector();
// A process-wide slot for one vector.
void setShareInitializationVector(const QByteArray& vector);
QByteArray shareInitializationVector();

}  // namespace QXAES256

}  // namespace skl::foundation
