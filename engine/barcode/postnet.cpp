/*
 * Reads a code held in bar heights straight from the image. For one row, each bar crossed is
 * traced up and down, the tall ones are kept, the short ones are restored from the gaps between
 * them, and groups of five are decoded in either direction. DecodePostnet does this from the top,
 * from the bottom and around the middle, and accepts a text only when two of these passes share
 * it.
 */
#include "barcode/postnet.h"

#include <cstring>

#include "barcode/barcode_types.h"
#include "barcode/image_rows.h"
#include "barcode/symbol_frame.h"

namespace engine::barcode {
namespace {

// The shortest symbol has 14 tall bars, so a row crossing fewer cannot be rebuilt.
constexpr int kMinBars = 14;

// Follows a bar from (x, row) towards higher (step 1) or lower (step -1)
// rows, drifting at most one column a row; the number of rows continued.
int TraceBar(const ScanImage& image, int x, int row, int step) {
    int rows = 0;
    for (int y = row + step; y >= 0 && y < image.height; y += step) {
        // Straight on is tried before either side, so x moves only when the bar leaves its column;
        // this follows slightly tilted bars.
        const uint8_t* r = image.Row(y);
        if (image.IsDark(r, x)) {
        } else if (x + 1 < image.width && image.IsDark(r, x + 1)) {
            ++x;
        } else if (x - 1 >= 0 && image.IsDark(r, x - 1)) {
            --x;
        } else {
            break;
        }
        ++rows;
    }
    return rows;
}

// One row's reading in one direction: the digits before the check digit as
// text; false when a group or the check digit fails.
bool DecodeSequence(const int32_t* sequence, int count, bool reversed, char* text) {
    int32_t data[kMaxRuns];
    const int dataCount = count - 2;
    // Both frame bars are dropped, and reversing the whole sequence also reverses the bars within
    // each digit.
    for (int i = 0; i < dataCount; ++i) data[i] = reversed ? sequence[count - 2 - i] : sequence[1 + i];
    int digits[kMaxRuns / 5];
    if (!DecodePostnetDigits(data, dataCount, digits)) return false;
    const int digitCount = dataCount / 5;
    // Every two-tall pattern read backwards is another digit pattern (22111, a 0, becomes 11122, a
    // 1), so only this check can reject the wrong direction.
    if (!CheckPostnetDigit(digits, digitCount)) return false;
    for (int i = 0; i < digitCount - 1; ++i) text[i] = static_cast<char>('0' + digits[i]);
    text[digitCount - 1] = '\0';
    return true;
}

// Reads one row with the pass's direction order; on success the text and the
// length (data bars) of the pass.
bool ReadRow(const BITMAPPTR* image, int row, int pass, BarcodeResult* result) {
    int32_t heights[kMaxRuns], columns[kMaxRuns];
    int count = 0;
    bool fewShort = false;
    if (!TraceBarHeights(image, heights, &count, columns, row) ||
        !RebuildBarSequence(heights, &count, columns, &fewShort))
        return false;
    // Passes 1 and 3 read forward first, pass 2 reversed first; few short
    // bars turn the order round.
    bool reversedFirst = pass == 2;
    if (fewShort) reversedFirst = !reversedFirst;
    char text[kSlotTextSize] = {};
    if (!DecodeSequence(heights, count, reversedFirst, text) && !DecodeSequence(heights, count, !reversedFirst, text))
        return false;
    // The result is filled only after a full decode, so a pass that read nothing keeps length 0,
    // which the agreement test relies on.
    std::memcpy(result->text, text, kSlotTextSize);
    result->length = count - 2;
    return true;
}

}  // namespace

bool TraceBarHeights(const BITMAPPTR* image, int32_t* heights, int* barCount, int32_t* columns, int row) {
    ScanImage scan;
    *barCount = 0;
    if (!ScanImage::From(image, &scan) || row < 0 || row >= scan.height) return false;
    const uint8_t* r = scan.Row(row);
    // A bar touching the left edge of the image counts as a bar too.
    bool afterBackground = true;
    int n = 0;
    for (int c = 0; c < scan.width && n < kMaxRuns; ++c) {
        if (!scan.IsDark(r, c)) {
            afterBackground = true;
            continue;
        }
        if (!afterBackground) continue;
        // The two traces leave out the starting row, hence the added 1.
        heights[n] = TraceBar(scan, c, row, 1) + TraceBar(scan, c, row, -1) + 1;
        columns[n] = c;
        ++n;
        afterBackground = false;
    }
    *barCount = n;
    return n >= kMinBars;
}

bool RebuildBarSequence(int32_t* heights, int* count, const int32_t* columns, bool* fewShort) {
    const int n = *count;
    if (n <= 0 || n > kMaxRuns) return false;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += heights[i];
    const double mean = sum / n;
    // With 14 bars of height 20 and 18 of height 8 the mean is 13.25 and the limit 10.6, so the
    // short ones drop out. A row that crosses only tall bars has them all near the mean and keeps
    // them.
    int32_t tall[kMaxRuns];
    int talls = 0;
    for (int i = 0; i < n; ++i)
        if (heights[i] >= 0.8 * mean) tall[talls++] = columns[i];
    int intervals = 0, fewLimit = 0;
    // Two frame bars and two tall bars per digit: 14 means 6 digits, 32 bars and 31 gaps; 22 means
    // 10 digits and 51 gaps; 26 means 12 digits and 61 gaps.
    switch (talls) {
        case 14: intervals = 31, fewLimit = 20; break;
        case 22: intervals = 51, fewLimit = 32; break;
        case 26: intervals = 61, fewLimit = 35; break;
        default: return false;
    }
    *fewShort = n < fewLimit;
    const int pitch = (tall[talls - 1] - tall[0]) / intervals;
    // Prevents a division by zero below when the bars stand closer than a pixel apart.
    if (pitch <= 0) return false;
    int32_t sequence[kMaxRuns];
    int length = 0;
    sequence[length++] = 2;
    for (int i = 1; i < talls; ++i) {
        // The gap in pitches, rounded: at pitch 10, tall bars 29 pixels apart are 3 steps apart,
        // so 2 short bars go between them.
        const int steps = static_cast<int>(static_cast<double>(tall[i] - tall[i - 1]) / pitch + 0.5);
        for (int s = 1; s < steps; ++s) {
            if (length >= kMaxRuns - 1) return false;
            sequence[length++] = 1;
        }
        sequence[length++] = 2;
    }
    // Rounding can add or lose bars; any total that does not fit a symbol size is refused before
    // heights is overwritten.
    if (length != 32 && length != 52 && length != 62) return false;
    std::memcpy(heights, sequence, sizeof(int32_t) * length);
    *count = length;
    return true;
}

bool DecodePostnetDigits(const int32_t* data, int dataCount, int* digits) {
    for (int k = 0; k * 5 + 5 <= dataCount; ++k) {
        digits[k] = LookupPattern(data + 5 * k, 5, kPostnetDigitPatterns.data(), 10);
        if (digits[k] < 0) return false;
    }
    return true;
}

bool CheckPostnetDigit(const int* digits, int digitCount) {
    if (digitCount < 1) return false;
    int sum = 0;
    for (int i = 0; i < digitCount - 1; ++i) sum += digits[i];
    // A digit sum of 27 needs check digit 3; the outer modulo turns the 10 of a sum such as 20
    // into 0.
    return digits[digitCount - 1] == (10 - sum % 10) % 10;
}

bool DecodePostnet(const BITMAPPTR* image, char* text, int32_t* length, int mode) {
    ScanImage scan;
    if (!(mode & kModePostnet) || !ScanImage::From(image, &scan)) return false;
    BarcodeResult passes[3] = {};
    const int height = scan.height;
    int r1 = -1;
    for (int r = 0; r < height && r1 < 0; ++r)
        if (ReadRow(image, r, 1, &passes[0])) r1 = r;
    if (r1 < 0) return false;
    // If no lower row reads, r2 stays at r1, the middle pass is skipped and no two passes can
    // agree.
    int r2 = r1;
    for (int r = height - 1; r > r1; --r) {
        if (ReadRow(image, r, 2, &passes[1])) {
            r2 = r;
            break;
        }
    }
    // Outward from the middle: m, m + 1, m - 1, m + 2, ... while strictly
    // between the rows of passes 1 and 2.
    int m = (r1 + r2) / 2;
    for (int offset = 1; r1 < m && m < r2; ++offset) {
        if (ReadRow(image, m, 3, &passes[2])) break;
        m += offset % 2 == 1 ? offset : -offset;
    }
    // The length test keeps two unread passes, whose texts are both empty, from counting as
    // agreement.
    auto agree = [&](int a, int b) {
        return passes[a].length != 0 && passes[b].length != 0 && std::strcmp(passes[a].text, passes[b].text) == 0;
    };
    const BarcodeResult* chosen = nullptr;
    if (agree(2, 1) || agree(2, 0))
        chosen = &passes[2];
    else if (agree(1, 0))
        chosen = &passes[1];
    if (chosen == nullptr) return false;
    std::memcpy(text, chosen->text, kSlotTextSize);
    *length = chosen->length;
    return true;
}

}  // namespace engine::barcode
