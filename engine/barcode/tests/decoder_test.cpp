// Run-list decoders: round trips from the test's own encoder, read forward
// and reversed at several scales, and the rejections each decoder promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/barcode_types.h"
#include "barcode/codabar.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/code93.h"
#include "barcode/ean13.h"
#include "barcode/ean8.h"
#include "barcode/industrial_2of5.h"
#include "barcode/interleaved_2of5.h"
#include "barcode/matrix_2of5.h"
#include "barcode/upce.h"
#include "symbol_encoder.h"

namespace {

using namespace barcode_test;
namespace eb = engine::barcode;

struct Reading {
    bool ok = false;
    std::string text;
    int32_t length = -7;
};

Reading Decode(eb::BarcodeDecoder decoder, const std::vector<int32_t>& runs, int mode = eb::kModeAll) {
    eb::BarcodeResult slot;
    std::memset(slot.text, 'x', sizeof slot.text);
    slot.length = -7;
    Reading r;
    r.ok = decoder(slot.text, &slot.length, runs.data(), static_cast<int32_t>(runs.size()), mode);
    r.length = slot.length;
    if (r.ok) {
        const void* nul = std::memchr(slot.text, 0, sizeof slot.text);
        EXPECT_NE(nul, nullptr) << "text not terminated inside the slot";
        r.text = std::string(slot.text, nul ? static_cast<const char*>(nul) - slot.text : 0);
    }
    return r;
}

// The symbol with a little noise before and after it, as a row would show.
std::vector<int32_t> WithMargins(const Widths& widths, int scale) {
    std::vector<int32_t> runs = {1 * scale, 7 * scale};
    for (int32_t r : ToRuns(widths, scale)) runs.push_back(r);
    runs.push_back(8 * scale);
    runs.push_back(1 * scale);
    return runs;
}

struct RoundTrip {
    const char* name;
    eb::BarcodeDecoder decoder;
    Widths widths;
    std::string text;
    int32_t length;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class DecoderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DecoderRoundTrip, ReadsForwardAndReversedAtEveryScale) {
    const RoundTrip& c = GetParam();
    for (int scale = 1; scale <= 4; ++scale) {
        for (bool reversed : {false, true}) {
            auto runs = WithMargins(c.widths, scale);
            if (reversed) runs = Reversed(runs);
            const Reading r = Decode(c.decoder, runs);
            EXPECT_TRUE(r.ok) << "scale " << scale << (reversed ? " reversed" : " forward");
            EXPECT_EQ(r.text, c.text) << "scale " << scale << (reversed ? " reversed" : " forward");
            EXPECT_EQ(r.length, c.length) << "scale " << scale;
        }
    }
}

// Code 128 values: start A 103, B 104, C 105; shift 98; code C 99, B 100, A 101.
const RoundTrip kRoundTrips[] = {
    {"Ean13", eb::DecodeEan13, EncodeEan13("4006381333931"), "4006381333931", 59},
    {"UpcA", eb::DecodeEan13, EncodeEan13("0036000291452"), "036000291452", 59},
    {"Ean13AddOn2", eb::DecodeEan13, EncodeEan13("9780201379624", "12"), "978020137962412", 73},
    {"Ean13AddOn5", eb::DecodeEan13, EncodeEan13("9780201379624", "52495"), "978020137962452495", 91},
    {"UpcAAddOn5", eb::DecodeEan13, EncodeEan13("0036000291452", "90000"), "03600029145290000", 91},
    {"Ean8", eb::DecodeEan8, EncodeEan8("96385074"), "96385074", 43},
    {"Ean8LeadingZero", eb::DecodeEan8, EncodeEan8("01234565"), "01234565", 43},
    {"Ean8AddOn2", eb::DecodeEan8, EncodeEan8("96385074", "07"), "9638507407", 57},
    {"Ean8AddOn5", eb::DecodeEan8, EncodeEan8("96385074", "12345"), "9638507412345", 75},
    {"UpcE", eb::DecodeUpcE, EncodeUpcE("01234565"), "01234565", 33},
    {"UpcENumberSystem1", eb::DecodeUpcE, EncodeUpcE("11234562"), "11234562", 33},
    {"UpcEAddOn2", eb::DecodeUpcE, EncodeUpcE("01234565", "33"), "0123456533", 47},
    {"UpcEAddOn5", eb::DecodeUpcE, EncodeUpcE("01234565", "00321"), "0123456500321", 65},
    {"Code128SetC", eb::DecodeCode128, EncodeCode128({105, 12, 34, 56, 78}), "12345678", 43},
    {"Code128SetCLeadingZero", eb::DecodeCode128, EncodeCode128({105, 5, 34, 56, 78}), "05345678", 43},
    {"Code128SetB", eb::DecodeCode128, EncodeCode128({104, 40, 79, 68, 69, 1, 17}), "Hode!1", 55},
    {"Code128ShiftInSetA", eb::DecodeCode128, EncodeCode128({103, 98, 65, 33, 34}), "aAB", 43},
    {"Code128ShiftInSetB", eb::DecodeCode128, EncodeCode128({104, 65, 98, 33, 66}), "aAb", 43},
    {"Code128CThenB", eb::DecodeCode128, EncodeCode128({105, 12, 100, 33, 65}), "12Aa", 43},
    {"Code128SetAControlIsSpace", eb::DecodeCode128, EncodeCode128({103, 33, 73, 34, 64}), "A B`", 43},
    {"Code128FunctionsAddNothing", eb::DecodeCode128, EncodeCode128({104, 102, 33, 97, 96, 34}), "AB", 49},
    // FNC4 adds 128 to the next character; a pair latches it, and inside the
    // latch a single one leaves the next character plain.
    {"Code128Fnc4InSetB", eb::DecodeCode128, EncodeCode128({104, 33, 100, 33, 34}),
     "A\xC1"
     "B",
     43},
    {"Code128Fnc4InSetA", eb::DecodeCode128, EncodeCode128({103, 101, 33, 34, 35}),
     "\xC1"
     "BC",
     43},
    {"Code128Fnc4Latched", eb::DecodeCode128, EncodeCode128({104, 100, 100, 33, 34, 100, 35, 100, 100, 36}),
     "\xC1\xC2"
     "CD",
     73},
    {"Code39", eb::DecodeCode39, EncodeCode39("CODE-39"), "CODE-39", 89},
    {"Code39WideThree", eb::DecodeCode39, EncodeCode39("CODE-39", 3), "CODE-39", 89},
    {"Code39Symbols", eb::DecodeCode39, EncodeCode39("A1 $/+%"), "A1 $/+%", 89},
    {"Code93", eb::DecodeCode93, EncodeCode93("TEST93"), "TEST93", 61},
    {"Code93Shortest", eb::DecodeCode93, EncodeCode93("AB-."), "AB-.", 49},
    {"Code93ShiftIsSpace", eb::DecodeCode93,
     EncodeCode93("A\x01"
                  "BC"),
     "A BC", 49},
    {"Codabar", eb::DecodeCodabar, EncodeCodabar('A', "40156", 'B'), "A40156B", 55},
    {"CodabarSymbols", eb::DecodeCodabar, EncodeCodabar('C', "12-$34", 'D'), "C12-$34D", 63},
    {"CodabarWideThree", eb::DecodeCodabar, EncodeCodabar('D', "1234", 'D', 3), "D1234D", 47},
    {"Industrial25", eb::DecodeIndustrialTwoOfFive, EncodeIndustrial25("12345670"), "12345670", 91},
    {"Industrial25Shortest", eb::DecodeIndustrialTwoOfFive, EncodeIndustrial25("0987"), "0987", 51},
    {"Interleaved25", eb::DecodeInterleavedTwoOfFive, EncodeInterleaved25("12345670"), "12345670", 47},
    {"Interleaved25Shortest", eb::DecodeInterleavedTwoOfFive, EncodeInterleaved25("9081"), "9081", 27},
    {"Matrix25", eb::DecodeTwoOfFive, EncodeMatrix25("12345670"), "12345670", 59},
    {"Matrix25Shortest", eb::DecodeTwoOfFive, EncodeMatrix25("4321"), "4321", 35},
    {"Matrix25WideThreeGuardFour", eb::DecodeTwoOfFive, EncodeMatrix25("12345670", 3, 4), "12345670", 59},
};

INSTANTIATE_TEST_SUITE_P(AllSymbologies, DecoderRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Symbols every decoder must refuse, with nothing written to the length slot.
struct Refusal {
    const char* name;
    eb::BarcodeDecoder decoder;
    std::vector<int32_t> runs;
    int mode;
};

std::vector<int32_t> Runs(const Widths& w) {
    return ToRuns(w, 2);
}

std::vector<int32_t> NoiseThen(int noiseRuns, const Widths& w, int trailing = 0) {
    std::vector<int32_t> runs;
    for (int i = 0; i < noiseRuns; ++i) runs.push_back(i % 2 == 0 ? 2 : 3);
    for (int32_t r : ToRuns(w, 2)) runs.push_back(r);
    for (int i = 0; i < trailing; ++i) runs.push_back(i % 2 == 0 ? 3 : 2);
    return runs;
}

Widths WithWrongEanCheck(std::string digits, Widths (*encode)(const std::string&, const std::string&, int)) {
    digits.back() = static_cast<char>('0' + (digits.back() - '0' + 1) % 10);
    return encode(digits, "", 9);
}

// Digit 0 of an EAN-8 symbol (runs 3 to 6) drawn with its G-set pattern,
// which is its L pattern reversed.
Widths WithGSetFirstDigit(Widths w) {
    std::reverse(w.begin() + 3, w.begin() + 7);
    return w;
}

// An EAN-13 symbol with the add-on 12 (parities L L) whose first add-on
// digit (runs 63 to 66) is drawn in the G set.
Widths WithBadAddOnParity() {
    Widths w = EncodeEan13("4006381333931", "12");
    std::reverse(w.begin() + 63, w.begin() + 67);
    return w;
}

const Refusal kRefusals[] = {
    {"Ean13ModeBitClear", eb::DecodeEan13, Runs(EncodeEan13("4006381333931")), eb::kModeAll & ~eb::kModeEan13},
    {"Ean13WrongCheckDigit", eb::DecodeEan13, Runs(WithWrongEanCheck("4006381333931", EncodeEan13)), eb::kModeAll},
    {"Ean13FourteenNoiseRunsEachSide", eb::DecodeEan13, NoiseThen(14, EncodeEan13("4006381333931"), 14), eb::kModeAll},
    {"Ean8WrongCheckDigit", eb::DecodeEan8, Runs(WithWrongEanCheck("96385074", EncodeEan8)), eb::kModeAll},
    {"Ean8RefusesGSetDigits", eb::DecodeEan8, Runs(WithGSetFirstDigit(EncodeEan8("96385074"))), eb::kModeAll},
    {"UpcEThirteenExtraRuns", eb::DecodeUpcE, NoiseThen(13, EncodeUpcE("01234565")), eb::kModeAll},
    {"Code128ThreeDataCharacters", eb::DecodeCode128, Runs(EncodeCode128({105, 12, 34, 56})), eb::kModeAll},
    {"Code128WrongCheck", eb::DecodeCode128, Runs(EncodeCode128({105, 12, 34, 56, 78}, 1)), eb::kModeAll},
    {"Code128FourteenRunsBeforeStart", eb::DecodeCode128, NoiseThen(14, EncodeCode128({105, 12, 34, 56, 78}), 14),
     eb::kModeAll},
    {"Code39ThreeCharacters", eb::DecodeCode39, Runs(EncodeCode39("ABC")), eb::kModeAll},
    {"Code39StartInsideData", eb::DecodeCode39, Runs(EncodeCode39("AB*CD")), eb::kModeAll},
    {"Code93WrongK", eb::DecodeCode93, Runs(EncodeCode93("TEST93", 1)), eb::kModeAll},
    {"Code93ThreeCharacters", eb::DecodeCode93, Runs(EncodeCode93("ABC")), eb::kModeAll},
    {"CodabarThreeCharacters", eb::DecodeCodabar, Runs(EncodeCodabar('A', "123", 'B')), eb::kModeAll},
    {"Industrial25ThreeDigitsInLongRow", eb::DecodeIndustrialTwoOfFive, NoiseThen(0, EncodeIndustrial25("123"), 12),
     eb::kModeAll},
    {"Interleaved25ModeBitClear", eb::DecodeInterleavedTwoOfFive, Runs(EncodeInterleaved25("1234")),
     eb::kModeIndustrial25},
    {"Matrix25ThreeDigits", eb::DecodeTwoOfFive, Runs(EncodeMatrix25("123")), eb::kModeAll},
    {"Industrial25StartAfterThirdBar", eb::DecodeIndustrialTwoOfFive, NoiseThen(6, EncodeIndustrial25("123456"), 6),
     eb::kModeAll},
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class DecoderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DecoderRefusal, ReadsNothingAndLeavesTheLengthSlot) {
    const Refusal& c = GetParam();
    const Reading r = Decode(c.decoder, c.runs, c.mode);
    EXPECT_FALSE(r.ok) << r.text;
    EXPECT_EQ(r.length, -7);
}

INSTANTIATE_TEST_SUITE_P(AllSymbologies, DecoderRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EanDecoders, ModuleWidthChangingAlongTheSymbolReadsDigitByDigit) {
    // The module width grows from 5 to 7.5 pixels across the symbol, as a
    // label turned about 20 degrees shows it; blur adds a pixel to every bar
    // and takes it from every space.
    for (const auto& [digits, decoder] : {std::pair{std::string("4006381333931"), &eb::DecodeEan13},
                                          std::pair{std::string("96385074"), &eb::DecodeEan8}}) {
        const Widths w = digits.size() == 13 ? EncodeEan13(digits) : EncodeEan8(digits);
        int modules = 0;
        for (int m : w) modules += m;
        std::vector<int32_t> runs;
        double at = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            const double unit = 5.0 + 2.5 * (at + w[i] / 2.0) / modules;
            runs.push_back(static_cast<int32_t>(std::lround(w[i] * unit)) + (i % 2 == 0 ? 1 : -1));
            at += w[i];
        }
        for (const bool reversed : {false, true}) {
            const auto list = reversed ? Reversed(runs) : runs;
            const Reading r = Decode(decoder, list, eb::kModeAll | eb::kModeDigitByDigit);
            EXPECT_TRUE(r.ok) << digits << (reversed ? " reversed" : "");
            EXPECT_EQ(r.text, digits);
            // The row scan's own reading keeps one module width.
            EXPECT_FALSE(Decode(decoder, list).ok) << digits << (reversed ? " reversed" : "");
        }
    }
}

TEST(Code128, ModuleWidthChangingAlongTheSymbolReadsCharacterByCharacter) {
    // A module width that doubles across a Code 128 symbol (4 to 8 pixels:
    // the edges of a label round a can beside its middle), with the same
    // blur: with the grey scan lines' mode each character is measured
    // against its own eleven modules.
    const Widths w = EncodeCode128({104, 33, 34, 35, 36, 37, 38, 39, 40});
    int modules = 0;
    for (int m : w) modules += m;
    std::vector<int32_t> runs;
    double at = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double unit = 4.0 + 4.0 * (at + w[i] / 2.0) / modules;
        runs.push_back(static_cast<int32_t>(std::lround(w[i] * unit)) + (i % 2 == 0 ? 1 : -1));
        at += w[i];
    }
    for (const bool reversed : {false, true}) {
        const auto list = reversed ? Reversed(runs) : runs;
        const Reading r = Decode(eb::DecodeCode128, list, eb::kModeAll | eb::kModeDigitByDigit);
        EXPECT_TRUE(r.ok) << (reversed ? "reversed" : "forward");
        EXPECT_EQ(r.text, "ABCDEFGH");
        EXPECT_FALSE(Decode(eb::DecodeCode128, list).ok) << (reversed ? "reversed" : "forward");
    }
}

TEST(EanDecoders, BadAddOnParityFailsTheWholeForwardReading) {
    const Widths w = WithBadAddOnParity();
    EXPECT_FALSE(Decode(eb::DecodeEan13, ToRuns(w, 2)).ok);
}

TEST(EanDecoders, FiveDigitRoomWithoutValidFiveDigitAddOnGivesMainSymbol) {
    // A 2-digit add-on followed by enough noise that a 5-digit add-on would
    // fit: only the main symbol is reported.
    Widths w = EncodeEan13("4006381333931", "12");
    for (int i = 0; i < 20; ++i) w.push_back(i % 2 == 0 ? 1 : 4);
    const Reading r = Decode(eb::DecodeEan13, ToRuns(w, 2));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "4006381333931");
    EXPECT_EQ(r.length, 59);
}

TEST(EanDecoders, AtMostTwelveRunsBeforeTheSymbolInItsReadingDirection) {
    const Widths w = EncodeEan13("4006381333931");
    EXPECT_EQ(Decode(eb::DecodeEan13, NoiseThen(12, w)).text, "4006381333931");
    EXPECT_FALSE(Decode(eb::DecodeEan13, NoiseThen(14, w)).ok);
    // A symbol crossed right to left is read from the row's end: fourteen
    // runs before it in the row do not matter, fourteen after it do.
    EXPECT_EQ(Decode(eb::DecodeEan13, Reversed(NoiseThen(0, w, 14))).text, "4006381333931");
    EXPECT_FALSE(Decode(eb::DecodeEan13, Reversed(NoiseThen(14, w))).ok);
}

TEST(EanDecoders, RunFarFromEveryModuleMultipleFailsClassification) {
    std::vector<int32_t> runs = ToRuns(EncodeEan13("4006381333931"), 4);
    runs[10] += 14;  // a digit's run 3.5 modules too wide
    EXPECT_FALSE(Decode(eb::DecodeEan13, runs).ok);
}

TEST(Code93, StartAtTheSixthBarIsFound) {
    const Reading r = Decode(eb::DecodeCode93, NoiseThen(10, EncodeCode93("TEST93")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "TEST93");
}

TEST(Code93, UnequalBarAndSpaceUnitsAreStillRead) {
    // Bars printed two pixels wider than the spaces at four pixels a module.
    std::vector<int32_t> runs = ToRuns(EncodeCode93("BAR93X"), 4);
    for (size_t i = 0; i < runs.size(); ++i) runs[i] += i % 2 == 0 ? 1 : -1;
    EXPECT_EQ(Decode(eb::DecodeCode93, runs).text, "BAR93X");
}

TEST(Codabar, ShapeOfBIsNeverScoredAsC) {
    // The stop letter is whichever pattern's order test holds first.
    const Reading r = Decode(eb::DecodeCodabar, Runs(EncodeCodabar('B', "0000", 'C')));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "B0000C");
}

TEST(TwoOfFive, HalfwayBarIsWideForIndustrialAndNarrowForInterleaved) {
    // Narrow 4 and wide 8 pixels; the first data bar of the digit 1 (21112)
    // is made 6 pixels, exactly halfway, and its last bar 10 pixels so that
    // the wide mean stays 8.
    std::vector<int32_t> industrial = ToRuns(EncodeIndustrial25("12345670", 2), 4);
    industrial[6] = 6;
    industrial[14] = 10;
    EXPECT_EQ(Decode(eb::DecodeIndustrialTwoOfFive, industrial).text, "12345670");

    std::vector<int32_t> interleaved = ToRuns(EncodeInterleaved25("12345670", 2), 4);
    interleaved[4] = 6;
    interleaved[12] = 10;
    EXPECT_FALSE(Decode(eb::DecodeInterleavedTwoOfFive, interleaved).ok);
}

// Runs with ink spread: every bar `spread` pixels wider, every space as
// much narrower.
std::vector<int32_t> Spread(std::vector<int32_t> runs, int spread) {
    for (size_t i = 0; i < runs.size(); ++i) runs[i] += i % 2 == 0 ? spread : -spread;
    return runs;
}

TEST(TwoOfFive, SixElementCodeReadsAtEitherRatioAndThroughInkSpread) {
    // Wide elements of two or three modules, the guard bar two to four
    // modules; at three pixels a module a wide space (6) must not tie with a
    // narrow one, and bars a pixel fatter (spaces a pixel thinner) still read.
    struct Case {
        int wide, guardBar, spread;
    } cases[] = {{2, 2, 0}, {3, 4, 0}, {3, 3, 0}, {2, 2, 1}, {3, 4, 1}, {3, 3, -1}};
    for (const Case& c : cases) {
        const Reading r =
            Decode(eb::DecodeTwoOfFive, Spread(ToRuns(EncodeMatrix25("98765432", c.wide, c.guardBar), 3), c.spread));
        EXPECT_EQ(r.text, "98765432") << c.wide << " " << c.guardBar << " " << c.spread;
    }
    // A guard bar six narrow bars wide is no guard.
    EXPECT_FALSE(Decode(eb::DecodeTwoOfFive, ToRuns(EncodeMatrix25("98765432", 3, 6), 3)).ok);
}

TEST(TwoOfFive, InterleavedStartReadsWithNarrowBarsThinnerThanNarrowSpaces) {
    // Blur leaves narrow bars thinner than narrow spaces (3 and 5 pixels at
    // four pixels a module); the start's four runs are still all narrow.
    const std::vector<int32_t> runs = Spread(ToRuns(EncodeInterleaved25("761625"), 4), -1);
    EXPECT_EQ(Decode(eb::DecodeInterleavedTwoOfFive, runs).text, "761625");
    // A start whose space is more than twice as wide as its bars is not one.
    std::vector<int32_t> wideSpace = ToRuns(EncodeInterleaved25("761625"), 4);
    wideSpace[1] = 9;
    EXPECT_FALSE(Decode(eb::DecodeInterleavedTwoOfFive, wideSpace).ok);
}

TEST(TwoOfFive, InterleavedTextHasAnEvenNumberOfDigits) {
    const Reading r = Decode(eb::DecodeInterleavedTwoOfFive, Runs(EncodeInterleaved25("123456")));
    EXPECT_EQ(r.text.size() % 2, 0u);
    EXPECT_EQ(r.text, "123456");
}

// Readings longer than the 39 characters a result slot holds are refused,
// never cut or written past the slot.
struct Overlong {
    const char* name;
    eb::BarcodeDecoder decoder;
    Widths fits;
    std::string fitsText;
    Widths tooLong;
};

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

std::vector<int> Code128Values(int start, int count, int value) {
    std::vector<int> v = {start};
    v.insert(v.end(), count, value);
    return v;
}

const Overlong kOverlong[] = {
    {"Code128SetC", eb::DecodeCode128, EncodeCode128(Code128Values(105, 19, 12)), Repeat("12", 19),
     EncodeCode128(Code128Values(105, 20, 12))},
    {"Code128SetB", eb::DecodeCode128, EncodeCode128(Code128Values(104, 39, 33)), std::string(39, 'A'),
     EncodeCode128(Code128Values(104, 40, 33))},
    {"Code39", eb::DecodeCode39, EncodeCode39(std::string(39, 'Z')), std::string(39, 'Z'),
     EncodeCode39(std::string(40, 'Z'))},
    {"Code93", eb::DecodeCode93, EncodeCode93(std::string(38, 'Q')), std::string(38, 'Q'),
     EncodeCode93(std::string(39, 'Q'))},
    {"Codabar", eb::DecodeCodabar, EncodeCodabar('A', std::string(37, '7'), 'A'), "A" + std::string(37, '7') + "A",
     EncodeCodabar('A', std::string(38, '7'), 'A')},
    {"Interleaved25", eb::DecodeInterleavedTwoOfFive, EncodeInterleaved25(std::string(38, '5')), std::string(38, '5'),
     EncodeInterleaved25(std::string(40, '5'))},
    {"Matrix25", eb::DecodeTwoOfFive, EncodeMatrix25(std::string(39, '8')), std::string(39, '8'),
     EncodeMatrix25(std::string(40, '8'))},
    {"Industrial25", eb::DecodeIndustrialTwoOfFive, EncodeIndustrial25(std::string(39, '3')), std::string(39, '3'),
     EncodeIndustrial25(std::string(40, '3'))},
};

void PrintTo(const Overlong& c, std::ostream* os) {
    *os << c.name;
}

class OverlongReading : public ::testing::TestWithParam<Overlong> {};

TEST_P(OverlongReading, IsRefusedWhileTheLongestThatFitsIsRead) {
    const Overlong& c = GetParam();
    const Reading fits = Decode(c.decoder, ToRuns(c.fits, 1));
    EXPECT_TRUE(fits.ok);
    EXPECT_EQ(fits.text, c.fitsText);
    const Reading tooLong = Decode(c.decoder, ToRuns(c.tooLong, 1));
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.length, -7);
}

INSTANTIATE_TEST_SUITE_P(Slots, OverlongReading, ::testing::ValuesIn(kOverlong),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Random rows, zero widths included, never make a decoder read outside its
// arrays or leave a text without its NUL inside the slot.
TEST(DecoderRobustness, RandomRunListsAreHandledSafely) {
    const eb::BarcodeDecoder decoders[] = {
        eb::DecodeCode128,
        eb::DecodeEan13,
        eb::DecodeEan8,
        eb::DecodeUpcE,
        eb::DecodeCode93,
        eb::DecodeCode39,
        eb::DecodeIndustrialTwoOfFive,
        eb::DecodeInterleavedTwoOfFive,
        eb::DecodeCodabar,
        eb::DecodeTwoOfFive,
    };
    uint32_t seed = 7;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<int32_t> runs(next(eb::kMaxRuns + 1));
        const uint32_t widest = 1 + next(12);
        for (auto& r : runs) r = static_cast<int32_t>(next(widest + 1));
        for (auto decoder : decoders) {
            const Reading r = Decode(decoder, runs);
            if (r.ok) {
                EXPECT_GT(r.length, 0);
            }
        }
    }
}

}  // namespace
