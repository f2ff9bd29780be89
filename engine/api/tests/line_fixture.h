#pragma once

// Shared fixtures of the line-driver tests: a small page tree built by hand,
// blank and rendered 1-bit page images, and a fake language module whose
// line reading returns the entries a test sets.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/scoped_injection.h"
#include "base/tests/tree_fixture.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

// Whether an English line module is installed to read with.
inline bool HaveEnglishLineReading() {
    const engine::LanguageModuleOps* ops = engine::InstalledLanguageModule(engine::LanguageFamily::English);
    return ops != nullptr && ops->recognizeLine != nullptr;
}

namespace linedriver_test {

struct TestTree {
    std::vector<engine::LayoutNode> nodes;
    engine::LayoutTree tree{};

    explicit TestTree(uint32_t capacity = 512) : nodes(capacity) {
        engine::LayoutTree::Init(nodes.data(), &tree, capacity, capacity, 0);
    }
    engine::LayoutNode* AddGroup(engine::BoxRect box) {
        engine::LayoutNode* last = tree.firstGroup;
        while (last != nullptr && last->next != nullptr) last = last->next;
        return engine::LayoutTree::InsertGroup(&tree, last, nullptr, box, 0);
    }
    engine::LayoutNode* AddLine(engine::LayoutNode* group, engine::BoxRect box,
                                uint16_t flow = engine::kFlowHorizontal) {
        engine::LayoutNode* last = group->child;
        while (last != nullptr && last->next != nullptr) last = last->next;
        engine::LayoutNode* line = engine::LayoutTree::InsertLine(&tree, group, last, nullptr, box, 0);
        line->attr = static_cast<uint32_t>(flow) << 16;
        return line;
    }
    engine::LayoutNode* AddChar(engine::LayoutNode* line, engine::BoxRect box, uint16_t code, uint16_t dist = 100) {
        engine::LayoutNode* last = line->child;
        while (last != nullptr && last->next != nullptr) last = last->next;
        engine::LayoutNode* c = engine::LayoutTree::InsertChar(&tree, line, last, nullptr, box, 0);
        c->cand.count = 1;
        c->cand.codes[0] = code;
        c->cand.dist[0] = dist;
        return c;
    }
    // A horizontal line of characters 10 pixels wide at a 12-pixel pitch.
    engine::LayoutNode* AddTextLine(engine::LayoutNode* group, const std::u16string& text, int16_t left = 10,
                                    int16_t bottom = 20, uint16_t flow = engine::kFlowHorizontal) {
        const int16_t right = static_cast<int16_t>(left + 12 * static_cast<int>(text.size()) + 10);
        engine::LayoutNode* line = AddLine(group, {left, static_cast<int16_t>(bottom + 19), right, bottom}, flow);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto x = static_cast<int16_t>(left + 12 * static_cast<int>(i));
            AddChar(line, {x, static_cast<int16_t>(bottom + 19), static_cast<int16_t>(x + 9), bottom}, text[i]);
        }
        return line;
    }
    std::string Dump() const { return testtree::Dump(tree); }
};

// A 1-bit packed image with its engine record.
struct TestImage {
    std::vector<uint8_t> block;
    engine::BITMAPPTR record;

    explicit TestImage(const testkit::GreyImage& grey) : block(testkit::PackedDib(grey, 1, 1)) {
        record = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(1));
    }
    static TestImage Blank(int width, int height) {
        testkit::GreyImage grey;
        grey.width = width;
        grey.height = height;
        grey.pixels.assign(static_cast<size_t>(width) * height, 255);
        return TestImage(grey);
    }
};

// One narrow (or wide) module result entry.
struct FakeEntry {
    uint16_t code;
    uint16_t confidence;
    int16_t left, right, top, bottom;
};

// The fake module: its line reading writes `entries` (count = `count` when
// set, else the number of entries) and records how it was called.
struct FakeModule {
    std::vector<FakeEntry> entries;
    // Narrow results: the match byte of each entry, written after the
    // entries (none: zeros).
    std::vector<uint8_t> matches;
    int32_t count = -1;
    bool wide = false;
    int result = 1;
    int calls = 0;
    int opens = 0;
    int closes = 0;
    uint8_t classFlags = 0;
    int16_t languageIndex = -1;
    int32_t imageWidth = 0, imageHeight = 0;
    // The grey under the line image the module was handed (empty: none).
    std::vector<uint8_t> grey;
    int32_t greyBelow = 0;  // its rows under the line image

    static FakeModule& Get();
    void Reset() { *this = FakeModule(); }
};

// Installs the fake module for a family and loaders that always succeed;
// restores what was installed before on destruction.
class FakeModuleScope {
public:
    explicit FakeModuleScope(engine::LanguageFamily family = engine::LanguageFamily::English);
    ~FakeModuleScope();

private:
    engine::ScopedInjection m_module;
    engine::ScopedInjection m_data;
};

// The text of a zero-ended UTF-16 buffer.
std::u16string Text(const uint16_t* text);

}  // namespace linedriver_test
