// The barcode reader side by side with zbarimg (Debian zbar-tools) and
// ZXingReader (Debian zxing-cpp-tools) on zint-made symbols of seeded random
// data.
//
// Synthetic sets: eleven symbologies drawn at 0.66, 1, 1.5 and 2 pixels per
// module, clean, blurred, noisy, dim and tilted by 3 and 6 degrees; every
// symbol is drawn at six pixels per module and reduced by area averaging, as
// a camera or scanner would see it. Symbologies zbar does not read are
// scored for the engine only.
//
// Photographic sets: the nine symbologies all three readers read, on a
// label photographed in perspective, round a cylinder, under glare, out of
// focus, through JPEG at quality 30, turned by 90 and 180 degrees and among
// lines of text, and pictures without a symbol (bench/barcode_photos.h).
//
// Prints, per set, the symbols read right, the wrong readings, the images
// with no reading, and the time per image (one engine call; a process run
// for the other two), on the photographic sets both wall and CPU time and
// the engine's CPU time against ZXingReader's.
//
// usage: barcode_bench [--zbar PATH] [--zxing PATH] [--seed N] [--count N]
//                      [--sets synthetic|photos|all] [--misses] [--save DIR]
//                      [--product FILE.bmp]
//        barcode_bench --read FILE.bmp...
// --misses lists every symbol the engine did not read, and its misreadings;
// --save writes every picture to DIR; --product writes the photograph of
// a product (an EAN-13 label at 20 degrees, out of focus) and stops.
// --read reads each file with one engine call and prints its reading and
// the call's wall and CPU time (saved photographs, for profiling).

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "barcode/barcode_reader.h"
#include "barcode/barcode_types.h"
#include "barcode_photos.h"
#include "testkit/bmp_writer.h"
#include "testkit/grey_image_ops.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::GreyImage;
using Clock = std::chrono::steady_clock;

// CPU seconds of this thread, and of the children waited for so far (the
// other readers' processes).
double ThreadCpu() {
    timespec t{};
    // The clock covers the calling thread alone, so work done in another thread would not be
    // counted here.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double ChildrenCpu() {
    rusage usage{};
    // A child's time is added here once it has ended and been waited for, so a caller must take
    // its second reading after pclose.
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + 1e-6 * v.tv_usec; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A linear congruential generator modulo 2^32, where unsigned overflow is the intended wrap. The
// same seed gives the same symbols on every run, as long as the order and number of draws stay the
// same.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped and 24 bits are returned.
        return state >> 8;
    }
    // The result lies in 0 to n - 1; n must be above zero because it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    std::string Digits(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + Below(10)));
        return s;
    }
    std::string From(const char* alphabet, int n) {
        const int size = static_cast<int>(std::strlen(alphabet));
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(alphabet[Below(size)]);
        return s;
    }
};

// Modulo-10 check digit of the EAN/UPC family: weight 3 on the last digit.
char UpcCheck(const std::string& digits) {
    int sum = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Weights alternate from the right, which makes the rule work for every length. For
        // 400638133393 the weighted sum is 89, so the check digit is 10 - 9 = 1.
        const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
        sum += weight * (digits[i] - '0');
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// UPC-E digits (number system 0, six data digits) expanded to UPC-A.
std::string ExpandUpcE(const std::string& d) {
    // The sixth digit selects where the dropped zeros go back, and each branch builds ten digits.
    // 123456 becomes 12345 + 0000 + 6, and with the number system in front 01234500006, whose
    // check digit is 5.
    const char last = d[5];
    std::string body;
    if (last <= '2')
        body = d.substr(0, 2) + last + "0000" + d.substr(2, 3);
    else if (last == '3')
        body = d.substr(0, 3) + "00000" + d.substr(3, 2);
    else if (last == '4')
        body = d.substr(0, 4) + "00000" + d.substr(4, 1);
    else
        body = d.substr(0, 5) + "0000" + last;
    return "0" + body;
}

// The zint field holds command-line arguments, to which the runs append the scale and --notext.
// The expected text includes the check digit for the EAN and UPC kinds, where zint is given the
// number without it.
struct Sample {
    std::vector<std::string> zint;
    std::string expected;
    bool zbarReads;
};

// The generator is passed by reference, so all symbologies draw from one sequence and the data of
// a symbol depends on everything drawn before it.
struct Symbology {
    const char* name;
    bool zbarReads;
    Sample (*make)(Random&);
};

// The order of the rows is part of what a seed means: inserting or moving a row changes the data
// of the rows after it.
const Symbology kSymbologies[] = {
    {"EAN-13", true,
     [](Random& r) {
         // The first digit is 1 to 9, because an EAN-13 that begins with 0 has the same bars as a
         // UPC-A and a reader may report it with twelve digits.
         const std::string d = std::to_string(1 + r.Below(9)) + r.Digits(11);
         return Sample{{"-b", "13", "-d", d}, d + UpcCheck(d), true};
     }},
    {"UPC-A", true,
     [](Random& r) {
         const std::string d = r.Digits(11);
         return Sample{{"-b", "34", "-d", d}, d + UpcCheck(d), true};
     }},
    {"EAN-8", true,
     [](Random& r) {
         // The zint type is the same as for EAN-13; seven digits instead of twelve make it draw an
         // EAN-8.
         const std::string d = r.Digits(7);
         return Sample{{"-b", "13", "-d", d}, d + UpcCheck(d), true};
     }},
    {"UPC-E", true,
     [](Random& r) {
         std::string d = r.Digits(6);
         // Two short forms can stand for one number: 121343 and 120341 both expand to 1210000034.
         // Raising the third digit to 3 avoids the ambiguous form, so the digits drawn are those
         // expected.
         if (d[5] == '3' && d[2] <= '2') d[2] = '3';  // keep the short forms zint writes unchanged
         if (d[5] <= '2' && d[1] == '0' && d[0] == '0') d[0] = '1';
         // The check digit belongs to the expanded eleven digits, not to the short ones, but is
         // written after the short ones.
         return Sample{{"-b", "37", "-d", "0" + d}, "0" + d + UpcCheck(ExpandUpcE(d)), true};
     }},
    {"Code 128", true,
     [](Random& r) {
         const std::string d = r.From("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 6 + r.Below(5));
         return Sample{{"-b", "20", "-d", d}, d, true};
     }},
    {"Code 39", true,
     [](Random& r) {
         const std::string d = r.From("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-", 5 + r.Below(4));
         return Sample{{"-b", "8", "-d", d}, d, true};
     }},
    {"Code 93", true,
     [](Random& r) {
         const std::string d = r.From("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 5 + r.Below(4));
         return Sample{{"-b", "25", "-d", d}, d, true};
     }},
    {"Codabar", true,
     [](Random& r) {
         // A and B are the start and stop characters and are part of the expected text;
         // SameReading can accept a reading without them.
         const std::string d = "A" + r.Digits(5 + r.Below(4)) + "B";
         return Sample{{"-b", "18", "-d", d}, d, true};
     }},
    {"Interleaved 2/5", true,
     [](Random& r) {
         // This symbology encodes digits in pairs, so the length is kept even: 6, 8 or 10.
         const std::string d = r.Digits(2 * (3 + r.Below(3)));
         return Sample{{"-b", "3", "-d", d}, d, true};
     }},
    {"Industrial 2/5", false,
     [](Random& r) {
         const std::string d = r.Digits(5 + r.Below(4));
         return Sample{{"-b", "7", "-d", d}, d, false};
     }},
    {"Matrix 2/5", false,
     [](Random& r) {
         const std::string d = r.Digits(5 + r.Below(4));
         return Sample{{"-b", "2", "-d", d}, d, false};
     }},
};

constexpr double kDrawn = 6.0;  // pixels per module of the zint drawing

// Blends the four pixels round a point by their distance from it. Neighbours outside the picture
// count as white, so the edges fade into the paper and the corners that a rotation uncovers are
// white.
uint8_t Bilinear(const GreyImage& in, double x, double y) {
    // Rounding is downwards for negative positions too: x = -0.25 gives x0 = -1 and fx = 0.75, a
    // quarter white and three quarters the first pixel. Truncation would give x0 = 0 and a
    // negative weight.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) {
        return xx < 0 || yy < 0 || xx >= in.width || yy >= in.height ? 255.0 : static_cast<double>(in.at(xx, yy));
    };
    const double v = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                     at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
    return static_cast<uint8_t>(std::lround(v));
}

// Works backwards from each output pixel to its place in the source, so no output pixel is left
// unset. The canvas grows to hold the turned picture: 1000 by 400 at 6 degrees becomes 1038 by
// 504.
GreyImage Rotate(const GreyImage& in, double degrees) {
    // An untilted picture is returned as it is, without the extra two pixels of the canvas and
    // without the softening of a second sampling.
    if (degrees == 0) return in;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    GreyImage out;
    out.width = static_cast<int>(in.width * std::fabs(c) + in.height * std::fabs(s)) + 2;
    out.height = static_cast<int>(in.width * std::fabs(s) + in.height * std::fabs(c)) + 2;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    const double cxIn = in.width / 2.0, cyIn = in.height / 2.0, cxOut = out.width / 2.0, cyOut = out.height / 2.0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double dx = x - cxOut, dy = y - cyOut;
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                Bilinear(in, c * dx + s * dy + cxIn, -s * dx + c * dy + cyIn);
        }
    return out;
}

// Separable 1-2-1 blur, applied twice: a spread of about one pixel.
GreyImage Blur(const GreyImage& in) {
    GreyImage out = in;
    for (int pass = 0; pass < 2; ++pass) {
        // Rows are blurred from out into tmp and columns from tmp back into out, so neither step
        // reads a pixel it has already changed.
        GreyImage tmp = out;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                // At the border the edge pixel stands in for its missing neighbour, which keeps
                // the outer columns at their own brightness instead of darkening them.
                const int l = out.at(std::max(0, x - 1), y), m = out.at(x, y),
                          r = out.at(std::min(in.width - 1, x + 1), y);
                // The added 2 rounds to nearest. A single 160 among zeros becomes 80 with 40 on
                // either side.
                tmp.pixels[static_cast<size_t>(y) * in.width + x] = static_cast<uint8_t>((l + 2 * m + r + 2) / 4);
            }
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const int u = tmp.at(x, std::max(0, y - 1)), m = tmp.at(x, y),
                          d = tmp.at(x, std::min(in.height - 1, y + 1));
                out.pixels[static_cast<size_t>(y) * in.width + x] = static_cast<uint8_t>((u + 2 * m + d + 2) / 4);
            }
    }
    return out;
}

GreyImage Noise(const GreyImage& in, uint32_t seed) {
    GreyImage out = in;
    Random r{seed};
    // Adds a whole number from -60 to 60 to each pixel. The sum is an int, so it can be clamped
    // before it is narrowed: 230 + 60 is stored as 255 and does not wrap to 34.
    for (auto& p : out.pixels) p = static_cast<uint8_t>(std::clamp(p + r.Below(121) - 60, 0, 255));
    return out;
}

// Low contrast on a grey ground: black becomes 70, white 150.
GreyImage Dim(const GreyImage& in) {
    GreyImage out = in;
    for (auto& p : out.pixels) p = static_cast<uint8_t>(70 + p * 80 / 255);
    return out;
}

enum class Effect { kClean, kBlur, kNoise, kDim, kTilt3, kTilt6 };
struct Condition {
    const char* name;
    Effect effect;
};
// A row's position is used in the set key of RunSynthetic, and the number of rows decides how many
// random values each symbol uses up.
const Condition kConditions[] = {{"clean", Effect::kClean}, {"blurred", Effect::kBlur},   {"noisy", Effect::kNoise},
                                 {"dim", Effect::kDim},     {"tilted 3", Effect::kTilt3}, {"tilted 6", Effect::kTilt6}};
const double kScales[] = {0.66, 1.0, 1.5, 2.0};

// Applies at most one effect to a drawing. Margin and tilt come first, at drawing resolution, so
// the reduction smooths the turned edges; blur, noise and dimming come last, so their strength is
// measured in pixels of the final picture whatever its scale.
GreyImage Degrade(const GreyImage& drawn, double pixelsPerModule, Effect effect, uint32_t seed) {
    const double tilt = effect == Effect::kTilt3 ? 3.0 : effect == Effect::kTilt6 ? 6.0 : 0.0;
    // The margin is ten modules, 60 drawn pixels, which serves as the quiet zone a linear symbol
    // needs. At 0.66 pixels per module the factor is 0.66 / 6 = 0.11 and the margin shrinks to
    // about 6.6 pixels.
    GreyImage image = testkit::ReduceByAreaAveraging(
        Rotate(testkit::WithWhiteMargin(drawn, static_cast<int>(10 * kDrawn)), tilt), pixelsPerModule / kDrawn);
    if (effect == Effect::kBlur) image = Blur(image);
    if (effect == Effect::kNoise) image = Noise(image, seed);
    if (effect == Effect::kDim) image = Dim(image);
    return image;
}

// Readers differ in how they give a few symbologies: UPC-A as 12 or 13
// digits, Codabar with or without its start and stop letters.
bool SameReading(const std::string& text, const std::string& expected, bool codabar) {
    if (text == expected) return true;
    if (expected.size() == 13 && expected[0] == '0' && text == expected.substr(1)) return true;
    // A Codabar symbol A12345B may be read as 12345. The length test comes before the subtraction
    // so that the count cannot go below zero.
    return codabar && expected.size() > 2 && text == expected.substr(1, expected.size() - 2);
}

// An empty expectation is a picture without a symbol: reading nothing is
// right there.
struct Score {
    // Every image falls into one of three groups: read, wrong, or none, which is derived as the
    // remainder and not stored.
    int images = 0, read = 0, wrong = 0;
    double seconds = 0, cpuSeconds = 0;
    void Add(const std::string& text, const std::string& expected, double s, bool codabar = false, double cpu = 0) {
        ++images;
        seconds += s;
        cpuSeconds += cpu;
        const bool right = expected.empty() ? text.empty() : SameReading(text, expected, codabar);
        read += right;
        // An empty text for a real symbol is not a wrong reading and so ends up in none(). Where
        // nothing was expected, any text at all counts as wrong.
        wrong += !right && !text.empty();
    }
    int none() const { return images - read - wrong; }
};

std::string RunZbar(const std::string& zbar, const std::string& file, double* seconds, double* cpu = nullptr) {
    const std::string command =
        zbar + " -q --raw -Supca.enable -Supce.enable -Sisbn10.disable '" + file + "' 2>/dev/null";
    const auto start = Clock::now();
    const double cpuStart = ChildrenCpu();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    // Newlines before the first character are dropped here and those at the end further down, so a
    // run that prints nothing but newlines counts as no reading.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        if (c != '\n' || !text.empty()) text.push_back(static_cast<char>(c));
    // Waits for the process to end; before that its CPU time is not in ChildrenCpu and the wall
    // time would not cover its exit.
    pclose(pipe);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (cpu != nullptr) *cpu = ChildrenCpu() - cpuStart;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// ZXingReader's first reading of the linear symbologies.
std::string RunZxing(const std::string& zxing, const std::string& file, double* seconds, double* cpu = nullptr) {
    const std::string command =
        zxing + " -format Codabar,Code39,Code93,Code128,EAN-8,EAN-13,ITF,UPC-A,UPC-E '" + file + "' 2>/dev/null";
    const auto start = Clock::now();
    const double cpuStart = ChildrenCpu();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    // The output is read to its end although one reading is used, so the process is not cut off
    // while writing and its whole run is timed.
    for (int c; (c = std::fgetc(pipe)) != EOF;) output.push_back(static_cast<char>(c));
    pclose(pipe);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (cpu != nullptr) *cpu = ChildrenCpu() - cpuStart;
    // Takes what stands between the quotes after the first Text: label, so Text: "12345" gives
    // 12345. The times are already stored at this point, so an image without a reading still
    // counts with its full cost.
    const size_t at = output.find("Text:");
    if (at == std::string::npos) return {};
    // The closing quote is the one followed by a line end, so a quote inside the text does not cut
    // the reading short.
    const size_t open = output.find('"', at), close = output.find("\"\n", at);
    if (open == std::string::npos || close == std::string::npos || close <= open) return {};
    return output.substr(open + 1, close - open - 1);
}

std::string ReadWithEngine(const GreyImage& image, double* seconds, double* cpu = nullptr) {
    // The picture is packed before the clocks start, so the time covers the engine call alone and
    // not the bench's own conversion.
    const std::vector<uint8_t> block = testkit::PackedDib(image, 8);
    uint16_t out[256] = {};
    const auto start = Clock::now();
    const double cpuStart = ThreadCpu();
    const bool ok = engine::OcrRecogBarcode(engine::BitmapHeaderInBlock(block.data()), engine::barcode::kModeAll, out);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (cpu != nullptr) *cpu = ThreadCpu() - cpuStart;
    std::string text;
    // A failed call gives an empty text, which Score takes as no reading. The loop stops at the
    // first zero or at the end of the buffer, whichever comes first.
    for (int i = 0; ok && i < 256 && out[i] != 0; ++i) text.push_back(static_cast<char>(out[i]));
    return text;
}

std::string Cell(const Score& s) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3d/%-3d %2d %7.2f", s.read, s.images, s.wrong,
                  s.images ? 1000.0 * s.seconds / s.images : 0.0);
    return buffer;
}

// right/wrong/none, and ms per image of wall time and of CPU time.
std::string PhotoCell(const Score& s) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3d/%2d/%-3d %6.1f %6.1f", s.read, s.wrong, s.none(),
                  s.images ? 1000.0 * s.seconds / s.images : 0.0, s.images ? 1000.0 * s.cpuSeconds / s.images : 0.0);
    return buffer;
}

struct Readers {
    std::string zbar, zxing;
    bool haveZbar = false, haveZxing = false;
};

void RunSynthetic(const Readers& readers, uint32_t seed, int count, bool verbose, const std::string& saveFolder,
                  const testkit::TempDir& dir) {
    const std::string& zbar = readers.zbar;
    const bool haveZbar = readers.haveZbar;
    Random random{seed};
    // Set key: scale index * conditions + condition index.
    constexpr int kConditionCount = sizeof kConditions / sizeof kConditions[0];
    // The engine is scored twice: on everything, and on the images zbarimg also saw. Comparing
    // zbarimg with the first would be uneven, because that one includes symbologies zbar does not
    // read.
    std::map<int, Score> engineAll, engineShared, zbarShared;
    std::map<std::string, std::pair<Score, Score>> bySymbology;  // engine, zbar on shared sets
    std::vector<std::string> misses;
    int serial = 0, saved = 0;
    for (const Symbology& symbology : kSymbologies) {
        for (int n = 0; n < count; ++n) {
            const Sample sample = symbology.make(random);
            auto arguments = sample.zint;
            // A zint scale of 1 draws two pixels per module, hence half of kDrawn: scale 3 gives
            // six.
            arguments.insert(arguments.end(), {"--notext", "--scale", std::to_string(kDrawn / 2)});
            const GreyImage drawn = testkit::ZintImage(arguments, dir.path());
            // A picture of width zero means there is no drawing. The symbol is left out of every
            // score, so the image counts drop instead of a miss being charged to a reader.
            if (drawn.width == 0) {
                std::fprintf(stderr, "zint failed for %s %s\n", symbology.name, sample.expected.c_str());
                continue;
            }
            for (int s = 0; s < 4; ++s)
                for (int c = 0; c < kConditionCount; ++c) {
                    // Scale 1.5 (s = 2) with dim (c = 3) has key 2 * 6 + 3 = 15; the printing
                    // loops below rebuild the same key.
                    const int key = s * kConditionCount + c;
                    // A value is drawn for every picture, even where the effect needs no noise, so
                    // the symbols that follow do not depend on which effects are in the table.
                    const GreyImage image = Degrade(drawn, kScales[s], kConditions[c].effect, random.Next());
                    double seconds = 0;
                    const std::string ours = ReadWithEngine(image, &seconds);
                    // The codabar argument is left at false, so a Codabar symbol must be read with
                    // its start and stop letters here. The same holds for zbarimg below.
                    engineAll[key].Add(ours, sample.expected, seconds);
                    if (!saveFolder.empty())
                        testkit::WriteBmp(
                            std::filesystem::path(saveFolder) / ("synthetic-" + std::to_string(saved++) + "-" +
                                                                 std::to_string(key) + "-" + sample.expected + ".bmp"),
                            image);
                    if (verbose && ours != sample.expected)
                        misses.push_back(std::string(symbology.name) + " " + sample.expected + " at " +
                                         std::to_string(kScales[s]).substr(0, 4) + " " + kConditions[c].name +
                                         (ours.empty() ? "" : " read as " + ours));
                    // The engine's score on the full set is already taken, so leaving here skips
                    // just the shared scores and the cost of a process.
                    if (!symbology.zbarReads || !haveZbar) continue;
                    engineShared[key].Add(ours, sample.expected, seconds);
                    bySymbology[symbology.name].first.Add(ours, sample.expected, seconds);
                    const std::string file = (dir.path() / ("bench-" + std::to_string(serial++) + ".bmp")).string();
                    testkit::WriteBmp(file, image);
                    double zbarSeconds = 0;
                    const std::string theirs = RunZbar(zbar, file, &zbarSeconds);
                    zbarShared[key].Add(theirs, sample.expected, zbarSeconds);
                    bySymbology[symbology.name].second.Add(theirs, sample.expected, zbarSeconds);
                }
        }
    }
    std::printf("Barcode reader against zbarimg: %d zint symbols per symbology, seed %u\n", count, seed);
    std::printf("cells: read/images, wrong readings, ms per image\n\n");
    std::printf("%-5s %-9s %24s %24s %24s\n", "px/mod", "condition", "engine, all symbologies", "engine, zbar's set",
                "zbarimg, zbar's set");
    Score totals[3];
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < kConditionCount; ++c) {
            const int key = s * kConditionCount + c;
            std::printf("%-5.2f  %-9s %24s %24s %24s%s\n", kScales[s], kConditions[c].name,
                        Cell(engineAll[key]).c_str(), Cell(engineShared[key]).c_str(),
                        haveZbar ? Cell(zbarShared[key]).c_str() : "(no zbarimg)",
                        haveZbar && engineShared[key].read < zbarShared[key].read ? "  <" : "");
            // Totals add up the raw counts and seconds, so the mean time in the last row is
            // weighted by images and is not a mean of the rows above.
            for (int t = 0; t < 3; ++t) {
                const Score& from = t == 0 ? engineAll[key] : t == 1 ? engineShared[key] : zbarShared[key];
                totals[t].images += from.images;
                totals[t].read += from.read;
                totals[t].wrong += from.wrong;
                totals[t].seconds += from.seconds;
            }
        }
    std::printf("%-16s %24s %24s %24s\n", "all", Cell(totals[0]).c_str(), Cell(totals[1]).c_str(),
                Cell(totals[2]).c_str());
    std::printf("\nzbarimg times include starting its process for every image.\n\nBy symbology (all sets):\n");
    for (const Symbology& symbology : kSymbologies) {
        if (!symbology.zbarReads) continue;
        const auto& [ours, theirs] = bySymbology[symbology.name];
        std::printf("  %-16s engine %s   zbarimg %s\n", symbology.name, Cell(ours).c_str(), Cell(theirs).c_str());
    }
    for (const auto& m : misses) std::printf("  miss: %s\n", m.c_str());
}

// The symbologies of the photographic sets: those all three readers read.
bool InPhotographs(const Symbology& symbology) {
    // The zbar flag stands for all three readers, since the format list in RunZxing names the same
    // nine symbologies. Changing the flag of a row means changing that list and the 9 in the
    // printed heading as well.
    return symbology.zbarReads;
}

void RunPhotos(const Readers& readers, uint32_t seed, int count, bool verbose, const std::string& saveFolder,
               const testkit::TempDir& dir) {
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    // Both generators are seeded afresh from the seed, so the photographs are the same whether or
    // not the synthetic sets ran first. Data and camera have separate sequences, so the number of
    // draws a shot makes does not alter the symbols after it.
    Random random{seed * 7919u + 17u};
    barcode_bench::PhotoRandom photoRandom{seed * 104729u + 3u};
    struct Row {
        Score engine, zbar, zxing;
    };
    std::vector<Row> rows(sizeof barcode_bench::kPhotoSets / sizeof barcode_bench::kPhotoSets[0]);
    std::vector<std::string> misses;
    int serial = 0;
    for (size_t set = 0; set < rows.size(); ++set) {
        const barcode_bench::PhotoSet& photoSet = barcode_bench::kPhotoSets[set];
        // The set without a symbol runs through the same loops, so it too gets one picture per
        // symbology and count, and its row has as many images as the others.
        const bool withSymbol = photoSet.shot != barcode_bench::Shot::kNoSymbol;
        for (const Symbology& symbology : kSymbologies) {
            if (!InPhotographs(symbology)) continue;
            for (int n = 0; n < count; ++n) {
                testkit::GreyImage image;
                std::string expected;
                const bool codabar = std::strcmp(symbology.name, "Codabar") == 0;
                if (withSymbol) {
                    const Sample sample = symbology.make(random);
                    auto arguments = sample.zint;
                    arguments.insert(arguments.end(), {"--notext", "--scale", std::to_string(kDrawn / 2)});
                    const GreyImage drawn = testkit::ZintImage(arguments, dir.path());
                    if (drawn.width == 0) continue;
                    image = barcode_bench::PhotographSymbol(drawn, photoSet.shot, photoRandom, dir.path(), font);
                    expected = sample.expected;
                } else {
                    image = barcode_bench::PhotographWithoutSymbol(serial, photoRandom, font);
                }
                // With --save the readers work on the saved file itself and no second copy is
                // written. The serial number keeps names apart when two pictures have the same set
                // and text.
                const std::string file = (saveFolder.empty() ? dir.path() : std::filesystem::path(saveFolder)) /
                                         ("photo-" + std::to_string(serial++) + "-" + std::to_string(set) + "-" +
                                          (expected.empty() ? "none" : expected) + ".bmp");
                testkit::WriteBmp(file, image);
                double seconds = 0, cpu = 0;
                const std::string ours = ReadWithEngine(image, &seconds, &cpu);
                // The score is taken at once because seconds and cpu are reused for the other two
                // readers below.
                rows[set].engine.Add(ours, expected, seconds, codabar, cpu);
                // This is the same test that Score::Add makes, so the list of misses agrees with
                // the counts: in the set without a symbol, a reading where there is none is listed
                // too.
                if (verbose && !(expected.empty() ? ours.empty() : SameReading(ours, expected, codabar)))
                    misses.push_back(std::string(photoSet.name) + ": " + file +
                                     (ours.empty() ? "" : " read as " + ours));
                if (readers.haveZbar) {
                    const std::string theirs = RunZbar(readers.zbar, file, &seconds, &cpu);
                    rows[set].zbar.Add(theirs, expected, seconds, codabar, cpu);
                }
                if (readers.haveZxing) {
                    const std::string theirs = RunZxing(readers.zxing, file, &seconds, &cpu);
                    rows[set].zxing.Add(theirs, expected, seconds, codabar, cpu);
                }
            }
        }
    }
    std::printf("\nPhotographic sets: %d zint symbols per symbology and set (9 symbologies), seed %u\n", count, seed);
    std::printf("cells: right/wrong/none, ms per image wall and CPU (no symbol: right is nothing read)\n\n");
    std::printf("%-12s %25s %25s %25s  %s\n", "set", "engine", "zbarimg", "ZXingReader", "engine/ZXing CPU");
    Row total;
    for (size_t set = 0; set < rows.size(); ++set) {
        const Row& row = rows[set];
        // A reader that is not installed has zero readings, so it does not raise the mark the
        // engine is measured against.
        const int best = std::max(row.zbar.read, row.zxing.read);
        // Both sums cover the same pictures, so they can be divided without averaging first.
        // Without ZXingReader its CPU time is zero and 0.00 is printed.
        const double ratio = row.zxing.cpuSeconds > 0 ? row.engine.cpuSeconds / row.zxing.cpuSeconds : 0.0;
        std::printf("%-12s %25s %25s %25s  %5.2f%s\n", barcode_bench::kPhotoSets[set].name,
                    PhotoCell(row.engine).c_str(), readers.haveZbar ? PhotoCell(row.zbar).c_str() : "(no zbarimg)",
                    readers.haveZxing ? PhotoCell(row.zxing).c_str() : "(no ZXingReader)", ratio,
                    row.engine.read < best || row.engine.wrong > 0 ? "  <" : "");
        for (Score* t : {&total.engine, &total.zbar, &total.zxing}) {
            // The address of the total tells which reader's column of the row belongs to it; a
            // reader added to Row must be added to the list and to this choice.
            const Score& from = t == &total.engine ? row.engine : t == &total.zbar ? row.zbar : row.zxing;
            t->images += from.images;
            t->read += from.read;
            t->wrong += from.wrong;
            t->seconds += from.seconds;
            t->cpuSeconds += from.cpuSeconds;
        }
    }
    std::printf("%-12s %25s %25s %25s\n", "all", PhotoCell(total.engine).c_str(), PhotoCell(total.zbar).c_str(),
                PhotoCell(total.zxing).c_str());
    std::printf(
        "\nzbarimg and ZXingReader times include starting their process for every image; engine CPU is the\n"
        "calling thread's, theirs their processes' (user and system).\n");
    for (const auto& m : misses) std::printf("  miss: %s\n", m.c_str());
}

// One engine call per file: the reading and the call's wall and CPU time.
int ReadFiles(const std::vector<std::string>& files) {
    double seconds = 0, cpu = 0;
    for (const std::string& file : files) {
        const GreyImage image = testkit::ReadBmpGrey(file);
        // The first file that cannot be read ends the run with status 2, and the summary line is
        // not printed.
        if (image.width == 0) {
            std::fprintf(stderr, "barcode_bench: cannot read %s\n", file.c_str());
            return 2;
        }
        double s = 0, c = 0;
        const std::string text = ReadWithEngine(image, &s, &c);
        seconds += s;
        cpu += c;
        std::printf("%-48s %8.2f %8.2f  %s\n", file.c_str(), 1000 * s, 1000 * c, text.c_str());
    }
    // The divisor is at least one, because main calls this function just when an argument follows
    // --read.
    std::printf("%zu files, ms per file: wall %.2f, CPU %.2f\n", files.size(), 1000 * seconds / files.size(),
                1000 * cpu / files.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Readers readers{"zbarimg", "ZXingReader"};
    uint32_t seed = 1;
    int count = 4;
    bool verbose = false;
    std::string sets = "all", saveFolder, product;
    for (int i = 1; i < argc; ++i) {
        // A flag that takes a value matches only if another argument follows; otherwise it falls
        // through to the usage message.
        if (std::strcmp(argv[i], "--zbar") == 0 && i + 1 < argc) {
            readers.zbar = argv[++i];
        } else if (std::strcmp(argv[i], "--zxing") == 0 && i + 1 < argc) {
            readers.zxing = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            // Text that is not a number gives 0 from atoi and is raised to 1, so each symbology is
            // drawn at least once.
            count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
            sets = argv[++i];
        } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            saveFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--product") == 0 && i + 1 < argc) {
            product = argv[++i];
        } else if (std::strcmp(argv[i], "--read") == 0 && i + 1 < argc) {
            // Everything after --read is taken as a file name, so other options have to stand
            // before it. The return comes ahead of the zint test, and reading saved pictures
            // therefore works without zint.
            return ReadFiles(std::vector<std::string>(argv + i + 1, argv + argc));
        } else if (std::strcmp(argv[i], "--misses") == 0) {
            verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: barcode_bench [--zbar PATH] [--zxing PATH] [--seed N] [--count N] "
                         "[--sets synthetic|photos|all] [--misses] [--save DIR] [--product FILE.bmp]\n"
                         "       barcode_bench --read FILE.bmp...\n");
            return 2;
        }
    }
    if (sets != "all" && sets != "synthetic" && sets != "photos") {
        std::fprintf(stderr, "barcode_bench: --sets takes synthetic, photos or all\n");
        return 2;
    }
    if (!testkit::HaveZint()) {
        std::fprintf(stderr, "barcode_bench: zint is not installed (scripts/install-deps)\n");
        return 2;
    }
    testkit::TempDir dir;
    if (!product.empty()) {
        const GreyImage drawn =
            testkit::ZintImage({"-b", "13", "-d", "400638133393", "--notext", "--scale", "3"}, dir.path());
        testkit::WriteBmp(product, barcode_bench::ProductPhotograph(drawn, seed));
        std::printf("%s: EAN-13 4006381333931 at 20 degrees, out of focus\n", product.c_str());
        return 0;
    }
    // A missing reader is not an error: its runs are skipped and its columns say so. zbarimg is
    // started to find out, while ZXingReader is just looked up by the shell.
    readers.haveZbar = std::system((readers.zbar + " --version >/dev/null 2>&1").c_str()) == 0;
    readers.haveZxing = std::system(("command -v " + readers.zxing + " >/dev/null 2>&1").c_str()) == 0;
    // Each test excludes the other set's name, so all passes both and the two reports are printed
    // one after the other.
    if (sets != "photos") RunSynthetic(readers, seed, count, verbose, saveFolder, dir);
    if (sets != "synthetic") RunPhotos(readers, seed, count, verbose, saveFolder, dir);
    return 0;
}
