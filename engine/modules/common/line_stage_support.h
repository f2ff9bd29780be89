#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/memory_shortage.h"
#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"

// Small helpers shared by the files of the line pipeline (not part of the
// modules' interface).
//
// Memory (base/memory_shortage.h): inside the pipeline an allocation that
// fails throws std::bad_alloc. Each interface function of a module
// (RecognizeLine, RecognizeGlyph, CreateClassifiers) runs its work through
// EndsOnMemoryShortage and returns its failure result on a shortage; the
// stages and trials whose shortage only ends themselves run through it too.
namespace engine::modules::line_support {

inline int Width(const CharNode* n) {
    return n->right - n->left + 1;
}
inline int Height(const CharNode* n) {
    return n->top - n->bottom + 1;
}

// A node's height whichever way its rows are stored.
inline int SpanHeight(const CharNode* n) {
    return std::abs(n->top - n->bottom) + 1;
}

// The candidates a node holds, at most kCandidateSlots.
inline int CandidateCount(const CharNode* n) {
    return n->candidateCount < kCandidateSlots ? n->candidateCount : kCandidateSlots;
}

inline bool IsSpaceOrMissing(const CharNode* n) {
    return n == nullptr || n->space;
}

inline CharNode* FirstLine(const LayoutTree* tree) {
    return tree->firstGroup ? tree->firstGroup->firstChild : nullptr;
}

// Bytes of one row of a one-bit line image.
inline int RowBytes(int width) {
    return ((width + 31) / 32) * 4;
}

// True when `code` is one of the characters of `set`.
inline bool CodeIn(uint16_t code, const char* set) {
    return code != 0 && code < 128 && std::strchr(set, static_cast<char>(code)) != nullptr;
}

// A class's code, shape props and roles in the module's own tables.
inline uint16_t CodeOf(const LangModule& module, uint16_t cls) {
    return ClassCode(module.description, cls);
}
inline uint16_t PropsOf(const LangModule& module, uint16_t cls) {
    return ClassShapeProps(module.description, cls);
}
inline bool HasRole(const LangModule& module, uint16_t cls, ClassRole role) {
    return HasClassRole(module.description, cls, role);
}
// The category byte of a node's first class (3 lower case, 5 capital, 8
// digit, 16 mark or symbol).
inline int Category(const LangModule& module, const CharNode* n) {
    return ClassCategory(module.description, n->classes[0]);
}

// The candidate at index moves to the front; the ones before it move back.
inline void MoveCandidateToFront(uint16_t* classes, uint16_t* distances, int index) {
    const uint16_t cls = classes[index], distance = distances[index];
    for (int k = index; k > 0; --k) {
        classes[k] = classes[k - 1];
        distances[k] = distances[k - 1];
    }
    classes[0] = cls;
    distances[0] = distance;
}

// Node bitmaps stay in the node store's malloc'd form (the store frees
// them); until a node takes one it is held here.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using NodeBitmap = std::unique_ptr<uint8_t[], FreeDeleter>;

// A node bitmap of `bytes` bytes (at least one), every byte `fill`.
inline NodeBitmap NewNodeBitmap(size_t bytes, uint8_t fill) {
    auto* p = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, fill, bytes);
    return NodeBitmap(p);
}

// Hands a bitmap to a node, which lets go of the one it had.
inline void SetNodeBitmap(CharNode* node, NodeBitmap bitmap) {
    NodeBitmap previous(node->bitmap);
    node->bitmap = bitmap.release();
}

// Runs a stage whose shortage of memory ends only that stage: the line goes
// on as the stage left it. False when the stage ran out of memory.
using engine::EndsOnMemoryShortage;

}  // namespace engine::modules::line_support
