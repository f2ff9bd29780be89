#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/box_rect.h"
#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/common/glyph_repairs.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/glyph_line_builder.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

// Hand-made lines for the merge and split stages of the second English
// module: every trial glyph (a union of neighbours, a piece of a glyph) is
// read by an injected recogniser, and the words are checked in a small
// plain list.
namespace engine::english2::repair_tests {

using module_tests::Reading;

// What the injected recogniser reads for a trial box (empty: it fails).
inline std::function<Reading(const BoxRect&)> g_read;
inline int g_trials = 0;

inline bool ReadTrial(LineContext&, const uint8_t*, const BoxRect& box, CandidateList* out, int, int) {
    ++g_trials;
    const Reading reading = g_read ? g_read(box) : Reading{};
    if (reading.empty()) return false;
    *out = CandidateList{};
    out->count = static_cast<uint16_t>(reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
        out->classes[i] = CodeToClass(static_cast<uint8_t>(reading[i].first));
        out->distances[i] = reading[i].second;
    }
    out->status = 1;
    return true;
}

class RepairLine : public ::testing::Test {
protected:
    testkit::TempDir dir{"english2-repairs"};
    LayoutTree tree;
    CharNode* line = nullptr;
    ScopedInjection reader{modules::SetTrialRecognizer, &ReadTrial};

    // The plain list holds `words`.
    void UseWords(std::initializer_list<const char*> words) {
        wordlists::WordList8 list(wordlists::kMaxWordLength);
        for (const char* w : words) list.Add(w);
        dir.write("dict_eng.dat", list.PlainBytes());
        while (SecondEnglishModule::UseCount() > 0) SecondEnglishModule::Close();
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(SecondEnglishModule::Open());
        ASSERT_NE(SecondEnglishModule::PlainWordList(), nullptr);
    }
    void SetUp() override {
        UseWords({"make", "maintenance", "lean", "bum", "burn", "on"});
        ASSERT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 40, 0, 0}, 0);
        g_read = nullptr;
        g_trials = 0;
    }
    void TearDown() override {
        g_read = nullptr;
        LayoutTree::Destroy(&tree);
        while (SecondEnglishModule::UseCount() > 0) SecondEnglishModule::Close();
        OcrSetResourcePath("");
    }
    void Clear() {
        while (line->firstChild) LayoutTree::ReleaseChar(&tree, line->firstChild);
        g_trials = 0;
    }

    // A glyph after the last one (see module_tests::AddGlyph), x-height by
    // default.
    CharNode* Add(const Reading& reading, int gap, int width = 10, int height = 20, uint16_t flags = 2,
                  const std::vector<std::string>& rows = {}) {
        return module_tests::AddGlyph(
            &tree, line, reading, [](char c) { return uint16_t{CodeToClass(static_cast<uint8_t>(c))}; }, gap, width,
            height, flags, rows);
    }
    // One glyph per letter, each read as that letter at `distance`; "_" a
    // space.
    void AddWord(const std::string& text, uint16_t distance = 1000, int gap = 3, int width = 10) {
        for (char c : text) c == '_' ? (void)Add({}, gap) : (void)Add({{c, distance}}, gap, width);
    }
    std::string Text() const { return module_tests::LineText(line, kClassAlphabet); }
    int Count() const {
        int n = 0;
        for (const CharNode* c = line->firstChild; c; c = c->next) ++n;
        return n;
    }
    // The context of a line of typical glyph size 10 x 20 on x-height rows
    // 0-19.
    LineContext Context(bool slanted = false) {
        LineContext c;
        c.module = &SecondEnglishModule::State();
        c.tree = &tree;
        c.line = line;
        c.slant = slanted;
        c.glyphWidth = 10;
        c.glyphHeight = 20;
        c.metrics.top = 29;
        c.metrics.xHeight = 19;
        c.metrics.baseline = 0;
        c.metrics.descender = -9;
        c.metrics.typicalWidth = 10;
        c.metrics.typicalHeight = 20;
        return c;
    }
};

// Reads `reading` for the union of glyphs a and b (their outer edges), a
// poor "x" for any other trial.
inline std::function<Reading(const BoxRect&)> UnionOf(const CharNode* a, const CharNode* b, Reading reading) {
    const int left = a->left, right = b->right;
    return [=](const BoxRect& box) { return box.left == left && box.right == right ? reading : Reading{{'x', 3000}}; };
}

// ---- Rendered lines ------------------------------------------------------------

// The faces that neither trained nor calibrated the classifier, read at
// 32 pixels.
inline const char* const kRenderedFaces[] = {"NotoSans-Regular.ttf", "Carlito-Regular.ttf", "Caladea-Regular.ttf",
                                             "OpenSans-Regular.ttf", "Lato-Regular.ttf"};

// The text RecognizeLine reads from `text` rendered in `face` at 32 pixels,
// after `change` altered the rendered grey image.
inline std::string ReadRendered(const char* face, const std::string& text,
                                const std::function<void(testkit::RenderedText&)>& change) {
    const auto font = testkit::FindFont(face);
    if (font.empty()) return "<font missing>";
    testkit::RenderOptions options;
    options.pixelSize = 32;
    options.margin = 12;
    testkit::RenderedText r = testkit::RenderText(font, text, options);
    if (change) change(r);
    module_tests::LineImage image(r.grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0);
    // The module's own recogniser reads the trial glyphs.
    const modules::TrialRecognizer injected = modules::SetTrialRecognizer(nullptr);
    const bool done = SecondEnglishModule::RecognizeLine(result.data(), 7, image.record);
    modules::SetTrialRecognizer(injected);
    if (!done) return "<failed>";
    const int count = static_cast<int16_t>(result[0] | result[1] << 8);
    std::string read;
    for (int i = 0; i < count; ++i) read += static_cast<char>(result[2 + 10 * i]);
    return read;
}

inline void Paint(testkit::GreyImage& g, int x, int y, uint8_t value) {
    if (x >= 0 && y >= 0 && x < g.width && y < g.height) g.pixels[static_cast<size_t>(y) * g.width + x] = value;
}

// Breaks the "m" of character `index` over its first arch: the column
// `at` tenths of the way from the first stem's right edge to the middle
// stem's left edge is cleared (10: the column before the middle stem).
inline void BreakM(testkit::RenderedText& r, size_t index, int at) {
    const testkit::InkBox& m = r.boxes[index];
    const int half = m.top + m.height() / 2;
    // Stems: columns inked over most of the lower half of the box.
    int firstEnd = -1;
    bool inStem = false;
    for (int x = m.left; x <= m.right; ++x) {
        int ink = 0;
        for (int y = half; y <= m.bottom; ++y) ink += r.grey.at(x, y) < 128 ? 1 : 0;
        const bool stem = 2 * ink >= m.bottom - half + 1;
        if (!stem && inStem && firstEnd < 0) firstEnd = x - 1;
        if (stem && !inStem && firstEnd >= 0) {
            const int cut = firstEnd + 1 + (x - 2 - firstEnd) * at / 10;
            for (int y = m.top; y <= m.bottom; ++y) Paint(r.grey, cut, y, 255);
            return;
        }
        inStem = stem;
    }
}

// Joins characters `index` and `index + 1` by their top three rows (the arm
// of an "r" run into the arch of an "n").
inline void Touch(testkit::RenderedText& r, size_t index) {
    const testkit::InkBox& a = r.boxes[index];
    const testkit::InkBox& b = r.boxes[index + 1];
    for (int y = b.top; y < b.top + 3; ++y)
        for (int x = a.right - 1; x <= b.left + 1; ++x) Paint(r.grey, x, y, 0);
}

}  // namespace engine::english2::repair_tests
