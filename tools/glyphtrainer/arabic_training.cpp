/*
 * Makes labelled glyph samples for training, calibrating and measuring the Arabic classifiers.
 * Dictionary words are turned into the classes their letters should show in context, rendered, cut
 * by the recogniser's own cutter, and kept only where the cut parts line up with the expected
 * letters. Classes that words seldom show, and all ligatures, are drawn alone instead, and Latin
 * classes come from the shared renderer. Both the cut parts and the glyphs drawn alone pass
 * through one normalising step whose empty feature vector means that the image gave no sample.
 */
#include "arabic_training.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "base/bitmap_record.h"
#include "modules/arabic/arabic_module.h"
#include "modules/common/glyph_features.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

namespace glyphsamples {
namespace {

using engine::arabic::ArabicModule;
using engine::arabic::kBaseLetterMap;
using engine::arabic::kClassAlphabet;
using engine::arabic::kClassCount;
using engine::arabic::kFirstFormClass;
using engine::arabic::kFirstLamAlefClass;
using engine::arabic::kLigatureAlphabet;
using engine::arabic::kLigatureCount;

// Classes below this one are the Latin part of the alphabet, and are rendered from Latin faces.
constexpr int kFirstArabicClass = 96;

char32_t ArabicUnicode(int cls) {
    return cls >= 0 && cls < kClassCount ? kClassAlphabet[static_cast<size_t>(cls)] : 0;
}
// Two different classes count as alike only when a single group holds both; membership does not
// chain from one group to another.
bool ArabicSameOrLookAlike(int a, int b) {
    if (a == b) return true;
    for (const auto& g : engine::arabic::kLookAlikeGroups) {
        bool hasA = false, hasB = false;
        for (int i = 0; i < g.size; ++i) hasA |= g.members[i] == a, hasB |= g.members[i] == b;
        if (hasA && hasB) return true;
    }
    return false;
}
char32_t LigatureUnicode(int cls) {
    return cls >= 0 && cls < kLigatureCount ? kLigatureAlphabet[static_cast<size_t>(cls)] : 0;
}
bool SameLigature(int a, int b) {
    return a == b;
}

// How many presentation forms a letter has (4 joins both sides, 2 only to
// the letter before, 1 to neither); 0 for a code that is no letter.
int FormCount(char32_t letter) {
    // Each presentation form is a class of its own that maps back to its base letter, so counting
    // those classes gives the number of forms.
    int n = 0;
    for (int c = kFirstFormClass; c < kFirstLamAlefClass; ++c) n += kBaseLetterMap[static_cast<size_t>(c)] == letter;
    return n;
}

// The presentation form of a letter (0 isolated, 1 initial, 2 medial, 3
// final).
uint16_t FormCode(char32_t letter, int form) {
    // The first class that maps to the letter has to be its isolated form, because the offsets
    // below are added to that code.
    for (int c = kFirstFormClass; c < kFirstLamAlefClass; ++c)
        if (kBaseLetterMap[static_cast<size_t>(c)] == letter) {
            const int count = FormCount(letter);
            // Unicode orders the four forms isolated, final, initial, medial, while the form
            // argument runs isolated, initial, medial, final. For U+0628, whose forms start at
            // U+FE8F, form 2 (medial) adds 3 and gives U+FE92.
            static constexpr uint8_t kOffset[] = {0, 2, 3, 1};
            // A letter with two forms has only isolated and final, so medial falls back to final
            // and initial to isolated.
            const int offset = count == 4 ? kOffset[form] : count == 2 ? (form == 2 || form == 3 ? 1 : 0) : 0;
            return static_cast<uint16_t>(kClassAlphabet[static_cast<size_t>(c)] + offset);
        }
    return 0;
}

// One letter of a word as the module reads it: its class and the code
// points (indexes into the word) it is drawn from.
struct Unit {
    int cls;
    int first, last;
};

// The units of a word in reading order; empty when a code has no class.
std::vector<Unit> UnitsOf(const std::u32string& w) {
    std::vector<Unit> units;
    // Whether the letter before reaches out to this one. It carries the joining state along the
    // word: U+0628 U+0627 U+0628 comes out as initial, final, isolated, because U+0627 does not
    // join onward.
    bool prevJoinsNext = false;
    for (size_t i = 0; i < w.size(); ++i) {
        const char32_t c = w[i];
        // Lam followed by one of these four alefs is drawn as one ligature, so the two code points
        // become one unit.
        const bool lamAlef = c == 0x0644 && i + 1 < w.size() &&
                             (w[i + 1] == 0x0622 || w[i + 1] == 0x0623 || w[i + 1] == 0x0625 || w[i + 1] == 0x0627);
        if (lamAlef) {
            const char32_t a = w[i + 1];
            const int variant = a == 0x0622 ? 0 : a == 0x0623 ? 1 : a == 0x0625 ? 2 : 3;
            // The ligatures come in pairs from U+FEF5, isolated then final. Lam with U+0627 after
            // a joining letter gives 0xFEF5 + 6 + 1 = 0xFEFC.
            const uint16_t code = static_cast<uint16_t>(0xFEF5 + 2 * variant + (prevJoinsNext ? 1 : 0));
            units.push_back({ArabicModule::ClassOfCode(code), static_cast<int>(i), static_cast<int>(i + 1)});
            // The ligature ends in an alef, which does not connect to the letter after it.
            prevJoinsNext = false;
            ++i;
            continue;
        }
        const int count = FormCount(c);
        // One code that is no letter rejects the whole word, since a gap would shift every later
        // unit against the cut parts.
        if (count == 0) return {};
        const bool joinsPrev = prevJoinsNext && count > 1;
        // Joining takes both sides: this letter needs an initial and a medial form, and the next
        // one must have a form that joins backwards.
        const bool joinsNext = count == 4 && i + 1 < w.size() && FormCount(w[i + 1]) > 1;
        const int form = joinsPrev ? (joinsNext ? 2 : 3) : (joinsNext ? 1 : 0);
        const int cls = ArabicModule::ClassOfCode(FormCode(c, form));
        if (cls < 0) return {};
        units.push_back({cls, static_cast<int>(i), static_cast<int>(i)});
        prevJoinsNext = joinsNext;
    }
    return units;
}

// When normalising fails, the sample comes back with empty features, and callers must test for
// that before keeping it. The features are computed from the normalised glyph together with the
// original width and height, so the proportions lost in scaling still count.
Sample FromPixels(int cls, int width, int height, const uint8_t* pixels, bool keep) {
    Sample s{cls, {}, {}, 0, 0};
    uint8_t norm[engine::modules::kNormPixels];
    if (!engine::modules::NormalizeGlyph64(width, height, pixels, norm)) return s;
    s.features.resize(engine::modules::kFeatureLength);
    engine::modules::ComputeGlyphFeatures(norm, width, height, s.features.data());
    if (keep) s.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height), s.width = width, s.height = height;
    return s;
}

// The one-bit line image the module reads, from a rendered line at a
// threshold.
struct PackedLine {
    std::vector<uint8_t> block;
    engine::BITMAPPTR record{};
    // The block holds a 40-byte header, two palette entries of four bytes each, and then the pixel
    // rows. The record only points into that block, so it is valid only as long as this object
    // lives, and a copied object would still point at the first one's memory.
    explicit PackedLine(const testkit::GreyImage& grey) : block(testkit::PackedDib(grey, 1)) {
        record.header = reinterpret_cast<engine::tagBITMAPINFOHEADER*>(block.data());
        record.palette = reinterpret_cast<engine::tagRGBQUAD*>(block.data() + 40);
        record.bits = block.data() + 40 + 8;
    }
};

testkit::GreyImage Thresholded(const testkit::GreyImage& grey, int threshold) {
    testkit::GreyImage out = grey;
    // Values below the threshold become ink: at 128, grey 127 turns to 0 and 128 to 255.
    for (uint8_t& v : out.pixels) v = v < threshold ? 0 : 255;
    return out;
}

// Whether a face draws a code point (its own glyph, not the missing one).
class GlyphCheck {
public:
    GlyphCheck() { FT_Init_FreeType(&library_); }
    ~GlyphCheck() {
        // The faces belong to the library object and have to be released before it.
        for (auto& [path, face] : faces_)
            if (face) FT_Done_Face(face);
        FT_Done_FreeType(library_);
    }
    bool Has(const std::string& path, char32_t code) {
        auto it = faces_.find(path);
        if (it == faces_.end()) {
            FT_Face face = nullptr;
            // A face that cannot be opened is remembered as null, so later queries answer false
            // without trying the file again.
            if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) face = nullptr;
            it = faces_.emplace(path, face).first;
        }
        // FreeType returns glyph index 0 for a character the face does not have.
        return it->second != nullptr && FT_Get_Char_Index(it->second, code) != 0;
    }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

// Every code of `classes` drawn alone in the faces that have it, cropped to
// its ink (rows from the bottom, 0 ink).
std::vector<Sample> RenderCodePoints(const std::vector<std::string>& faces, const std::vector<int>& sizes,
                                     const std::vector<int>& thresholds, const std::vector<int>& classes,
                                     char32_t (*unicode)(int), std::vector<std::string>* missing, int* drawn) {
    // Kept for the life of the program, so each font file is opened once for all calls.
    static GlyphCheck check;
    std::vector<Sample> out;
    for (const std::string& face : faces) {
        const auto path = testkit::FindFont(face);
        if (path.empty()) {
            if (missing) missing->push_back(face);
            continue;
        }
        for (int cls : classes) {
            const char32_t code = unicode(cls);
            if (!check.Has(path.string(), code)) continue;
            for (int size : sizes)
                for (int threshold : thresholds) {
                    testkit::RenderOptions opt;
                    opt.pixelSize = size;
                    opt.threshold = threshold;
                    const testkit::RenderedText r = testkit::RenderText(path, Utf8(code), opt);
                    if (r.boxes.empty() || r.boxes[0].empty()) continue;
                    const testkit::InkBox& b = r.boxes[0];
                    const int w = b.width(), h = b.height();
                    // Starts as blank paper. Only ink is copied, with the rows turned over: in a
                    // glyph 20 rows high, the top row goes to row 19.
                    std::vector<uint8_t> px(static_cast<size_t>(w) * h, 255);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            if (r.bits.ink(b.left + x, b.top + y)) px[static_cast<size_t>(h - 1 - y) * w + x] = 0;
                    Sample s = FromPixels(cls, w, h, px.data(), false);
                    if (!s.features.empty()) {
                        out.push_back(std::move(s));
                        if (drawn) ++*drawn;
                    }
                }
        }
    }
    return out;
}

// The end is not included.
std::vector<int> Range(int first, int end) {
    std::vector<int> v;
    for (int c = first; c < end; ++c) v.push_back(c);
    return v;
}

}  // namespace

const Alphabet& ArabicAlphabet() {
    // One static object for all callers, because an alphabet is recognised by its address.
    static const Alphabet alphabet{"arabic", kClassCount,   kFirstArabicClass,     0,    0, 0,
                                   0,        ArabicUnicode, ArabicSameOrLookAlike, false};
    return alphabet;
}

const Alphabet& ArabicLigatureAlphabet() {
    static const Alphabet alphabet{"arabic ligatures", kLigatureCount, 0,    0, 0, 0, 0,
                                   LigatureUnicode,    SameLigature,   false};
    return alphabet;
}

// Compares addresses, not contents: a copy of either alphabet is not recognised.
bool IsArabicAlphabet(const Alphabet* alphabet) {
    return alphabet == &ArabicAlphabet() || alphabet == &ArabicLigatureAlphabet();
}

const std::vector<std::string>& ArabicTrainingFaces() {
    static const std::vector<std::string> faces = {"Amiri-Regular.ttf",
                                                   "Amiri-Bold.ttf",
                                                   "KacstOne.ttf",
                                                   "KacstBook.ttf",
                                                   "KacstNaskh.ttf",
                                                   "KacstOffice.ttf",
                                                   "KacstLetter.ttf",
                                                   "KacstTitleL.ttf",
                                                   "ae_AlArabiya.ttf",
                                                   "ae_Arab.ttf",
                                                   "ae_Cortoba.ttf",
                                                   "ae_Furat.ttf",
                                                   "ae_Granada.ttf",
                                                   "ae_Nada.ttf",
                                                   "ae_Salem.ttf",
                                                   "ae_Tholoth.ttf",
                                                   "Scheherazade-Regular.ttf",
                                                   "Lateef-Regular.ttf",
                                                   "DejaVuSans.ttf",
                                                   "DejaVuSans-Bold.ttf",
                                                   "FreeSerif.ttf",
                                                   "FreeSerifBold.ttf"};
    return faces;
}

// This face is in neither the training nor the evaluation list, so scores from it are not
// flattered by shapes seen in training.
const std::vector<std::string>& ArabicCalibrationFaces() {
    static const std::vector<std::string> faces = {"NotoKufiArabic-Regular.ttf"};
    return faces;
}

const std::vector<std::string>& ArabicEvaluationFaces() {
    static const std::vector<std::string> faces = {"NotoNaskhArabic-Regular.ttf", "NotoSansArabic-Regular.ttf"};
    return faces;
}

// The dictionary is read and filtered once, on the first call. Words are then drawn with
// replacement, so the result can hold repeats and count may exceed the size of the list. Without a
// readable dictionary the result is empty.
std::vector<std::u32string> ArabicWords(size_t count, uint64_t seed) {
    static const std::vector<std::u32string> all = [] {
        std::vector<std::u32string> words;
        std::ifstream in("/usr/share/hunspell/ar.dic");
        std::string line;
        std::set<std::u32string> seen;
        while (std::getline(in, line)) {
            // A line is a stem, then its affix flags after a slash.
            const std::u32string w = testkit::DecodeUtf8(line.substr(0, line.find('/')));
            // Lengths are in code points, not bytes.
            if (w.size() < 2 || w.size() > 8) continue;
            bool letters = true;
            for (char32_t c : w) letters = letters && FormCount(c) > 0;
            // Stems that differ only in their affix flags are kept once, so they do not weigh more
            // in the draw.
            if (letters && seen.insert(w).second) words.push_back(w);
        }
        return words;
    }();
    std::vector<std::u32string> out;
    if (all.empty()) return out;
    Rng rng{seed};
    for (size_t i = 0; i < count; ++i) out.push_back(all[static_cast<size_t>(rng.Below(static_cast<int>(all.size())))]);
    return out;
}

// The label of a part comes from the word's spelling, not from recognition, so a single wrong
// pairing would teach a wrong class. For that reason a word is used as a whole or not at all: the
// number of parts must equal the number of units, and every part must lie over the ink of its
// letter.
std::vector<Sample> RenderArabicWordParts(const std::vector<std::string>& faces, const std::vector<int>& sizes,
                                          const std::vector<std::u32string>& words, const std::vector<int>& thresholds,
                                          std::vector<std::string>* missing, ArabicTally* tally, bool keepPixels,
                                          std::vector<uint16_t>* shapeCodes,
                                          const engine::arabic::MarkCheckRules& rules) {
    std::vector<Sample> out;
    ArabicTally local;
    // Lets the counting below run without null checks when the caller wants no tally.
    ArabicTally& t = tally ? *tally : local;
    std::vector<ArabicModule::PartImage> parts;
    for (const std::string& face : faces) {
        const auto path = testkit::FindFont(face);
        if (path.empty()) {
            if (missing) missing->push_back(face);
            continue;
        }
        for (int size : sizes)
            for (const std::u32string& word : words) {
                const std::vector<Unit> units = UnitsOf(word);
                if (units.empty()) continue;
                std::string utf8;
                for (char32_t c : word) utf8 += Utf8(c);
                testkit::RenderOptions opt;
                opt.pixelSize = size;
                opt.margin = size / 2 + 4;
                // Shaping draws the letters in their joined forms, which are the forms the units
                // name.
                opt.shaped = true;
                const testkit::RenderedText r = testkit::RenderText(path, utf8, opt);
                // One box per code point is required, because the units refer to the boxes by the
                // code points' positions in the word.
                if (r.boxes.size() != word.size()) continue;
                for (int threshold : thresholds) {
                    // Counted once per threshold, so words always grows by the same amount as kept
                    // and leftOut together. Words rejected before this point are not counted.
                    ++t.words;
                    const PackedLine line(Thresholded(r.grey, threshold));
                    if (!ArabicModule::CutPartImages(line.record, &parts, rules) || parts.size() != units.size()) {
                        ++t.leftOut;
                        continue;
                    }
                    // Parts left to right against the letters in visual
                    // order: each part's middle column inside its letter's
                    // ink.
                    bool fits = true;
                    for (size_t k = 0; k < parts.size() && fits; ++k) {
                        // Units are in reading order, right to left, while parts run left to
                        // right: of three parts, part 0 belongs to unit 2.
                        const Unit& u = units[units.size() - 1 - k];
                        // These start values leave right below left when none of the letter's
                        // boxes has ink, and the test below then fails.
                        int left = 1 << 30, right = -1;
                        // A lam-alef unit covers two code points, so its extent is the union of
                        // both boxes.
                        for (int i = u.first; i <= u.last; ++i)
                            if (!r.boxes[static_cast<size_t>(i)].empty())
                                left = std::min(left, r.boxes[static_cast<size_t>(i)].left),
                                right = std::max(right, r.boxes[static_cast<size_t>(i)].right);
                        const int mid = (parts[k].left + parts[k].right) / 2;
                        // One column of slack on either side: ink from 30 to 41 accepts a middle
                        // from 29 to 42.
                        fits = right >= left && mid >= left - 1 && mid <= right + 1;
                    }
                    if (!fits) {
                        ++t.leftOut;
                        continue;
                    }
                    ++t.kept;
                    for (size_t k = 0; k < parts.size(); ++k) {
                        const ArabicModule::PartImage& p = parts[k];
                        Sample s =
                            FromPixels(units[units.size() - 1 - k].cls, p.width, p.height, p.pixels.data(), keepPixels);
                        // Skipped before both appends, so each sample added here keeps its shape
                        // code in the same position.
                        if (s.features.empty()) continue;
                        out.push_back(std::move(s));
                        if (shapeCodes != nullptr) {
                            static constexpr uint16_t kByForm[] = {0x1, 0x2, 0x4, 0x8};
                            // One bit per form, in the low four bits for a part without marks and
                            // in the next four for one with marks: form 2 gives 0x04 or 0x40.
                            const uint16_t code = kByForm[p.form & 3];
                            shapeCodes->push_back(static_cast<uint16_t>(p.markCount != 0 ? code << 4 : code));
                        }
                    }
                }
            }
    }
    return out;
}

// Training, calibration and measuring sets are made in one call. The ligature alphabet takes a
// short path with glyphs drawn alone. For the other, word parts come first, then the scarce
// classes, then the Latin ones, and each random step gets its own offset from the seed so that the
// draws differ while the whole run can be repeated.
ArabicSampleSets RenderArabicSamples(const Alphabet* alphabet, const std::vector<std::string>& latinFaces, bool quick,
                                     uint64_t seed, std::vector<std::string>* missing) {
    ArabicSampleSets s;
    std::vector<std::string> faces = ArabicTrainingFaces();
    std::vector<int> sizes = {16, 20, 24, 32, 40};
    std::vector<int> thresholds = {110, 150};
    // The quick run keeps only the first four training faces, so the order of that list decides
    // which ones it uses.
    if (quick) faces.resize(4), sizes = {20, 32}, thresholds = {128};
    if (alphabet == &ArabicLigatureAlphabet()) {
        const std::vector<int> all = Range(0, kLigatureCount);
        s.train = RenderCodePoints(faces, sizes, thresholds, all, LigatureUnicode, missing, &s.trainTally.codePoints);
        s.calibrate =
            RenderCodePoints(ArabicCalibrationFaces(), {16, 20, 24, 32}, {128}, all, LigatureUnicode, missing, nullptr);
        // Measured at sizes that calibration does not use, so the result is not read off the very
        // images it was tuned on.
        s.measure = RenderCodePoints(ArabicCalibrationFaces(), {28, 40}, {128}, all, LigatureUnicode, missing, nullptr);
        // A face without the ligatures calibrates on the training faces'
        // other sizes instead.
        if (s.calibrate.empty())
            s.calibrate = RenderCodePoints(faces, {18, 28}, {128}, all, LigatureUnicode, missing, nullptr);
        // Sizes 22 and 36 occur neither in training nor in the fallback calibration at 18 and 28.
        if (s.measure.empty())
            s.measure = RenderCodePoints(faces, {22, 36}, {128}, all, LigatureUnicode, missing, nullptr);
        return s;
    }
    // Letter parts of words, cut as the committed sets were: the mark steps
    // without their four latest close calls, so that the sets come back
    // byte for byte.
    const engine::arabic::MarkCheckRules cut{false, false, false, false};
    const std::vector<std::u32string> words = ArabicWords(quick ? 60 : 300, seed);
    s.train = RenderArabicWordParts(faces, sizes, words, thresholds, missing, &s.trainTally, false, nullptr, cut);
    // The classes the parts seldom show, drawn alone.
    std::vector<int> counts(kClassCount, 0);
    // Counted before anything else is added, so the tally reflects only what the words supplied.
    for (const Sample& x : s.train) ++counts[static_cast<size_t>(x.cls)];
    // The limit is 40 samples: a class with 39 is also drawn alone, one with 40 is not. Classes
    // below the first Arabic one are left out, as they are rendered separately further down.
    std::vector<int> rare;
    for (int c = kFirstArabicClass; c < kClassCount; ++c)
        if (counts[static_cast<size_t>(c)] < 40) rare.push_back(c);
    const std::vector<Sample> alone =
        RenderCodePoints(faces, sizes, thresholds, rare, ArabicUnicode, missing, &s.trainTally.codePoints);
    s.train.insert(s.train.end(), alone.begin(), alone.end());
    // The Latin classes from the Latin faces.
    RenderPlan latin;
    latin.fonts = latinFaces;
    latin.sizes = quick ? std::vector<int>{16, 32} : std::vector<int>{14, 20, 28, 40};
    latin.thresholds = quick ? std::vector<int>{128} : std::vector<int>{110, 150};
    latin.degrade = !quick;
    latin.alphabet = alphabet;
    latin.classes = Range(0, kFirstArabicClass);
    latin.drawMissingGlyphs = true;  // as the committed tables were trained
    const std::vector<Sample> latinSamples = Render(latin, seed + 1, missing);
    s.train.insert(s.train.end(), latinSamples.begin(), latinSamples.end());

    // Calibration and measure: other words in the calibration face, Latin
    // classes in the shared calibration faces.
    const std::vector<std::u32string> checkWords = ArabicWords(quick ? 30 : 120, seed + 7);
    // The check words are a second draw from the same dictionary, so some may also occur in
    // training; the face is what is new.
    s.calibrate =
        RenderArabicWordParts(ArabicCalibrationFaces(), quick ? std::vector<int>{20} : std::vector<int>{16, 20, 24, 32},
                              checkWords, {128}, missing, nullptr, false, nullptr, cut);
    // The same words as for calibration, but at sizes 28 and 40, which calibration leaves out.
    s.measure = RenderArabicWordParts(ArabicCalibrationFaces(), {28, 40}, checkWords, {128}, missing, nullptr, false,
                                      nullptr, cut);
    RenderPlan latinCheck;
    latinCheck.fonts = CalibrationFaces();
    latinCheck.sizes = {16, 20, 24, 32};
    latinCheck.thresholds = {128};
    latinCheck.alphabet = alphabet;
    latinCheck.classes = Range(0, kFirstArabicClass);
    latinCheck.drawMissingGlyphs = true;
    std::vector<Sample> more = Render(latinCheck, seed + 2, missing);
    s.calibrate.insert(s.calibrate.end(), more.begin(), more.end());
    // The plan is reused for measuring with only the sizes and the seed changed, so any setting
    // altered above affects both sets.
    latinCheck.sizes = {28, 40};
    more = Render(latinCheck, seed + 3, missing);
    s.measure.insert(s.measure.end(), more.begin(), more.end());
    return s;
}

}  // namespace glyphsamples
