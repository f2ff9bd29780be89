/*
 * Runs AES-256-CBC over byte arrays through OpenSSL's EVP interface. The four named wrappers all
 * lead to one routine, which takes the direction as an argument, fits key and vector to their
 * block sizes and then goes through init, update and final. The shared vector is separate from
 * that path: the cipher code does not read it, so a caller that wants it fetches it and passes it
 * in.
 */
#include "foundation/encoding/aes256.h"

#include <QMutex>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace skl::foundation {

namespace QXAES256 {
namespace {

QMutex g_shareLock;
QByteArray g_shareVector;

// OpenSSL reads a fixed 32 key bytes and 16 vector bytes from raw pointers, so the result must
// have exactly the asked size. A 5-byte key gains 27 zero bytes.
QByteArray block(const QByteArray& bytes, int size) {
    QByteArray out = bytes.left(size);
    if (out.size() < size) out.append(size - out.size(), '\0');
    return out;
}

}  // namespace

QByteArray cryptDataWithOperation_key_initializationVector(const QByteArray& data, int operation, const QString& key,
                                                           const QByteArray& vector) {
    if (operation != kEncrypt && operation != kDecrypt) return {};
    const QByteArray keyBlock = block(key.toUtf8(), 32);
    const QByteArray ivBlock = block(vector, 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return {};
    const auto* k = reinterpret_cast<const unsigned char*>(keyBlock.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(ivBlock.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, iv, operation == kEncrypt ? 1 : 0) != 1) return {};
    // Padding adds 1 to 16 bytes, so one spare block is enough: 16 bytes of input encrypt to 32.
    QByteArray out(data.size() + 16, '\0');
    int produced = 0;
    int tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &produced, reinterpret_cast<const unsigned char*>(data.constData()),
                         int(data.size())) != 1) {
        return {};
    }
    if (EVP_CipherFinal_ex(ctx.get(), o + produced, &tail) != 1) return {};
    // Cuts the unused spare room. Encrypting 20 bytes reserves 36, of which update fills 16 and
    // final 16, leaving 32.
    out.truncate(produced + tail);
    return out;
}

QByteArray AES256EncryptDataWithKey_initializationVector(const QByteArray& data, const QString& key,
                                                         const QByteArray& vector) {
    return cryptDataWithOperation_key_initializationVector(data, kEncrypt, key, vector);
}

QByteArray AES256DecryptDataWithKey_initializationVector(const QByteArray& data, const QString& key,
                                                         const QByteArray& vector) {
    return cryptDataWithOperation_key_initializationVector(data, kDecrypt, key, vector);
}

QByteArray AES256EncryptDataWithKey(const QByteArray& data, const QString& key) {
    return cryptDataWithOperation_key_initializationVector(data, kEncrypt, key, QByteArray());
}

QByteArray AES256DecryptDataWithKey(const QByteArray& data, const QString& key) {
    return cryptDataWithOperation_key_initializationVector(data, kDecrypt, key, QByteArray());
}

QByteArray generateInitializationVector() {
    QByteArray vector(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(vector.data()), int(vector.size())) != 1) return {};
    return vector;
}

void setShareInitializationVector(const QByteArray& vector) {
    QMutexLocker locker(&g_shareLock);
    g_shareVector = vector;
}

QByteArray shareInitializationVector() {
    // The copy to return is made before the lock is released, so a concurrent setter cannot change
    // it halfway.
    QMutexLocker locker(&g_shareLock);
    return g_shareVector;
}

}  // namespace QXAES256

}  // namespace skl::foundation
