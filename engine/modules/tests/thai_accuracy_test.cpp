// The Thai classifier measured on rendered glyphs of every class: the
// compiled tables against their manifest, the distance scale on the
// calibration faces and the reading of the held-out faces. Built optimised,
// outside the sanitizer build: it renders and classifies several thousand
// glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/glyph_features.h"
#include "modules/tests/packed_line_image.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"
#include "testkit/text_render.h"
#include "thai_training.h"

namespace engine::thai {
namespace {

using glyphsamples::Sample;

struct Readings {
    double top1 = 0;              // percent right, or a look-alike of the right class, first
    uint32_t medianCorrect = 0;   // median distance to the right class
    uint32_t medianWrong = 0;     // median distance to the nearest class that is no look-alike
    double correctConfident = 0;  // percent of right-class distances within 1,699
    size_t samples = 0;
    // Of the right ones, those read as the class the look-alike check writes
    // for them by rule (an obsolete consonant as its modern look-alike).
    size_t rightByRule = 0;
    // Right (or a look-alike) first, and samples, by group of classes.
    std::vector<size_t> groupRight, groupSamples;
};

// The groups the figures are broken down by: what a class prints.
enum ThaiClassGroup {
    kLatinGroup,
    kDigitGroup,
    kConsonantGroup,
    kOtherThaiGroup,
    kUpperGroup,
    kLowerGroup,
    kToneGroup,
    kVowelToneGroup,
    kGroupCount
};
const char* const kThaiGroupNames[kGroupCount] = {"Latin letters and marks",
                                                  "digits",
                                                  "consonants alone",
                                                  "other Thai signs alone",
                                                  "with an upper vowel or sign",
                                                  "with a lower vowel",
                                                  "with a tone mark",
                                                  "with a vowel and a tone"};

int GroupOfClass(int cls) {
    int n = 0;
    const uint16_t* codes = ClassCodes(static_cast<uint16_t>(cls), &n);
    if (n == 0) return kLatinGroup;
    const uint16_t first = codes[0];
    if (n == 1) {
        if ((first >= '0' && first <= '9') || (first >= 0x0E50 && first <= 0x0E59)) return kDigitGroup;
        // The brackets among the Latin classes count with them (no held-out
        // face has them, so none is measured).
        if (first < 0x0E00 || first > 0x0E7F) return kLatinGroup;
        return first <= 0x0E2E ? kConsonantGroup : kOtherThaiGroup;
    }
    if (n == 3) return kVowelToneGroup;
    const uint16_t mark = codes[1];
    if (mark >= 0x0E48 && mark <= 0x0E4B) return kToneGroup;
    if (mark >= 0x0E38 && mark <= 0x0E3A) return kLowerGroup;
    return kUpperGroup;
}

void PrintGroups(const Readings& r) {
    for (int g = 0; g < kGroupCount; ++g)
        if (r.groupSamples[static_cast<size_t>(g)] > 0)
            std::printf("  %-28s %5zu glyphs, top-1 %.1f %%\n", kThaiGroupNames[g],
                        r.groupSamples[static_cast<size_t>(g)],
                        100.0 * static_cast<double>(r.groupRight[static_cast<size_t>(g)]) /
                            static_cast<double>(r.groupSamples[static_cast<size_t>(g)]));
}

uint32_t Median(std::vector<uint32_t> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A class's text in UTF-8, for the confusion lists.
std::string ThaiConfusionText(int cls) {
    std::string out;
    for (char32_t c : glyphsamples::ThaiClassText(cls)) out += glyphsamples::Utf8(c);
    return out;
}

// The class the look-alike check writes in place of `cls` by rule, whatever
// the glyph looks like: the obsolete consonants as their modern look-alikes,
// YO YING without SARA UU, RO RUA's tone mark after THANTHAKHAT dropped; -1
// for a class it leaves.
int RewrittenByRule(int cls) {
    const int16_t modern = ModernConsonantClass(static_cast<int16_t>(cls));
    if (modern != cls) return modern;
    int n = 0;
    const uint16_t* codes = ClassCodes(static_cast<uint16_t>(cls), &n);
    if (n >= 2 && codes[0] == 0x0E0D && codes[1] == 0x0E39) {
        uint16_t shorter[2] = {codes[0], n > 2 ? codes[2] : uint16_t{0}};
        return ClassOfSequence(shorter, n - 1);
    }
    if (n == 3 && codes[0] == 0x0E23 && codes[1] == 0x0E4C && codes[2] == 0x0E48) return ClassOfSequence(codes, 2);
    return -1;
}

// Prints the `limit` most frequent pairs (right, read) of `pairs`, each
// named by `name`.
void PrintThaiConfusions(const std::map<std::pair<int, int>, int>& pairs, int limit, std::string (*name)(int)) {
    std::vector<std::pair<int, std::pair<int, int>>> sorted;
    for (const auto& [pair, count] : pairs) sorted.push_back({count, pair});
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < static_cast<size_t>(limit); ++i)
        std::printf("  %4d  %s -> %s\n", sorted[i].first, name(sorted[i].second.first).c_str(),
                    name(sorted[i].second.second).c_str());
}

// Every sample against every class of set `set`, as the module ranks a
// glyph (distances shifted by 6).
Readings Read(const std::vector<Sample>& samples, int set) {
    // THAI_CONFUSIONS=N lists the N most frequent misreadings (right class,
    // class read) of each call, and again with the stage that lost them.
    const char* listConfusions = std::getenv("THAI_CONFUSIONS");
    // THAI_DUMP=STAGE (with THAI_CONFUSIONS) draws each glyph that stage
    // lost as text ("classifier" or a check's name as listed; "all" every
    // glyph, read right or not, to set the lost ones beside them);
    // THAI_DUMP_RIGHT=TEXT only those whose right class starts with TEXT
    // (a consonant, say).
    const char* dump = std::getenv("THAI_DUMP");
    const char* dumpRight = std::getenv("THAI_DUMP_RIGHT");
    std::map<std::pair<int, int>, int> confusions, bodyConfusions;
    int marksOnly = 0;
    // Misses by what the glyph is (one code or a sequence) and by where the
    // reading went wrong: the whole glyph right but its parts put first, the
    // parts right but not put first, neither (or no parts to read).
    int singleMisses = 0, sequenceMisses = 0, wholeRight = 0, partsRight = 0, neither = 0;
    // What each check after the classifier does to the first reading: put
    // the right class (or a look-alike) first where it was not, or take it
    // away.
    static constexpr const char* kCheckNames[] = {
        "look-alike shapes", "cluster parts",  "consonant head", "middle stroke",   "left-stroke bar",
        "arc mark",          "tone on a stem", "tone apart",     "vowel on a stem", "vowel apart"};
    constexpr int kChecks = 10;
    int checkGains[kChecks] = {}, checkLosses[kChecks] = {};
    // Misses by the stage that lost them: -1 the classifier (its first
    // reading wrong and no check putting the right class first), else the
    // check that last took the right class away; and the misreadings of
    // each stage.
    std::map<int, int> stageMisses;
    std::map<std::tuple<int, int, int>, int> stageConfusions;
    modules::LineContext context;
    EXPECT_TRUE(ThaiModule::CreateClassifiers(&context));
    modules::ClassifierParams& params = *context.first;
    std::vector<uint16_t> all(kClassCount);
    for (int c = 0; c < kClassCount; ++c) all[static_cast<size_t>(c)] = static_cast<uint16_t>(c);
    const glyphsamples::Alphabet& alphabet = glyphsamples::ThaiAlphabet();
    std::vector<uint32_t> correct, wrong;
    size_t right = 0;
    Readings r;
    r.groupRight.assign(kGroupCount, 0);
    r.groupSamples.assign(kGroupCount, 0);
    for (const Sample& s : samples) {
        const int n =
            modules::ClassifyClassSubset(params, s.features.data(), all.data(), kClassCount, kClassifierSets[set]);
        if (n <= 0) continue;
        // With the glyph at hand, the first class is the module's own
        // reading (the whole glyph and its parts).
        uint16_t first = params.candidates[0].cls;
        int lostAt = -1;
        if (!s.pixels.empty()) {
            std::vector<modules::ClassCandidate> kept(params.candidates, params.candidates + n);
            const modules::GlyphRecord glyph{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), 0,
                                             s.pixels.data()};
            modules::CandidateList list;
            if (ThaiModule::ClassifyGlyph(context, glyph, &list, kClassKindTable.data(), 0xFF) > 0)
                first = list.classes[0];
            std::copy(kept.begin(), kept.end(), params.candidates);
        }
        if (listConfusions && !s.pixels.empty()) {
            // The checks in the order ClassifyGlyph runs them, one at a time.
            std::vector<modules::ClassCandidate> kept(params.candidates, params.candidates + n);
            const modules::GlyphRecord glyph{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), 0,
                                             s.pixels.data()};
            uint8_t norm[modules::kNormPixels];
            modules::CandidateList list;
            if (modules::NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm) &&
                modules::TakeClassifierCandidates(params, n, &list) > 0) {
                bool was = alphabet.sameOrLookAlike(list.classes[0], s.cls);
                for (int check = 0; check < kChecks; ++check) {
                    if (check == 0) ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
                    if (check == 1) ThaiModule::CheckClusterParts(context, glyph, s.features.data(), &list);
                    if (check == 2) ThaiModule::CheckConsonantHead(glyph, &list);
                    if (check == 3) ThaiModule::CheckMiddleStroke(glyph, &list);
                    if (check == 4) ThaiModule::CheckLeftStrokeBar(glyph, &list);
                    if (check == 5) ThaiModule::CheckArcMark(glyph, &list);
                    if (check == 6) ThaiModule::CheckToneOnStem(glyph, &list);
                    if (check == 7) ThaiModule::CheckToneApart(glyph, &list);
                    if (check == 8) ThaiModule::CheckVowelOnStem(glyph, &list);
                    if (check == 9) ThaiModule::CheckVowelApart(glyph, &list);
                    const bool now = alphabet.sameOrLookAlike(list.classes[0], s.cls);
                    checkGains[check] += now && !was;
                    checkLosses[check] += was && !now;
                    if (was && !now) lostAt = check;
                    was = now;
                }
            }
            std::copy(kept.begin(), kept.end(), params.candidates);
        }
        uint32_t own = params.candidates[n - 1].distance, other = UINT32_MAX;
        for (int i = n - 1; i >= 0; --i) {
            const modules::ClassCandidate& c = params.candidates[i];
            if (c.cls == s.cls) own = c.distance;
            if (!alphabet.sameOrLookAlike(c.cls, s.cls)) other = std::min(other, c.distance);
        }
        correct.push_back(own);
        wrong.push_back(other);
        // No glyph of a class the look-alike check rewrites by rule can come
        // back as itself: the module is meant to read it as the rewrite.
        const int byRule = RewrittenByRule(s.cls);
        const bool asRewritten = byRule >= 0 && first == byRule;
        const bool ok = alphabet.sameOrLookAlike(first, s.cls) || asRewritten;
        r.rightByRule += asRewritten;
        if (!ok && listConfusions && !s.pixels.empty()) {
            int codes = 0;
            ClassCodes(static_cast<uint16_t>(s.cls), &codes);
            ++(codes > 1 ? sequenceMisses : singleMisses);
            const modules::ClassCandidate whole = params.candidates[0];
            const modules::GlyphRecord glyph{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), 0,
                                             s.pixels.data()};
            uint32_t unused = 0;
            const int16_t parts = ThaiModule::ComposeClusterClass(context, glyph, s.features.data(), &unused);
            if (alphabet.sameOrLookAlike(whole.cls, s.cls))
                ++wholeRight;
            else if (parts >= 0 && alphabet.sameOrLookAlike(parts, s.cls))
                ++partsRight;
            else
                ++neither;
        }
        if (dump != nullptr && listConfusions && !s.pixels.empty() &&
            (std::string(dump) == "all" ||
             (!ok && std::string(lostAt < 0 ? "classifier" : kCheckNames[lostAt]) == dump)) &&
            (dumpRight == nullptr || ThaiConfusionText(s.cls).rfind(dumpRight, 0) == 0)) {
            std::printf("  %s %s -> %s, %dx%d\n", ok ? "read" : "lost", ThaiConfusionText(s.cls).c_str(),
                        ThaiConfusionText(first).c_str(), s.width, s.height);
            for (int y = s.height - 1; y >= 0; --y) {
                std::string row;
                for (int x = 0; x < s.width; ++x)
                    row += s.pixels[static_cast<size_t>(y) * s.width + x] == 0 ? '#' : '.';
                std::printf("    %s\n", row.c_str());
            }
        }
        if (!ok && listConfusions && !s.pixels.empty()) {
            ++stageMisses[lostAt];
            ++stageConfusions[{lostAt, s.cls, first}];
        }
        if (!ok && listConfusions) {
            ++confusions[{s.cls, first}];
            // The same errors by first code (the consonant or sign carrying
            // the marks), or counted as the marks' alone.
            const std::u32string want = glyphsamples::ThaiClassText(s.cls), got = glyphsamples::ThaiClassText(first);
            const int wantFirst = want.empty() ? 0 : static_cast<int>(want[0]);
            const int gotFirst = got.empty() ? 0 : static_cast<int>(got[0]);
            if (wantFirst != gotFirst)
                ++bodyConfusions[{wantFirst, gotFirst}];
            else
                ++marksOnly;
        }
        right += ok;
        r.groupRight[static_cast<size_t>(GroupOfClass(s.cls))] += ok;
        ++r.groupSamples[static_cast<size_t>(GroupOfClass(s.cls))];
    }
    if (listConfusions) {
        int bodyWrong = 0;
        for (const auto& pair : bodyConfusions) bodyWrong += pair.second;
        PrintThaiConfusions(confusions, std::atoi(listConfusions), ThaiConfusionText);
        std::printf(
            "  errors: single codes %d, sequences %d; the whole glyph right %d, its parts right %d, neither %d\n",
            singleMisses, sequenceMisses, wholeRight, partsRight, neither);
        std::printf("  checks (right first gained / lost):");
        for (int check = 0; check < kChecks; ++check)
            std::printf("%s %s +%d -%d", check ? "," : "", kCheckNames[check], checkGains[check], checkLosses[check]);
        std::printf("\n");
        std::printf("  errors by the stage that lost them:");
        for (const auto& [stage, count] : stageMisses)
            std::printf(" %s %d;", stage < 0 ? "classifier" : kCheckNames[stage], count);
        std::printf("\n");
        std::vector<std::pair<int, std::tuple<int, int, int>>> byStage;
        for (const auto& [key, count] : stageConfusions) byStage.push_back({count, key});
        std::sort(byStage.rbegin(), byStage.rend());
        for (size_t i = 0; i < byStage.size() && i < static_cast<size_t>(std::atoi(listConfusions)); ++i) {
            const auto& [stage, want, got] = byStage[i].second;
            std::printf("  %4d  %-18s %s -> %s\n", byStage[i].first, stage < 0 ? "classifier" : kCheckNames[stage],
                        ThaiConfusionText(want).c_str(), ThaiConfusionText(got).c_str());
        }
        std::printf("  errors: first code wrong %d, only the marks wrong %d; first codes:\n", bodyWrong, marksOnly);
        PrintThaiConfusions(bodyConfusions, std::atoi(listConfusions),
                            [](int code) { return ThaiConfusionText(ClassOfCode(static_cast<uint16_t>(code))); });
    }
    r.samples = correct.size();
    r.top1 = 100.0 * static_cast<double>(right) / static_cast<double>(std::max<size_t>(1, correct.size()));
    r.medianCorrect = Median(correct);
    r.medianWrong = Median(wrong);
    r.correctConfident =
        100.0 *
        static_cast<double>(std::count_if(correct.begin(), correct.end(), [](uint32_t d) { return d <= 1699; })) /
        static_cast<double>(std::max<size_t>(1, correct.size()));
    return r;
}

TEST(ThaiClassifier, CompiledTablesMatchTheirManifest) {
    std::ifstream in(SKL_THAI_GLYPH_MANIFEST);
    std::stringstream text;
    text << in.rdbuf();
    char hash[32];
    std::snprintf(hash, sizeof hash, "tables hash %016llx",
                  static_cast<unsigned long long>(glyphsamples::TablesHash(kClassifierSets, 2)));
    EXPECT_NE(text.str().find(hash), std::string::npos) << "retrain with the thai_glyph_tables target";
    for (const auto& set : kClassifierSets) {
        EXPECT_EQ(set.classCount, kClassCount);
        EXPECT_EQ(set.featureLength, modules::kFeatureLength);
        EXPECT_EQ(set.projectedLength, 64);
        for (int c = 0; c < kClassCount; ++c) {
            EXPECT_GE(set.prototypeCount[c], 1) << c;
            EXPECT_LE(set.prototypeCount[c], 16) << c;
        }
    }
}

TEST(ThaiClassifier, MarkTablesMatchTheirManifest) {
    std::ifstream in(SKL_THAI_MARK_MANIFEST);
    std::stringstream text;
    text << in.rdbuf();
    char hash[32];
    std::snprintf(hash, sizeof hash, "tables hash %016llx",
                  static_cast<unsigned long long>(glyphsamples::TablesHash(&kMarkClassifierTables, 1)));
    EXPECT_NE(text.str().find(hash), std::string::npos) << "retrain with the thai_mark_tables target";
    EXPECT_EQ(kMarkClassifierTables.classCount, kMarkClassCount);
    EXPECT_EQ(kMarkClassifierTables.projectedLength, 64);
}

// The marks of the held-out faces, alone and cut from their clusters as the
// module cuts a glyph, read by the mark set among the marks of their place.
TEST(ThaiClassifier, MarkSetReadsTheHeldOutFacesMarks) {
    std::vector<std::string> missing;
    const std::vector<Sample> marks =
        glyphsamples::RenderThaiMarkGlyphs(glyphsamples::ThaiEvaluationFaces(), {28, 40}, 13, &missing);
    ASSERT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    modules::LineContext context;
    ASSERT_TRUE(ThaiModule::CreateClassifiers(&context));
    std::vector<uint16_t> upper, lower;
    for (uint16_t m = 0; m < kMarkClassCount; ++m) (m < kFirstLowerMarkClass ? upper : lower).push_back(m);
    size_t right = 0;
    for (const Sample& s : marks) {
        const std::vector<uint16_t>& place = s.cls < kFirstLowerMarkClass ? upper : lower;
        ASSERT_GT(modules::ClassifyClassSubset(*context.first, s.features.data(), place.data(),
                                               static_cast<int>(place.size()), kMarkClassifierTables),
                  0);
        right += context.first->candidates[0].cls == s.cls;
    }
    const double top1 = 100.0 * static_cast<double>(right) / static_cast<double>(std::max<size_t>(1, marks.size()));
    std::printf("held-out marks: %zu, top-1 %.1f %%\n", marks.size(), top1);
    // What the mark set reaches (87.5 %), held as a floor.
    EXPECT_GE(top1, 86.0);
}

// The scale the module's distance thresholds assume, on the faces it was
// calibrated on (sizes it was not calibrated at).
TEST(ThaiClassifier, DistanceScaleHoldsOnCalibrationFaces) {
    std::vector<std::string> missing;
    const std::vector<Sample> samples =
        glyphsamples::RenderThaiGlyphs(glyphsamples::ThaiCalibrationFaces(),
                                       {"DejaVuSerif.ttf", "NotoSerif-Regular.ttf"}, {28, 40}, 7, &missing, true);
    ASSERT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    const Readings r = Read(samples, 0);
    std::printf(
        "calibration faces: %zu glyphs, top-1 %.1f %%, median right %u, right within 1,699 %.1f %%, "
        "median nearest wrong %u\n",
        r.samples, r.top1, r.medianCorrect, r.correctConfident, r.medianWrong);
    PrintGroups(r);
    EXPECT_GE(r.medianCorrect, 950u);
    EXPECT_LE(r.medianCorrect, 1250u);
    EXPECT_GE(r.correctConfident, 90.0);
    // Not reached yet (the classes of one consonant with different marks
    // lie close together): a median nearest wrong distance of twice the
    // right one and at least 2,200, and 96 % top-1. What the module reaches
    // with the clusters read by their parts (58.8 % top-1; the classifier
    // alone 51.9 %) is held as a floor.
    EXPECT_GE(r.top1, 57.5);
}

// The consonant glyphs among `samples` (rendered at `size` px) with their
// head loops erased as the trainer erases them for its loop-erased copies,
// only the glyphs the erasure changes.
std::vector<Sample> LoopErasedConsonants(const std::vector<Sample>& samples, int size) {
    std::vector<Sample> erased;
    for (const Sample& s : samples) {
        const std::u32string text = glyphsamples::ThaiClassText(s.cls);
        if (text.empty() || text[0] < 0x0E01 || text[0] > 0x0E2E) continue;
        const int w = s.width, h = s.height;
        std::vector<uint8_t> ink(s.pixels.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ink[static_cast<size_t>(y) * w + x] = s.pixels[static_cast<size_t>(h - 1 - y) * w + x] == 0;
        const std::vector<uint8_t> out = glyphsamples::EraseHeadLoops(ink, w, h, std::max(2, size / 6));
        if (out == ink) continue;
        int l = w, r = -1, t = h, b = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (out[static_cast<size_t>(y) * w + x])
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        if (r < 0) continue;
        Sample e{s.cls, {}, {}, r - l + 1, b - t + 1};
        e.pixels.assign(static_cast<size_t>(e.width) * e.height, 255);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                if (out[static_cast<size_t>(y) * w + x]) e.pixels[static_cast<size_t>(b - y) * e.width + (x - l)] = 0;
        uint8_t norm[modules::kNormPixels];
        if (!modules::NormalizeGlyph64(e.width, e.height, e.pixels.data(), norm)) continue;
        e.features.resize(modules::kFeatureLength);
        modules::ComputeGlyphFeatures(norm, e.width, e.height, e.features.data());
        erased.push_back(std::move(e));
    }
    return erased;
}

// Every class in the faces kept out of training and calibration.
TEST(ThaiClassifier, HeldOutFacesReadEveryClass) {
    std::vector<std::string> missing;
    // Read face by face (the Thai faces differ in style: one is drawn
    // without head loops), then summed. THAI_FACES=a.ttf,b.ttf reads those
    // Thai faces instead (the training faces, say, to work on a check
    // without looking at the held-out ones) and holds no floor.
    std::vector<std::string> faces = glyphsamples::ThaiEvaluationFaces();
    const char* chosen = std::getenv("THAI_FACES");
    if (chosen != nullptr) {
        faces.clear();
        std::stringstream list(chosen);
        for (std::string face; std::getline(list, face, ',');)
            if (!face.empty()) faces.push_back(face);
    }
    std::vector<std::vector<Sample>> parts;
    // THAI_LOOPS_ERASED=1 reads instead the consonant glyphs of those faces
    // with their head loops erased as the trainer's loop-erased copies are:
    // a stand-in for a face drawn without head loops.
    const bool erased = chosen != nullptr && std::getenv("THAI_LOOPS_ERASED") != nullptr;
    // THAI_SIZES=20,24 (with THAI_FACES) reads those sizes instead.
    std::vector<int> sizes = {28, 40};
    if (const char* chosenSizes = std::getenv("THAI_SIZES"); chosenSizes != nullptr && chosen != nullptr) {
        sizes.clear();
        std::stringstream list(chosenSizes);
        for (std::string size; std::getline(list, size, ',');)
            if (std::atoi(size.c_str()) > 0) sizes.push_back(std::atoi(size.c_str()));
    }
    for (const std::string& face : faces) {
        if (!erased) {
            parts.push_back(glyphsamples::RenderThaiGlyphs({face}, {}, sizes, 11, &missing, true));
            continue;
        }
        parts.emplace_back();
        for (int size : sizes)
            for (Sample& s :
                 LoopErasedConsonants(glyphsamples::RenderThaiGlyphs({face}, {}, {size}, 11, &missing, true), size))
                parts.back().push_back(std::move(s));
    }
    if (chosen == nullptr)
        parts.push_back(
            glyphsamples::RenderThaiGlyphs({}, glyphsamples::EvaluationFaces(), {28, 40}, 11, &missing, true));
    ASSERT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
    Readings r;
    r.groupRight.assign(kGroupCount, 0);
    r.groupSamples.assign(kGroupCount, 0);
    size_t right = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Readings part = Read(parts[p], 0);
        size_t partRight = 0;
        for (size_t g = 0; g < kGroupCount; ++g) {
            r.groupRight[g] += part.groupRight[g];
            r.groupSamples[g] += part.groupSamples[g];
            partRight += part.groupRight[g];
        }
        r.samples += part.samples;
        r.rightByRule += part.rightByRule;
        right += partRight;
        if (p < faces.size())
            std::printf("face %s: %zu Thai glyphs, top-1 %.2f %%\n", faces[p].c_str(), part.samples, part.top1);
    }
    r.top1 = 100.0 * static_cast<double>(right) / static_cast<double>(std::max<size_t>(1, r.samples));
    std::printf(
        "%s: %zu glyphs, top-1 (right or a look-alike) %.2f %%, of them %zu read as the look-alike check's rewrite "
        "by rule (obsolete consonants, YO YING + SARA UU, RO RUA + THANTHAKHAT + MAI EK)\n",
        chosen ? "chosen faces" : "held-out faces", r.samples, r.top1, r.rightByRule);
    PrintGroups(r);
    // The aim is 95 %; the module reaches 94.1 % (93.6 % with the
    // rewrites by rule counted wrong; 91.0 % before the tables learnt
    // consonants with their head loops erased, 91.6 % while those loops
    // were placed by the whole glyph's box), held as a floor (see the
    // calibration test).
    if (chosen == nullptr) {
        EXPECT_GE(r.top1, 89.5);
    }
}

// The trainer's copies of consonants drawn without head loops: a small hole
// in the body's upper left goes with its ring; a loop at the foot or on the
// right, a mark's own ring and a counter wider than the limit stay.
TEST(ThaiTraining, HeadLoopsAreErasedFromTheBodyOnly) {
    // Rows top-down, '#' ink.
    const std::vector<std::string> headLoop = {"####......", "#..#......", "#..#......", "####......", "...#......",
                                               "...#......", "...#......", "...#......", "...#......", "...#......",
                                               "...#......", "...#......", "...#.....#", "...#.....#", "...#######"};
    std::vector<std::string> loopless = headLoop;
    for (int y = 0; y < 4; ++y) loopless[static_cast<size_t>(y)] = "..........";
    const std::vector<std::string> footLoop(headLoop.rbegin(), headLoop.rend());
    std::vector<std::string> rightLoop = headLoop;
    for (std::string& row : rightLoop) row.assign(row.rbegin(), row.rend());
    std::vector<std::string> markLoop = headLoop;
    markLoop[4] = "..........";
    // A mark below (SARA U) makes the glyph taller: the body's foot loop then
    // lies above the glyph's lowest third, yet still at the body's foot.
    std::vector<std::string> footLoopOverMark = footLoop;
    for (const char* row :
         {"..........", "..........", "......###.", "......#.#.", "......###.", ".......##.", "........#."})
        footLoopOverMark.push_back(row);
    const struct {
        const char* what;
        std::vector<std::string> glyph;
        int limit;
        std::vector<std::string> want;
    } cases[] = {
        {"head loop on the stem", headLoop, 4, loopless},
        {"loop at the foot", footLoop, 4, footLoop},
        {"loop at the body's foot above a mark below", footLoopOverMark, 4, footLoopOverMark},
        {"loop on the right", rightLoop, 4, rightLoop},
        {"a mark's ring apart from the body", markLoop, 4, markLoop},
        {"hole wider than the limit", headLoop, 1, headLoop},
    };
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.glyph[0].size()), h = static_cast<int>(c.glyph.size());
        std::vector<uint8_t> ink, want;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ink.push_back(c.glyph[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
                want.push_back(c.want[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
            }
        EXPECT_EQ(glyphsamples::EraseHeadLoops(ink, w, h, c.limit), want) << c.what;
    }
}

// The shape checks of Latin look-alikes (c, A, H, G, Q, F, T) on glyphs
// rendered in Latin faces: the letter a check stands for is promoted over
// the first candidate, the first candidate's own letter keeps its place.
// Two candidates, best first, as the classifier hands them to the shape
// checks.
modules::CandidateList ThaiLookAlikeCandidates(uint16_t first, uint16_t next, uint16_t firstDistance,
                                               uint16_t nextDistance) {
    modules::CandidateList list;
    list.count = 2;
    list.classes[0] = ClassOfCode(first);
    list.classes[1] = ClassOfCode(next);
    list.distances[0] = firstDistance;
    list.distances[1] = nextDistance;
    return list;
}

TEST(ThaiClassifier, LatinShapeChecksPromoteTheLetterDrawn) {
    struct ShapeCase {
        char drawn;        // the letter rendered
        char first, next;  // the candidates, in order
        uint16_t d0, d1;   // their distances
        char expected;     // first after the checks
    } cases[] = {
        {'e', 'c', 'e', 1000, 1100, 'e'}, {'c', 'c', 'e', 1000, 1100, 'c'},  // rows of ink above the middle
        {'A', 'A', 'R', 1000, 1100, 'A'},                                    // row spans in one direction
        {'R', 'H', 'R', 2000, 2400, 'R'}, {'H', 'H', 'R', 2000, 2400, 'H'},  // paper above the middle
        {'R', 'H', 'R', 1000, 1100, 'H'},                                    // a confident H stays
        {'O', 'Q', 'O', 1000, 1100, 'O'}, {'Q', 'Q', 'O', 1000, 1100, 'Q'},  // halves in balance
        {'E', 'F', 'E', 1000, 1100, 'E'}, {'F', 'F', 'E', 1000, 1100, 'F'},  // ink along the foot
        {'E', 'F', 'E', 2000, 2200, 'F'},                                    // E too far for the check
        {'G', 'G', 'C', 1000, 1100, 'G'},                                    // the foot of G's right half
    };
    for (const char* face : {"DejaVuSans.ttf"}) {
        for (const ShapeCase& c : cases) {
            glyphsamples::RenderPlan plan;
            plan.fonts = {face};
            plan.sizes = {32};
            plan.thresholds = {128};
            plan.alphabet = &glyphsamples::ThaiAlphabet();
            plan.classes = {ClassOfCode(static_cast<uint16_t>(c.drawn))};
            plan.keepPixels = true;
            std::vector<std::string> missing;
            const std::vector<Sample> drawn = glyphsamples::Render(plan, 5, &missing);
            ASSERT_TRUE(missing.empty()) << "fonts missing: run scripts/install-deps";
            ASSERT_EQ(drawn.size(), 1u);
            const Sample& g = drawn[0];
            uint8_t norm[modules::kNormPixels];
            ASSERT_TRUE(modules::NormalizeGlyph64(g.width, g.height, g.pixels.data(), norm));
            const modules::GlyphRecord glyph{static_cast<uint16_t>(g.width), static_cast<uint16_t>(g.height), 0,
                                             g.pixels.data()};
            modules::CandidateList list =
                ThaiLookAlikeCandidates(static_cast<uint16_t>(c.first), static_cast<uint16_t>(c.next), c.d0, c.d1);
            ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
            EXPECT_EQ(list.classes[0], ClassOfCode(static_cast<uint16_t>(c.expected)))
                << face << ": " << c.drawn << " read " << c.first << " before " << c.next;
        }
    }
    // Hand-built: an "A" whose row spans turn twice under a full top row is
    // "R"; a "G" whose normalised right half holds a little more ink below
    // than above (by 1 to under 2/9) is "C", one below its old distance.
    {
        const char* const rows[] = {"######", "#...#.", "#....#", "#....#", "#...#.", "#..#..", "#...#.", "#....#"};
        std::vector<uint8_t> pixels(6 * 8, 255);
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 6; ++x)
                if (rows[r][x] == '#') pixels[static_cast<size_t>(7 - r) * 6 + x] = 0;
        uint8_t norm[modules::kNormPixels];
        ASSERT_TRUE(modules::NormalizeGlyph64(6, 8, pixels.data(), norm));
        const modules::GlyphRecord glyph{6, 8, 0, pixels.data()};
        modules::CandidateList list = ThaiLookAlikeCandidates('A', 'R', 1000, 1100);
        ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
        EXPECT_EQ(list.classes[0], ClassOfCode('R'));
    }
    for (const int below : {100, 120}) {
        uint8_t norm[modules::kNormPixels] = {};
        for (int i = 0; i < 90; ++i) norm[(i / 32) * modules::kNormSize + 32 + i % 32] = 1;
        for (int i = 0; i < below; ++i) norm[(32 + i / 32) * modules::kNormSize + 32 + i % 32] = 1;
        std::vector<uint8_t> pixels(64, 255);
        const modules::GlyphRecord glyph{8, 8, 0, pixels.data()};
        modules::CandidateList list = ThaiLookAlikeCandidates('G', 'C', 1000, 1100);
        ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
        EXPECT_EQ(list.classes[0], below == 100 ? ClassOfCode('C') : ClassOfCode('G')) << below;
        if (below == 100) {
            EXPECT_EQ(list.distances[0], 999);
        }
    }
    // T before SARA O: the narrow glyph (under half as wide as tall) is the
    // vowel; a wide one stays T.
    for (const int width : {4, 12}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * 20, 0);
        uint8_t norm[modules::kNormPixels];
        ASSERT_TRUE(modules::NormalizeGlyph64(width, 20, pixels.data(), norm));
        const modules::GlyphRecord glyph{static_cast<uint16_t>(width), 20, 0, pixels.data()};
        modules::CandidateList list = ThaiLookAlikeCandidates('T', 0x0E42, 1000, 1500);
        ThaiModule::CheckLookAlikeShapes(norm, glyph, &list);
        EXPECT_EQ(list.classes[0], width == 4 ? ClassOfCode(0x0E42) : ClassOfCode('T')) << width;
    }
}

// The marks stacked on consonants (above and below) of a text.
int StackedMarks(const std::u32string& text) {
    int n = 0;
    for (char32_t c : text) n += c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
    return n;
}

// Sentences with tone marks over upper vowels, shaped in a held-out face at
// 32 px, come back with every stacked mark (the marks read as sequence
// classes with their consonants).
TEST(ThaiLines, StackedMarksComeBackFromRenderedSentences) {
    const auto font = testkit::FindFont("NotoSerifThai-Regular.ttf");
    ASSERT_FALSE(font.empty()) << "fonts-noto-core missing: run scripts/install-deps";
    const char* const sentences[] = {
        "\u0E2A\u0E23\u0E49\u0E32\u0E07\u0E40\u0E21\u0E37\u0E48\u0E2D\u0E44\u0E21\u0E48\u0E21\u0E35"
        "\u0E2D\u0E22\u0E39\u0E48\u0E40\u0E17\u0E48\u0E32\u0E19\u0E31\u0E49\u0E19",
        "\u0E1E\u0E1A\u0E15\u0E31\u0E27\u0E40\u0E25\u0E37\u0E2D\u0E01\u0E17\u0E35\u0E48\u0E44\u0E21"
        "\u0E48\u0E23\u0E2D\u0E07\u0E23\u0E31\u0E1A",
        "\u0E04\u0E48\u0E32\u0E41\u0E2D\u0E15\u0E17\u0E23\u0E34\u0E1A\u0E34\u0E27\u0E15\u0E4C\u0E15"
        "\u0E49\u0E2D\u0E07\u0E44\u0E21\u0E48\u0E43\u0E0A\u0E48",
    };
    for (const char* sentence : sentences) {
        testkit::RenderOptions options{32, 32, 128, 0};
        options.shaped = true;
        options.hinting = testkit::Hinting::kNone;
        const testkit::RenderedText rendered = testkit::RenderText(font, sentence, options);
        const module_tests::LineImage image(rendered.grey);
        std::vector<uint8_t> buffer(6146, 0);
        ASSERT_EQ(RecognizeThaiLine(buffer.data(), 7, 2, image.record), 1);
        std::u32string read;
        const int count = buffer[0] | (buffer[1] << 8);
        for (int i = 0; i < count; ++i) read += static_cast<char32_t>(buffer[2 + 12 * i] | (buffer[3 + 12 * i] << 8));
        EXPECT_EQ(StackedMarks(read), StackedMarks(testkit::DecodeUtf8(sentence))) << sentence;
    }
}

// The text `RecognizeThaiLine` reads from a line rendered (shaped,
// unhinted, as typeset text) in `face` at `size` pixels.
std::u32string ReadRenderedThaiLine(const std::string& face, const std::string& text, int size) {
    testkit::RenderOptions options{size, size, 128, 0};
    options.shaped = true;
    options.hinting = testkit::Hinting::kNone;
    const testkit::RenderedText rendered = testkit::RenderText(testkit::FindFont(face), text, options);
    const module_tests::LineImage image(rendered.grey);
    std::vector<uint8_t> buffer(6146, 0);
    std::u32string read;
    if (RecognizeThaiLine(buffer.data(), 7, 2, image.record) != 1) return read;
    const int count = buffer[0] | (buffer[1] << 8);
    for (int i = 0; i < count; ++i) read += static_cast<char32_t>(buffer[2 + 12 * i] | (buffer[3 + 12 * i] << 8));
    return read;
}

// SARA E and SARA AE (a tall narrow stroke with a hook, and two of them)
// lie near Latin letters and digits ("l", "t", "1", "L"): words that lead
// with them come back with their vowels and no Latin letter, in looped
// and loopless faces, small and large.
TEST(ThaiLines, LeadingVowelsAreNotReadAsLatinLetters) {
    const char* const words[] = {
        "\u0E41\u0E1E\u0E01\u0E40\u0E01\u0E08",                                // package
        "\u0E41\u0E2A\u0E14\u0E07\u0E40\u0E19\u0E37\u0E49\u0E2D\u0E2B\u0E32",  // show the content
        "\u0E40\u0E1B\u0E34\u0E14\u0E41\u0E1F\u0E49\u0E21",                    // open the file
        "\u0E40\u0E25\u0E37\u0E2D\u0E01\u0E41\u0E25\u0E49\u0E27",              // chosen already
    };
    auto vowels = [](const std::u32string& t) {
        return std::make_pair(std::count(t.begin(), t.end(), U'\u0E40'), std::count(t.begin(), t.end(), U'\u0E41'));
    };
    for (const char* face : {"Laksaman.ttf", "Umpush-Light.ttf", "Sawasdee.ttf"}) {
        ASSERT_FALSE(testkit::FindFont(face).empty()) << face << " missing: run scripts/install-deps";
        for (const int size : {24, 28, 32}) {
            for (const char* word : words) {
                const std::u32string read = ReadRenderedThaiLine(face, word, size);
                const bool latin = std::any_of(read.begin(), read.end(), [](char32_t c) {
                    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
                });
                std::string shown;
                for (char32_t c : read) shown += glyphsamples::Utf8(c);
                EXPECT_FALSE(latin) << face << " " << size << " px: " << word << " read " << shown;
                EXPECT_EQ(vowels(read), vowels(testkit::DecodeUtf8(word)))
                    << face << " " << size << " px: " << word << " read " << shown;
            }
        }
    }
}

// The stems of SARA AI MAIMALAI and MAIMUAN lie near "l", "1", "I" and
// "|", and a small hook breaks off MAIMALAI's stem: words with them, in
// faces the classifier is not trained on, come back with the vowels and no
// Latin letter or digit.
TEST(ThaiLines, LeadingVowelStemsAreNotReadAsLatinStrokes) {
    struct Case {
        const char* face;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {"Kinnari.ttf", 17,  // the hook off the stem
         "\u0E2A\u0E23\u0E49\u0E32\u0E07\u0E40\u0E21\u0E37\u0E48\u0E2D\u0E44\u0E21\u0E48\u0E21\u0E35\u0E2D\u0E22\u0E39"
         "\u0E48"},
        {"Purisa-BoldOblique.ttf", 33,
         "\u0E23\u0E2B\u0E31\u0E2A\u0E1C\u0E48\u0E32\u0E19\u0E44\u0E21\u0E48\u0E16\u0E39\u0E01\u0E15\u0E49\u0E2D"
         "\u0E07"},
        {"Umpush-LightOblique.ttf", 30, "\u0E44\u0E21\u0E48\u0E44\u0E14\u0E49\u0E23\u0E30\u0E1A\u0E38"},
        {"Kinnari-Italic.ttf", 27,
         "\u0E41\u0E15\u0E48\u0E44\u0E21\u0E48\u0E2A\u0E32\u0E21\u0E32\u0E23\u0E16\u0E15\u0E34\u0E14\u0E15\u0E31\u0E49"
         "\u0E07\u0E44\u0E14\u0E49"},
        {"Laksaman-Italic.ttf", 36,
         "\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14\u0E44\u0E21\u0E48\u0E2A\u0E33\u0E40\u0E23\u0E47"
         "\u0E08"},
    };
    auto vowels = [](const std::u32string& t) {
        return std::count(t.begin(), t.end(), U'\u0E43') + std::count(t.begin(), t.end(), U'\u0E44');
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(testkit::FindFont(c.face).empty()) << c.face << " missing: run scripts/install-deps";
        const std::u32string read = ReadRenderedThaiLine(c.face, c.text, c.size);
        const bool latin = std::any_of(read.begin(), read.end(), [](char32_t ch) {
            return (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9');
        });
        std::string shown;
        for (char32_t ch : read) shown += glyphsamples::Utf8(ch);
        EXPECT_FALSE(latin) << c.face << " " << c.size << " px: " << c.text << " read " << shown;
        EXPECT_EQ(vowels(read), vowels(testkit::DecodeUtf8(c.text)))
            << c.face << " " << c.size << " px: " << c.text << " read " << shown;
    }
}

// Thai letters of leaning and loopless faces read as Latin letters, digits
// or a slash inside Thai words (NO NU as "u" after the slanted-line set,
// SARA AE's first half as "/", CHO CHAN as "4") come back as Thai: the lines
// hold no Latin letter or digit and every SARA AE.
TEST(ThaiLines, ThaiWordsHoldNoLatinReadings) {
    struct Case {
        const char* face;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {"Sawasdee-Oblique.ttf", 24,
         "\u0E0A\u0E37\u0E48\u0E2D\u0E41\u0E1F\u0E49\u0E21\u0E44\u0E21\u0E48\u0E04\u0E27\u0E23\u0E02\u0E36\u0E49\u0E19"
         "\u0E15\u0E49\u0E19\u0E14\u0E49\u0E27\u0E22"},
        {"Sawasdee-Oblique.ttf", 30,
         "\u0E44\u0E21\u0E48\u0E44\u0E14\u0E49\u0E23\u0E30\u0E1A\u0E38\u0E15\u0E33\u0E41\u0E2B\u0E19\u0E48\u0E07"},
        {"Sawasdee-Oblique.ttf", 32, "\u0E40\u0E1B\u0E34\u0E14\u0E41\u0E1F\u0E49\u0E21\u0E14\u0E49\u0E27\u0E22"},
        {"Purisa-BoldOblique.ttf", 24,
         "\u0E08\u0E30\u0E25\u0E30\u0E40\u0E25\u0E22\u0E41\u0E1F\u0E49\u0E21\u0E19\u0E35\u0E49"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(testkit::FindFont(c.face).empty()) << c.face << " missing: run scripts/install-deps";
        const std::u32string read = ReadRenderedThaiLine(c.face, c.text, c.size);
        const std::u32string text = testkit::DecodeUtf8(c.text);
        const bool latin = std::any_of(read.begin(), read.end(), [](char32_t ch) {
            return (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9') || ch == U'/';
        });
        std::string shown;
        for (char32_t ch : read) shown += glyphsamples::Utf8(ch);
        EXPECT_FALSE(latin) << c.face << " " << c.size << " px: " << c.text << " read " << shown;
        EXPECT_EQ(std::count(read.begin(), read.end(), U'\u0E41'), std::count(text.begin(), text.end(), U'\u0E41'))
            << c.face << " " << c.size << " px: " << c.text << " read " << shown;
    }
}

// The line's glyph nodes after the pipeline.
struct PipelineRun {
    modules::LineContext context;
    modules::LayoutTree tree;
    bool ok = false;
    PipelineRun(const std::string& face, const std::string& text, int size) {
        testkit::RenderOptions options{size, size, 128, 0};
        options.shaped = true;
        rendered = testkit::RenderText(testkit::FindFont(face), text, options);
        image = std::make_unique<module_tests::LineImage>(rendered.grey);
        EXPECT_TRUE(ThaiModule::CreateClassifiers(&context));
        ok = ThaiModule::RecognizeLineImpl(context, image->record, &tree, 7, 2);
    }
    ~PipelineRun() {
        modules::LayoutTree::Destroy(&tree);
        ThaiModule::DestroyClassifiers(&context);
    }
    const modules::CharNode* line() const { return tree.firstGroup ? tree.firstGroup->firstChild : nullptr; }
    testkit::RenderedText rendered;
    std::unique_ptr<module_tests::LineImage> image;
};

// Space nodes stand in the gaps of the rendered spaces and nowhere else.
// (Noto Serif Thai, whose glyphs stand further apart, keeps some of its word
// gaps under the threshold the line's gaps give.)
TEST(ThaiLines, WordSpacesWhereTheRenderedLineHasThem) {
    const std::string text =
        "\u0E41\u0E2A\u0E14\u0E07\u0E02\u0E49\u0E2D\u0E21\u0E39\u0E25 \u0E02\u0E2D\u0E07\u0E41\u0E1E"
        "\u0E01\u0E40\u0E01\u0E08 \u0E17\u0E35\u0E48\u0E15\u0E34\u0E14\u0E15\u0E31\u0E49\u0E07 "
        "\u0E41\u0E25\u0E49\u0E27\u0E2D\u0E2D\u0E01";
    for (const int size : {20, 24, 32, 40}) {
        PipelineRun run("NotoSansThai-Regular.ttf", text, size);
        ASSERT_TRUE(run.ok) << size;
        std::vector<std::pair<int, int>> gaps;  // between the ink of the words
        const std::vector<testkit::InkBox>& boxes = run.rendered.boxes;
        for (size_t i = 1; i + 1 < boxes.size(); ++i)
            if (boxes[i].ch == U' ') gaps.emplace_back(boxes[i - 1].right, boxes[i + 1].left);
        std::vector<int> found(gaps.size(), 0);
        int elsewhere = 0;
        for (const modules::CharNode* n = run.line()->firstChild; n; n = n->next) {
            if (!n->space) continue;
            bool inGap = false;
            for (size_t k = 0; k < gaps.size(); ++k)
                if (n->left > gaps[k].first && n->right < gaps[k].second) ++found[k], inGap = true;
            elsewhere += !inGap;
        }
        EXPECT_EQ(found, std::vector<int>(gaps.size(), 1)) << size << " px";
        EXPECT_EQ(elsewhere, 0) << size << " px";
    }
}

TEST(ThaiLines, TheStrokeFlagIsSetOnSlantedLinesOnly) {
    const std::string text = "\u0E1A\u0E19\u0E1B\u0E32\u0E01\u0E17\u0E32\u0E07\u0E21\u0E35\u0E04\u0E19\u0E23\u0E2D";
    for (const auto& [face, slanted] : {std::pair<const char*, bool>{"NotoSerifThai-Regular.ttf", false},
                                        {"NotoSansThai-Regular.ttf", false},
                                        {"Loma-Oblique.ttf", true},
                                        {"Norasi-Italic.ttf", true}}) {
        PipelineRun run(face, text, 32);
        ASSERT_TRUE(run.ok) << face;
        EXPECT_EQ(ThaiModule::MeasureStrokeContinuity(run.line()), slanted) << face;
    }
}

}  // namespace
}  // namespace engine::thai
