/*
 * Classifies 16-bit character codes by code set and measures the gaps and character sizes of a
 * line. The class tests share one pattern: a range check on the bytes, then Set, which writes the
 * class and returns true, so *cls is left alone when a test fails. The measurements only read the
 * line and its children and return whole numbers, rounded down.
 */
#include "postproc/linepost/line_utils.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// Swaps the bytes so that ranges can be compared in code table order: the stored 0xA1B0 becomes
// 0xB0A1. An ASCII code becomes at most 0x7F00 and so falls below every double-byte range tested
// here.
inline uint16_t LeadTrail(uint16_t code) {
    return static_cast<uint16_t>(((code & 0xFF) << 8) | (code >> 8));
}
inline uint8_t Lead(uint16_t code) {
    return static_cast<uint8_t>(code & 0xFF);
}
inline uint8_t Trail(uint16_t code) {
    return static_cast<uint8_t>(code >> 8);
}
inline bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}
// Returns true in every case, so that it can close an && chain as its result.
inline bool Set(uint32_t* cls, uint32_t value) {
    if (cls) *cls = value;
    return true;
}

}  // namespace

bool IsLatinLetter(uint16_t code) {
    return Within(code, 'A', 'Z') || Within(code, 'a', 'z');
}

bool IsAsciiDigit(uint16_t code) {
    return Within(code, '0', '9');
}

bool IsSingleByteSymbol(uint16_t code) {
    return code <= 255 && !IsLatinLetter(code) && !IsAsciiDigit(code);
}

bool LatinCaseClass(uint16_t code, uint32_t* cls) {
    if (Within(code, 'A', 'Z')) return Set(cls, kClassUpper);
    if (Within(code, 'a', 'z')) return Set(cls, kClassLower);
    return false;
}

bool IsDigitClass(uint16_t code, uint32_t* cls) {
    return IsAsciiDigit(code) && Set(cls, kClassDigit);
}

bool IsAsciiPunctuation(uint16_t code, uint32_t* cls) {
    // The four blocks around the digits and the two letter ranges; the space (32) and 127 are not
    // in them.
    const bool p = Within(code, 33, 47) || Within(code, 58, 64) || Within(code, 91, 96) || Within(code, 123, 126);
    return p && Set(cls, kClassPunctuation);
}

bool IsBig5Ideograph(uint16_t code, uint32_t* cls) {
    const int lead = Lead(code), trail = Trail(code);
    // The trail byte has two separate ranges, so lead and trail are checked apart. The lead ranges
    // here and in IsBig5Symbol do not overlap, so a code gets at most one of the two classes.
    const bool ok = (Within(lead, 0xA4, 0xC6) || Within(lead, 0xC9, 0xF9)) &&
                    (Within(trail, 0x40, 0x7E) || Within(trail, 0xA1, 0xFE));
    return ok && Set(cls, kClassIdeograph);
}

bool IsBig5Symbol(uint16_t code, uint32_t* cls) {
    const int lead = Lead(code), trail = Trail(code);
    const bool ok = (Within(lead, 0xA1, 0xA3) || Within(lead, 0xC7, 0xC8)) &&
                    (Within(trail, 0x40, 0x7E) || Within(trail, 0xA1, 0xFE));
    return ok && Set(cls, kClassCjkSymbol);
}

bool IsGbIdeograph(uint16_t code, uint32_t* cls) {
    const bool ok = Within(Lead(code), 0xB0, 0xF7) && Within(Trail(code), 0xA1, 0xFE);
    return ok && Set(cls, kClassIdeograph);
}

bool IsGbSymbol(uint16_t code, uint32_t* cls) {
    const bool ok = Within(Lead(code), 0xA1, 0xAF) && Within(Trail(code), 0xA1, 0xFE);
    return ok && Set(cls, kClassCjkSymbol);
}

bool IsSjisKanji(uint16_t code, uint32_t* cls) {
    // Has no upper limit. Codes from 0x829F to 0x839F pass neither this test nor IsSjisSymbol; the
    // kana among them are found by IsSjisKanaOrKanji.
    return LeadTrail(code) >= 0x83A0 && Set(cls, kClassIdeograph);
}

bool IsSjisKanaOrKanji(uint16_t code, uint32_t* cls) {
    const int v = LeadTrail(code);
    const bool ok = Within(v, 0x829F, 0x82F1) || Within(v, 0x8340, 0x8396) || Within(v, 0x889F, 0xEEEC);
    return ok && Set(cls, kClassIdeograph);
}

bool IsSjisSymbol(uint16_t code, uint32_t* cls) {
    return Within(LeadTrail(code), 0x813F, 0x829E) && Set(cls, kClassCjkSymbol);
}

bool IsKsHangulOrHanja(uint16_t code, uint32_t* cls) {
    return LeadTrail(code) >= 0xB0A1 && Set(cls, kClassIdeograph);
}

bool IsKsSymbol(uint16_t code, uint32_t* cls) {
    return Within(LeadTrail(code), 0xA1A1, 0xA3AF) && Set(cls, kClassCjkSymbol);
}

int32_t MeanGapWidth(const LayoutNode* line, int32_t first, int32_t last) {
    // The span is counted in 16 bits, as the callers' spans always fit.
    const uint16_t n = static_cast<uint16_t>(last - first + 1);
    // An empty span still asks for one element, since calloc may return null for zero bytes.
    auto* marks = static_cast<uint16_t*>(std::calloc(n == 0 ? 1 : n, sizeof(uint16_t)));
    if (marks == nullptr) return 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        if (c->box.left < first || c->box.right > last || c->kind == 2) continue;
        for (int32_t x = c->box.left; x < c->box.right; ++x) {
            const int32_t i = x - first;
            // Columns are marked by count, so overlapping characters do no harm; a column is blank
            // only if no character marked it.
            if (i >= 0 && i < n) marks[i] += 1;
        }
    }
    int32_t sum = 0, runs = 0;
    int32_t i = 0;
    // Blank runs at the ends of the span count too. Characters at 0-9 and 13-22 in the span 0-22
    // leave columns 9-12 and 22 unmarked: runs of 4 and 1, mean 5 / 2 = 2.
    while (i < n) {
        while (i < n && marks[i] > 0) ++i;
        const int32_t start = i;
        while (i < n && marks[i] == 0) ++i;
        if (i > start) {
            sum += i - start;
            runs += 1;
        }
    }
    std::free(marks);
    return runs == 0 ? 0 : sum / runs;
}

uint64_t MeanCharSize(const LayoutNode* line) {
    const int32_t lineHeight = line->box.top - line->box.bottom + 1;
    int64_t widths = 0, heights = 0, count = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        widths += std::min<int32_t>(lineHeight, c->box.right - c->box.left + 1);
        heights += c->box.top - c->box.bottom + 1;
        count += 1;
    }
    // Avoids the division by zero and gives callers a size that is not zero.
    if (count == 0) return (uint64_t{1} << 32) | 1u;
    const auto w = static_cast<uint32_t>(widths / count), h = static_cast<uint32_t>(heights / count);
    return (uint64_t{h} << 32) | w;
}

}  // namespace engine
