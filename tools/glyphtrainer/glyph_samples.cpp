#include "glyph_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/phrase/image_preparation.h"
#include "base/recog_mode.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

#include "modules/common/glyph_features.h"
#include "modules/common/ligatures.h"
#include "modules/english/english_classes.h"
#include "modules/english2/english2_classes.h"
#include "modules/westeuro/westeuro_classes.h"
#include "testkit/text_render.h"

namespace glyphsamples {
namespace {

char32_t WestEuropeanUnicode(int cls) {
    return engine::westeuro::kClassAlphabet[cls];  // Latin-1 codes are their Unicode characters
}

bool InOneGroup(const engine::modules::LookAlikeGroup* groups, int count, int a, int b) {
    if (a == b) return true;
    for (int k = 0; k < count; ++k) {
        const engine::modules::LookAlikeGroup& g = groups[k];
        bool hasA = false, hasB = false;
        for (int i = 0; i < g.size; ++i) {
            hasA = hasA || g.members[i] == a;
            hasB = hasB || g.members[i] == b;
        }
        if (hasA && hasB) return true;
    }
    return false;
}

bool WestEuropeanSameOrLookAlike(int a, int b) {
    return InOneGroup(engine::westeuro::kLookAlikeGroups, engine::westeuro::kLookAlikeGroupCount, a, b);
}

char32_t SecondEnglishUnicode(int cls) {
    return engine::english2::kClassAlphabet[cls] & 0xFF;
}

bool SecondEnglishSameOrLookAlike(int a, int b) {
    return InOneGroup(engine::english2::kLookAlikeGroups, engine::english2::kLookAlikeGroupCount, a, b);
}

// Numeric classes 0-9 are the digits; 10-13 the symbols the module names
// (each one ASCII character).
char32_t SecondEnglishNumericUnicode(int cls) {
    if (cls < 10) return static_cast<char32_t>('0' + cls);
    return static_cast<unsigned char>(engine::english2::kNumericSymbols[cls - 10][0]);
}

}  // namespace

const Alphabet& EnglishAlphabet() {
    static const Alphabet alphabet{"english",
                                   engine::english::kClassCount,
                                   engine::english::kClassCount,
                                   0,
                                   0,
                                   0,
                                   0,
                                   [](int cls) { return engine::english::ClassUnicode(cls); },
                                   [](int a, int b) { return engine::english::SameOrLookAlike(a, b); },
                                   false};
    return alphabet;
}

const Alphabet& WestEuropeanAlphabet() {
    static const Alphabet alphabet{"westeuro",
                                   engine::westeuro::kClassCount,
                                   engine::westeuro::kFirstAccentedClass,
                                   engine::westeuro::kFirstAccentedClass,
                                   31,
                                   engine::westeuro::kFirstAccentedClass + 31,
                                   31,
                                   WestEuropeanUnicode,
                                   WestEuropeanSameOrLookAlike,
                                   false};
    return alphabet;
}

const Alphabet& SecondEnglishAlphabet() {
    static const Alphabet alphabet{"english2", engine::english2::kClassCount, engine::english2::kClassCount, 0,    0, 0,
                                   0,          SecondEnglishUnicode,          SecondEnglishSameOrLookAlike,  false};
    return alphabet;
}

const Alphabet& SecondEnglishNumericAlphabet() {
    static const Alphabet alphabet{"english2 numeric",
                                   engine::english2::kNumericClassCount,
                                   engine::english2::kNumericClassCount,
                                   0,
                                   0,
                                   0,
                                   0,
                                   SecondEnglishNumericUnicode,
                                   [](int a, int b) { return a == b; },
                                   true};
    return alphabet;
}

const Alphabet& LigatureAlphabet() {
    using namespace engine::modules::ligatures;
    static const Alphabet alphabet{"ligatures",
                                   kClassCount,
                                   kLetterClassCount,
                                   0,
                                   0,
                                   0,
                                   0,
                                   [](int cls) {
                                       return cls < kLetterClassCount ? SecondEnglishUnicode(cls)
                                                                      : static_cast<char32_t>(0x2100 + cls - 62);
                                   },
                                   [](int a, int b) {
                                       if (a >= kLetterClassCount || b >= kLetterClassCount) return a == b;
                                       return SecondEnglishSameOrLookAlike(a, b);
                                   },
                                   false,
                                   kLigatureLetters,
                                   kLetterClassCount};
    return alphabet;
}

const std::vector<std::string>& CalibrationFaces() {
    static const std::vector<std::string> faces = {"DejaVuSerif.ttf",        "DejaVuSerif-Bold.ttf",
                                                   "DejaVuSerif-Italic.ttf", "NotoSerif-Regular.ttf",
                                                   "NotoSerif-Bold.ttf",     "NotoSerif-Italic.ttf"};
    return faces;
}

const std::vector<std::string>& EvaluationFaces() {
    static const std::vector<std::string> faces = {
        "Carlito-Regular.ttf", "OpenSans-Regular.ttf", "Lato-Regular.ttf",       "NotoSans-Regular.ttf",
        "Caladea-Regular.ttf", "LinLibertine_R.otf",   "GentiumPlus-Regular.ttf"};
    return faces;
}

namespace {

using namespace engine::modules;

struct Glyph {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 0 ink, 255 paper, bottom row first
};

}  // namespace

uint64_t TablesHash(const engine::modules::ClassifierTables* sets, int count) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto hash = [&](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    };
    for (int s = 0; s < count; ++s) {
        const engine::modules::ClassifierTables& t = sets[s];
        size_t prototypes = 0;
        for (int c = 0; c < t.classCount; ++c) prototypes += t.prototypeCount[c];
        hash(t.matrix, static_cast<size_t>(t.projectedLength) * t.featureLength * 2);
        hash(t.bias, static_cast<size_t>(t.projectedLength) * 4);
        hash(t.values, 256 * 2);
        hash(t.prototypeCount, static_cast<size_t>(t.classCount));
        hash(t.prototypes, prototypes * t.projectedLength);
    }
    return h;
}

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

namespace {

// Crops a glyph to its ink, flipping rows so the bottom row comes first.
Glyph CropInk(const std::vector<uint8_t>& ink, int w, int h) {
    int l = w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[y * w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    Glyph g;
    if (r < 0) return g;
    g.width = r - l + 1;
    g.height = b - t + 1;
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (ink[y * w + x]) g.pixels[static_cast<size_t>(b - y) * g.width + (x - l)] = 0;
    return g;
}

// Degradations applied to the ink of a box (rows top-down, 1 ink).
enum class Variant { kPlain, kErode, kDilate, kShearLeft, kShearRight, kSpeck };

std::vector<uint8_t> Degrade(const std::vector<uint8_t>& ink, int& w, int h, Variant v, Rng& rng) {
    auto at = [&](const std::vector<uint8_t>& im, int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && im[y * w + x];
    };
    std::vector<uint8_t> out = ink;
    switch (v) {
        case Variant::kPlain: break;
        case Variant::kErode:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (ink[y * w + x] &&
                        (!at(ink, x - 1, y) || !at(ink, x + 1, y) || !at(ink, x, y - 1) || !at(ink, x, y + 1)) &&
                        rng.Below(2) == 0)
                        out[y * w + x] = 0;
            break;
        case Variant::kDilate:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!ink[y * w + x] &&
                        (at(ink, x - 1, y) || at(ink, x + 1, y) || at(ink, x, y - 1) || at(ink, x, y + 1)) &&
                        rng.Below(2) == 0)
                        out[y * w + x] = 1;
            break;
        case Variant::kShearLeft:
        case Variant::kShearRight: {
            const double k = (v == Variant::kShearLeft ? -1 : 1) * (0.08 + 0.01 * rng.Below(8));
            const int extra = static_cast<int>(std::ceil(std::abs(k) * h)) + 1;
            const int nw = w + 2 * extra;
            out.assign(static_cast<size_t>(nw) * h, 0);
            for (int y = 0; y < h; ++y) {
                const int shift = static_cast<int>(std::lround(k * (h - 1 - y)));
                for (int x = 0; x < w; ++x)
                    if (ink[y * w + x]) out[y * nw + x + extra + shift] = 1;
            }
            w = nw;
            break;
        }
        case Variant::kSpeck: {
            const int x = rng.Below(w), y = rng.Below(h);
            out[y * w + x] = 1;
            break;
        }
    }
    return out;
}

bool Features(const Glyph& g, std::vector<uint8_t>& f) {
    if (g.width < 1) return false;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(g.width, g.height, g.pixels.data(), norm)) return false;
    f.resize(kFeatureLength);
    ComputeGlyphFeatures(norm, g.width, g.height, f.data());
    return true;
}

// The classes of an alphabet that print two or more codes as one glyph.
bool IsSequenceClass(const Alphabet& alphabet, int cls) {
    return alphabet.sequence != nullptr && alphabet.sequence(cls).size() > 1;
}

// The one-bit image the engine's line preparation makes of a grey line,
// rows top-down, 1 ink, and its scale (1, or 2 when doubled); scale 0 when
// the line could not be prepared.
struct PreparedLine {
    int scale = 0, width = 0, height = 0;
    std::vector<uint8_t> ink;
};
PreparedLine PrepareLine(const testkit::GreyImage& grey);

// A grey line made darker or lighter so that a binariser cutting at the middle
// grey cuts it where `threshold` would cut the original.
testkit::GreyImage AsIfThresholdAt(const testkit::GreyImage& in, int threshold) {
    testkit::GreyImage out = in;
    if (threshold == 128 || threshold <= 0 || threshold >= 255) return out;
    const double gamma = std::log(128.0 / 255.0) / std::log(threshold / 255.0);
    for (uint8_t& p : out.pixels)
        p = static_cast<uint8_t>(std::clamp(std::lround(255.0 * std::pow(p / 255.0, gamma)), 0L, 255L));
    return out;
}

// The ink of a box of a rendered line, rows top-down, 1 ink.
std::vector<uint8_t> BoxInk(const testkit::RenderedText& rt, const testkit::InkBox& box) {
    const int w = box.width(), h = box.height();
    std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[y * w + x] = rt.bits.ink(box.left + x, box.top + y);
    return ink;
}

}  // namespace

std::vector<uint8_t> EraseHeadLoops(const std::vector<uint8_t>& ink, int w, int h, int limit) {
    std::vector<uint8_t> out = ink;
    // The body: the largest 8-connected piece of ink (a mark's own ring,
    // NIKHAHIT's, stays).
    std::vector<int> piece(static_cast<size_t>(w) * h, -1), stack;
    int pieces = 0, body = -1, bodyTop = 0, bodyBottom = h - 1;
    size_t bodySize = 0;
    for (int start = 0; start < w * h; ++start) {
        if (!ink[static_cast<size_t>(start)] || piece[static_cast<size_t>(start)] >= 0) continue;
        size_t size = 0;
        int top = h, bottom = -1;
        stack.push_back(start);
        piece[static_cast<size_t>(start)] = pieces;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++size;
            const int x = p % w, y = p / w;
            top = std::min(top, y), bottom = std::max(bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                    const size_t q = static_cast<size_t>(qy) * w + qx;
                    if (!ink[q] || piece[q] >= 0) continue;
                    piece[q] = pieces;
                    stack.push_back(static_cast<int>(q));
                }
        }
        if (size > bodySize) bodySize = size, body = pieces, bodyTop = top, bodyBottom = bottom;
        ++pieces;
    }
    std::vector<int> label(static_cast<size_t>(w) * h, -1);
    int next = 0;
    for (int start = 0; start < w * h; ++start) {
        if (ink[static_cast<size_t>(start)] || label[static_cast<size_t>(start)] >= 0) continue;
        // One 4-connected piece of white; a hole when it never reaches the
        // box's edge.
        std::vector<int> members;
        bool edge = false;
        int l = w, r = -1, t = h, b = -1;
        stack.push_back(start);
        label[static_cast<size_t>(start)] = next;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            members.push_back(p);
            const int x = p % w, y = p / w;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) edge = true;
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : around) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
                const size_t at = static_cast<size_t>(q[1]) * w + q[0];
                if (ink[at] || label[at] >= 0) continue;
                label[at] = next;
                stack.push_back(static_cast<int>(at));
            }
        }
        ++next;
        const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
        // A head loop: small, in the left half, above the body's lowest
        // third, in the body (a loop at the foot or on the right, as THO
        // THUNG's and HO NOKHUK's, tells a letter from another and stays).
        // Upright, a loop is placed within the body's own rows: the marks
        // above and below a consonant make the glyph taller and would move
        // a foot loop out of the lowest third (SARA U under THO THUNG) or a
        // head loop into it.
        const bool atFoot = 3 * (cy - bodyTop) >= 2 * (bodyBottom - bodyTop + 1);
        if (edge || r - l + 1 > limit || b - t + 1 > limit || 2 * cx >= w || atFoot) continue;
        if (piece[static_cast<size_t>((t + b) / 2) * w + l - 1] != body) continue;
        // The ring's thickness: the thinnest ink run outward from the hole,
        // across and upright.
        const int my = (t + b) / 2, mx = (l + r) / 2;
        auto run = [&](int x, int y, int dx, int dy) {
            int n = 0;
            while (x >= 0 && y >= 0 && x < w && y < h && ink[static_cast<size_t>(y) * w + x]) ++n, x += dx, y += dy;
            return n;
        };
        const int thick = std::max(1, std::min(std::min(run(l - 1, my, -1, 0), run(r + 1, my, 1, 0)),
                                               std::min(run(mx, t - 1, 0, -1), run(mx, b + 1, 0, 1))));
        const double rad = std::max(r - l + 1, b - t + 1) / 2.0 + thick + 0.5;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad) out[static_cast<size_t>(y) * w + x] = 0;
        // Pieces of the ring left outside the disc go too: every piece of
        // ink lying wholly within a stroke's width of it.
        const double reach = rad + thick + 1.0;
        std::vector<uint8_t> seen(out.size(), 0);
        for (int p0 = 0; p0 < w * h; ++p0) {
            if (!out[static_cast<size_t>(p0)] || seen[static_cast<size_t>(p0)]) continue;
            std::vector<int> part{p0}, todo{p0};
            seen[static_cast<size_t>(p0)] = 1;
            bool near = true;
            while (!todo.empty()) {
                const int p = todo.back();
                todo.pop_back();
                const int x = p % w, y = p / w;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > reach * reach) near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = x + dx, qy = y + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                        const size_t q = static_cast<size_t>(qy) * w + qx;
                        if (!out[q] || seen[q]) continue;
                        seen[q] = 1;
                        todo.push_back(static_cast<int>(q));
                        part.push_back(static_cast<int>(q));
                    }
            }
            if (near)
                for (int p : part) out[static_cast<size_t>(p)] = 0;
        }
    }
    return out;
}

std::vector<Sample> Render(const RenderPlan& plan, uint64_t seed, std::vector<std::string>* missing) {
    const Alphabet& alphabet = *plan.alphabet;
    // Ligature classes are rendered apart, shaped.
    const int classCount = alphabet.ligatureLetters ? alphabet.ligatureFirst : alphabet.classCount;
    auto wanted = [&](int c) {
        return plan.classes.empty() || std::find(plan.classes.begin(), plan.classes.end(), c) != plan.classes.end();
    };
    // Classes of one code are drawn one glyph a character; the classes of a
    // code sequence are shaped, one cluster after another, and every code of
    // a cluster shares the ink box of the cluster's glyphs.
    std::vector<int> single, clustered;
    std::string text, clusterText;
    for (int c = 0; c < classCount; ++c) {
        if (!wanted(c)) continue;
        if (IsSequenceClass(alphabet, c)) {
            clustered.push_back(c);
            for (char32_t code : alphabet.sequence(c)) clusterText += Utf8(code);
        } else {
            single.push_back(c);
            text += Utf8(alphabet.unicode(c));
        }
    }
    std::vector<Sample> samples;
    Rng rng{seed};
    for (const std::string& font : plan.fonts) {
        const auto path = testkit::FindFont(font);
        if (path.empty()) {
            if (missing) missing->push_back(font);
            continue;
        }
        for (int size : plan.sizes) {
            for (int threshold : plan.thresholds) {
                testkit::RenderOptions opt;
                opt.pixelSize = size;
                opt.threshold = threshold;
                opt.letterSpacing = size / 2 + 2;
                // The glyphs of one code each, then the shaped clusters: the
                // box of each glyph to sample and its class.
                struct Drawn {
                    int cls;
                    testkit::InkBox box;
                };
                std::vector<Drawn> drawn;
                std::vector<testkit::RenderedText> lines;
                if (!single.empty()) {
                    lines.push_back(testkit::RenderText(path, text, opt));
                    for (size_t k = 0; k < single.size() && k < lines.back().boxes.size(); ++k)
                        if (plan.drawMissingGlyphs || !lines.back().boxes[k].missing)
                            drawn.push_back({single[k], lines.back().boxes[k]});
                }
                std::vector<size_t> lineOf(drawn.size(), 0);
                // Small text as the engine's preparation hands it: the
                // single-code glyphs' line doubled and binarised.
                PreparedLine prepared;
                if (size < plan.preparedBelow && !single.empty())
                    prepared = PrepareLine(AsIfThresholdAt(lines.front().grey, threshold));
                if (!clustered.empty()) {
                    testkit::RenderOptions shaped = opt;
                    shaped.shaped = true;
                    lines.push_back(testkit::RenderText(path, clusterText, shaped));
                    const testkit::RenderedText& lt = lines.back();
                    size_t at = 0;
                    for (int c : clustered) {
                        const size_t n = alphabet.sequence(c).size();
                        if (at + n > lt.boxes.size()) break;
                        // A face that does not draw the codes as one cluster
                        // (a mark it cannot place) gives no sample.
                        bool one = plan.drawMissingGlyphs || !lt.boxes[at].missing;
                        for (size_t k = at + 1; k < at + n; ++k) {
                            const testkit::InkBox& a = lt.boxes[at];
                            const testkit::InkBox& b = lt.boxes[k];
                            one = one && a.left == b.left && a.right == b.right && a.top == b.top &&
                                  a.bottom == b.bottom && (plan.drawMissingGlyphs || !b.missing);
                        }
                        if (one) {
                            drawn.push_back({c, lt.boxes[at]});
                            lineOf.push_back(lines.size() - 1);
                        }
                        at += n;
                    }
                }
                for (size_t d = 0; d < drawn.size(); ++d) {
                    const int c = drawn[d].cls;
                    const testkit::InkBox& box = drawn[d].box;
                    if (box.empty()) continue;
                    int w = box.width();
                    int h = box.height();
                    std::vector<uint8_t> ink;
                    if (prepared.scale > 0 && lineOf[d] == 0) {
                        // The box at the work image's scale, one pixel wider
                        // a side for the strokes the doubling thickens (the
                        // glyphs stand half an em apart).
                        const int k = prepared.scale, grow = k - 1;
                        const int left = std::max(0, box.left * k - grow),
                                  right = std::min(prepared.width - 1, box.right * k + k - 1 + grow);
                        const int top = std::max(0, box.top * k - grow),
                                  bottom = std::min(prepared.height - 1, box.bottom * k + k - 1 + grow);
                        w = right - left + 1, h = bottom - top + 1;
                        ink.resize(static_cast<size_t>(w) * h);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                ink[static_cast<size_t>(y) * w + x] =
                                    prepared.ink[static_cast<size_t>(top + y) * prepared.width + left + x];
                    } else {
                        ink = BoxInk(lines[lineOf[d]], box);
                    }
                    std::vector<Variant> variants{Variant::kPlain};
                    if (plan.degrade) {
                        static constexpr Variant kExtra[] = {Variant::kErode, Variant::kDilate, Variant::kShearLeft,
                                                             Variant::kShearRight, Variant::kSpeck};
                        Variant v = kExtra[rng.Below(5)];
                        if (v == Variant::kErode && size < 20) v = Variant::kDilate;
                        variants.push_back(v);
                    }
                    // One more copy with the head loops erased, for the
                    // classes the plan names.
                    if (plan.headLoopsErased != nullptr && plan.headLoopsErased(c)) {
                        const std::vector<uint8_t> erased = EraseHeadLoops(ink, w, h, std::max(2, size / 6));
                        if (erased != ink) {
                            Sample s{c, {}, {}, 0, 0};
                            Glyph g = CropInk(erased, w, h);
                            if (Features(g, s.features)) {
                                if (plan.keepPixels)
                                    s.pixels = std::move(g.pixels), s.width = g.width, s.height = g.height;
                                samples.push_back(std::move(s));
                            }
                        }
                    }
                    for (Variant v : variants) {
                        int vw = w;
                        const std::vector<uint8_t> degraded = Degrade(ink, vw, h, v, rng);
                        Sample s{c, {}, {}, 0, 0};
                        Glyph g = CropInk(degraded, vw, h);
                        if (!Features(g, s.features)) continue;
                        if (plan.keepPixels) s.pixels = std::move(g.pixels), s.width = g.width, s.height = g.height;
                        samples.push_back(std::move(s));
                    }
                }
                // Each ligature the face draws as one glyph (its letters
                // shaped share one ink box), unhinted as typeset text is.
                for (int c = classCount; c < alphabet.classCount; ++c) {
                    testkit::RenderOptions shaped = opt;
                    shaped.shaped = true;
                    shaped.hinting = testkit::Hinting::kNone;
                    const std::string letters = alphabet.ligatureLetters[c - alphabet.ligatureFirst];
                    const testkit::RenderedText lt = testkit::RenderText(path, letters, shaped);
                    const testkit::InkBox& box = lt.boxes[0];
                    bool one = !box.empty();
                    for (const testkit::InkBox& b : lt.boxes)
                        one = one && b.left == box.left && b.right == box.right && b.top == box.top &&
                              b.bottom == box.bottom && (plan.drawMissingGlyphs || !b.missing);
                    if (!one) continue;
                    const int w = box.width(), h = box.height();
                    std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) ink[y * w + x] = lt.bits.ink(box.left + x, box.top + y);
                    Sample s{c, {}, {}, 0, 0};
                    if (Features(CropInk(ink, w, h), s.features)) samples.push_back(std::move(s));
                }
            }
        }
    }
    return samples;
}

namespace {

// A grey line (rows top-down) blurred with a Gaussian of `sigma` pixels.
testkit::GreyImage Blur(const testkit::GreyImage& in, double sigma) {
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[static_cast<size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k) v /= sum;
    const int w = in.width, h = in.height;
    std::vector<double> across(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i) v += k[static_cast<size_t>(i + r)] * in.at(std::clamp(x + i, 0, w - 1), y);
            across[static_cast<size_t>(y) * w + x] = v;
        }
    testkit::GreyImage out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[static_cast<size_t>(i + r)] * across[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            out.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return out;
}

// A grey line with Gaussian noise of `sigma` grey levels.
testkit::GreyImage Noisy(const testkit::GreyImage& in, double sigma, Rng& rng) {
    testkit::GreyImage out = in;
    for (uint8_t& p : out.pixels) {
        // Box-Muller from two uniform numbers in (0, 1].
        const double u1 = (static_cast<double>(rng.Next() >> 11) + 1) / 9007199254740992.0;
        const double u2 = static_cast<double>(rng.Next() >> 11) / 9007199254740992.0;
        const double g = std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
        p = static_cast<uint8_t>(std::clamp(std::lround(p + sigma * g), 0L, 255L));
    }
    return out;
}

// Maps white to paper and black to ink, linearly in between.
testkit::GreyImage GreyPaper(const testkit::GreyImage& in, int paper, int ink) {
    testkit::GreyImage out = in;
    for (uint8_t& p : out.pixels) p = static_cast<uint8_t>(ink + (paper - ink) * p / 255);
    return out;
}

// Words of every kind a text line holds, drawn evenly from the classes of
// each kind so that rare classes are seen as often as common ones. With
// accented letters, every letter of a word is one of them by a chance of
// one in three.
// Numbers as text writes them, for a numeric recogniser: plain digit runs,
// signed numbers, sums and differences, and telephone numbers with an area
// code in brackets or a country code after a plus.
std::string NumericLine(Rng& rng, int words, const Alphabet& alphabet) {
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += Utf8(alphabet.unicode(rng.Below(10)));
        return s;
    };
    auto symbol = [&](int k) { return Utf8(alphabet.unicode(10 + k)); };  // + - ( )
    std::string line;
    for (int w = 0; w < words; ++w) {
        std::string word;
        switch (rng.Below(6)) {
            case 0:
            case 1: word = digits(1 + rng.Below(8)); break;
            case 2: word = symbol(rng.Below(2)) + digits(1 + rng.Below(5)); break;
            case 3: word = digits(1 + rng.Below(4)) + symbol(rng.Below(2)) + digits(1 + rng.Below(4)); break;
            case 4: word = symbol(2) + digits(2 + rng.Below(3)) + symbol(3) + digits(3 + rng.Below(3)); break;
            default: word = symbol(0) + digits(1 + rng.Below(3)) + " " + digits(3) + symbol(1) + digits(4); break;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

std::string RandomLine(Rng& rng, int words, const Alphabet& alphabet) {
    if (alphabet.numeric) return NumericLine(rng, words, alphabet);
    auto pick = [&](int first, int count) { return Utf8(alphabet.unicode(first + rng.Below(count))); };
    const bool accented = alphabet.accentedSmallCount > 0;
    auto small = [&]() -> std::string {
        if (accented && rng.Below(3) == 0) return pick(alphabet.accentedSmallFirst, alphabet.accentedSmallCount);
        // With ligatures, their letters one time in four.
        if (alphabet.ligatureLetters && rng.Below(4) == 0)
            return alphabet.ligatureLetters[rng.Below(alphabet.classCount - alphabet.ligatureFirst)];
        return pick(0, 26);
    };
    auto capital = [&] {
        if (accented && rng.Below(3) == 0) return pick(alphabet.accentedCapitalFirst, alphabet.accentedCapitalCount);
        return pick(26, 26);
    };
    const int marks = alphabet.markEnd - 62;
    std::string line;
    for (int w = 0; w < words; ++w) {
        std::string word;
        // Without marks, no words with marks.
        const int kind = rng.Below(marks > 0 ? 20 : 16);
        const int length = 2 + rng.Below(7);
        if (kind < 9) {  // lower case
            for (int i = 0; i < length; ++i) word += small();
        } else if (kind < 12) {  // capitalised
            word += capital();
            for (int i = 1; i < length; ++i) word += small();
        } else if (kind < 14) {  // capitals
            for (int i = 0; i < length; ++i) word += capital();
        } else if (kind < 16) {  // digits
            for (int i = 0; i < length; ++i) word += pick(52, 10);
        } else if (kind < 18) {  // a word between marks
            word = pick(62, marks);
            for (int i = 0; i < length; ++i) word += small();
            word += pick(62, marks);
        } else {  // marks and symbols alone
            for (int i = 0; i < 1 + rng.Below(3); ++i) word += pick(62, marks);
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// The caller's picture for the engine: 24 bits a pixel, rows bottom-up,
// each row padded to 4 bytes.
std::vector<uint8_t> Picture24(const testkit::GreyImage& grey) {
    const size_t stride = (static_cast<size_t>(grey.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out(stride * grey.height, 255);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            std::memset(&out[static_cast<size_t>(grey.height - 1 - y) * stride + static_cast<size_t>(x) * 3],
                        grey.at(x, y), 3);
    return out;
}

struct FreeRecord {
    engine::BITMAPPTR record{};
    ~FreeRecord() { std::free(record.header); }
};

// The one-bit work image of a line picture, as the engine's own line calls
// make it: binarised at its size, or doubled with grey interpolation when
// its lines are thin (as the line finder's rules `finding` find them).
// Returns the scale (1 or 2), 0 on failure.
int WorkImage(const testkit::GreyImage& grey, FreeRecord* work,
              const engine::LineFinding& finding = engine::LineFinding{}) {
    const std::vector<uint8_t> picture = Picture24(grey);
    const engine::BinClipRect all{0, 0, grey.width - 1, grey.height - 1};
    uint8_t* tree = nullptr;
    const uint32_t mask = 5 | engine::kModeLandscape;
    const int32_t scale = engine::ProbeLineScale(grey.width, grey.height, 24, picture.data(), all, mask, &work->record,
                                                 &tree, engine::kMostPaperBorder, finding);
    std::free(tree);
    if (scale == 0) return 1;
    if (scale != 1) return 0;
    if (engine::BinarizeWorkImage(grey.width, grey.height, 24, picture.data(), all, true, 0, &work->record) < 0)
        return 0;
    return 2;
}

PreparedLine PrepareLine(const testkit::GreyImage& grey) {
    PreparedLine out;
    FreeRecord work;
    const int scale = WorkImage(grey, &work);
    int32_t width = 0, height = 0;
    if (scale == 0 || !engine::modules::LineImageSize(work.record, &width, &height)) return out;
    out.scale = scale, out.width = width, out.height = height;
    out.ink.assign(static_cast<size_t>(width) * height, 0);
    const int stride = engine::modules::line_support::RowBytes(width);
    for (int y = 0; y < height; ++y) {
        // Work image rows run bottom-up, a clear bit is ink.
        const uint8_t* row = work.record.bits + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            out.ink[static_cast<size_t>(y) * width + x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
    }
    return out;
}

// The line pipeline's glyph preparation, up to the node bitmaps the first
// recognition reads. False when the line gives no glyphs.
bool PrepareLineGlyphs(engine::modules::LineContext& context, std::vector<uint16_t>& labelStore) {
    using engine::modules::LangModule;
    int32_t width = 0, height = 0;
    if (!engine::modules::LineImageSize(context.image, &width, &height)) return false;
    labelStore.assign(static_cast<size_t>(width) * height, 0);
    engine::modules::LabelImage labels{labelStore.data(), width, height, 0};
    if (!engine::modules::ExtractComponents(context.tree, &labels, context.image)) return false;
    LangModule::DropTinyComponents(context.tree);
    context.line = context.tree->firstGroup ? context.tree->firstGroup->firstChild : nullptr;
    if (context.line == nullptr || context.line->firstChild == nullptr) return false;
    context.line->left = context.line->bottom = 32767;
    LangModule::SortLineChars(context.tree, context.line);
    // A fragmented line is mended by the pipeline before its glyphs are
    // cut; it teaches nothing about clean glyphs and is left out.
    if (engine::modules::CheckFragmentation(context.line) != 0) return false;
    int componentCount = 0;
    LangModule::DropSpecks(context.tree, context.line, &componentCount);
    uint16_t W = 0, H = 0;
    engine::modules::MeasureGlyphSizes(context.line, &W, &H);
    context.glyphWidth = W, context.glyphHeight = H;
    LangModule::RemoveStrayBands(context, H / 4);
    const uint8_t slanted = LangModule::IsLineSlanted(context, labels.labels, width, height);
    engine::modules::MeasureGlyphSizes(context.line, &W, &H);
    context.glyphWidth = W, context.glyphHeight = H;
    LangModule::JoinComponentParts(context, slanted, labels.labels, componentCount);
    LangModule::RemoveStrayBands(context, H / 16);
    if (context.line->firstChild == nullptr) return false;
    return LangModule::BuildNodeBitmaps(context.line, labels.labels, width, height);
}

// The ink of a node's columns from..to (work-image pixels) that lies outside
// the box of character `own`, grown by one pixel a side at double scale (the
// doubling's interpolation thickens strokes by up to that), and inside the
// box of another character: a sample whose ink counts any of it holds more
// than one character and is no sample of `own`'s class. Ink between the
// boxes (the bridge of two touching glyphs) belongs to neither.
int ForeignInk(const engine::modules::CharNode& c, int from, int to, const std::vector<testkit::InkBox>& boxes,
               size_t own, int scale, int height) {
    struct WorkBox {
        int left, right, bottom, top;
        bool Holds(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
    };
    const auto work = [&](const testkit::InkBox& b, int grow) {
        return WorkBox{b.left * scale - grow, b.right * scale + scale - 1 + grow,
                       height - 1 - (b.bottom * scale + scale - 1) - grow, height - 1 - b.top * scale + grow};
    };
    const WorkBox mine = work(boxes[own], scale - 1);
    std::vector<WorkBox> others;
    for (size_t j = 0; j < boxes.size(); ++j) {
        if (j == own || boxes[j].empty()) continue;
        const WorkBox o = work(boxes[j], 0);
        if (o.right < from || o.left > to || o.top < c.bottom || o.bottom > c.top) continue;
        others.push_back(o);
    }
    if (others.empty()) return 0;
    const int w = c.right - c.left + 1, h = c.top - c.bottom + 1;
    int foreign = 0;
    for (int y = 0; y < h; ++y)
        for (int x = std::max(from, static_cast<int>(c.left)); x <= std::min(to, static_cast<int>(c.right)); ++x) {
            if (c.bitmap[static_cast<size_t>(y) * w + (x - c.left)] != 0) continue;
            const int py = c.bottom + y;
            if (mine.Holds(x, py)) continue;
            for (const WorkBox& o : others)
                if (o.Holds(x, py)) {
                    ++foreign;
                    break;
                }
        }
    return foreign;
}

// Cuts a glyph that holds two or more whole characters between their ink
// boxes (half way through each gap) and crops every piece to its ink rows,
// as the split pass does; pieces that match their character's box become
// samples. With `mixed`, a piece holding another character's ink is left out
// and counted there.
void CutTouching(const engine::modules::CharNode& c, const std::vector<testkit::InkBox>& boxes,
                 const std::vector<bool>& taken, const int* classOfCode, int scale, int height, int tolerance,
                 std::vector<Sample>* samples, int* mixed) {
    struct Part {
        int left, right, top, bottom, cls;
        size_t index;
    };
    std::vector<Part> parts;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const testkit::InkBox& b = boxes[i];
        if (b.empty() || taken[i]) continue;
        const Part p{b.left * scale,
                     b.right * scale + scale - 1,
                     height - 1 - b.top * scale,
                     height - 1 - (b.bottom * scale + scale - 1),
                     b.ch < 0x2200 ? classOfCode[b.ch] : -1,
                     i};
        if (p.left < c.left - tolerance || p.right > c.right + tolerance || p.bottom > c.top || p.top < c.bottom)
            continue;
        parts.push_back(p);
    }
    if (parts.size() < 2) return;
    const int w = c.right - c.left + 1, h = c.top - c.bottom + 1;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        if (p.cls < 0) continue;
        const int from = std::max<int>(c.left, k == 0 ? c.left : (parts[k - 1].right + p.left) / 2 + 1);
        const int to = std::min<int>(c.right, k + 1 == parts.size() ? c.right : (p.right + parts[k + 1].left) / 2);
        if (to < from) continue;
        int low = h, high = -1;
        for (int y = 0; y < h; ++y)
            for (int x = from - c.left; x <= to - c.left; ++x)
                if (c.bitmap[static_cast<size_t>(y) * w + x] == 0) low = std::min(low, y), high = std::max(high, y);
        if (high < 0) continue;
        if (std::abs(from - p.left) > tolerance || std::abs(to - p.right) > tolerance ||
            std::abs(c.bottom + high - p.top) > tolerance || std::abs(c.bottom + low - p.bottom) > tolerance)
            continue;
        // Characters whose boxes overlap (kerned or touching under a hook)
        // cannot be cut apart by a column: a piece with its neighbour's ink
        // is no sample of one letter.
        if (mixed != nullptr && ForeignInk(c, from, to, boxes, p.index, scale, height) > 0) {
            ++*mixed;
            continue;
        }
        Glyph g;
        g.width = to - from + 1;
        g.height = high - low + 1;
        g.pixels.resize(static_cast<size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&g.pixels[static_cast<size_t>(y) * g.width],
                        c.bitmap + static_cast<size_t>(low + y) * w + (from - c.left), static_cast<size_t>(g.width));
        Sample s{p.cls, {}, {}, 0, 0};
        if (Features(g, s.features)) samples->push_back(std::move(s));
    }
}

// Why the characters that were not cut whole were missed: a glyph box that
// spreads over another character's box holds touching characters; a
// character met by several glyph boxes is broken.
void CountMisses(const engine::modules::CharNode* line, const std::vector<testkit::InkBox>& boxes,
                 const std::vector<bool>& taken, int scale, int height, LineTally* tally) {
    struct Box {
        int left, right, bottom, top;
    };
    auto overlap = [](const Box& a, const Box& b) {
        const int w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
        const int h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom) + 1;
        return w > 0 && h > 0 && 3 * w > std::min(a.right - a.left + 1, b.right - b.left + 1);
    };
    std::vector<Box> truth(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const testkit::InkBox& b = boxes[i];
        truth[i] = {b.left * scale, b.right * scale + scale - 1, height - 1 - (b.bottom * scale + scale - 1),
                    height - 1 - b.top * scale};
    }
    if (tally->touchingGlyphs) {
        for (const engine::modules::CharNode* c = line->firstChild; c; c = c->next) {
            if (c->bitmap == nullptr || c->space) continue;
            const Box g{c->left, c->right, c->bottom, c->top};
            int met = 0;
            for (size_t j = 0; j < boxes.size(); ++j) met += !boxes[j].empty() && overlap(g, truth[j]);
            if (met < 2) continue;
            Glyph glyph;
            glyph.width = c->right - c->left + 1;
            glyph.height = c->top - c->bottom + 1;
            glyph.pixels.assign(c->bitmap, c->bitmap + static_cast<size_t>(glyph.width) * glyph.height);
            Sample s{-1, {}, {}, 0, 0};
            if (Features(glyph, s.features)) tally->touchingGlyphs->push_back(std::move(s));
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].empty() || taken[i]) continue;
        int pieces = 0;
        bool shared = false;
        for (const engine::modules::CharNode* c = line->firstChild; c; c = c->next) {
            const Box g{c->left, c->right, c->bottom, c->top};
            if (c->bitmap == nullptr || !overlap(g, truth[i])) continue;
            ++pieces;
            for (size_t j = 0; j < boxes.size(); ++j)
                if (j != i && !boxes[j].empty() && overlap(g, truth[j])) shared = true;
        }
        if (shared)
            ++tally->touching;
        else if (pieces > 1)
            ++tally->broken;
    }
}

}  // namespace

std::vector<Sample> RenderLines(const LinePlan& plan, uint64_t seed, std::vector<std::string>* missing,
                                LineTally* tally) {
    std::vector<Sample> samples;
    Rng rng{seed};
    int classOfCode[0x2200] = {};
    for (int& c : classOfCode) c = -1;
    for (int c = 0; c < plan.alphabet->classCount; ++c)
        if (plan.alphabet->unicode(c) < 0x2200) classOfCode[plan.alphabet->unicode(c)] = c;
    for (const std::string& font : plan.fonts) {
        const auto path = testkit::FindFont(font);
        if (path.empty()) {
            if (missing) missing->push_back(font);
            continue;
        }
        for (int size : plan.sizes) {
            for (int n = 0; n < plan.linesPerSize; ++n) {
                const std::string text = RandomLine(rng, plan.wordsPerLine, *plan.alphabet);
                testkit::RenderOptions opt;
                opt.pixelSize = size;
                opt.margin = size;
                const bool typeset = plan.typesetEvery > 0 && n % plan.typesetEvery == 0;
                const bool screen = !typeset && plan.screenEvery > 1 && n % plan.screenEvery == 1;
                if (typeset || screen) {
                    opt.shaped = true;
                    opt.hinting = typeset ? testkit::Hinting::kNone : testkit::Hinting::kFull;
                }
                testkit::RenderedText rt = testkit::RenderText(path, text, opt);
                // A character the face lacks keeps its box (its ink is on
                // the line) but is no sample.
                if (!plan.drawMissingGlyphs)
                    for (testkit::InkBox& b : rt.boxes)
                        if (b.missing) b.ch = 0x21FF;
                if (opt.shaped) {
                    // The characters of one ligature share its box: a sample
                    // of its class where the alphabet has one, else none.
                    auto same = [](const testkit::InkBox& a, const testkit::InkBox& b) {
                        return !a.empty() && !b.empty() && a.left == b.left && a.right == b.right && a.top == b.top &&
                               a.bottom == b.bottom;
                    };
                    for (size_t i = 0; i < rt.boxes.size(); ++i) {
                        size_t j = i;
                        while (j + 1 < rt.boxes.size() && same(rt.boxes[i], rt.boxes[j + 1])) ++j;
                        if (j == i) continue;
                        std::string letters;
                        for (size_t k = i; k <= j; ++k)
                            letters += rt.boxes[k].ch < 0x80 ? static_cast<char>(rt.boxes[k].ch) : '?';
                        char32_t code = 0x21FF;  // outside every alphabet
                        for (int c = plan.alphabet->ligatureFirst;
                             plan.alphabet->ligatureLetters && c < plan.alphabet->classCount; ++c)
                            if (letters == plan.alphabet->ligatureLetters[c - plan.alphabet->ligatureFirst])
                                code = plan.alphabet->unicode(c);
                        for (size_t k = i; k <= j; ++k) rt.boxes[k].ch = k == i ? code : 0x21FF;
                        i = j;
                    }
                }
                const bool blur = plan.blurEvery > 0 && n % plan.blurEvery == plan.blurEvery - 1;
                const bool noise = !blur && plan.noiseEvery > 1 && n % plan.noiseEvery == plan.noiseEvery - 2;
                const bool degraded =
                    !blur && !noise && plan.degradedEvery > 2 && n % plan.degradedEvery == plan.degradedEvery - 3;
                FreeRecord work;
                const int scale = WorkImage(blur       ? Blur(rt.grey, 1.0)
                                            : noise    ? Noisy(rt.grey, 24, rng)
                                            : degraded ? Noisy(GreyPaper(Blur(rt.grey, 0.7), 200, 40), 18, rng)
                                                       : rt.grey,
                                            &work,
                                            plan.earlierLineJoins ? engine::LineFinding{.keepsOverlapsApart = true,
                                                                                        .keepsFarLinesApart = true,
                                                                                        .keepsLoneGlyphsApart = true}
                                                                  : engine::LineFinding{});
                if (tally)
                    tally->glyphs += static_cast<int>(std::count_if(
                        rt.boxes.begin(), rt.boxes.end(), [](const testkit::InkBox& b) { return !b.empty(); }));
                if (scale == 0) continue;
                engine::modules::LineContext context;
                engine::modules::LayoutTree tree;
                context.tree = &tree;
                context.image = work.record;
                if (plan.earlierPartJoining) context.partJoining = {false, false, false, false};
                std::vector<uint16_t> labels;
                bool prepared = false;
                std::vector<bool> taken(rt.boxes.size(), false);
                int mixed = 0;
                try {
                    prepared =
                        engine::modules::LayoutTree::Create(&tree, 100, 50) && PrepareLineGlyphs(context, labels);
                } catch (const std::bad_alloc&) {
                }
                if (prepared) {
                    const int height = rt.grey.height * scale;
                    const int tolerance = scale + 1;
                    for (const engine::modules::CharNode* c = context.line->firstChild; c; c = c->next) {
                        if (c->bitmap == nullptr || c->space) continue;
                        // The character whose ink box this node matches on
                        // every side: a whole glyph, neither broken nor
                        // touching its neighbour.
                        for (size_t i = 0; i < rt.boxes.size(); ++i) {
                            const testkit::InkBox& b = rt.boxes[i];
                            if (b.empty() || taken[i] || b.ch >= 0x2200 || classOfCode[b.ch] < 0) continue;
                            const int left = b.left * scale, right = b.right * scale + scale - 1;
                            const int top = height - 1 - b.top * scale,
                                      bottom = height - 1 - (b.bottom * scale + scale - 1);
                            if (std::abs(c->left - left) > tolerance || std::abs(c->right - right) > tolerance ||
                                std::abs(c->top - top) > tolerance || std::abs(c->bottom - bottom) > tolerance)
                                continue;
                            // A box that matches within the tolerance may
                            // still hold a narrow neighbour's stroke or a
                            // touching mark: such a glyph is not one letter.
                            if (plan.leaveOutMixed &&
                                ForeignInk(*c, c->left, c->right, rt.boxes, i, scale, height) > 0) {
                                ++mixed;
                                break;
                            }
                            Glyph g;
                            g.width = c->right - c->left + 1;
                            g.height = c->top - c->bottom + 1;
                            g.pixels.assign(c->bitmap, c->bitmap + static_cast<size_t>(g.width) * g.height);
                            Sample s{classOfCode[b.ch], {}, {}, 0, 0};
                            if (Features(g, s.features)) {
                                samples.push_back(std::move(s));
                                taken[i] = true;
                                if (tally) ++tally->matched;
                            }
                            break;
                        }
                    }
                    if (plan.cutTouching) {
                        for (const engine::modules::CharNode* c = context.line->firstChild; c; c = c->next) {
                            if (c->bitmap == nullptr || c->space) continue;
                            const int before = static_cast<int>(samples.size());
                            CutTouching(*c, rt.boxes, taken, classOfCode, scale, height, tolerance, &samples,
                                        plan.leaveOutMixed ? &mixed : nullptr);
                            if (tally) tally->pieces += static_cast<int>(samples.size()) - before;
                        }
                    }
                }
                if (tally) tally->mixed += mixed;
                if (prepared && tally) CountMisses(context.line, rt.boxes, taken, scale, rt.grey.height * scale, tally);
                engine::modules::LayoutTree::Destroy(&tree);
            }
        }
    }
    return samples;
}

}  // namespace glyphsamples
