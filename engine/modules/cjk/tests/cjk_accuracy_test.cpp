// The committed recogniser files read rendered characters of faces they
// were never trained on.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/resource_path.h"
#include "cjk_glyphs.h"
#include "hangul_agreement.h"
#include "hangul_layout_table.h"
#include "modules/chinese/chinese_module.h"
#include "modules/cjk/cjk_classifier.h"
#include "modules/japanese/japanese_module.h"
#include "modules/korean/hangul/hangul_syllable.h"
#include "modules/korean/korean_module.h"

using namespace engine;
using namespace engine::cjk;

namespace {

class CjkAccuracyTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved = OcrResourcePath();
        OcrSetResourcePath(SKL_CJK_DATA_DIR);
    }
    void TearDown() override { OcrSetResourcePath(m_saved.c_str()); }
    std::string m_saved;
};

const CjkScriptConfig* const kConfigs[] = {&kTraditionalConfig, &kSimplifiedConfig, &kJapaneseConfig, &kKoreanConfig};

std::map<std::string, std::string> ReadManifest(const std::string& path) {
    std::map<std::string, std::string> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        if (space != std::string::npos) fields.emplace(line.substr(0, space), line.substr(space + 1));
    }
    return fields;
}

}  // namespace

TEST_F(CjkAccuracyTest, TablesMatchTheirManifest) {
    for (const CjkScriptConfig* config : kConfigs) {
        SCOPED_TRACE(config->fileName);
        const std::string path = std::string(SKL_CJK_DATA_DIR) + "/" + config->fileName;
        const auto manifest = ReadManifest(path + ".manifest");
        uint64_t size = 0;
        const uint64_t hash = cjkglyphs::FileHash(path, &size);
        char hex[32];
        std::snprintf(hex, sizeof hex, "fnv1a64 %016llx", static_cast<unsigned long long>(hash));
        EXPECT_EQ(size, config->FileSize());
        ASSERT_TRUE(manifest.count("hash"));
        EXPECT_EQ(manifest.at("hash"), hex);
        EXPECT_EQ(manifest.at("size"), std::to_string(size));
    }
}

// 永 in both Chinese files, あ and 漢 in jocr, 한 in kocr: first, nearer
// than 2,000, in every evaluation face.
// "kocr" carries the layout record of every Hangul class, as the trainer's
// table gives it from the syllable's decomposition.
TEST_F(CjkAccuracyTest, HangulLayoutRecordsMatchTheTable) {
    engine::korean::KoreanModule::FreeRecognizerData();
    CjkRecognizer& rec = engine::korean::KoreanModule::Recognizer();
    ASSERT_TRUE(rec.LoadRecognizerData());
    const std::vector<cjkglyphs::ClassEntry> plan = cjkglyphs::ClassPlan(CjkScript::kKorean);
    ASSERT_GE(plan.size(), 2350u);
    int mismatches = 0;
    for (int32_t c = 0; c < 2350; ++c) {
        uint8_t want[hangullayout::kRecordBytes];
        ASSERT_TRUE(hangullayout::RecordOf(plan[static_cast<size_t>(c)].character, want)) << c;
        const engine::korean::hangul::HangulLayoutRecord got =
            engine::korean::hangul::HangulLayoutOf(rec.tables().hangulLayout, c);
        if (std::memcmp(got.bytes, want, sizeof want) != 0) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // Named syllables: 가 각 값 고 곬 과 괜 의.
    struct Case {
        char32_t syllable;
        std::array<uint8_t, 6> record;
    };
    const Case cases[] = {
        {U'\uAC00', {21, 40, 1, 0, 0, 0}},   {U'\uAC01', {33, 40, 1, 40, 0, 0}},   {U'\uAC12', {41, 40, 1, 45, 46, 0}},
        {U'\uACE0', {22, 40, 20, 0, 0, 0}},  {U'\uACEC', {43, 40, 20, 43, 46, 0}}, {U'\uACFC', {31, 40, 20, 1, 0, 0}},
        {U'\uAD1C', {42, 40, 20, 5, 41, 0}}, {U'\uC758', {31, 47, 22, 2, 0, 0}},
    };
    for (const Case& k : cases) {
        uint8_t got[hangullayout::kRecordBytes];
        ASSERT_TRUE(hangullayout::RecordOf(k.syllable, got));
        EXPECT_EQ(std::memcmp(got, k.record.data(), 6), 0) << std::hex << static_cast<uint32_t>(k.syllable);
    }
    uint8_t none[hangullayout::kRecordBytes];
    EXPECT_FALSE(hangullayout::RecordOf(U'A', none));
}

// The syllable analyses read from rendered syllables (every third Hangul
// class in the Korean training faces at body-text sizes) the vowel code the
// layout record gives. Bottom vowel + cluster final (43) stays lower: its
// upper-stroke judgement keeps a stroke off the middle, which the leg of an
// initial ㄱ or ㅋ standing on the bar of ㅜ or ㅡ makes.
TEST(CjkHangulAnalyses, AgreeWithTheLayoutRecords) {
    const hangullayout::Agreement a =
        hangullayout::MeasureAgreement(cjkglyphs::TrainingFaces(CjkScript::kKorean), hangullayout::kBodyTextSizes, 3);
    std::printf("Hangul analyses agree with the records per type: %s\n", hangullayout::AgreementText(a).c_str());
    for (const int type : hangullayout::kAnalysedTypes) {
        EXPECT_GT(a.measured[static_cast<size_t>(type)], 500) << type;
        EXPECT_GE(a.Share(type), type == 43 ? 0.85 : 0.95) << type;
    }
}

TEST_F(CjkAccuracyTest, RenderedCharactersComeFirst) {
    struct Case {
        const CjkScriptConfig* config;
        char32_t character;
        uint16_t national;
    };
    const Case cases[] = {{&kTraditionalConfig, U'永', 0xA5C3},
                          {&kSimplifiedConfig, U'永', 0xD3C0},
                          {&kJapaneseConfig, U'あ', 0x82A0},
                          {&kJapaneseConfig, U'漢', 0x8ABF},
                          {&kKoreanConfig, U'한', 0xC7D1}};
    for (const Case& c : cases) {
        CjkRecognizer recognizer(*c.config);
        for (const cjkglyphs::FaceSpec& faceInfo : cjkglyphs::EvaluationFaces(c.config->script)) {
            SCOPED_TRACE(testing::Message() << c.config->fileName << " " << faceInfo.family << " " << faceInfo.file);
            const cjkglyphs::Face face(faceInfo);
            ASSERT_TRUE(face.ok());
            for (int size : {28, 40}) {
                const cjkglyphs::Ink ink = face.Render(c.character, size, 128);
                ASSERT_FALSE(ink.empty());
                CharImage im;
                im.flags = 0x10;
                im.setWord = c.config->script == CjkScript::kSimplified ? kSetSimplified : kSetTraditional;
                im.width = static_cast<uint16_t>(ink.width);
                im.height = static_cast<uint16_t>(ink.height);
                im.pixels = ink.pixels.data();
                CandidateList out{};
                ASSERT_EQ(recognizer.RecognizeCharImage(im, &out, nullptr), 0);
                ASSERT_GT(out.count, 0);
                EXPECT_EQ(NationalOfCode(out.codes[0]), c.national) << size << " px";
                EXPECT_LT(out.dist[0], 2000) << size << " px";
                EXPECT_EQ(out.reject, 0);
            }
        }
    }
}

// Every fourth class of the first level at 40 px in the four evaluation
// faces (the trainer's manifest gives the whole range).
TEST_F(CjkAccuracyTest, FirstLevelReadsInEvaluationFaces) {
    for (const CjkScriptConfig* config : kConfigs) {
        SCOPED_TRACE(config->fileName);
        CjkRecognizer recognizer(*config);
        const cjkglyphs::Figures f = cjkglyphs::Measure(recognizer, cjkglyphs::EvaluationFaces(config->script), {40},
                                                        config->ranges.firstLevelCount, 4);
        RecordProperty(config->fileName, cjkglyphs::FiguresText(f));
        std::printf("%s evaluation: %s\n", config->fileName, cjkglyphs::FiguresText(f).c_str());
        ASSERT_GT(f.measured, 1000);
        EXPECT_GE(f.top1, 0.90);
        EXPECT_GE(f.top10, 0.98);
    }
}

// On the calibration faces at 28 and 40 px: the right class near 1,050 and
// within 1,699 nine times in ten. The nearest other class lies some 1.7
// times as far (Korean syllables, which often differ in one small jamo,
// 1.2 times): short of the 2,500 the phrase cut-off would like, so the
// bound here is the ratio the files reach.
TEST_F(CjkAccuracyTest, DistanceScaleHoldsOnCalibrationFaces) {
    for (const CjkScriptConfig* config : kConfigs) {
        SCOPED_TRACE(config->fileName);
        CjkRecognizer recognizer(*config);
        const cjkglyphs::Figures f = cjkglyphs::Measure(recognizer, cjkglyphs::CalibrationFaces(config->script),
                                                        {28, 40}, config->ranges.firstLevelCount, 7);
        std::printf("%s calibration: %s\n", config->fileName, cjkglyphs::FiguresText(f).c_str());
        ASSERT_GT(f.measured, 500);
        EXPECT_GE(f.rightMedian, 900);
        EXPECT_LE(f.rightMedian, 1200);
        EXPECT_GE(f.rightWithin1699, 0.90);
        const double ratio = config->script == CjkScript::kKorean ? 1.15 : 1.6;
        EXPECT_GE(f.wrongMedian, ratio * f.rightMedian);
    }
}

// The Chinese module maps a file when a recognition needs it and keeps
// both; without a set in the flags it takes the Simplified file only while
// that one alone is mapped. Its context entry reads as the plain one.
TEST_F(CjkAccuracyTest, ChineseModuleChoosesAndKeepsItsFiles) {
    using chinese::ChineseModule;
    ChineseModule::FreeRecognizerData();
    const cjkglyphs::Face face(cjkglyphs::EvaluationFaces(CjkScript::kSimplified)[0]);
    ASSERT_TRUE(face.ok());
    const cjkglyphs::Ink ink = face.Render(U'永', 40, 128);
    CharImage im;
    im.width = static_cast<uint16_t>(ink.width);
    im.height = static_cast<uint16_t>(ink.height);
    im.pixels = ink.pixels.data();
    im.flags = 0x20;
    im.setWord = kSetSimplified;
    CandidateList out{}, context{};
    ASSERT_EQ(ChineseModule::RecognizeCharImage(im, &out, nullptr), 0);
    EXPECT_EQ(NationalOfCode(out.codes[0]), 0xD3C0);  // GB
    ASSERT_EQ(ChineseModule::RecognizeCharImageForContext(im, &context, nullptr), 0);
    EXPECT_EQ(std::memcmp(&out, &context, sizeof out), 0);
    // Only the Simplified file is mapped: a plain image reads with it.
    im.flags = 0;
    EXPECT_EQ(&ChineseModule::RecognizerFor(im).config(), &kSimplifiedConfig);
    im.flags = 0x10;
    im.setWord = kSetTraditional;
    ASSERT_EQ(ChineseModule::RecognizeCharImage(im, &out, nullptr), 0);
    EXPECT_EQ(NationalOfCode(out.codes[0]), 0xA5C3);  // Big5
    EXPECT_TRUE(ChineseModule::RecognizerFor(im).IsMapped());
    im.setWord = kSetSimplified;
    im.flags = 0x20;
    EXPECT_TRUE(ChineseModule::RecognizerFor(im).IsMapped());
    // Both mapped: the Traditional one.
    im.flags = 0;
    EXPECT_EQ(&ChineseModule::RecognizerFor(im).config(), &kTraditionalConfig);
    ChineseModule::FreeRecognizerData();
}

// The look-alike rules on rendered look-alike sets at 24 to 48 px in the
// evaluation faces, each image with the shape word its line would give it
// (the typical character size being the rendering size): the shape word is
// what admits '-' and the small marks. The rules settle what the image shows
// (一 / ー / '-', 三 / 二, the dash by its size) and, as the image cannot
// tell a kanji from the katakana of the same form, always put the katakana
// first (ー 一, エ 工, ロ 口, ニ 二), the kanji second for the phrase step. So
// a reading counts as right when its form is right; a reading the classifier
// alone had first is never lost from the first two, the rules lose no form,
// and both the exact and the form figures are printed. (Chinese: one run
// across the middle row of a 『 whose strokes touch at 24 px makes it 「.)
TEST_F(CjkAccuracyTest, LookAlikeRulesLoseNothingOnRenderedSets) {
    struct Set {
        const CjkScriptConfig* config;
        std::vector<std::pair<char32_t, uint16_t>> characters;
        std::vector<std::pair<uint16_t, uint16_t>> sameForm;  // kanji, katakana
    };
    const Set sets[] = {
        {&kJapaneseConfig,
         {{U'一', 0x88EA},
          {U'ー', 0x815B},
          {U'-', '-'},
          {U'二', 0x93F1},
          {U'三', 0x8E4F},
          {U'エ', 0x8347},
          {U'工', 0x8D48},
          {U'「', 0x8175},
          {U'『', 0x8177},
          {U'口', 0x8CFB},
          {U'ロ', 0x838D}},
         {{0x88EA, 0x815B}, {0x8D48, 0x8347}, {0x8CFB, 0x838D}, {0x93F1, 0x836A}}},
        {&kTraditionalConfig,
         {{U'一', 0xA440},
          {U'-', '-'},
          {U'二', 0xA447},
          {U'三', 0xA454},
          {U'工', 0xA475},
          {U'「', 0xA175},
          {U'『', 0xA179},
          {U'口', 0xA466}},
         {}},
        {&kSimplifiedConfig,
         {{U'一', 0xD2BB},
          {U'-', '-'},
          {U'二', 0xB6FE},
          {U'三', 0xC8FD},
          {U'工', 0xB9A4},
          {U'「', 0xA1B8},
          {U'『', 0xA1BA},
          {U'口', 0xBFDA}},
         {}},
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.config->fileName);
        auto formOf = [&set](uint16_t national) {
            for (const auto& [kanji, katakana] : set.sameForm)
                if (national == katakana) return kanji;
            return national;
        };
        CjkRecognizer recognizer(*set.config);
        int measured = 0, alone = 0, ruled = 0, kept = 0, formAlone = 0, formRuled = 0;
        for (const cjkglyphs::FaceSpec& faceInfo : cjkglyphs::EvaluationFaces(set.config->script)) {
            const cjkglyphs::Face face(faceInfo);
            ASSERT_TRUE(face.ok());
            for (const auto& [character, national] : set.characters)
                for (int size = 24; size <= 48; size += 4) {
                    const cjkglyphs::Ink ink = face.Render(character, size, 128);
                    if (ink.empty()) continue;
                    CharImage im;
                    im.flags = 0x30;
                    im.setWord = set.config->script == CjkScript::kSimplified ? kSetSimplified : kSetTraditional;
                    im.shape = ShapeWordFor(ink.width, ink.height, size);
                    im.width = static_cast<uint16_t>(ink.width);
                    im.height = static_cast<uint16_t>(ink.height);
                    im.pixels = ink.pixels.data();
                    CandidateList out{};
                    ASSERT_EQ(recognizer.RecognizeCharImage(im, &out, nullptr), 0);
                    const auto& ranked = recognizer.lastRanked();
                    ++measured;
                    const uint16_t aloneFirst =
                        ranked.count > 0 ? NationalOfCode(recognizer.tables().codes[ranked.prototype[0]]) : 0;
                    const uint16_t ruledFirst = out.count > 0 ? NationalOfCode(out.codes[0]) : 0;
                    const bool aloneRight = aloneFirst == national;
                    const bool second = out.count > 1 && NationalOfCode(out.codes[1]) == national;
                    alone += aloneRight ? 1 : 0;
                    ruled += ruledFirst == national ? 1 : 0;
                    kept += aloneRight && (ruledFirst == national || second) ? 1 : 0;
                    formAlone += formOf(aloneFirst) == formOf(national) ? 1 : 0;
                    formRuled += formOf(ruledFirst) == formOf(national) ? 1 : 0;
                }
        }
        std::printf(
            "%s look-alike sets: %d images, top-1 classifier alone %d, with the rules %d; "
            "right form alone %d, with the rules %d\n",
            set.config->fileName, measured, alone, ruled, formAlone, formRuled);
        ASSERT_GT(measured, 0);
        EXPECT_EQ(kept, alone);
        // The bracket rule reads one stroke across the middle row where the
        // two strokes of a 24 px 『 touch: at most one image in a hundred.
        EXPECT_GE(formRuled, formAlone - measured / 100);
    }
}

namespace {

// A byte image turned clockwise by a quarter turn.
cjkglyphs::Ink TurnInkClockwise(const cjkglyphs::Ink& in) {
    cjkglyphs::Ink out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.assign(in.pixels.size(), 0);
    for (int r = 0; r < in.height; ++r)
        for (int c = 0; c < in.width; ++c)
            out.pixels[static_cast<size_t>(c) * out.width + (in.height - 1 - r)] =
                in.pixels[static_cast<size_t>(r) * in.width + c];
    return out;
}

}  // namespace

// The modules' feature-variant classification reads a character turned on
// its side or upside down as the upright character under the turn that
// rights it, and their forced scoring ranks the given codes only.
TEST_F(CjkAccuracyTest, TurnedVariantsAndForcedCodesInTheModules) {
    using chinese::ChineseModule;
    using japanese::JapaneseModule;
    using korean::KoreanModule;
    struct Case {
        CjkScript script;
        char32_t character;
        uint16_t national, other;
        int (*variant)(const CharImage&, FeatureVariantRecord*, int);
        int (*forced)(const CharImage&, CandidateList*, const uint16_t*);
    };
    const Case cases[] = {
        {CjkScript::kTraditional, U'永', 0xA5C3, 0xA4F4, ChineseModule::ClassifyFeatureVariant,
         ChineseModule::ScoreCharImageForCodes},
        {CjkScript::kJapanese, U'漢', 0x8ABF, 0x8DDD, JapaneseModule::ClassifyFeatureVariant,
         JapaneseModule::ScoreCharImageForCodes},
        {CjkScript::kKorean, U'한', 0xC7D1, 0xC7D2, KoreanModule::ClassifyFeatureVariant,
         KoreanModule::ScoreCharImageForCodes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<uint32_t>(c.character)));
        const cjkglyphs::Face face(cjkglyphs::EvaluationFaces(c.script)[0]);
        ASSERT_TRUE(face.ok());
        const cjkglyphs::Ink upright = face.Render(c.character, 40, 128);
        ASSERT_FALSE(upright.empty());
        // Turned counter-clockwise by `back` quarter turns: the variant of
        // index `back` rights it.
        cjkglyphs::Ink turned = upright;
        for (int back = 0; back < 4; ++back) {
            SCOPED_TRACE(back);
            CharImage im;
            im.flags = 0x10;
            im.setWord = kSetTraditional;
            im.width = static_cast<uint16_t>(turned.width);
            im.height = static_cast<uint16_t>(turned.height);
            im.pixels = turned.pixels.data();
            FeatureVariantRecord record;
            ASSERT_EQ(c.variant(im, &record, 0), 0);
            ASSERT_EQ(c.variant(im, &record, back), 0);
            ASSERT_GT(record.candidates[back].count, 0);
            EXPECT_EQ(NationalOfCode(record.candidates[back].codes[0]), c.national);
            for (int k = 0; k < 3; ++k) turned = TurnInkClockwise(turned);
        }
        CharImage im;
        im.flags = 0x10;
        im.setWord = kSetTraditional;
        im.width = static_cast<uint16_t>(upright.width);
        im.height = static_cast<uint16_t>(upright.height);
        im.pixels = upright.pixels.data();
        const uint16_t codes[] = {CodeOfNational(c.other), CodeOfNational(c.national), 0};
        CandidateList out{};
        ASSERT_EQ(c.forced(im, &out, codes), 0);
        ASSERT_GE(out.count, 1);
        ASSERT_LE(out.count, 2);
        EXPECT_EQ(NationalOfCode(out.codes[0]), c.national);
        if (out.count == 2) {
            EXPECT_EQ(NationalOfCode(out.codes[1]), c.other);
        }
    }
}
