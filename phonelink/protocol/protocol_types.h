#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Plain values shared by the message header, the models and the builders.
namespace skl::protocol {

using ByteData = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// The protocol version this side speaks.
inline constexpr int64_t kProtocolVersion = 4;

// Location of a range that does not exist, and the checksum and total size of
// a received long-form package.
inline constexpr uint64_t kNotFound = 0x7FFFFFFFFFFFFFFFull;

struct ProtocolRange {
    uint64_t location = kNotFound;
    uint64_t length = 0;
    friend bool operator==(const ProtocolRange&, const ProtocolRange&) = default;
};

struct ProtocolPoint {
    double x = 0, y = 0;
    friend bool operator==(const ProtocolPoint&, const ProtocolPoint&) = default;
};

struct ProtocolSize {
    double width = 0, height = 0;
    friend bool operator==(const ProtocolSize&, const ProtocolSize&) = default;
};

struct ProtocolRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ProtocolRect&, const ProtocolRect&) = default;
};

// An RGB colour with alpha, every component 0-1.
struct ProtocolColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const ProtocolColor&, const ProtocolColor&) = default;
};

// The category byte of a package.
enum class SKLProtocolCategory : uint64_t {
    ApplicationInfo = 1,
    DeviceInfo = 2,
    LanguageCommand = 3,
    Text = 4,
    DebugRequest = 5,
    ConnectStatus = 6,
    MediaCommand = 7,
    LaserPoint = 8,
    PresentScreenSize = 9,
    AppMode = 10,
    Stroke = 15,
    CloudShareLink = 16,
    SignTime = 17,
    InitConnect = 25,
    StatusNotification = 27,
    RequestToSend = 28,
    FileInfo = 29,
    FileTransfer = 30,
    PlainString = 31,
};

constexpr uint64_t CategoryValue(SKLProtocolCategory c) {
    return static_cast<uint64_t>(c);
}

// Categories above this one use the long header (GUID, 32-bit size, no footer).
inline constexpr uint64_t kLastShortFormCategory = 25;
constexpr bool IsLongFormCategory(uint64_t category) {
    return category > kLastShortFormCategory;
}

// Converts a coordinate or size to the integer whose low bytes travel:
// truncation toward zero, NaN as 0, values beyond 64 bits saturated.
int64_t TruncateToInt64(double value);

// Little-endian helpers; width is 1-8 bytes.
void AppendLittleEndian(ByteData& out, uint64_t value, size_t width);
uint64_t ReadLittleEndian(ByteView bytes);

}  // namespace skl::protocol
