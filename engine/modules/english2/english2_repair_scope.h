#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "modules/common/lang_module.h"
#include "modules/common/line_recognition.h"
#include "modules/english2/english2_module.h"

// What the merge and split stages of the module hand the template's repair
// engines: the call's context for one pass, its trial glyphs read by this
// module's recogniser with the line's class flags, and its split words
// checked in the plain word list.
namespace engine::english2 {

// While it lives, the context carries the pass's line, tree, slant and glyph
// size and the module's trial reader, box position and split word checks;
// everything is restored after.
class RepairScope {
public:
    RepairScope(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H, bool slanted, uint8_t classFlags);
    ~RepairScope();
    RepairScope(const RepairScope&) = delete;
    RepairScope& operator=(const RepairScope&) = delete;

private:
    LineContext& context_;
    modules::LangModule* module_;
    CharNode* line_;
    LayoutTree* tree_;
    bool slant_;
    int width_, height_;
    decltype(LineContext::recognizeTrial) recognizer_;
    const void* trialData_;
    const modules::SplitWordChecks* splitWords_;
    decltype(LineContext::boxPosition) boxPosition_;
    uint8_t classFlags_;
};

}  // namespace engine::english2
