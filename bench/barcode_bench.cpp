// The barcode reader side by side with zbarimg (Debian zbar-tools) on one
// generated set of zint-made symbols, clean and degraded (blur, noise, low
// resolution, small rotation). Reports the decode rate and the time per
// image of both. Symbologies zbar does not read are scored for the engine
// against ground truth only.
//
// usage: barcode_bench [--zbar PATH]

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
#include "testkit/bmp_writer.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::GreyImage;
using Clock = std::chrono::steady_clock;

struct Symbol {
    const char* name;
    std::vector<std::string> zint;
    std::string expected;
    std::string zbarExpected;  // empty: zbar does not read this symbology
};

const Symbol kSymbols[] = {
    {"EAN-13", {"-b", "13", "-d", "400638133393"}, "4006381333931", "4006381333931"},
    {"EAN-13+2", {"-b", "13", "-d", "978020137962+12"}, "978020137962412", "978020137962412"},
    {"EAN-13+5", {"-b", "13", "-d", "978020137962+52495"}, "978020137962452495", "978020137962452495"},
    {"UPC-A", {"-b", "34", "-d", "03600029145"}, "036000291452", "036000291452"},
    {"EAN-8", {"-b", "13", "-d", "9638507"}, "96385074", "96385074"},
    {"UPC-E", {"-b", "37", "-d", "0123456"}, "01234565", "01234565"},
    {"Code 128 A", {"-b", "20", "--esc", "-d", "\\tABCDEF"}, " ABCDEF", "\tABCDEF"},
    {"Code 128 B", {"-b", "20", "-d", "Hello World"}, "Hello World", "Hello World"},
    {"Code 128 C", {"-b", "20", "-d", "12345678"}, "12345678", "12345678"},
    {"Code 39", {"-b", "8", "-d", "CODE-39"}, "CODE-39", "CODE-39"},
    {"Code 93", {"-b", "25", "-d", "TEST93"}, "TEST93", "TEST93"},
    {"Codabar", {"-b", "18", "-d", "A40156B"}, "A40156B", "A40156B"},
    {"Interleaved 2/5", {"-b", "3", "-d", "12345678"}, "12345678", "12345678"},
    {"Industrial 2/5", {"-b", "7", "-d", "12345678"}, "12345678", ""},
    {"POSTNET", {"-b", "40", "-d", "123456789"}, "123456789", ""},
};

// Degradations of a clean symbol image.
GreyImage Blur(const GreyImage& in) {
    GreyImage out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= in.width || yy >= in.height) continue;
                    sum += in.at(xx, yy);
                    ++n;
                }
            out.pixels[static_cast<size_t>(y) * in.width + x] = static_cast<uint8_t>(sum / n);
        }
    return out;
}

GreyImage Noise(const GreyImage& in, uint32_t seed) {
    GreyImage out = in;
    for (auto& p : out.pixels) {
        seed = seed * 1664525u + 1013904223u;
        const int delta = static_cast<int>((seed >> 24) % 121) - 60;
        p = static_cast<uint8_t>(std::clamp(p + delta, 0, 255));
    }
    return out;
}

uint8_t Sample(const GreyImage& in, double x, double y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) {
        return xx < 0 || yy < 0 || xx >= in.width || yy >= in.height ? 255.0 : static_cast<double>(in.at(xx, yy));
    };
    const double v = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                     at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
    return static_cast<uint8_t>(std::lround(v));
}

GreyImage Scale(const GreyImage& in, double factor) {
    GreyImage out;
    out.width = std::max(1, static_cast<int>(in.width * factor));
    out.height = std::max(1, static_cast<int>(in.height * factor));
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                Sample(in, (x + 0.5) / factor - 0.5, (y + 0.5) / factor - 0.5);
    return out;
}

GreyImage Rotate(const GreyImage& in, double degrees) {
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
                Sample(in, c * dx + s * dy + cxIn, -s * dx + c * dy + cyIn);
        }
    return out;
}

GreyImage Pad(const GreyImage& in, int margin) {
    GreyImage out;
    out.width = in.width + 2 * margin;
    out.height = in.height + 2 * margin;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (int y = 0; y < in.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y + margin) * out.width + margin], &in.pixels[y * in.width],
                    in.width);
    return out;
}

struct Condition {
    const char* name;
    GreyImage (*apply)(const GreyImage&);
};

const Condition kConditions[] = {
    {"clean", [](const GreyImage& g) { return g; }},
    {"blur", [](const GreyImage& g) { return Blur(Blur(g)); }},
    {"noise", [](const GreyImage& g) { return Noise(g, 12345); }},
    {"low resolution", [](const GreyImage& g) { return Scale(g, 0.7); }},
    {"rotated 3 deg", [](const GreyImage& g) { return Rotate(g, 3.0); }},
};

struct Score {
    int images = 0, read = 0;
    double seconds = 0;
};

std::string RunZbar(const std::string& zbar, const std::string& file, double* seconds) {
    const std::string command = zbar +
                                " -q --raw -Sean2.enable -Sean5.enable -Supca.enable -Supce.enable -Sisbn10.disable '" +
                                file + "' 2>/dev/null";
    const auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    pclose(pipe);
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    // An EAN/UPC add-on comes as a symbol of its own: the main symbol first.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::string joined;
    for (const auto& l : lines) joined += l;
    return joined;
}

std::string ReadWithEngine(const GreyImage& image, double* seconds) {
    const std::vector<uint8_t> block = testkit::PackedDib(image, 24);
    uint16_t out[256] = {};
    const auto start = Clock::now();
    const bool ok = engine::OcrRecogBarcode(engine::BitmapHeaderInBlock(block.data()), engine::barcode::kModeAll, out);
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    std::string text;
    for (int i = 0; ok && i < 256 && out[i] != 0; ++i) text.push_back(static_cast<char>(out[i]));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string zbar = "zbarimg";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zbar") == 0 && i + 1 < argc) {
            zbar = argv[++i];
        } else {
            std::fprintf(stderr, "usage: barcode_bench [--zbar PATH]\n");
            return 2;
        }
    }
    if (!testkit::HaveZint()) {
        std::fprintf(stderr, "barcode_bench: zint is not installed (scripts/install-deps)\n");
        return 2;
    }
    const bool haveZbar = std::system((zbar + " --version >/dev/null 2>&1").c_str()) == 0;
    testkit::TempDir dir;
    std::map<std::string, Score> engineAll, engineShared, zbarShared;
    std::map<std::string, std::pair<int, int>> perSymbol;  // engine read / images
    std::vector<std::string> misses;
    int serial = 0;
    for (const Symbol& symbol : kSymbols) {
        for (const char* scale : {"0.5", "1", "1.5"}) {
            auto arguments = symbol.zint;
            arguments.insert(arguments.end(), {"--notext", "--scale", scale});
            const GreyImage clean = testkit::ZintImage(arguments, dir.path());
            if (clean.width == 0) {
                std::fprintf(stderr, "zint failed for %s\n", symbol.name);
                continue;
            }
            for (const Condition& condition : kConditions) {
                for (bool turned : {false, true}) {
                    GreyImage image = condition.apply(Pad(clean, 8));
                    if (turned) image = testkit::Rotate180(image);
                    double seconds = 0;
                    const bool ours = ReadWithEngine(image, &seconds) == symbol.expected;
                    Score& all = engineAll[condition.name];
                    ++all.images;
                    all.read += ours;
                    all.seconds += seconds;
                    auto& per = perSymbol[symbol.name];
                    ++per.second;
                    per.first += ours;
                    if (!ours)
                        misses.push_back(std::string(symbol.name) + " at " + scale + " " + condition.name +
                                         (turned ? " turned" : ""));
                    if (symbol.zbarExpected.empty() || !haveZbar) continue;
                    Score& shared = engineShared[condition.name];
                    ++shared.images;
                    shared.read += ours;
                    shared.seconds += seconds;
                    const std::string file = (dir.path() / ("bench-" + std::to_string(serial++) + ".bmp")).string();
                    testkit::WriteBmp(file, image);
                    Score& z = zbarShared[condition.name];
                    ++z.images;
                    z.read += RunZbar(zbar, file, &z.seconds) == symbol.zbarExpected;
                }
            }
        }
    }
    std::printf("Barcode reader against zbarimg: zint symbols at 1, 2 and 3 pixels a module, upright and turned\n\n");
    std::printf("%-16s %22s %22s %22s\n", "condition", "engine, all symbols", "engine, zbar's set",
                "zbarimg, zbar's set");
    for (const Condition& condition : kConditions) {
        auto cell = [](const Score& s) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%3d/%-3d %7.2f ms", s.read, s.images,
                          s.images ? 1000.0 * s.seconds / s.images : 0.0);
            return std::string(buffer);
        };
        std::printf("%-16s %22s %22s %22s\n", condition.name, cell(engineAll[condition.name]).c_str(),
                    cell(engineShared[condition.name]).c_str(),
                    haveZbar ? cell(zbarShared[condition.name]).c_str() : "(zbarimg missing)");
    }
    std::printf("\nzbarimg times include starting its process for every image.\n\nEngine by symbology:\n");
    for (const Symbol& symbol : kSymbols) {
        const auto& p = perSymbol[symbol.name];
        std::printf("  %-16s %3d/%-3d%s\n", symbol.name, p.first, p.second,
                    symbol.zbarExpected.empty() ? "  (zbar does not read it)" : "");
    }
    if (!misses.empty()) {
        std::printf("\nEngine misses:\n");
        for (const auto& m : misses) std::printf("  %s\n", m.c_str());
    }
    return 0;
}
