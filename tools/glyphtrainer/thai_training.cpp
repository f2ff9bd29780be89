/*
 * Renders the labelled glyph samples for the Thai classifiers and for the separate mark
 * classifier. A RenderPlan names fonts, sizes, thresholds, alphabet and classes; Render turns it
 * into samples, and the sets for training, calibration and measuring are put together from several
 * such runs. Thai and Latin classes are rendered by separate plans because they come from
 * different faces. Mark samples come both from marks drawn alone and from marks cut out of
 * rendered clusters. The alphabets are static objects recognised by address, so callers must pass
 * the references given out here and not copies.
 */
#include "thai_training.h"

#include <algorithm>

#include "modules/common/glyph_features.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace glyphsamples {
namespace {

using engine::thai::kClassCount;
using engine::thai::kFirstThaiClass;
using engine::thai::kOutputClassCount;

// The look-alike groups each output class stands in, one bit a group.
struct GroupBits {
    // One 32-bit word a class, so the group count must not exceed 32. A class in groups 0 and 3
    // holds 1 + 8 = 9.
    uint32_t bits[engine::thai::kOutputClassCount] = {};
    GroupBits() {
        for (int g = 0; g < engine::thai::kLookAlikeGroupCount; ++g) {
            const engine::modules::LookAlikeGroup& group = engine::thai::kLookAlikeGroups[g];
            for (int i = 0; i < group.size; ++i) bits[group.members[i]] |= 1u << g;
        }
    }
};

// Classes match when their group masks share a bit. This isn't transitive: masks 1 and 9 match, 9
// and 8 match, but 1 and 8 don't. Classes from kOutputClassCount up have no mask and match only
// themselves. Both arguments must be non-negative because they index the table.
bool ThaiSameOrLookAlike(int a, int b) {
    if (a == b) return true;
    static const GroupBits groups;
    return a < engine::thai::kOutputClassCount && b < engine::thai::kOutputClassCount &&
           (groups.bits[a] & groups.bits[b]) != 0;
}

// Gives just the first code, so a consonant with marks yields its consonant; a class without codes
// yields 0.
char32_t ThaiUnicode(int cls) {
    return ThaiClassText(cls).empty() ? 0 : ThaiClassText(cls)[0];
}

// The end is excluded: ClassRange(0, 3) gives 0, 1, 2. Neighbouring ranges can thus share a bound
// such as kFirstThaiClass without rendering a class twice.
std::vector<int> ClassRange(int first, int end) {
    std::vector<int> v;
    for (int c = first; c < end; ++c) v.push_back(c);
    return v;
}

// A class whose first code is a Thai consonant.
bool IsConsonantClass(int cls) {
    // Clusters pass too, since their first code is the consonant. The 0 of a class without codes
    // falls below the range.
    const char32_t first = ThaiUnicode(cls);
    return first >= 0x0E01 && first <= 0x0E2E;
}

// Latin faces' slanted cuts among the trainer's training faces.
bool IsSlantedFace(const std::string& face) {
    // Goes by the file name alone and is case-sensitive, so a face named with "italic" in lower
    // case would count as upright.
    return face.find("Italic") != std::string::npos || face.find("Oblique") != std::string::npos;
}

}  // namespace

std::u32string ThaiClassText(int cls) {
    int n = 0;
    const uint16_t* codes = engine::thai::ClassCodes(static_cast<uint16_t>(cls), &n);
    std::u32string text;
    for (int i = 0; i < n; ++i) text += static_cast<char32_t>(codes[i]);
    return text;
}

const Alphabet& ThaiAlphabet() {
    static const Alphabet alphabet{
        "thai", kClassCount, 98, 0, 0, 0, 0, ThaiUnicode, ThaiSameOrLookAlike, false, nullptr, 0, ThaiClassText};
    return alphabet;
}

// Has the same classes and functions as ThaiAlphabet; apart from the name, its address is what
// tells the two sets apart. RenderThaiSamples picks the slanted faces by comparing that address.
const Alphabet& ThaiSlantedAlphabet() {
    static const Alphabet alphabet{
        "thai slanted", kClassCount, 98,           0, 0, 0, 0, ThaiUnicode, ThaiSameOrLookAlike, false,
        nullptr,        0,           ThaiClassText};
    return alphabet;
}

namespace {
// Any class outside the mark alphabet gives 0, so the table is never indexed out of bounds.
char32_t MarkUnicode(int cls) {
    return cls >= 0 && cls < engine::thai::kMarkClassCount ? engine::thai::kMarkAlphabet[static_cast<size_t>(cls)] : 0;
}
bool SameMark(int a, int b) {
    return a == b;
}
}  // namespace

const Alphabet& ThaiMarkAlphabet() {
    static const Alphabet alphabet{"thai marks", engine::thai::kMarkClassCount, 0, 0, 0, 0, 0, MarkUnicode, SameMark,
                                   false};
    return alphabet;
}

bool IsThaiAlphabet(const Alphabet* alphabet) {
    return alphabet == &ThaiAlphabet() || alphabet == &ThaiSlantedAlphabet();
}

// The order matters: the quick runs keep just the first four entries, which for the upright list
// are Garuda and Kinnari in regular and bold.
const std::vector<std::string>& ThaiTrainingFaces(bool slanted) {
    static const std::vector<std::string> upright = {
        "Garuda.ttf",      "Garuda-Bold.ttf",   "Kinnari.ttf",     "Kinnari-Bold.ttf",    "Loma.ttf",
        "Loma-Bold.ttf",   "Norasi.ttf",        "Norasi-Bold.ttf", "Purisa.ttf",          "Purisa-Bold.ttf",
        "Sawasdee.ttf",    "Sawasdee-Bold.ttf", "TlwgTypist.ttf",  "TlwgTypist-Bold.ttf", "Umpush.ttf",
        "Umpush-Bold.ttf", "Waree.ttf",         "Waree-Bold.ttf",  "FreeSerif.ttf",       "FreeSerifBold.ttf"};
    static const std::vector<std::string> leaning = {
        "Garuda-Oblique.ttf", "Garuda-BoldOblique.ttf", "Kinnari-Oblique.ttf",    "Kinnari-Italic.ttf",
        "Loma-Oblique.ttf",   "Loma-BoldOblique.ttf",   "Norasi-Oblique.ttf",     "Norasi-Italic.ttf",
        "Purisa-Oblique.ttf", "Sawasdee-Oblique.ttf",   "TlwgTypist-Oblique.ttf", "Umpush-Oblique.ttf",
        "Waree-Oblique.ttf",  "Waree-BoldOblique.ttf",  "FreeSerifItalic.ttf",    "FreeSerifBoldItalic.ttf"};
    return slanted ? leaning : upright;
}

const std::vector<std::string>& ThaiMarkTrainingFaces() {
    static const std::vector<std::string> faces = [] {
        // Works on a copy, so the extra faces don't enter the upright list that the consonant
        // classifiers train on.
        std::vector<std::string> f = ThaiTrainingFaces(false);
        for (const char* more : {"Laksaman.ttf", "Laksaman-Bold.ttf", "TlwgMono.ttf", "TlwgMono-Bold.ttf",
                                 "TlwgTypo.ttf", "TlwgTypo-Bold.ttf", "TlwgTypewriter.ttf", "TlwgTypewriter-Bold.ttf"})
            f.push_back(more);
        return f;
    }();
    return faces;
}

const std::vector<std::string>& ThaiCalibrationFaces() {
    static const std::vector<std::string> faces = {"NotoLoopedThai-Regular.ttf", "NotoLoopedThai-Bold.ttf"};
    return faces;
}

const std::vector<std::string>& ThaiEvaluationFaces() {
    static const std::vector<std::string> faces = {"NotoSansThai-Regular.ttf", "NotoSerifThai-Regular.ttf"};
    return faces;
}

std::vector<Sample> RenderThaiGlyphs(const std::vector<std::string>& faces, const std::vector<std::string>& latinFaces,
                                     const std::vector<int>& sizes, uint64_t seed, std::vector<std::string>* missing,
                                     bool keepPixels, bool drawMissingGlyphs) {
    RenderPlan thai;
    thai.keepPixels = keepPixels;
    thai.drawMissingGlyphs = drawMissingGlyphs;
    thai.fonts = faces;
    thai.sizes = sizes;
    thai.thresholds = {128};
    thai.alphabet = &ThaiAlphabet();
    thai.classes = ClassRange(kFirstThaiClass, kClassCount);
    // Copied once the shared settings are in place, so both plans use the same sizes, threshold,
    // pixel and missing-glyph settings. Only fonts and classes are replaced below.
    RenderPlan latin = thai;
    latin.fonts = latinFaces;
    latin.classes = ClassRange(0, kFirstThaiClass);
    std::vector<Sample> samples = Render(thai, seed, missing);
    const std::vector<Sample> more = Render(latin, seed + 1, missing);
    samples.insert(samples.end(), more.begin(), more.end());
    return samples;
}

namespace {

// The mark class of a code, -1 for none.
int MarkClassOf(uint16_t code) {
    for (int m = 0; m < engine::thai::kMarkClassCount; ++m)
        if (engine::thai::kMarkAlphabet[static_cast<size_t>(m)] == code) return m;
    return -1;
}

// The marks cut from rendered clusters as the module cuts a glyph (a cut
// whose marks do not stand where the class's codes put them gives none).
std::vector<Sample> CutMarkSamples(const std::vector<Sample>& clusters) {
    // A cluster's codes are its consonant followed by its marks, and the pieces of a cut are
    // matched to them by index. Piece 0 is the consonant and is dropped; piece i becomes a sample
    // of the mark codes[i].
    std::vector<Sample> marks;
    std::vector<engine::thai::ThaiModule::PartImage> images;
    for (const Sample& s : clusters) {
        int n = 0;
        const uint16_t* codes = engine::thai::ClassCodes(static_cast<uint16_t>(s.cls), &n);
        // A class with a single code has no mark to cut, and without kept pixels there is nothing
        // to cut from.
        if (n < 2 || s.pixels.empty()) continue;
        const engine::modules::GlyphRecord glyph{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), 0,
                                                 s.pixels.data()};
        // The plain cut is tried first. The second way, with asMarks set, is tried only when the
        // first was reported doubtful, whether it failed or gave pieces that don't fit. The first
        // fitting cut ends the loop, so no cluster adds its marks twice.
        for (const bool asMarks : {false, true}) {
            bool doubtful = false;
            if (!engine::thai::ThaiModule::CutClusterParts(glyph, asMarks, &images, &doubtful)) {
                if (!doubtful) break;
                continue;
            }
            bool fits = static_cast<int>(images.size()) == n;
            // Each piece after the consonant must belong to a known mark, and place 2 must go with
            // the codes U+0E38 to U+0E3A, which Thai writes below the consonant. A single mismatch
            // rejects the whole cut, because a wrongly paired piece would be learned under the
            // wrong label.
            for (int i = 1; fits && i < n; ++i)
                fits = MarkClassOf(codes[i]) >= 0 &&
                       (images[static_cast<size_t>(i)].place == 2) == (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A);
            if (fits) {
                for (int i = 1; i < n; ++i) {
                    const auto& image = images[static_cast<size_t>(i)];
                    // A piece that can't be normalised is skipped alone; the cluster's other marks
                    // are still used.
                    uint8_t norm[engine::modules::kNormPixels];
                    if (!engine::modules::NormalizeGlyph64(image.width, image.height, image.pixels.data(), norm))
                        continue;
                    // Labelled with the mark's index in kMarkAlphabet, not its code, to agree with
                    // the samples rendered from ThaiMarkAlphabet.
                    Sample mark{MarkClassOf(codes[i]), std::vector<uint8_t>(engine::modules::kFeatureLength), {}, 0, 0};
                    engine::modules::ComputeGlyphFeatures(norm, image.width, image.height, mark.features.data());
                    marks.push_back(std::move(mark));
                }
                break;
            }
            if (!doubtful) break;
        }
    }
    return marks;
}

// Every mark alone and the marks cut from every cluster of the Thai classes.
std::vector<Sample> RenderMarks(RenderPlan plan, uint64_t seed, std::vector<std::string>* missing) {
    plan.alphabet = &ThaiMarkAlphabet();
    plan.classes.clear();
    std::vector<Sample> samples = Render(plan, seed, missing);
    RenderPlan clusters = plan;
    clusters.alphabet = &ThaiAlphabet();
    clusters.classes = ClassRange(kOutputClassCount, kClassCount);
    // CutMarkSamples skips samples without pixels, so without this the clusters would add nothing.
    clusters.keepPixels = true;
    const std::vector<Sample> cut = CutMarkSamples(Render(clusters, seed + 1, missing));
    samples.insert(samples.end(), cut.begin(), cut.end());
    return samples;
}

}  // namespace

std::vector<Sample> RenderThaiMarkGlyphs(const std::vector<std::string>& faces, const std::vector<int>& sizes,
                                         uint64_t seed, std::vector<std::string>* missing) {
    RenderPlan plan;
    plan.fonts = faces;
    plan.sizes = sizes;
    plan.thresholds = {128};
    return RenderMarks(plan, seed, missing);
}

ThaiSampleSets RenderThaiMarkSamples(bool quick, uint64_t seed, std::vector<std::string>* missing) {
    ThaiSampleSets s;
    RenderPlan plan;
    plan.fonts = ThaiMarkTrainingFaces();
    plan.sizes = {12, 16, 20, 24, 32, 44};
    plan.thresholds = {110, 150};
    plan.degrade = true;
    // Cuts 28 faces x 6 sizes x 2 thresholds = 336 combinations down to 4 x 2 x 1 = 8, before
    // degraded copies.
    if (quick) {
        plan.fonts.resize(4);
        plan.sizes = {16, 32};
        plan.thresholds = {128};
    }
    s.train = RenderMarks(plan, seed, missing);
    s.calibrate = RenderThaiMarkGlyphs(
        ThaiCalibrationFaces(), quick ? std::vector<int>{20} : std::vector<int>{16, 20, 24, 32}, seed + 2, missing);
    // Uses the calibration faces, but at sizes that are not among the calibration sizes, so the
    // scale is measured on glyphs it wasn't set on.
    s.measure = RenderThaiMarkGlyphs(ThaiCalibrationFaces(), {28, 40}, seed + 3, missing);
    return s;
}

ThaiSampleSets RenderThaiSamples(const Alphabet* alphabet, const std::vector<std::string>& latinFaces, bool quick,
                                 uint64_t seed, std::vector<std::string>* missing) {
    const bool slanted = alphabet == &ThaiSlantedAlphabet();
    ThaiSampleSets s;
    // Training: every glyph once more degraded (eroded, dilated, sheared or
    // with a speck), at two thresholds.
    RenderPlan thai;
    thai.fonts = ThaiTrainingFaces(slanted);
    thai.sizes = {14, 18, 24, 32, 44};
    thai.thresholds = {110, 150};
    thai.degrade = true;
    thai.alphabet = alphabet;
    // The committed tables were trained with the Latin faces' missing-glyph
    // boxes standing for the brackets U+300A-U+300D (no Latin face has them);
    // drawn so they reproduce.
    thai.drawMissingGlyphs = true;
    thai.classes = ClassRange(kFirstThaiClass, kClassCount);
    // Copied before headLoopsErased is set, so the loop erasing applies to the Thai plan alone.
    RenderPlan latin = thai;
    // No training face but Sawasdee draws its consonants without head loops,
    // as many upright faces do: the upright set also learns every consonant
    // class with its head loops erased.
    if (!slanted) thai.headLoopsErased = IsConsonantClass;
    latin.classes = ClassRange(0, kFirstThaiClass);
    latin.fonts.clear();
    // Keeps only the Latin faces that lean as the chosen set does, so upright and slanted shapes
    // don't mix in one classifier.
    for (const std::string& face : latinFaces)
        if (IsSlantedFace(face) == slanted) latin.fonts.push_back(face);
    if (quick) {
        thai.fonts.resize(4);
        // Latin faces come from the caller and may be fewer than four after filtering. A plain
        // resize to 4 would then pad the list with empty font names: 2 faces stay 2, 10 become 4.
        latin.fonts.resize(std::min<size_t>(latin.fonts.size(), 4));
        thai.sizes = latin.sizes = {16, 32};
        thai.thresholds = latin.thresholds = {128};
    }
    s.train = Render(thai, seed, missing);
    const std::vector<Sample> latinSamples = Render(latin, seed + 1, missing);
    s.train.insert(s.train.end(), latinSamples.begin(), latinSamples.end());

    // The distance scale is set on faces of its own, and measured on other
    // sizes of them.
    std::vector<std::string> latinCalibration = {"DejaVuSerif.ttf", "NotoSerif-Regular.ttf"};
    if (slanted) latinCalibration = {"DejaVuSerif-Italic.ttf", "NotoSerif-Italic.ttf"};
    // The last two arguments drop the pixels and draw missing glyphs, the latter matching the
    // training plan above.
    s.calibrate = RenderThaiGlyphs(ThaiCalibrationFaces(), latinCalibration,
                                   quick ? std::vector<int>{20} : std::vector<int>{16, 20, 24, 32}, seed + 2, missing,
                                   false, true);
    s.measure = RenderThaiGlyphs(ThaiCalibrationFaces(), latinCalibration, {28, 40}, seed + 3, missing, false, true);
    return s;
}

}  // namespace glyphsamples
