#include "barcode/barcode_scan.h"

#include <cstring>
#include <memory>
#include <new>

#include "barcode/codabar.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/code93.h"
#include "barcode/ean13.h"
#include "barcode/ean8.h"
#include "barcode/image_rows.h"
#include "barcode/industrial_2of5.h"
#include "barcode/interleaved_2of5.h"
#include "barcode/matrix_2of5.h"
#include "barcode/postnet.h"
#include "barcode/upce.h"

namespace engine::barcode {
namespace {

struct DecoderEntry {
    BarcodeDecoder decode;
    bool longestWins;  // EAN/UPC: the pass with the longest reading
    bool unchecked;    // two of five: no check character guards a reading
    bool weakCheck;    // UPC-E: the parity pattern is the only check
    BarcodeKind kind;
};

constexpr DecoderEntry kDecoders[] = {
    {DecodeCode128, false, false, false, BarcodeKind::kCode128},
    {DecodeEan13, true, false, false, BarcodeKind::kEan13},
    {DecodeEan8, true, false, false, BarcodeKind::kEan8},
    {DecodeUpcE, true, false, true, BarcodeKind::kUpcE},
    {DecodeCode93, false, false, false, BarcodeKind::kCode93},
    {DecodeCode39, false, false, false, BarcodeKind::kCode39},
    {DecodeIndustrialTwoOfFive, false, true, false, BarcodeKind::kIndustrial25},
    {DecodeInterleavedTwoOfFive, false, true, false, BarcodeKind::kInterleaved25},
    {DecodeCodabar, false, false, false, BarcodeKind::kCodabar},
    {DecodeTwoOfFive, false, true, false, BarcodeKind::kMatrix25},
};
// Digits of a UPC-E symbol without its add-on.
constexpr size_t kUpcEDigits = 8;
constexpr int kNoPass = -1;  // no pass of the three is taken
constexpr int kDecoderCount = sizeof(kDecoders) / sizeof(kDecoders[0]);
static_assert(kDecoderCount == 10);

struct ScanState {
    BarcodeResult slots[kDecoderCount][3];
    int32_t rowRuns[kDecoderCount][3];  // runs of the row each slot was read on
    BarcodeRunList runList;
};

// Runs every decoder on one row with the pass's slots; true when any read.
bool ReadRow(const BITMAPPTR* image, int row, int pass, int mode, ScanState& state) {
    std::memset(state.runList.runs, 0, sizeof state.runList.runs);
    ExtractRowRuns(image, state.runList.runs, &state.runList.count, row);
    bool any = false;
    for (int d = 0; d < kDecoderCount; ++d) {
        BarcodeResult& slot = state.slots[d][pass];
        if (kDecoders[d].decode(slot.text, &slot.length, state.runList.runs, state.runList.count, mode)) {
            state.rowRuns[d][pass] = state.runList.count;
            any = true;
        }
    }
    return any;
}

bool Agree(const BarcodeResult& a, const BarcodeResult& b) {
    return a.length != 0 && b.length != 0 && std::strcmp(a.text, b.text) == 0;
}

// The pass whose reading another pass confirms; kNoPass when no two agree.
int AgreeingPass(const BarcodeResult* slots) {
    if (Agree(slots[2], slots[1]) || Agree(slots[2], slots[0])) return 2;
    if (Agree(slots[1], slots[0])) return 1;
    return kNoPass;
}

// The same, counting only readings that cover every run of their row (a
// symbol inside a longer row may be a piece of another symbol).
int ConfirmedPass(const BarcodeResult* slots, const int32_t* rowRuns) {
    BarcodeResult whole[3];
    for (int p = 0; p < 3; ++p) {
        whole[p] = slots[p];
        if (whole[p].length != rowRuns[p]) whole[p].length = 0;
    }
    return AgreeingPass(whole);
}

// The pass a decoder's reading is taken from, or kNoPass. A two-of-five
// reading, which no check character guards, needs a second pass that reads
// the same text: a row that crosses only part of a tilted symbol can look
// like a shorter symbol of the same code.
int ChoosePass(const DecoderEntry& decoder, const BarcodeResult* slots, const int32_t* rowRuns, bool confirmed) {
    if (decoder.weakCheck) {
        // Only a reading that another pass repeats, the longest of those, and
        // none when two passes read different symbols (add-ons aside).
        for (int p = 0; p < 3; ++p)
            for (int q = p + 1; q < 3; ++q)
                if (slots[p].length != 0 && slots[q].length != 0 &&
                    std::strncmp(slots[p].text, slots[q].text, kUpcEDigits) != 0)
                    return kNoPass;
        int best = kNoPass;
        for (int p = 2; p >= 0; --p) {
            const bool repeated = Agree(slots[p], slots[(p + 1) % 3]) || Agree(slots[p], slots[(p + 2) % 3]);
            if (repeated && (best < 0 || slots[p].length > slots[best].length)) best = p;
        }
        return best;
    }
    const int l0 = slots[0].length, l1 = slots[1].length, l2 = slots[2].length;
    if (decoder.longestWins) {
        if (l2 >= l1 && l2 >= l0) return 2;
        if (l1 >= l0 && l1 >= l2) return 1;
        return 0;
    }
    if (decoder.unchecked) return confirmed ? ConfirmedPass(slots, rowRuns) : AgreeingPass(slots);
    const int agreeing = AgreeingPass(slots);
    return agreeing >= 0 ? agreeing : 0;
}

// The kind of a decoder's reading: the EAN-13 decoder writes a UPC-A symbol
// (first digit 0) without its leading 0, so 12 digits, or 14 and 17 with an
// add-on.
BarcodeKind KindOf(const DecoderEntry& decoder, const BarcodeResult& slot) {
    if (decoder.kind != BarcodeKind::kEan13) return decoder.kind;
    const size_t digits = std::strlen(slot.text);
    return digits == 12 || digits == 14 || digits == 17 ? BarcodeKind::kUpcA : BarcodeKind::kEan13;
}

}  // namespace

int DecodeRunList(const int32_t* runs, int count, int mode, RunListReading* found) {
    static_assert(kRunListDecoders == kDecoderCount);
    int n = 0;
    for (const DecoderEntry& decoder : kDecoders) {
        RunListReading& r = found[n];
        r.result = {};
        if (!decoder.decode(r.result.text, &r.result.length, runs, count, mode)) continue;
        r.kind = KindOf(decoder, r.result);
        r.unchecked = decoder.unchecked;
        r.weakCheck = decoder.weakCheck;
        ++n;
    }
    return n;
}

int CountRowTransitions(const BITMAPPTR* image, int row) {
    ScanImage scan;
    if (!ScanImage::From(image, &scan) || row < 0 || row >= scan.height) return 0;
    const uint8_t* r = scan.Row(row);
    int x = 0;
    while (x < scan.width && !scan.IsDark(r, x)) ++x;
    int count = 0;
    bool dark = true;
    for (; x < scan.width && count < kMaxRuns; ++x) {
        const bool pixelDark = scan.IsDark(r, x);
        if (pixelDark != dark) {
            ++count;
            dark = pixelDark;
        }
    }
    return count;
}

void ExtractRowRuns(const BITMAPPTR* image, int32_t* runs, int32_t* count, int row) {
    *count = 0;
    ScanImage scan;
    if (!ScanImage::From(image, &scan) || row < 0 || row >= scan.height) return;
    const uint8_t* r = scan.Row(row);
    int x = 0;
    // Leading light pixels: set bits, or in an 8-bit row only the value 255.
    if (scan.bitCount == 1) {
        while (x < scan.width && !scan.IsDark(r, x)) ++x;
    } else {
        while (x < scan.width && r[x] == 255) ++x;
    }
    int n = 0;
    int darkWidth = 0, lightWidth = 0;
    bool dark = true;
    for (; x < scan.width && n < kMaxRuns; ++x) {
        if (scan.IsDark(r, x)) {
            ++darkWidth;
            if (!dark) {
                runs[n++] = lightWidth;
                lightWidth = 0;
                dark = true;
            }
        } else {
            ++lightWidth;
            if (dark) {
                runs[n++] = darkWidth;
                darkWidth = 0;
                dark = false;
            }
        }
    }
    if (n < kMaxRuns && dark) runs[n++] = darkWidth;
    *count = n;
}

namespace {

bool ReadImage(const BITMAPPTR* image, char* out, int mode, bool confirmed, BarcodeReading* reading) {
    ScanImage scan;
    if (!ScanImage::From(image, &scan)) return false;
    const int height = scan.height;
    std::unique_ptr<int32_t[]> transitions(new (std::nothrow) int32_t[height]);
    if (!transitions) return false;
    int64_t sum = 0;
    int busyRows = 0;
    for (int r = 0; r < height; ++r) {
        transitions[r] = CountRowTransitions(image, r);
        if (transitions[r] > 16) {
            sum += transitions[r];
            ++busyRows;
        }
    }
    if (busyRows == 0) return false;
    const int64_t threshold = (sum / busyRows) * 9 / 10;
    auto qualifies = [&](int r) { return transitions[r] >= threshold; };

    std::unique_ptr<ScanState> state(new (std::nothrow) ScanState());
    if (!state) return false;

    int r0 = -1;
    for (int r = 0; r < height && r0 < 0; ++r)
        if (qualifies(r) && ReadRow(image, r, 0, mode, *state)) r0 = r;
    int r1 = -1;
    if (r0 >= 0) {
        for (int r = height - 1; r > r0 && r1 < 0; --r)
            if (qualifies(r) && ReadRow(image, r, 1, mode, *state)) r1 = r;
    }
    if (r0 >= 0 && r1 >= 0) {
        int m = (r0 + r1) / 2;
        int step = 1;
        while (r0 < m && m < r1) {
            if (qualifies(m) && ReadRow(image, m, 2, mode, *state)) break;
            m += step;
            step = step > 0 ? -(step + 1) : 1 - step;
        }
    }

    BarcodeResult postnet = {};
    if (!confirmed) DecodePostnet(image, postnet.text, &postnet.length, mode);

    int32_t best = 0;
    bool unchecked = false, weakCheck = false;
    BarcodeKind kind = BarcodeKind::kNone;
    for (int d = 0; d < kDecoderCount; ++d) {
        const int pass = ChoosePass(kDecoders[d], state->slots[d], state->rowRuns[d], confirmed);
        if (pass < 0) continue;
        const BarcodeResult& chosen = state->slots[d][pass];
        if (chosen.length > best) {
            best = chosen.length;
            unchecked = kDecoders[d].unchecked;
            weakCheck = kDecoders[d].weakCheck;
            kind = KindOf(kDecoders[d], chosen);
            std::memcpy(out, chosen.text, kSlotTextSize);
        }
    }
    if (postnet.length > best) {
        best = postnet.length;
        unchecked = weakCheck = false;
        kind = BarcodeKind::kPostnet;
        std::memcpy(out, postnet.text, kSlotTextSize);
    }
    if (reading != nullptr) *reading = {best, unchecked, weakCheck, best != 0 ? kind : BarcodeKind::kNone};
    if (best == 0) {
        std::memset(out, 0, kSlotTextSize);
        return false;
    }
    return true;
}

}  // namespace

bool BarcodeReadImage(const BITMAPPTR* image, char* out, int mode, BarcodeReading* reading) {
    return ReadImage(image, out, mode, false, reading);
}

bool BarcodeReadImageConfirmed(const BITMAPPTR* image, char* out, int mode, BarcodeReading* reading) {
    return ReadImage(image, out, mode, true, reading);
}

}  // namespace engine::barcode
