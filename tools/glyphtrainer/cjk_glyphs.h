#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/cjk/cjk_classifier.h"

// Glyphs of the CJK recognisers' classes rendered with FreeType, face by
// face (a font collection's faces are chosen by index or by family name),
// for the CJK trainer and the CJK accuracy tests.
namespace cjkglyphs {

// One class of a recogniser file: its engine code and the character drawn
// for it (0: no glyph source, the class stays empty).
struct ClassEntry {
    uint16_t code = 0;
    char32_t character = 0;
};

// Every class of the script's file in class order. Ideographs, kana, Hangul
// and symbols are found through the system's converters (BIG5-HKSCS, GBK,
// CP932, EUC-KR); the Traditional extra range holds the first Big5-HKSCS
// ideographs of leads 0x87-0xA0 and 0xFA-0xFE in code order, the Simplified
// one stays empty.
std::vector<ClassEntry> ClassPlan(engine::cjk::CjkScript script);

// A font file and the face inside it.
struct FaceSpec {
    std::string file;    // file name under /usr/share/fonts
    std::string family;  // a collection's face whose family name holds this ("" face 0)
};

// The faces a script's file is trained, calibrated and evaluated on.
std::vector<FaceSpec> TrainingFaces(engine::cjk::CjkScript script);
// Faces whose ideographs also train the Korean Hanja classes.
std::vector<FaceSpec> HanjaFaces();
// Latin faces for the letters, digits and punctuation (beside the CJK faces).
std::vector<FaceSpec> LatinFaces();
std::vector<FaceSpec> CalibrationFaces(engine::cjk::CjkScript script);
std::vector<FaceSpec> EvaluationFaces(engine::cjk::CjkScript script);

// The Debian package a font file comes from and its version ("" unknown).
std::string PackageOf(const std::string& fontFile);

// Ink of one rendered glyph: rows from the top, 1 ink, cropped to the ink.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool empty() const { return width == 0; }
};

class Face {
public:
    // Opens the face; ok() is false when the file is missing or no face of
    // a collection has the family asked for.
    explicit Face(const FaceSpec& faceInfo);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return m_face != nullptr; }
    const std::string& name() const { return m_name; }

    bool HasGlyph(char32_t c) const;
    // The glyph at an em size of `pixelSize`, ink where the grey level is
    // below `threshold` (0 white .. 255 black coverage taken as darkness).
    Ink Render(char32_t c, int pixelSize, int threshold) const;

private:
    void* m_library = nullptr;
    void* m_face = nullptr;
    std::string m_name;
};

// Degraded copies of a glyph, as scans and screens spoil it.
enum class Variant { kPlain, kErode, kDilate, kThicken, kShearLeft, kShearRight, kSpeck };
Ink Degrade(const Ink& in, Variant v, uint64_t seed);

// The engine's 640 feature bytes of an ink image; false for an empty one.
bool Features(const Ink& ink, uint8_t* features);

// splitmix64.
struct Rng {
    uint64_t s;
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// What the engine's classifier makes of rendered characters.
struct Figures {
    int measured = 0;            // renders read
    double rightMedian = 0;      // median distance of the right code (absent: 65,535)
    double rightWithin1699 = 0;  // share of right distances up to 1,699
    double wrongMedian = 0;      // median distance of the first wrong code (none: 65,535)
    double top1 = 0, top10 = 0;  // shares with the right code first / among the ten
};

// Reads every stride-th class below `classEnd` of the script, rendered in
// each face at each size (ink below grey 128), through the recogniser as a
// line recogniser calls it (own script, shape word from the box and the
// size).
Figures Measure(engine::cjk::CjkRecognizer& recognizer, const std::vector<FaceSpec>& faces,
                const std::vector<int>& sizes, int32_t classEnd, int stride);

// The text of a figures line for a manifest.
std::string FiguresText(const Figures& f);

// FNV-1a over a file's bytes (the manifest's hash); 0 when unreadable.
uint64_t FileHash(const std::string& path, uint64_t* size);

}  // namespace cjkglyphs
