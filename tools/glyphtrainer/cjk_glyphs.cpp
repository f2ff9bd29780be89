/*
 * Turns characters of the four CJK scripts into ink images for a character classifier and scores a
 * recognizer on them. ClassPlan gives the code and character behind each class index, and the face
 * lists name font files that Face opens and renders to tightly cropped pixels, one byte each, 1
 * for ink. Degrade can distort such an image, and Features normalizes it and computes its feature
 * values. Measure runs plan, faces and recognizer together and FiguresText prints its result.
 * Fonts or characters that cannot be had are skipped without an error, so callers should look at
 * ok(), at empty ink or at the measured count. PackageOf and FileHash identify the font package
 * and the file contents used.
 */
#include "cjk_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "iconv_decode.h"
#include "testkit/text_render.h"

namespace cjkglyphs {

using engine::cjk::CjkScript;
using engine::cjk::ClassRanges;

namespace {

// The charset has to fit the national codes of the script, since ClassPlan decodes their two bytes
// exactly as they stand.
const char* CharsetOf(CjkScript s) {
    switch (s) {
        case CjkScript::kTraditional: return "BIG5-HKSCS";
        case CjkScript::kSimplified: return "GBK";
        case CjkScript::kJapanese: return "CP932";
        case CjkScript::kKorean: return "EUC-KR";
    }
    return "";
}

// The high byte goes first: 0x8740 is decoded as the bytes 0x87, 0x40.
char32_t Decode(tools::IconvDecoder& decoder, uint16_t national) {
    return tools::SingleCodePoint(
        decoder.decode(std::string{static_cast<char>(national >> 8), static_cast<char>(national & 0xFF)}));
}

// Covers the main block with Extension A, the compatibility ideographs and plane 2. ClassPlan
// numbers its extra Traditional classes by what passes here, so a changed range would shift the
// classes after the first difference.
bool IsIdeograph(char32_t u) {
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x20000 && u <= 0x2FFFF);
}

}  // namespace

// The result is indexed by class and always has classCount entries. A class without a code keeps
// its initial entry rather than being dropped, because removing it would move every later index.
std::vector<ClassEntry> ClassPlan(CjkScript script) {
    const ClassRanges& r = engine::cjk::RangesOf(script);
    std::vector<ClassEntry> plan(static_cast<size_t>(r.classCount));
    tools::IconvDecoder decoder(CharsetOf(script));
    for (int32_t c = 0; c < r.classCount; ++c) {
        const uint16_t code = engine::cjk::ClassToCodeExtended(script, c);
        if (code == engine::cjk::kNoCode) continue;
        ClassEntry& e = plan[static_cast<size_t>(c)];
        e.code = code;
        if (code < 0x80) {
            e.character = code;
        } else if (code < 0x100) {  // the Japanese marks 0x99, 0xA9, 0xAE: ™ © ®
            // 0x99 is a control character in Unicode, so the trade mark sign needs its own
            // mapping; 0xA9 and 0xAE already equal their code points.
            e.character = code == 0x99 ? 0x2122 : code;
        } else {
            e.character = Decode(decoder, engine::cjk::NationalOfCode(code));
        }
    }
    // The extra Traditional classes are numbered by walking the two-byte codes in rising order,
    // through lead bytes 0x87-0xA0 and 0xFA-0xFE and trail bytes 0x40-0x7E and 0xA1-0xFE. Only
    // codes that decode to an ideograph use up a class, so the first one found becomes
    // secondLevelEnd, the next secondLevelEnd + 1, and so on up to extraEnd. The numbering
    // therefore depends on the walk's order and on what the decoder knows. If the walk ends early,
    // the remaining classes keep what the first loop gave them.
    if (script == CjkScript::kTraditional) {
        int32_t c = r.secondLevelEnd;
        for (int lead = 0x87; lead <= 0xFE && c < r.extraEnd; ++lead) {
            if (lead > 0xA0 && lead < 0xFA) continue;
            for (int trail = 0x40; trail <= 0xFE && c < r.extraEnd; ++trail) {
                if (trail > 0x7E && trail < 0xA1) continue;
                const uint16_t national = static_cast<uint16_t>((lead << 8) | trail);
                const char32_t u = Decode(decoder, national);
                if (!IsIdeograph(u)) continue;
                plan[static_cast<size_t>(c++)] = {engine::cjk::CodeOfNational(national), u};
            }
        }
    }
    return plan;
}

// An empty family makes Face take the first face of the file that opens, which matters for the
// .ttc collections. Traditional and Simplified share one list.
std::vector<FaceSpec> TrainingFaces(CjkScript script) {
    switch (script) {
        case CjkScript::kTraditional:
        case CjkScript::kSimplified:
            return {{"uming.ttc", ""},    {"ukai.ttc", ""},       {"bsmi00lp.ttf", ""},
                    {"gkai00mp.ttf", ""}, {"wqy-zenhei.ttc", ""}, {"wqy-microhei.ttc", ""}};
        case CjkScript::kJapanese:
            return {{"ipag.ttf", ""}, {"ipam.ttf", ""}, {"ipaexg.ttf", ""}, {"VL-Gothic-Regular.ttf", ""}};
        case CjkScript::kKorean:
            return {{"UnBatang.ttf", ""},          {"UnBatangBold.ttf", ""},
                    {"UnDinaru.ttf", ""},          {"UnDinaruBold.ttf", ""},
                    {"UnDinaruLight.ttf", ""},     {"UnDotum.ttf", ""},
                    {"UnDotumBold.ttf", ""},       {"UnGraphic.ttf", ""},
                    {"UnGraphicBold.ttf", ""},     {"UnGungseo.ttf", ""},
                    {"UnPilgi.ttf", ""},           {"UnPilgiBold.ttf", ""},
                    {"NanumBarunGothic.ttf", ""},  {"NanumBarunGothicBold.ttf", ""},
                    {"NanumGothic.ttf", ""},       {"NanumGothicBold.ttf", ""},
                    {"NanumGothicCoding.ttf", ""}, {"NanumGothicCodingBold.ttf", ""},
                    {"NanumMyeongjo.ttf", ""},     {"NanumMyeongjoBold.ttf", ""},
                    {"NanumSquareB.ttf", ""},      {"NanumSquareR.ttf", ""},
                    {"NanumSquareRoundB.ttf", ""}, {"NanumSquareRoundR.ttf", ""}};
    }
    return {};
}

std::vector<FaceSpec> HanjaFaces() {
    return {{"uming.ttc", ""}, {"bsmi00lp.ttf", ""}, {"ukai.ttc", ""}, {"ipag.ttf", ""}, {"ipam.ttf", ""}};
}

std::vector<FaceSpec> LatinFaces() {
    return {{"DejaVuSans.ttf", ""},
            {"DejaVuSans-Bold.ttf", ""},
            {"LiberationSans-Regular.ttf", ""},
            {"LiberationSerif-Regular.ttf", ""},
            {"FreeSans.ttf", ""},
            {"FreeSerif.ttf", ""},
            {"NimbusSans-Regular.otf", ""},
            {"NimbusRoman-Regular.otf", ""}};
}

// None of these files is in the same script's TrainingFaces list; keep it so, or calibration would
// run on shapes already trained on.
std::vector<FaceSpec> CalibrationFaces(CjkScript script) {
    switch (script) {
        case CjkScript::kTraditional: return {{"bkai00mp.ttf", ""}};
        case CjkScript::kSimplified: return {{"gbsn00lp.ttf", ""}};
        case CjkScript::kJapanese: return {{"ipaexm.ttf", ""}};
        case CjkScript::kKorean: return {{"batang.ttf", ""}, {"dotum.ttf", ""}, {"gulim.ttf", ""}};
    }
    return {};
}

// Each of these collections holds several regional families, so the family name has to be given to
// pick the script's own glyph shapes. It must equal the font's family name exactly, for example
// "Noto Sans CJK JP".
std::vector<FaceSpec> EvaluationFaces(CjkScript script) {
    const char* tag = script == CjkScript::kTraditional  ? "TC"
                      : script == CjkScript::kSimplified ? "SC"
                      : script == CjkScript::kJapanese   ? "JP"
                                                         : "KR";
    std::vector<FaceSpec> faces;
    for (const char* file :
         {"NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc", "NotoSerifCJK-Regular.ttc", "NotoSerifCJK-Bold.ttc"}) {
        const bool sans = std::string(file).rfind("NotoSans", 0) == 0;
        faces.push_back({file, std::string(sans ? "Noto Sans CJK " : "Noto Serif CJK ") + tag});
    }
    return faces;
}

// Asks dpkg which package owns the font file and returns its name and version, or an empty string
// when the font or its package is not found.
std::string PackageOf(const std::string& fontFile) {
    const std::string path = testkit::FindFont(fontFile).string();
    // The path is put between single quotes in a shell command, and a quote inside it would end
    // the quoting early, so such a path is refused.
    if (path.empty() || path.find('\'') != std::string::npos) return "";
    std::string package;
    if (FILE* p = popen(("dpkg-query -S '" + path + "' 2>/dev/null").c_str(), "r")) {
        char line[512];
        // The answer has the form "package: path" or "package:arch: path", so the text before the
        // first colon is the name. If several packages own the file, they are listed with a comma
        // and a space, and the check for spaces below then gives an empty result.
        if (fgets(line, sizeof line, p)) {
            package = line;
            package = package.substr(0, package.find(':'));
        }
        pclose(p);
    }
    if (package.empty() || package.find_first_of("' ") != std::string::npos) return "";
    std::string version;
    if (FILE* p = popen(("dpkg-query -W -f='${Version}' '" + package + "' 2>/dev/null").c_str(), "r")) {
        char line[256];
        if (fgets(line, sizeof line, p)) version = line;
        pclose(p);
    }
    return package + " " + version;
}

// Leaves the object without a face when the font is not found, does not open or has no face of the
// wanted family.
Face::Face(const FaceSpec& faceInfo) : m_name(faceInfo.family.empty() ? faceInfo.file : faceInfo.family) {
    const std::string path = testkit::FindFont(faceInfo.file).string();
    if (path.empty()) return;
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return;
    // Stored before anything else can fail, so that the destructor releases the library on every
    // later early return.
    m_library = lib;
    FT_Face probe;
    // Index -1 opens the file only to learn how many faces it holds; the probe still has to be
    // released.
    if (FT_New_Face(lib, path.c_str(), -1, &probe) != 0) return;
    const long faces = probe->num_faces;
    FT_Done_Face(probe);
    for (long i = 0; i < faces; ++i) {
        FT_Face face;
        if (FT_New_Face(lib, path.c_str(), i, &face) != 0) continue;
        const std::string family = face->family_name ? face->family_name : "";
        if (faceInfo.family.empty() || family == faceInfo.family) {
            m_face = face;
            return;
        }
        FT_Done_Face(face);
    }
}

// The face goes first: FT_Done_FreeType also destroys the faces of its library, and the face
// pointer would be dangling afterwards.
Face::~Face() {
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

// Glyph index 0 is the font's missing-glyph shape. Refusing it keeps Render from returning that
// box as if it were the character.
bool Face::HasGlyph(char32_t c) const {
    return m_face && c != 0 && FT_Get_Char_Index(static_cast<FT_Face>(m_face), c) != 0;
}

// Returns the glyph cropped to its ink, or empty ink when the glyph is missing, the size cannot be
// set, loading fails or no pixel counts as ink, as for a space.
Ink Face::Render(char32_t c, int pixelSize, int threshold) const {
    Ink ink;
    auto* face = static_cast<FT_Face>(m_face);
    if (!HasGlyph(c) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return ink;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return ink;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    auto isInk = [&](int x, int y) {
        // Rows are stepped by pitch, since they may be padded beyond the width. One-bit bitmaps
        // hold eight pixels per byte, leftmost in the highest bit, and ignore the threshold.
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
        // FreeType gives coverage, 255 being full ink, so it is inverted to a grey level on white
        // paper first. With threshold 128, coverage 128 is ink (127 < 128) and 127 is not; a
        // higher threshold gives thicker strokes.
        return 255 - row[x] < threshold;
    };
    // The box starts inside out, so r is still -1 after the scan exactly when no ink was found.
    int l = w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isInk(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    if (r < 0) return ink;
    ink.width = r - l + 1;
    ink.height = b - t + 1;
    ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (isInk(x, y)) ink.pixels[static_cast<size_t>(y - t) * ink.width + (x - l)] = 1;
    return ink;
}

namespace {

// Cuts an image down to the box of its nonzero pixels; an image without any gives empty ink.
Ink Crop(const std::vector<uint8_t>& px, int w, int h) {
    int l = w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y) * w + x])
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    Ink ink;
    if (r < 0) return ink;
    ink.width = r - l + 1;
    ink.height = b - t + 1;
    ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            ink.pixels[static_cast<size_t>(y - t) * ink.width + (x - l)] = px[static_cast<size_t>(y) * w + x];
    return ink;
}

}  // namespace

// Returns a distorted copy, cropped again, so its size may differ from the input's. Empty ink and
// kPlain come back unchanged. All random choices are drawn from the generator started with `seed`.
Ink Degrade(const Ink& in, Variant v, uint64_t seed) {
    if (in.empty() || v == Variant::kPlain) return in;
    Rng rng{seed};
    // Work on a copy with a one-pixel border (room to grow).
    const int w = in.width + 2, h = in.height + 2;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            src[static_cast<size_t>(y + 1) * w + x + 1] = in.pixels[static_cast<size_t>(y) * in.width + x];
    // Reads the untouched source and counts everything outside as blank. The variants write to
    // `out`, so a pixel changed in one step does not affect its neighbours' decisions.
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && src[static_cast<size_t>(y) * w + x]; };
    std::vector<uint8_t> out = src;
    int ow = w;
    switch (v) {
        case Variant::kPlain: break;
        // Only ink with a blank pixel beside, above or below it can go. The random draw stands
        // last in the condition, so numbers are used up for edge pixels only; moving it would
        // change the result for a given seed.
        case Variant::kErode:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (at(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1)) &&
                        rng.Below(2) == 0)
                        out[static_cast<size_t>(y) * w + x] = 0;
            break;
        case Variant::kDilate:
        case Variant::kThicken:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (at(x, y)) continue;
                    // kThicken adds every pixel to the right of, below or diagonally below right
                    // of ink, without chance: a single pixel becomes a 2 by 2 block. kDilate looks
                    // at all four direct neighbours and lets a random draw decide.
                    const bool near = v == Variant::kThicken
                                          ? at(x - 1, y) || at(x, y - 1) || at(x - 1, y - 1)
                                          : at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1);
                    if (near && (v == Variant::kThicken || rng.Below(2) == 0)) out[static_cast<size_t>(y) * w + x] = 1;
                }
            break;
        case Variant::kShearLeft:
        case Variant::kShearRight: {
            const double k = (v == Variant::kShearLeft ? -1 : 1) * (0.06 + 0.01 * rng.Below(8));
            // Room on both sides for the largest shift, plus one for rounding. With k = 0.07 and h
            // = 32, extra is ceil(2.24) + 1 = 4, while the top row moves by lround(0.07 * 31) = 2
            // and the bottom row stays put.
            const int extra = static_cast<int>(std::ceil(std::abs(k) * h)) + 1;
            ow = w + 2 * extra;
            out.assign(static_cast<size_t>(ow) * h, 0);
            for (int y = 0; y < h; ++y) {
                const int shift = static_cast<int>(std::lround(k * (h - 1 - y)));
                for (int x = 0; x < w; ++x)
                    if (at(x, y)) out[static_cast<size_t>(y) * ow + x + extra + shift] = 1;
            }
            break;
        }
        // The offset of 1 and the range less 2 keep the speck inside the original box, off the
        // added border. It changes nothing if it lands on ink.
        case Variant::kSpeck: out[static_cast<size_t>(1 + rng.Below(h - 2)) * w + 1 + rng.Below(w - 2)] = 1; break;
    }
    // `ow` differs from `w` only after a shear. Erosion can remove all ink of a tiny image, and
    // the input is then returned so that callers never get an empty result from a non-empty one.
    Ink r = Crop(out, ow, h);
    return r.empty() ? in : r;
}

// Returns false, with `features` not written, when the image cannot be normalized.
bool Features(const Ink& ink, uint8_t* features) {
    uint8_t norm[engine::cjk::kNormSize * engine::cjk::kNormSize];
    if (!engine::cjk::NormalizeCharImage(ink.width, ink.height, ink.pixels.data(), norm)) return false;
    engine::cjk::ComputeCharFeatures(norm, features);
    return true;
}

// Reads every stride-th class below classEnd in each face and size. `stride` must be positive, or
// the loop would not move on. Characters a face lacks are left out and do not count as misses, and
// a nonzero return from the recognizer discards all results for default figures.
Figures Measure(engine::cjk::CjkRecognizer& recognizer, const std::vector<FaceSpec>& faces,
                const std::vector<int>& sizes, int32_t classEnd, int stride) {
    const engine::cjk::CjkScript script = recognizer.config().script;
    const std::vector<ClassEntry> plan = ClassPlan(script);
    std::vector<double> right, wrong;
    int top1 = 0, top10 = 0, within = 0;
    for (const FaceSpec& faceInfo : faces) {
        const Face face(faceInfo);
        if (!face.ok()) continue;
        for (int size : sizes)
            for (int32_t c = 0; c < classEnd && c < static_cast<int32_t>(plan.size()); c += stride) {
                const ClassEntry& e = plan[static_cast<size_t>(c)];
                const Ink ink = face.Render(e.character, size, 128);
                if (ink.empty()) continue;
                engine::cjk::CharImage im;
                im.flags = 0x10;
                im.setWord = script == engine::cjk::CjkScript::kSimplified ? engine::cjk::kSetSimplified
                                                                           : engine::cjk::kSetTraditional;
                im.shape = engine::cjk::ShapeWordFor(ink.width, ink.height, size);
                im.width = static_cast<uint16_t>(ink.width);
                im.height = static_cast<uint16_t>(ink.height);
                // The image only borrows the pixels, so `ink` has to live until the recognizer
                // call returns.
                im.pixels = ink.pixels.data();
                engine::CandidateList out{};
                if (recognizer.RecognizeCharImage(im, &out, nullptr) != 0) return {};
                // 65535 means "not in the list" and goes into the medians as such. If the list is
                // the right code at 900 and then another at 1500, r is 900 and w is 1500, and
                // top1, top10 and within each rise by one. If the right code comes second, only
                // top1 misses out, provided its distance is at most 1699.
                double r = 65535, w = 65535;
                for (int i = 0; i < out.count; ++i) {
                    if (out.codes[i] == e.code) {
                        if (r == 65535) r = out.dist[i];
                        if (i == 0) ++top1;
                        ++top10;
                    } else if (w == 65535) {
                        w = out.dist[i];
                    }
                }
                right.push_back(r);
                wrong.push_back(w);
                within += r <= 1699;
            }
    }
    Figures f;
    f.measured = static_cast<int>(right.size());
    if (f.measured == 0) return f;
    // Takes its own copy because nth_element reorders it, and needs at least one value, which the
    // check above ensures. An even count gives the upper middle value: of 900, 1200, 1500 and
    // 65535 it returns 1500.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    f.rightMedian = median(right);
    f.wrongMedian = median(wrong);
    f.rightWithin1699 = static_cast<double>(within) / f.measured;
    f.top1 = static_cast<double>(top1) / f.measured;
    f.top10 = static_cast<double>(top10) / f.measured;
    return f;
}

// The rates are stored as fractions from 0 to 1 and become percentages only here.
std::string FiguresText(const Figures& f) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%d read: right median %.0f, right <= 1699 %.1f %%, first wrong median %.0f, top-1 %.1f %%, "
                  "top-10 %.1f %%",
                  f.measured, f.rightMedian, 100 * f.rightWithin1699, f.wrongMedian, 100 * f.top1, 100 * f.top10);
    return buf;
}

// 64-bit FNV-1a over the file's bytes. A file that does not open gives 0 and leaves `size` alone;
// an empty one gives the starting value and size 0.
uint64_t FileHash(const std::string& path, uint64_t* size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    uint64_t h = 0xCBF29CE484222325ull, n = 0;
    char buf[65536];
    // The last, partly filled read sets the stream's fail state, so gcount has to be checked too
    // or the tail would be lost. A file of 70000 bytes is hashed as 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        // Without the cast to unsigned, bytes from 0x80 up would be sign-extended where char is
        // signed and change the hash's upper bits.
        for (std::streamsize i = 0; i < got; ++i) h = (h ^ static_cast<uint8_t>(buf[i])) * 0x100000001B3ull;
        n += static_cast<uint64_t>(got);
        if (!in) break;
    }
    if (size) *size = n;
    return h;
}

}  // namespace cjkglyphs
