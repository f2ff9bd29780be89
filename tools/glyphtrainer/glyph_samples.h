#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/common/prototype_classifier.h"

// Glyph samples of a language module's classes rendered from fonts, cropped
// to their ink and stored as the line pipeline stores a glyph (one byte a
// pixel, 0 ink, 255 paper, bottom row first), with their feature vectors
// computed by the engine's own code. Shared by the glyph trainer and the
// modules' accuracy tests.
namespace glyphsamples {

// The classes of one module as the samples need them. Classes 0-25 are a-z,
// 26-51 A-Z, 52-61 0-9 and the marks follow from 62 in every module but a
// numeric recogniser's, whose classes are 0-9 the digits and its symbols
// after them.
struct Alphabet {
    const char* name;
    int classCount;
    int markEnd;               // marks and symbols are classes 62 .. markEnd - 1
    int accentedCapitalFirst;  // accented capitals (none when the count is 0)
    int accentedCapitalCount;
    int accentedSmallFirst;  // accented small letters
    int accentedSmallCount;
    char32_t (*unicode)(int cls);
    bool (*sameOrLookAlike)(int a, int b);
    bool numeric;  // a numeric recogniser's classes: lines hold numbers
    // Classes from ligatureFirst on are ligatures of the letters named here
    // (null: none). Their unicode() is an internal code from 0x2100 on.
    const char* const* ligatureLetters = nullptr;
    int ligatureFirst = 0;
    // The codes a class prints as one glyph when there are two or more (a
    // consonant with the marks stacked on it); null, or a single code, for a
    // class of its one unicode() code. Such classes are rendered shaped with
    // HarfBuzz, each mark placed where the face places it on its base.
    std::u32string (*sequence)(int cls) = nullptr;
};

// The English module's 98 classes (the default of every plan) and the West
// European module's 156.
const Alphabet& EnglishAlphabet();
const Alphabet& WestEuropeanAlphabet();
// The second English module's 62 classes and the 14 classes of its numeric
// recogniser (the digits, then "+", "-", "(" and ")").
const Alphabet& SecondEnglishAlphabet();
const Alphabet& SecondEnglishNumericAlphabet();
// The shared ligature set's 69 classes: a-z, A-Z, 0-9 and fi fl ff ffi ffl ft fj.
const Alphabet& LigatureAlphabet();

// Deterministic generator (splitmix64), independent of the standard library.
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

struct Sample {
    int cls;
    std::vector<uint8_t> features;
    // The glyph itself (0 ink, 255 paper, bottom row first) when the plan
    // keeps it: the accuracy checks read it as the module reads a node.
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

struct RenderPlan {
    std::vector<std::string> fonts;  // file names found under /usr/share/fonts
    std::vector<int> sizes;          // em sizes in pixels
    std::vector<int> thresholds;     // grey levels below which a pixel is ink
    bool degrade = false;            // add one degraded copy of every glyph
    const Alphabet* alphabet = &EnglishAlphabet();
    std::vector<int> classes;  // the classes rendered; empty: all
    bool keepPixels = false;   // store each sample's glyph too
    // Sizes below this are drawn as the engine's preparation hands small
    // text to the classifier: the grey line doubled and binarised by the
    // engine's own code (each threshold of the plan a darker or lighter grey
    // for it), not thresholded at the rendered size. 0: none.
    int preparedBelow = 0;
    // A face that lacks a class's character (HarfBuzz and FreeType give its
    // missing-glyph box) gives no sample of that class. Set by the Latin and
    // Arabic training plans only: their committed tables were trained on
    // those boxes and still reproduce.
    bool drawMissingGlyphs = false;
    // The classes that get one more copy of each glyph with its head loops
    // erased (EraseHeadLoops): faces drawn without them read nearer the
    // erased copy than the looped one. None when null.
    bool (*headLoopsErased)(int cls) = nullptr;
};

// The ink of a box (w x h, rows top-down, 1 ink) with its head loops erased:
// every enclosed hole no more than `limit` pixels across either way whose
// middle lies in the left half and above the body's lowest third, in the
// largest piece of ink (the body, not a mark), with a ring of
// the stroke's thickness around it and the pieces of ink left wholly within
// a stroke's width of that ring.
std::vector<uint8_t> EraseHeadLoops(const std::vector<uint8_t>& ink, int w, int h, int limit);

// Renders every class in every font, size and threshold of the plan; fonts
// that are not installed are listed in *missing and skipped.
std::vector<Sample> Render(const RenderPlan& plan, uint64_t seed, std::vector<std::string>* missing);

// Lines of random words of the classes, rendered grey with a white border as
// tall as the text, prepared as the engine prepares a line picture (doubled
// when its text is small, binarised) and cut into glyphs by the line
// pipeline's own stages. Every glyph whose box matches the ink box of one
// rendered character on every side (a whole glyph, neither broken nor
// touching) becomes a sample of that character's class.
struct LinePlan {
    std::vector<std::string> fonts;
    std::vector<int> sizes;  // em sizes in pixels
    int linesPerSize = 1;
    int wordsPerLine = 8;
    int blurEvery = 0;  // every n-th line is blurred (sigma 1 pixel) first; 0 none
    // The line before every n-th one gets Gaussian noise of 24 grey levels
    // (seeded) on paper and ink alike; 0 none.
    int noiseEvery = 0;
    // Every n-th line (from the first) is typeset: shaped with HarfBuzz and
    // its default features and drawn unhinted at exact positions; the
    // characters a ligature draws as one glyph are no sample. 0 none.
    int typesetEvery = 0;
    // The line after every n-th one (n > 1) is screen text: shaped and
    // hinted across and upright. 0 none.
    int screenEvery = 0;
    // The line before every n-th one (n > 2), when neither blurred nor noisy,
    // is a poor scan: blurred (sigma 0.7), on grey paper (200, ink 40) and
    // noisy (sigma 18). 0 none.
    int degradedEvery = 0;
    // Glyphs that hold touching characters are also cut between the
    // characters' ink boxes, as the split pass cuts them, and every piece
    // that matches its character's ink box becomes a sample.
    bool cutTouching = false;
    // A glyph or cut piece that holds ink inside another character's ink box
    // is left out (counted as `LineTally::mixed`) rather than taken as a
    // sample of its box's character. Set by the first English sets' plan
    // only, so the other sets' committed tables still reproduce.
    bool leaveOutMixed = false;
    // As RenderPlan::drawMissingGlyphs: a character the face lacks is no
    // sample unless set.
    bool drawMissingGlyphs = false;
    // The line's glyph parts are joined as when the committed Latin tables
    // were trained, without the later refinements the reading path takes
    // (engine::modules::PartJoining: a full stop under an "r"'s arm, the dot
    // of a "j", a line's last bit after a broken letter). Set by the Latin
    // training plans, so their committed tables still reproduce.
    bool earlierPartJoining = false;
    // The line's scale is probed with the line finder's rules of then:
    // lines that overlap along one row, lines of one row farther apart than
    // the join's reach, and a glyph standing alone beside a line are not
    // joined (engine::LineFinding). Set by the Latin training plans too.
    bool earlierLineJoins = false;
    // The classes drawn; with accented letters, lines hold words with some
    // of them among the plain letters.
    const Alphabet* alphabet = &EnglishAlphabet();
};

struct LineTally {
    int glyphs = 0;    // characters with ink rendered
    int matched = 0;   // of these, cut by the pipeline as one whole glyph
    int touching = 0;  // in one glyph with a neighbour
    int broken = 0;    // in pieces
    int pieces = 0;    // samples cut from touching glyphs
    int mixed = 0;     // glyphs or pieces left out: they hold another character's ink
    // Glyphs the pipeline cut over two or more characters (class -1), when
    // asked for.
    std::vector<Sample>* touchingGlyphs = nullptr;
};

std::vector<Sample> RenderLines(const LinePlan& plan, uint64_t seed, std::vector<std::string>* missing,
                                LineTally* tally);

// The faces the classifier's distance scale is calibrated and checked on:
// used neither for training nor for the line benches' evaluation.
const std::vector<std::string>& CalibrationFaces();

// The faces the line benches and the recognition tests read: kept out of
// training and calibration alike.
const std::vector<std::string>& EvaluationFaces();

std::string Utf8(char32_t c);

// The hash a manifest records of compiled table sets ("tables hash" line):
// FNV-1a over each set's matrix, biases, value table, prototype counts and
// prototypes.
uint64_t TablesHash(const engine::modules::ClassifierTables* sets, int count);

}  // namespace glyphsamples
