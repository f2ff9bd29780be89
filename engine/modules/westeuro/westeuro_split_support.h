#pragma once

#include <cstdint>

#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"

// The pieces of a glyph that the touching-glyph splits try: cut from the
// glyph's columns, recognised with the line's classes and judged by their
// fitted distance.
namespace engine::westeuro::split {

// The letters of the word text of the thin-column split; the text holds
// them, the repeated letter's extra copies and a zero byte.
constexpr int kSplitWordLetters = 31;

// The position score of a node whose position word a split set.
constexpr uint8_t kSplitPositionScore = 64;

// How the pieces are recognised: the line's typical glyph size and classes.
struct Recognition {
    int W = 0, H = 0;
    const uint16_t* classMask = nullptr;
    uint16_t classFlags = 0;
};

// While it lives, the template's repair engines recognise their trial
// glyphs as the module does, with the line's classes (and use the module's
// state when the context names none); the context is restored after.
class LineClassTrials {
public:
    LineClassTrials(LineContext& context, const Recognition& rec);
    ~LineClassTrials();
    LineClassTrials(const LineClassTrials&) = delete;
    LineClassTrials& operator=(const LineClassTrials&) = delete;

private:
    LineContext& context_;
    modules::LangModule* module_;
    decltype(LineContext::recognizeTrial) recognizer_;
    const void* data_;
};

uint16_t CodeOfClass(uint16_t cls);
uint16_t BestCode(const CandidateList& list);
uint16_t BestCode(const CharNode* node);
// The fitted distance of a node's candidates for its position word.
uint16_t NodeDistance(const CharNode* node);
uint16_t PositionOf(const LineContext& context, const BoxRect& box, const CharNode* prev, const CharNode* next);
using modules::CutPiece;
// Columns [first, last] of a glyph as a piece recognised with the line's
// classes; false when it has no ink or cannot be made or recognised.
bool MakePiece(LineContext& context, const CharNode* glyph, int first, int last, const CharNode* prev,
               const CharNode* next, const Recognition& rec, CutPiece* out);
// Recognises a node in place and gives it a fresh position word, score and
// ink count.
void Recognize(LineContext& context, CharNode* node, const CharNode* prev, const CharNode* next,
               const Recognition& rec);
// The glyph keeps its columns from `first` on, its left edge at `left`, and
// is recognised again.
bool KeepColumns(LineContext& context, CharNode* glyph, int first, int left, const CharNode* prev,
                 const Recognition& rec);

}  // namespace engine::westeuro::split
