/*
 * Builds bar codes as lists of alternating bar and space widths in modules, then turns such a list
 * into pixel runs or a grey image. The encoders take their digit and character patterns from the
 * engine's tables and add guards written here. Each list they return starts and ends with a bar,
 * so it reads bar first from either end, and ImageFromWidths colours elements by index parity.
 * PostnetImage draws directly, because its bars differ in height instead of width. Input must be
 * well formed, as no encoder checks it.
 */
#include "symbol_encoder.h"

#include <algorithm>
#include <cstring>

#include "barcode/codabar.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/code93.h"
#include "barcode/ean13.h"
#include "barcode/ean_common.h"
#include "barcode/postnet.h"
#include "barcode/two_of_five_patterns.h"
#include "barcode/upce.h"

namespace barcode_test {
namespace eb = engine::barcode;
namespace {

// The decimal digits of a pattern code, most significant first.
// With wide > 2 the wide elements (digit 2) are drawn that many modules wide.
void AppendCode(Widths& out, int32_t code, int digits, int wide = 2) {
    // Division yields the last digit first, so the digits are collected and then walked backwards.
    // Code 21112 with wide 3 gives 3, 1, 1, 1, 3; with wide 2 or less each digit is its own width.
    std::vector<int> d;
    for (int i = 0; i < digits; ++i, code /= 10) d.push_back(code % 10);
    for (auto it = d.rbegin(); it != d.rend(); ++it) out.push_back(*it == 2 && wide > 2 ? wide : *it);
}

void AppendDigitCode(Widths& out, int digit, bool gSet) {
    AppendCode(out, gSet ? eb::kEanGSet[digit] : eb::kEanLSet[digit], 4);
}

// The main symbol ends on a bar, so the gap is a space, and each add-on digit starts on a space
// too. This adds 14 elements for two digits and 32 for five, taking a 33-element symbol to the 47
// or 65 runs DecodeUpcE tells apart.
void AppendAddOn(Widths& out, const std::string& addOn, int gap) {
    if (addOn.empty()) return;
    out.push_back(gap);
    out.insert(out.end(), {1, 1, 2});
    int parities = 0;
    if (addOn.size() == 2) {
        parities = eb::kEanAddOn2Parity[std::stoi(addOn) % 4];
    } else {
        int d[5];
        for (int i = 0; i < 5; ++i) d[i] = addOn[i] - '0';
        // Any length other than two lands here, so addOn must then hold five digits. For 51234 the
        // sum is 3 * 11 + 9 * 4 = 69, which picks entry 9.
        parities = eb::kEanAddOn5Parity[(3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10];
    }
    const int n = static_cast<int>(addOn.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0) out.insert(out.end(), {1, 1});
        int p = parities;
        for (int j = n - 1; j > i; --j) p /= 10;
        AppendDigitCode(out, addOn[i] - '0', p % 10 == 2);
    }
}

}  // namespace

Widths EncodeEan13(const std::string& digits, const std::string& addOn, int addOnGap) {
    Widths w = {1, 1, 1};
    // The first digit is not drawn: it chooses the L and G mix of the next six. The check digit is
    // drawn as given.
    const int parity = eb::kEan13FirstDigitParity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i) {
        int p = parity;
        for (int j = 6; j > i; --j) p /= 10;
        AppendDigitCode(w, digits[i] - '0', p % 10 == 2);
    }
    w.insert(w.end(), {1, 1, 1, 1, 1});
    // These digits start on a bar, as 32 elements come before them, while the left half starts on
    // a space. The same L widths therefore come out with colours swapped.
    for (int i = 7; i <= 12; ++i) AppendDigitCode(w, digits[i] - '0', false);
    w.insert(w.end(), {1, 1, 1});
    AppendAddOn(w, addOn, addOnGap);
    return w;
}

Widths EncodeEan8(const std::string& digits, const std::string& addOn, int addOnGap) {
    Widths w = {1, 1, 1};
    for (int i = 0; i < 4; ++i) AppendDigitCode(w, digits[i] - '0', false);
    w.insert(w.end(), {1, 1, 1, 1, 1});
    for (int i = 4; i < 8; ++i) AppendDigitCode(w, digits[i] - '0', false);
    w.insert(w.end(), {1, 1, 1});
    AppendAddOn(w, addOn, addOnGap);
    return w;
}

Widths EncodeUpcE(const std::string& digits, const std::string& addOn, int addOnGap) {
    Widths w = {1, 1, 1};
    // The parities alone carry the number system and check digit, which DecodeUpcEDigits finds by
    // searching this table. It has 20 entries, so digits[0] must be 0 or 1; 1 with check digit 3
    // gives entry 13, 112221, drawn as L L G G G L.
    const int parity = eb::kUpcEParity[(digits[0] - '0') * 10 + (digits[7] - '0')];
    for (int i = 1; i <= 6; ++i) {
        int p = parity;
        for (int j = 6; j > i; --j) p /= 10;
        AppendDigitCode(w, digits[i] - '0', p % 10 == 2);
    }
    w.insert(w.end(), {1, 1, 1, 1, 1, 1});
    AppendAddOn(w, addOn, addOnGap);
    return w;
}

Widths EncodeCode128(const std::vector<int>& values, int checkDelta) {
    static const int32_t kStarts[3] = {211412, 211214, 211232};
    Widths w;
    AppendCode(w, kStarts[values[0] - 103], 6, 0);
    // The start value counts once, each later value times its position. Values 104, 33, 34 sum to
    // 104 + 33 + 68 = 205, so the check value is 102; a checkDelta of 1 makes it 0.
    int sum = values[0];
    for (size_t i = 1; i < values.size(); ++i) {
        sum += static_cast<int>(i) * values[i];
        AppendCode(w, eb::kCode128Patterns[values[i]], 6, 0);
    }
    AppendCode(w, eb::kCode128Patterns[(sum + checkDelta) % 103], 6, 0);
    AppendCode(w, 2331112, 7, 0);
    return w;
}

Widths EncodeCode39(const std::string& text, int wide) {
    const int32_t star = 121121211;
    Widths w;
    AppendCode(w, star, 9, wide);
    for (char c : text) {
        w.push_back(1);
        // strchr gives null for a character outside the alphabet, so text may hold only its
        // characters or '*'.
        const char* at = std::strchr(eb::kCode39Alphabet, c);
        AppendCode(w, c == '*' ? star : eb::kCode39Patterns[at - eb::kCode39Alphabet], 9, wide);
    }
    w.push_back(1);
    AppendCode(w, star, 9, wide);
    return w;
}

Widths EncodeCode93(const std::string& text, int kDelta) {
    std::vector<int> v;
    for (char c : text) {
        if (c >= 1 && c <= 4) {
            v.push_back(42 + c);
        } else {
            v.push_back(static_cast<int>(std::strchr(eb::kCode93Alphabet, c) - eb::kCode93Alphabet));
        }
    }
    auto check = [](const std::vector<int>& values, int maxWeight) {
        int sum = 0, weight = 1;
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            sum += weight * *it;
            weight = weight == maxWeight ? 1 : weight + 1;
        }
        return sum % 47;
    };
    // Order matters: the second check also covers the first. Values 10, 11 give 11 + 2 * 10 = 31,
    // then 31 + 2 * 11 + 3 * 10 = 83, which is 36 modulo 47 before kDelta.
    v.push_back(check(v, 20));
    v.push_back((check(v, 15) + kDelta) % 47);
    Widths w;
    AppendCode(w, 111141, 6, 0);
    for (int value : v) AppendCode(w, eb::kCode93Patterns[value], 6, 0);
    AppendCode(w, 111141, 6, 0);
    // Each six-element character ends on a space, so a lone bar has to close the last one.
    w.push_back(1);
    return w;
}

Widths EncodeCodabar(char start, const std::string& text, char stop, int wide) {
    static const int32_t kGuards[4] = {1122121, 1212112, 1112122, 1112221};
    Widths w;
    AppendCode(w, kGuards[start - 'A'], 7, wide);
    for (char c : text) {
        w.push_back(1);
        const char* at = std::strchr(eb::kCodabarAlphabet, c);
        AppendCode(w, eb::kCodabarPatterns[at - eb::kCodabarAlphabet], 7, wide);
    }
    w.push_back(1);
    AppendCode(w, kGuards[stop - 'A'], 7, wide);
    return w;
}

Widths EncodeIndustrial25(const std::string& digits, int wide) {
    Widths w = {wide, 1, wide, 1, 1};
    for (char c : digits) {
        Widths bars;
        AppendCode(bars, eb::kTwoOfFiveDigitPatterns[c - '0'], 5, wide);
        for (int b : bars) w.insert(w.end(), {1, b});
    }
    w.push_back(1);
    w.insert(w.end(), {wide, 1, 1, 1, wide});
    return w;
}

Widths EncodeInterleaved25(const std::string& digits, int wide) {
    Widths w = {1, 1, 1, 1};
    // A pair shares ten elements, first digit in the bars, second in the spaces: with wide 3, 01
    // gives 1, 3, 1, 1, 3, 1, 3, 1, 1, 3. The last digit of an odd count is left out.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        Widths bars, spaces;
        AppendCode(bars, eb::kTwoOfFiveDigitPatterns[digits[i] - '0'], 5, wide);
        AppendCode(spaces, eb::kTwoOfFiveDigitPatterns[digits[i + 1] - '0'], 5, wide);
        for (int j = 0; j < 5; ++j) w.insert(w.end(), {bars[j], spaces[j]});
    }
    w.insert(w.end(), {wide, 1, 1});
    return w;
}

Widths EncodeMatrix25(const std::string& digits, int wide, int guardBar) {
    Widths w = {guardBar, 1, 1, 1, 1, 1};
    for (char c : digits) {
        AppendCode(w, eb::kTwoOfFiveDigitPatterns[c - '0'], 5, wide);
        w.push_back(1);
    }
    w.insert(w.end(), {guardBar, 1, 1, 1, 1});
    return w;
}

std::vector<int32_t> ToRuns(const Widths& widths, int scale) {
    std::vector<int32_t> runs;
    for (int w : widths) runs.push_back(w * scale);
    return runs;
}

std::vector<int32_t> Reversed(std::vector<int32_t> runs) {
    std::reverse(runs.begin(), runs.end());
    return runs;
}

testkit::GreyImage ImageFromWidths(const Widths& widths, int scale, int height, int quiet, int margin) {
    // quiet is in modules and grows with scale, while height and margin are pixel rows. Widths 1,
    // 1, 1 at scale 2 with quiet 10 make 46 pixels, the first bar starting at x = 20.
    int modules = 2 * quiet;
    for (int w : widths) modules += w;
    testkit::GreyImage r;
    r.width = modules * scale;
    r.height = height + 2 * margin;
    r.pixels.assign(static_cast<size_t>(r.width) * r.height, 255);
    int x = quiet * scale;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i] * scale;
        if (i % 2 == 0) {
            for (int y = margin; y < margin + height; ++y)
                for (int k = 0; k < w; ++k) r.pixels[static_cast<size_t>(y) * r.width + x + k] = 0;
        }
        x += w;
    }
    return r;
}

testkit::GreyImage PostnetImage(const std::string& digits, int barWidth, int pitch, int tall, int checkDelta) {
    std::vector<int> classes = {2};
    int sum = 0;
    auto add = [&](int d) {
        int32_t code = engine::barcode::kPostnetDigitPatterns[d];
        int c[5];
        for (int i = 4; i >= 0; --i, code /= 10) c[i] = code % 10;
        classes.insert(classes.end(), c, c + 5);
    };
    for (char ch : digits) {
        add(ch - '0');
        sum += ch - '0';
    }
    add(((10 - sum % 10) % 10 + checkDelta) % 10);
    classes.push_back(2);
    const int margin = 6;
    testkit::GreyImage r;
    r.width = 2 * 10 + pitch * static_cast<int>(classes.size());
    r.height = tall + 2 * margin;
    r.pixels.assign(static_cast<size_t>(r.width) * r.height, 255);
    for (size_t i = 0; i < classes.size(); ++i) {
        const int x0 = 10 + pitch * static_cast<int>(i);
        // Short bars lose their upper half, so both kinds end on the same row. With tall 20 a
        // short bar fills rows 16 to 25.
        const int top = classes[i] == 2 ? margin : margin + tall / 2;
        for (int y = top; y < margin + tall; ++y)
            for (int k = 0; k < barWidth; ++k) r.pixels[static_cast<size_t>(y) * r.width + x0 + k] = 0;
    }
    return r;
}

}  // namespace barcode_test
