/*
 * Tests hex parsing, keyed scrambling, RC4, AES-256 and Base64 against results obtained
 * independently where possible. AES output is compared with the openssl command-line tool in both
 * directions, RC4 with known vectors, and Base64 with Qt's own encoder. The remaining cases fix
 * the behaviour at the edges: null pointers, zero lengths, damaged input and wrong keys. A refused
 * input generally shows as a null result or false, which is why many checks ask isNull() instead
 * of comparing with an empty array.
 */
#include "foundation/encoding/aes256.h"
#include "foundation/encoding/base64.h"
#include "foundation/encoding/encode_controller.h"

#include "testkit/temp_dir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Runs `openssl enc -aes-256-cbc` over the input with a raw key and vector.
QByteArray opensslEnc(bool decrypt, const QByteArray& key, const QByteArray& iv, const QByteArray& input) {
    QProcess p;
    // -K passes the key itself, not a password, so openssl derives nothing and adds no salt
    // header. The output can then be compared byte for byte.
    QStringList args = {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"),
                        QStringLiteral("-K"),  QString::fromLatin1(key.toHex()),
                        QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())};
    if (decrypt) args << QStringLiteral("-d");
    p.start(QStringLiteral("openssl"), args);
    p.write(input);
    // End of input makes openssl write the last, padded block and exit; without it the wait below
    // would run into its timeout.
    p.closeWriteChannel();
    // A timeout or a non-zero exit code gives a null array.
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

}  // namespace

TEST(EncodeController, HexText) {
    // Three valid digits are refused because a byte needs two; "0g" has an even length but a
    // character that is no hex digit.
    EXPECT_EQ(QXEncodeController::isValidHexCharData_dataLen("0aF", 3), 0);
    EXPECT_EQ(QXEncodeController::isValidHexCharData_dataLen("0g", 2), 0);
    // An empty text is valid, a null pointer is not, although both have length 0.
    EXPECT_EQ(QXEncodeController::isValidHexCharData_dataLen("", 0), 1);
    EXPECT_EQ(QXEncodeController::isValidHexCharData_dataLen(nullptr, 0), 0);
    // The conversion doesn't stop at 'f': 'z' is 10 + 25 = 35. A character that is neither digit
    // nor letter, like '#', comes back as its own code, so the result alone doesn't show whether
    // the input was hex.
    EXPECT_EQ(QXEncodeController::intValueOfHexChar('z'), 35);
    EXPECT_EQ(QXEncodeController::intValueOfHexChar('#'), '#');
    int len = -1;
    EXPECT_EQ(QXEncodeController::allocHexBytesFromHexCharData_dataLen_retLen("0aFF", 4, &len), bytes("0aff"));
    EXPECT_EQ(len, 2);
    EXPECT_TRUE(QXEncodeController::allocHexBytesFromHexCharData_dataLen_retLen("0aF", 3, &len).isNull());
}

TEST(EncodeController, ScramblingRoundTripsAndChecksumCatchesDamage) {
    const QByteArray source("The quick brown fox");
    const QByteArray key("k3y!");
    auto u = [](const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); };
    int len = 0;
    const QByteArray scrambled = QXEncodeController::allocEncodeDataWithSource_sourceLen_keyByte_keyLen_retLen(
        u(source), int(source.size()), u(key), int(key.size()), &len);
    // Scrambling adds two bytes, here 19 to 21, and decoding has to take them off again.
    ASSERT_EQ(len, source.size() + 2);
    // Only the first 19 bytes are compared. The whole arrays differ in length and would be unequal
    // even if nothing had been scrambled.
    EXPECT_NE(scrambled.left(source.size()), source);
    EXPECT_EQ(QXEncodeController::allocDecodeDataWithSource_sourceLen_keyByte_keyLen_retLen(
                  u(scrambled), int(scrambled.size()), u(key), int(key.size()), &len),
              source);
    EXPECT_EQ(len, source.size());

    QByteArray damaged = scrambled;
    // Flips a single bit of the fourth byte. Decoding must then return null and reset the length
    // to 0, not hand out altered text.
    damaged[3] = char(damaged[3] ^ 0x10);
    EXPECT_TRUE(QXEncodeController::allocDecodeDataWithSource_sourceLen_keyByte_keyLen_retLen(
                    u(damaged), int(damaged.size()), u(key), int(key.size()), &len)
                    .isNull());
    EXPECT_EQ(len, 0);
    const QByteArray other("other");
    EXPECT_TRUE(QXEncodeController::allocDecodeDataWithSource_sourceLen_keyByte_keyLen_retLen(
                    u(scrambled), int(scrambled.size()), u(other), int(other.size()), &len)
                    .isNull());
    // An empty source is refused even with a valid key.
    EXPECT_TRUE(
        QXEncodeController::allocEncodeDataWithSource_sourceLen_keyByte_keyLen_retLen(u(source), 0, u(key), 4, &len)
            .isNull());
}

TEST(EncodeController, RC4PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        QXRC4Key key;
        ASSERT_TRUE(
            QXEncodeController::RC4Init_keyLen_key(reinterpret_cast<const uint8_t*>(c.key), int(strlen(c.key)), &key));
        QByteArray buffer(c.plain);
        // Two calls continue one key stream.
        const int half = int(buffer.size()) / 2;
        auto* b = reinterpret_cast<uint8_t*>(buffer.data());
        // For "Plaintext" the calls take 4 and 5 bytes. The joined result matches the vector only
        // if the key object keeps its position between them.
        ASSERT_TRUE(QXEncodeController::RC4Works_dataLen_key(b, half, &key));
        ASSERT_TRUE(QXEncodeController::RC4Works_dataLen_key(b + half, int(buffer.size()) - half, &key));
        EXPECT_EQ(buffer.toHex(), QByteArray(c.cipherHex)) << c.key;

        // Decryption is the same operation as encryption but must start at the beginning of the
        // key stream. The first key object has already moved on, so a fresh one is set up.
        QXRC4Key again;
        QXEncodeController::RC4Init_keyLen_key(reinterpret_cast<const uint8_t*>(c.key), int(strlen(c.key)), &again);
        QXEncodeController::RC4Works_dataLen_key(b, int(buffer.size()), &again);
        EXPECT_EQ(buffer, QByteArray(c.plain));
    }
    QXRC4Key key;
    const uint8_t zero[] = {0, 1};
    EXPECT_FALSE(QXEncodeController::RC4Init_keyLen_key(zero, 0, &key));
    // This key is refused although its length is not zero.
    EXPECT_FALSE(QXEncodeController::RC4Init_keyLen_key(zero, 2, &key));
    EXPECT_FALSE(QXEncodeController::RC4Works_dataLen_key(nullptr, 4, &key));
}

TEST(AES256, AgreesWithOpensslBothWays) {
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) GTEST_SKIP() << "no openssl tool";
    const QString key = QStringLiteral("a key that is longer than thirty-two bytes");
    // AES-256 takes 32 key bytes, so the longer text is cut there. Both sides agree only if the
    // class cuts its UTF-8 form in the same way.
    const QByteArray keyBlock = key.toUtf8().left(32);
    const QByteArray iv = QXAES256::generateInitializationVector();
    ASSERT_EQ(iv.size(), 16);
    // The lengths 0, 16 and 1000 cover an empty input, an exact block and a partial last block.
    for (const QByteArray& plain : {QByteArray(""), QByteArray("sixteen bytes!!!"), QByteArray(1000, 'z')}) {
        const QByteArray ours = QXAES256::AES256EncryptDataWithKey_initializationVector(plain, key, iv);
        // Padding always adds 1 to 16 bytes, so a full block grows too: 0 becomes 16, 16 becomes
        // 32, and 1000 becomes (62 + 1) * 16 = 1008.
        EXPECT_EQ(ours.size(), (plain.size() / 16 + 1) * 16);
        EXPECT_EQ(opensslEnc(false, keyBlock, iv, plain), ours);
        EXPECT_EQ(opensslEnc(true, keyBlock, iv, ours), plain);
        EXPECT_EQ(
            QXAES256::AES256DecryptDataWithKey_initializationVector(opensslEnc(false, keyBlock, iv, plain), key, iv),
            plain);
    }
    // A short key is filled with zero bytes; no vector means sixteen zero bytes.
    const QByteArray shortKeyBlock = QByteArray("short") + QByteArray(27, '\0');
    // The 5 letters and 27 zero bytes make up the 32-byte key that openssl is given.
    EXPECT_EQ(QXAES256::AES256EncryptDataWithKey(QByteArray("abc"), QStringLiteral("short")),
              opensslEnc(false, shortKeyBlock, QByteArray(16, '\0'), QByteArray("abc")));
}

TEST(AES256, WrongKeyAndVectors) {
    const QByteArray secret("attack at dawn, bring snacks");
    const QByteArray cipher = QXAES256::AES256EncryptDataWithKey(secret, QStringLiteral("right"));
    const QByteArray wrong = QXAES256::AES256DecryptDataWithKey(cipher, QStringLiteral("wrong"));
    EXPECT_NE(wrong, secret);  // null when the padding check fails, else other bytes
    // Ciphertext comes in whole 16-byte blocks, so 15 bytes cannot be decrypted under any key.
    EXPECT_TRUE(QXAES256::AES256DecryptDataWithKey(QByteArray(15, 'x'), QStringLiteral("right")).isNull());
    // Two random 16-byte vectors coincide with negligible probability, so equality would mean a
    // constant result.
    EXPECT_NE(QXAES256::generateInitializationVector(), QXAES256::generateInitializationVector());
    QXAES256::setShareInitializationVector(QByteArray("v"));
    EXPECT_EQ(QXAES256::shareInitializationVector(), QByteArray("v"));
}

TEST(Base64, Alphabets) {
    // The bits of fb ff split into 62, 63 and 60, with two zero bits filled in. 62 and 63 are the
    // two values where the alphabets differ: "+/" against "-_". 60 is "8" in both.
    EXPECT_EQ(QXBase64::base64EncodedStandardString(bytes("fbff")), QStringLiteral("+/8="));
    EXPECT_EQ(QXBase64::base64EncodedWebSafeString(bytes("fbff")), QStringLiteral("-_8="));
    EXPECT_EQ(QXBase64::base64EncodedStandardString(QByteArray()), QStringLiteral(""));
    EXPECT_TRUE(QXBase64::base64EncodedStringWithTable(QByteArray("x"), nullptr).isNull());
    EXPECT_EQ(QXBase64::dataWithBase64EncodedStandardString(QStringLiteral("QQ==")), QByteArray("A"));
    // Nothing may follow the padding, and a character outside the alphabet is refused even where
    // padding is expected.
    EXPECT_TRUE(QXBase64::dataWithBase64EncodedStandardString(QStringLiteral("QQ==A")).isNull());
    EXPECT_TRUE(QXBase64::dataWithBase64EncodedStandardString(QStringLiteral("QQ=é")).isNull());
    EXPECT_EQ(QXBase64::dataWithBase64EncodedStandardString(QString()), QByteArray(""));

    QByteArray all;
    // Data with all 256 byte values shows that zero bytes and bytes above 127 survive.
    for (int i = 0; i < 256; ++i) all.append(char(i));
    // The lengths leave 0, 1 and 2 bytes after the last group of three, for example 3, 4 and 2,
    // which covers each form of padding.
    for (int n : {0, 1, 2, 3, 4, 100, 256}) {
        const QByteArray data = all.left(n);
        EXPECT_EQ(QXBase64::base64EncodedStandardString(data), QString::fromLatin1(data.toBase64()));
        EXPECT_EQ(QXBase64::dataWithBase64EncodedStandardString(QXBase64::base64EncodedStandardString(data)), data);
        EXPECT_EQ(QXBase64::dataWithBase64EncodedWebSafeString(QXBase64::base64EncodedWebSafeString(data)), data);
    }
}
