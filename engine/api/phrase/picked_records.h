#pragma once

// Writing picked words and spans as phrase records: per record left, top,
// right, bottom (caller pixels, y from the top), the text, 0, 0xFFFF; the
// list ends with 0xFFFE. A record is written whole or not at all, and the
// list end always stays inside the caller's buffer.

#include <cstdint>
#include <string>

#include "base/box_rect.h"

namespace engine {

constexpr uint16_t kPickedRecordEnd = 0xFFFF;
constexpr uint16_t kPickedListEnd = 0xFFFE;

class PickedRecordWriter {
public:
    // `height`: the work image's height; `doubled` > 0 halves every value.
    // The first unit becomes the list end.
    PickedRecordWriter(uint16_t* output, int32_t capacity, int32_t height, int32_t doubled);

    // A record with the node box `box` of the work image; false (nothing
    // written) when it does not fit beside the list end.
    bool Write(const BoxRect& box, const std::u16string& text);
    // A box already in work-image pixels with y from the top.
    bool WriteTopDown(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::u16string& text);
    // The node box in caller pixels, y from the top, into rect[0..3].
    void CallerBox(const BoxRect& box, int32_t* rect) const;

    int32_t units() const { return m_units; }

private:
    int32_t Scale(int32_t v) const { return m_doubled > 0 ? v / 2 : v; }

    uint16_t* m_output;
    int32_t m_capacity;
    int32_t m_height;
    int32_t m_doubled;
    int32_t m_units = 0;
};

}  // namespace engine
