/*
 * Steps through the bytes of a typed settings file once, front to back, measuring each value
 * without decoding it. One cursor over the caller's buffer is the shared state, and every read
 * checks the bytes left before moving it. A failed check returns false, which travels up through
 * the && chains and loops to the entry function. Maps and lists call the variant step for their
 * elements, and that step calls them back one level deeper, so the depth argument bounds the
 * recursion.
 */
#include "foundation/settings/typed_settings_check.h"

#include <cstdint>
#include <string_view>

namespace {

// Qt's type identifiers (QMetaType::Type) of the values the walk knows.
enum TypeId : uint32_t {
    kUnknown = 0,
    kBool = 1,
    kInt = 2,
    kUInt = 3,
    kLongLong = 4,
    kULongLong = 5,
    kDouble = 6,
    kQChar = 7,
    kVariantMap = 8,
    kVariantList = 9,
    kString = 10,
    kStringList = 11,
    kByteArray = 12,
    kBitArray = 13,
    kDate = 14,
    kTime = 15,
    kDateTime = 16,
    kUrl = 17,
    kRect = 19,
    kRectF = 20,
    kSize = 21,
    kSizeF = 22,
    kLine = 23,
    kLineF = 24,
    kPoint = 25,
    kPointF = 26,
    kVariantHash = 28,
    kUuid = 30,
    kLong = 32,
    kShort = 33,
    kChar = 34,
    kULong = 35,
    kUShort = 36,
    kUChar = 37,
    kFloat = 38,
    kSChar = 40,
    kByteArrayList = 49,
    kNullptr = 51,
    kChar16 = 56,
    kChar32 = 57,
};

// Marks a null string or byte array, as distinct from an empty one of length 0; no bytes follow
// it.
constexpr uint32_t kNullLength = 0xFFFFFFFFu;
// Smallest stream sizes: a string or byte array (its length), a variant
// (type and null flag).
constexpr size_t kMinString = 4;
constexpr size_t kMinVariant = 5;

// Keeps m_pos at or below m_size, so m_size - m_pos cannot wrap. After a false return the position
// may lie inside a value, so the walk must stop there.
class Walker {
public:
    Walker(const char* data, size_t size) : m_data(reinterpret_cast<const uint8_t*>(data)), m_size(size) {}

    // Compares with the bytes left instead of testing m_pos + n, a sum that could wrap for a huge
    // n.
    bool skip(size_t n) {
        if (n > m_size - m_pos) return false;
        m_pos += n;
        return true;
    }
    // Big-endian, the default byte order of QDataStream: the bytes 00 00 01 02 give 258.
    bool readU32(uint32_t* value) {
        if (4 > m_size - m_pos) return false;
        const uint8_t* p = m_data + m_pos;
        *value = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                 static_cast<uint32_t>(p[2]) << 8 | p[3];
        m_pos += 4;
        return true;
    }
    bool readU8(uint8_t* value) {
        if (m_pos >= m_size) return false;
        *value = m_data[m_pos++];
        return true;
    }
    // A count of elements each at least `minimum` bytes long.
    bool count(size_t minimum, uint32_t* n) { return readU32(n) && *n <= (m_size - m_pos) / minimum; }
    // A QString or QByteArray: a byte length (all ones for null), the bytes.
    bool bytes(bool text, std::string_view* out = nullptr) {
        uint32_t length = 0;
        if (!readU32(&length)) return false;
        // `out` stays untouched here, so a caller's empty view stands for null as well.
        if (length == kNullLength) return true;
        // Text is UTF-16, two bytes to a unit, so an odd length such as 7 cannot be a string.
        if (text && (length & 1) != 0) return false;
        // The view points into the caller's buffer and is set only if the whole length fits;
        // otherwise the skip below fails.
        if (out != nullptr && length <= m_size - m_pos) {
            *out = std::string_view(reinterpret_cast<const char*>(m_data + m_pos), length);
        }
        return skip(length);
    }
    bool stringList(bool text) {
        uint32_t n = 0;
        if (!count(kMinString, &n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (!bytes(text)) return false;
        }
        return true;
    }
    bool map(int depth) {
        uint32_t n = 0;
        // An entry needs at least 4 + 5 = 9 bytes, so with 90 bytes left a count of 11 is refused
        // before the loop starts.
        if (!count(kMinString + kMinVariant, &n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (!bytes(true) || !variant(depth)) return false;
        }
        return true;
    }
    bool list(int depth) {
        uint32_t n = 0;
        if (!count(kMinVariant, &n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (!variant(depth)) return false;
        }
        return true;
    }
    // A QTimeZone: its IANA identifier, or a marker and the fields of an
    // offset zone.
    bool timeZone() {
        std::string_view id;
        if (!bytes(true, &id)) return false;
        static constexpr char16_t kOffsetMarker[] = u"OffsetFromUtc";
        // The array holds 14 units with its terminator, so the marker is 13 units, or 26 bytes.
        // Any other length is an ordinary identifier with nothing after it.
        bool marker = id.size() == 2 * (sizeof(kOffsetMarker) / 2 - 1);
        for (size_t i = 0; marker && i < id.size() / 2; ++i) {
            // Joins two big-endian bytes into one unit; the uint8_t casts stop a byte of 0x80 or
            // more from being sign-extended.
            const auto unit =
                static_cast<char16_t>(static_cast<uint8_t>(id[2 * i]) << 8 | static_cast<uint8_t>(id[2 * i + 1]));
            marker = unit == kOffsetMarker[i];
        }
        if (!marker) return true;
        return bytes(true) && skip(4) && bytes(true) && bytes(true) && skip(4) && bytes(true);
    }
    bool dateTime() {
        uint8_t timeKind = 0;
        // Day number, milliseconds and kind take 13 bytes. Kind 2 adds a 4-byte UTC offset and
        // kind 3 a time zone; other kinds end here.
        if (!skip(8 + 4) || !readU8(&timeKind)) return false;
        if (timeKind == 2) return skip(4);
        if (timeKind == 3) return timeZone();
        return true;
    }
    bool variant(int depth) {
        // Values of the top map are at depth 0 and elements of a list inside it at depth 1, so
        // depth 63 is the last accepted. This also bounds the call stack.
        if (depth >= kTypedSettingsMaxDepth) return false;
        uint32_t type = 0;
        // The skipped byte is the null flag. It is not examined: a value flagged null is still
        // measured by its type.
        if (!readU32(&type) || !skip(1)) return false;
        switch (type) {
            case kUnknown:
            case kNullptr: return true;
            case kBool:
            case kChar:
            case kSChar:
            case kUChar: return skip(1);
            case kShort:
            case kUShort:
            case kQChar:
            case kChar16: return skip(2);
            case kInt:
            case kUInt:
            case kChar32:
            case kTime: return skip(4);
            case kLongLong:
            case kULongLong:
            case kLong:
            case kULong:
            case kDouble:
            case kFloat:  // written as a double at the stream's default precision
            case kDate:
            case kSize:
            case kPoint: return skip(8);
            // Four 4-byte integers or two 8-byte doubles both make 16 bytes; the floating
            // rectangle and line below have four doubles, 32 bytes.
            case kRect:
            case kLine:
            case kSizeF:
            case kPointF:
            case kUuid: return skip(16);
            case kRectF:
            case kLineF: return skip(32);
            case kString: return bytes(true);
            case kByteArray:
            case kUrl: return bytes(false);
            case kBitArray: {
                // Streams of Qt 6 give a bit array a 64-bit length.
                uint32_t high = 0, low = 0;
                if (!readU32(&high) || !readU32(&low)) return false;
                const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
                // Checked in bits before rounding up, so bits + 7 cannot wrap. With 2 bytes left,
                // 17 bits are refused, while 9 bits pass and take (9 + 7) / 8 = 2 bytes.
                if (bits > static_cast<uint64_t>(m_size - m_pos) * 8) return false;
                return skip(static_cast<size_t>((bits + 7) / 8));
            }
            case kDateTime: return dateTime();
            case kStringList: return stringList(true);
            case kByteArrayList: return stringList(false);
            case kVariantList: return list(depth + 1);
            case kVariantMap:
            case kVariantHash: return map(depth + 1);
            default: return false;  // user types and types the settings never hold
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

// A null pointer passes only with size 0, while an empty buffer with a real pointer fails for want
// of the 8 header bytes. Bytes after the map are not looked at.
bool typedSettingsFitTheirSize(const char* data, size_t size) {
    if (data == nullptr) return size == 0;
    Walker walker(data, size);
    // Magic and version, then the map of keys to values.
    return walker.skip(8) && walker.map(0);
}
