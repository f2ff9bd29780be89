// The Korean line recogniser's last stages on rendered text in the
// evaluation faces: the syllable check against the committed "kocr" (how
// often it changes a syllable the classifier read right, and how often it
// mends one read wrong), and whole lines with word spaces and marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/code_table.h"
#include "base/layout_tree.h"
#include "base/resource_path.h"
#include "cjk_glyphs.h"
#include "modules/cjk/tests/cjk_rendered_line.h"
#include "modules/korean/korean_final_passes.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/korean_syllable_check.h"
#include "modules/korean/tests/korean_rendered_fixture.h"
#include "testkit/edit_distance.h"

using namespace engine;

namespace {

class KoreanFinalStagesRendered : public koreantest::KoreanRecognizerFiles {
protected:
    void TearDown() override {
        korean::SetHangulSyllableCheck(true);
        KoreanRecognizerFiles::TearDown();
    }
};

// The line's codes as the recogniser writes them (spaces kept).
std::vector<uint16_t> KfsaReadLine(const cjkrender::LineCase& c) {
    const testkit::BitImage bits = cjkrender::LineFace(c.font, c.family, c.pixelSize).Render(c.text);
    cjkrender::LineImage image(bits);
    cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
    EXPECT_EQ(korean::RecognizeTextLine(&tree.tree, tree.line, 0, 0, 0xD0, 0, image.record), 1);
    return tree.Codes();
}

}  // namespace

// Every fifth Hangul syllable at 20, 28 and 40 px in both evaluation faces:
// read by the classifier, then checked against its layout record. Of the
// syllables read right, the check must move another candidate to the front
// for fewer than one in a hundred.
TEST_F(KoreanFinalStagesRendered, SyllableCheckRarelyChangesARightReading) {
    const uint8_t* table = korean::KoreanHangulLayoutTable();
    ASSERT_NE(table, nullptr);
    const std::vector<cjkglyphs::ClassEntry> plan = cjkglyphs::ClassPlan(cjk::CjkScript::kKorean);
    ASSERT_GE(plan.size(), static_cast<size_t>(korean::kHangulSyllableClasses));
    int right = 0, spoiled = 0, wrong = 0, mended = 0;
    std::map<std::string, int> spoiledBy;
    for (const cjkglyphs::FaceSpec& faceInfo : cjkglyphs::EvaluationFaces(cjk::CjkScript::kKorean)) {
        const cjkglyphs::Face face(faceInfo);
        ASSERT_TRUE(face.ok()) << faceInfo.file;
        for (int cls = 0; cls < korean::kHangulSyllableClasses; cls += 5) {
            const cjkglyphs::ClassEntry& entry = plan[static_cast<size_t>(cls)];
            if (!face.HasGlyph(entry.character)) continue;
            for (int size : {20, 28, 40}) {
                const cjkglyphs::Ink ink = face.Render(entry.character, size, 128);
                if (ink.empty()) continue;
                cjk::CharImage im;
                im.flags = 0x10;
                im.width = static_cast<uint16_t>(ink.width);
                im.height = static_cast<uint16_t>(ink.height);
                im.pixels = ink.pixels.data();
                CandidateList cand{};
                if (korean::KoreanModule::RecognizeCharImage(im, &cand, nullptr) != 0 || cand.count == 0) continue;
                // The check sees the syllable bottom row first.
                std::vector<uint8_t> upward(ink.pixels.size());
                for (int r = 0; r < ink.height; ++r) {
                    for (int c = 0; c < ink.width; ++c) {
                        upward[static_cast<size_t>(r) * ink.width + c] =
                            ink.pixels[static_cast<size_t>(ink.height - 1 - r) * ink.width + c] != 0 ? 1 : 0;
                    }
                }
                const bool wasRight = cand.codes[0] == entry.code;
                const korean::hangul::PixelView view{upward.data(), ink.width, ink.height};
                int by = 0;
                ASSERT_EQ(korean::VerifySyllableImage(table, view, &cand, nullptr, &by), 0);
                const bool isRight = cand.codes[0] == entry.code;
                if (wasRight) {
                    ++right;
                    spoiled += isRight ? 0 : 1;
                    if (!isRight) {
                        char key[64];
                        std::snprintf(key, sizeof key, "%d px type %d step %d", size,
                                      korean::hangul::HangulLayoutOf(table, cls).Type(), by);
                        ++spoiledBy[key];
                    }
                } else {
                    ++wrong;
                    mended += isRight ? 1 : 0;
                }
            }
        }
    }
    const double rate = right > 0 ? 100.0 * spoiled / right : 0.0;
    std::printf("Hangul syllable check: %d of %d right readings changed (%.2f %%), %d of %d wrong ones mended\n",
                spoiled, right, rate, mended, wrong);
    for (const auto& [key, n] : spoiledBy) std::printf("  %s: %d\n", key.c_str(), n);
    ASSERT_GT(right, 2000);
    EXPECT_LT(rate, 1.0);
}

// Whole lines with their word spaces, a closing '"' after a syllable (the
// right double quote) and a low comma after a syllable: read with the
// spaces where the text has them.
// The bounds are the errors the lines have now (spaces counted), so none is
// added unnoticed: the opening '"' falls into two pieces read as single
// quotes, which is for the line rules to join.
TEST_F(KoreanFinalStagesRendered, LinesReadWithWordSpacesAndMarks) {
    const cjkrender::LineCase cases[] = {
        {"spaces, sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "매우 강력한 편집기입니다", 28, 0},
        {"spaces, serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "아이들이 을지로에 갔습니다", 32, 0},
        {"spaces, sans, small", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "서울에서 부산까지 세 시간 걸립니다", 24,
         0},
        {"closing quote", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "그는 \"좋다\"고 말했다", 32, 2},
        {"comma", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "그래서, 우리는 갔다", 32, 0},
    };
    const char* const expectedTexts[] = {"매우 강력한 편집기입니다", "아이들이 을지로에 갔습니다",
                                         "서울에서 부산까지 세 시간 걸립니다", "그는 \"좋다”고 말했다",
                                         "그래서, 우리는 갔다"};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const cjkrender::LineCase& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = cjkrender::EncodedCodes(expectedTexts[k], "EUC-KR");
        ASSERT_FALSE(expected.empty());
        const std::vector<uint16_t> read = KfsaReadLine(c);
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
            << cjkrender::ShownCodes(read) << "\n"
            << cjkrender::ShownCodes(expected);
    }
}

namespace {

// A KS X 1001 code as the candidate lists hold it (lead byte low).
constexpr uint16_t KfsaKs(uint16_t national) {
    return static_cast<uint16_t>((national >> 8) | ((national & 0xFF) << 8));
}

// The first codes of a hand-made line of syllables after FixFormalEndings.
std::vector<uint16_t> KfsaFormalEnding(const std::vector<uint16_t>& codes) {
    std::vector<LayoutNode> pool(codes.size() + 4);
    LayoutTree tree{};
    LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
    const BoxRect all{0, 40, 2000, 0};
    LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
    LayoutNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
    LayoutNode* prev = nullptr;
    int x = 0;
    for (uint16_t code : codes) {
        prev = LayoutTree::InsertChar(&tree, line, prev, nullptr,
                                      BoxRect{static_cast<int16_t>(x), 30, static_cast<int16_t>(x + 29), 0}, 0);
        prev->cand = CandidateList{};
        prev->cand.count = 2;
        prev->cand.codes[0] = code;
        prev->cand.dist[0] = 1000;
        prev->cand.codes[1] = KfsaKs(0xB0A1);  // 가
        prev->cand.dist[1] = 1200;
        x += 32;
    }
    korean::KoreanLineContext ctx;
    ctx.tree = &tree;
    ctx.lineNode = line;
    korean::FixFormalEndings(&ctx);
    std::vector<uint16_t> out;
    for (const LayoutNode* n = line->child; n != nullptr; n = n->next) out.push_back(n->cand.codes[0]);
    return out;
}

}  // namespace

// Before the ending 니다 a syllable never ends in ㅁ or ㄹ: read so, it takes
// its ㅂ form through the KS X 1001 table; other places and finals stay, and
// without the table nothing changes.
TEST(KoreanFormalEnding, SyllableBeforeNidaTakesBieup) {
    const uint16_t im = KfsaKs(0xC0D3), ip = KfsaKs(0xC0D4), hal = KfsaKs(0xC7D2), hap = KfsaKs(0xC7D5);
    const uint16_t seum = KfsaKs(0xBDBF), seup = KfsaKs(0xBDC0), ni = KfsaKs(0xB4CF), da = KfsaKs(0xB4D9);
    const uint16_t kka = KfsaKs(0xB1EE);
    struct Case {
        std::vector<uint16_t> read, expected;
    };
    const Case cases[] = {
        {{im, ni, da}, {ip, ni, da}},              // 임니다 -> 입니다
        {{hal, ni, da}, {hap, ni, da}},            // 할니다 -> 합니다
        {{im, seum, ni, da}, {im, seup, ni, da}},  // only the syllable right before
        {{ip, ni, da}, {ip, ni, da}},              // right already
        {{im, ni, kka}, {im, ni, kka}},            // 니까 is not the ending
        {{hal, ni}, {hal, ni}},                    // line ends before 다
        {{ni, da, im}, {ni, da, im}},              // nothing before 니다
    };
    ASSERT_EQ(LoadCodeTable(kCodeKsc, SKL_CODE_TABLE_DIR "/"), 1);
    for (const Case& c : cases) EXPECT_EQ(KfsaFormalEnding(c.read), c.expected);
    FreeCodeTable();
    EXPECT_EQ(KfsaFormalEnding({im, ni, da}), (std::vector<uint16_t>{im, ni, da}));
}
