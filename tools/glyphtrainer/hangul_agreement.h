#pragma once

// How often the Hangul syllable analyses (engine/modules/korean/hangul/) read
// from rendered syllables the vowel code that a syllable's layout record
// gives: the horizontal-bar analysis for layout types 22, 32 and 43, the
// vertical-stem analysis for 21, 33 and 41.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cjk_glyphs.h"
#include "modules/korean/hangul/hangul_syllable.h"

namespace hangullayout {

// Renders and agreements per layout type (index = type, 0..49).
struct Agreement {
    std::array<int, 50> measured{};
    std::array<int, 50> agreed{};
    // (type, record's code, code read) -> how often a wrong code came out.
    std::map<std::array<int, 3>, int> wrong;
    double Share(int type) const { return measured[type] > 0 ? double(agreed[type]) / measured[type] : 0.0; }
};

// The layout types with an analysis, in the order the figures list them.
constexpr std::array<int, 6> kAnalysedTypes{21, 22, 32, 33, 41, 43};

// Em sizes in pixels: body text (10 to 15 points at 300 dpi), and smaller
// text, where the one-pixel strokes of thin faces fall under the analyses'
// least stroke widths.
inline const std::vector<int> kBodyTextSizes{40, 48, 56, 64};
inline const std::vector<int> kSmallTextSizes{24, 32};

// A rendered syllable in the engine's form (bottom-up byte image, profiles)
// with the record and what the analyses of its layout type measured: the
// vowel code read (the record's second code for a type without an analysis)
// and the measures handed to the component checks.
struct AnalysedSyllable {
    std::vector<uint8_t> pixels;
    engine::korean::hangul::SyllableProfiles profiles;
    engine::korean::hangul::SyllableMeasures measures;
    engine::korean::hangul::HangulLayoutRecord record;
    int width = 0, height = 0;
    int vowel = 0;
    engine::korean::hangul::PixelView View() const { return {pixels.data(), width, height}; }
};

// Fills *out from a rendered syllable (rows from the top, 1 ink); false for
// an empty render or when the profiles cannot be allocated.
bool AnalyseSyllable(const cjkglyphs::Ink& ink, const uint8_t record[6], AnalysedSyllable* out);

// The code the analysis of the record's layout type reads from a rendered
// syllable (rows from the top, 1 ink); the record's second code for a type
// without an analysis.
int AnalysedVowelCode(const cjkglyphs::Ink& ink, const uint8_t record[6]);

// Every stride-th Hangul class (of the 2,350) in each face at each em size.
// Calls visit(face, syllable, record) for every stride-th of the 2350 common
// syllables that has a layout record and is drawn by the face, face by face
// (faces that fail to open left out).
void ForEachHangulGlyph(const std::vector<cjkglyphs::FaceSpec>& faces, int stride,
                        const std::function<void(const cjkglyphs::Face&, char32_t, const uint8_t*)>& visit);

Agreement MeasureAgreement(const std::vector<cjkglyphs::FaceSpec>& faces, const std::vector<int>& sizes, int stride);

// "21 97.1% (1490) 22 ..." per analysed type.
std::string AgreementText(const Agreement& a);

}  // namespace hangullayout
