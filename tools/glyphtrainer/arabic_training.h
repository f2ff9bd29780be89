#pragma once

#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/arabic/arabic_module.h"

// The Arabic module's classes as the glyph trainer and the module's accuracy
// checks render them, and the faces its two classifier sets are trained,
// calibrated and evaluated on.
//
// The Arabic classes (96-240) are trained on what recognition sees: words
// shaped with HarfBuzz, cut into letter parts by the module's own stages
// (joining strokes and the marks' share included), each part labelled with
// its letter's positional form from the shaped characters' ink boxes. Words
// whose part count differs from their letter count (lam-alef one letter)
// are left out and counted. Classes the words seldom show (digits,
// punctuation, the stand-alone marks, rare forms) are also drawn as their
// own code points. The Latin classes (0-95) come from the trainer's Latin
// training faces. The second set's 70 ligatures are drawn as their
// presentation-form code points in the faces that have them.
namespace glyphsamples {

const Alphabet& ArabicAlphabet();
const Alphabet& ArabicLigatureAlphabet();
bool IsArabicAlphabet(const Alphabet* alphabet);

const std::vector<std::string>& ArabicTrainingFaces();
const std::vector<std::string>& ArabicCalibrationFaces();
const std::vector<std::string>& ArabicEvaluationFaces();

// Words of Arabic letters from the hunspell Arabic list, in a fixed random
// order (seeded), 2-8 letters each.
std::vector<std::u32string> ArabicWords(size_t count, uint64_t seed);

struct ArabicTally {
    int words = 0;       // words rendered
    int kept = 0;        // whose parts matched their letters
    int leftOut = 0;     // part count not the letter count, or a part off its letter
    int codePoints = 0;  // samples drawn as single code points
};

struct ArabicSampleSets {
    std::vector<Sample> train, calibrate, measure;
    ArabicTally trainTally;
};

// The letter parts of `words` shaped in `faces` at `sizes` and
// `thresholds`, labelled with their classes (with their pixels when asked);
// `shapeCodes`, when given, receives each sample's positional shape code
// (0x1-0x80 by form and marks, low parts taken as ordinary ones). The words
// are cut with the mark check's `rules` (reading's by default).
std::vector<Sample> RenderArabicWordParts(const std::vector<std::string>& faces, const std::vector<int>& sizes,
                                          const std::vector<std::u32string>& words, const std::vector<int>& thresholds,
                                          std::vector<std::string>* missing, ArabicTally* tally,
                                          bool keepPixels = false, std::vector<uint16_t>* shapeCodes = nullptr,
                                          const engine::arabic::MarkCheckRules& rules = {});

// The samples of one set (the 241 classes or the 70 ligatures).
ArabicSampleSets RenderArabicSamples(const Alphabet* alphabet, const std::vector<std::string>& latinFaces, bool quick,
                                     uint64_t seed, std::vector<std::string>* missing);

}  // namespace glyphsamples
