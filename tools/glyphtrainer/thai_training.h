#pragma once

#include <string>
#include <vector>

#include "glyph_samples.h"

// The Thai module's classes as the glyph trainer and the module's accuracy
// checks render them, and the faces each of its two classifier sets is
// trained, calibrated and evaluated on.
//
// Thai classes (98-1108; a consonant with its stacked marks is one class,
// shaped as the face places the marks) are drawn from the Thai faces of
// fonts-thai-tlwg and FreeSerif, the Latin classes (0-97) from the trainer's
// Latin training faces. Set 1 reads upright lines; set 2 reads the lines
// whose strokes lean and is trained on the slanted (oblique and italic) cuts
// of the same families. The scale is calibrated on Noto Looped Thai (Latin:
// DejaVu Serif, Noto Serif); Noto Sans Thai and Noto Serif Thai (Latin: the
// evaluation faces) are kept out of both for evaluation.
namespace glyphsamples {

// The 1,109 classes of the first set and the same classes for the second.
const Alphabet& ThaiAlphabet();
const Alphabet& ThaiSlantedAlphabet();
bool IsThaiAlphabet(const Alphabet* alphabet);
// The 16 marks stacked on consonants (engine::thai::kMarkAlphabet), read
// apart from their consonant.
const Alphabet& ThaiMarkAlphabet();

// The classes' text: one code, or the consonant and its marks.
std::u32string ThaiClassText(int cls);

// The faces of each role.
const std::vector<std::string>& ThaiTrainingFaces(bool slanted);
const std::vector<std::string>& ThaiCalibrationFaces();
// The mark set's: the upright training faces and the other faces of
// fonts-thai-tlwg (Laksaman, Tlwg Mono, Tlwg Typo, Tlwg Typewriter).
const std::vector<std::string>& ThaiMarkTrainingFaces();
const std::vector<std::string>& ThaiEvaluationFaces();

struct ThaiSampleSets {
    std::vector<Sample> train, calibrate, measure;
};

// Renders the samples of one set: Thai classes from the Thai faces, Latin
// classes from `latinFaces` (upright or slanted as the set). Missing fonts
// are listed in *missing.
ThaiSampleSets RenderThaiSamples(const Alphabet* alphabet, const std::vector<std::string>& latinFaces, bool quick,
                                 uint64_t seed, std::vector<std::string>* missing);

// Renders the samples of the mark set: every mark alone and the marks cut, as
// the module cuts a glyph, from every consonant-and-mark class shaped, in the
// mark training faces (training) or the calibration faces (calibration and
// measure).
ThaiSampleSets RenderThaiMarkSamples(bool quick, uint64_t seed, std::vector<std::string>* missing);
// The marks of `faces`, alone and cut from the clusters, at `sizes`
// (threshold 128, no degradation).
std::vector<Sample> RenderThaiMarkGlyphs(const std::vector<std::string>& faces, const std::vector<int>& sizes,
                                         uint64_t seed, std::vector<std::string>* missing);

// Renders the Thai samples of `faces` at `sizes` (threshold 128, no
// degradation), Latin classes from `latinFaces`: the accuracy checks' glyphs
// (with their pixels when asked). A class a face lacks is left out unless
// `drawMissingGlyphs` (as RenderPlan's).
std::vector<Sample> RenderThaiGlyphs(const std::vector<std::string>& faces, const std::vector<std::string>& latinFaces,
                                     const std::vector<int>& sizes, uint64_t seed, std::vector<std::string>* missing,
                                     bool keepPixels = false, bool drawMissingGlyphs = false);

}  // namespace glyphsamples
