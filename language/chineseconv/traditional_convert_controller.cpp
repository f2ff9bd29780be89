/*
 * Runs one string at a time through the table converter. convert copies the text into a zero-ended
 * buffer, loads the tables, converts, trims the result and releases the tables, all under one
 * lock, so each call with a string makes its own load. The folder is shared state behind the same
 * lock: traditionalStringFromSimplifiedString reads it first, then hands it to convert.
 */
#include "language/chineseconv/traditional_convert_controller.h"

#include <cstdio>
#include <vector>

#include "language/chineseconv/tst_convert.h"

namespace {

// Serialises load, conversion and release: the tables are process-wide.
std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}

std::string& ResourceFolder() {
    static std::string folder;
    return folder;
}

// Format characters (category Cf) as code-point ranges.
struct Range {
    char32_t first, last;
};
constexpr Range kFormatRanges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

bool IsControlOrFormat(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    for (const Range& r : kFormatRanges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// Works on code points, so a surrogate pair is tested and dropped as one: DB40 DC01 gives 0x10000
// + (0x340 << 10) + 1 = U+E0001, a format character, and goes whole. A lone surrogate is tested by
// its own value, which is in no range, and ends the trimming.
std::u16string TrimControlAndFormat(const std::u16string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        const bool pair = begin + 1 < end && IsHigh(text[begin]) && IsLow(text[begin + 1]);
        const char32_t c = pair ? 0x10000 + ((text[begin] - 0xD800) << 10) + (text[begin + 1] - 0xDC00) : text[begin];
        if (!IsControlOrFormat(c)) break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        // Measured from begin, so a unit already trimmed at the front is never paired with one at
        // the end.
        const bool pair = end - begin >= 2 && IsLow(text[end - 1]) && IsHigh(text[end - 2]);
        const char32_t c = pair ? 0x10000 + ((text[end - 2] - 0xD800) << 10) + (text[end - 1] - 0xDC00) : text[end - 1];
        if (!IsControlOrFormat(c)) break;
        end -= pair ? 2 : 1;
    }
    return text.substr(begin, end - begin);
}

void TraditionalConvertController::setResourceDirectory(const std::string& folder) {
    std::lock_guard<std::mutex> guard(ClassLock());
    ResourceFolder() = folder;
}

std::string TraditionalConvertController::resourceDirectory() {
    std::lock_guard<std::mutex> guard(ClassLock());
    return ResourceFolder();
}

std::optional<std::u16string> TraditionalConvertController::traditionalStringFromSimplifiedString(
    const std::optional<std::u16string>& simplified) {
    // resourceDirectory returns a copy and drops the lock before convert takes it; std::mutex is
    // not recursive, so the lock must not be held across this call.
    return convert(resourceDirectory(), simplified);
}

std::optional<std::u16string> TraditionalConvertController::convert(const std::string& folder,
                                                                    const std::optional<std::u16string>& simplified) {
    if (!simplified) return std::nullopt;
    std::lock_guard<std::mutex> guard(ClassLock());
    const int loaded = TST_Initial(folder.c_str());
    std::printf("TST_Initial=%d\n", loaded);

    // The input up to its first zero unit, as the library reads it.
    const std::u16string& text = *simplified;
    const size_t length = text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0');
    std::vector<uint16_t> input(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    input.push_back(0);
    // At least one unit long, since the converter refuses a capacity below 1 and empty input still
    // needs its terminator.
    std::vector<uint16_t> output(3 * length + 1, 0);
    const int converted =
        TST_Big5_GB_SentenceConvert(input.data(), output.data(), static_cast<int32_t>(output.size()), 1, 0);
    std::printf("TST_Big5_GB_SentenceConvert=%d\n", converted);
    std::fflush(stdout);

    // The fallback is the whole input, including what follows a zero unit.
    std::optional<std::u16string> result = simplified;
    if (loaded == 1 && converted == 1) {
        // Mode 1 keeps the length: the first `length` units are the result.
        result =
            TrimControlAndFormat(std::u16string(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    // Needed after a failed load too, as TST_Initial leaves the files it had already mapped in
    // place.
    TST_Release();
    return result;
}
