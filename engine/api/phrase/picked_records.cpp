/*
 * Appends boxes and their text to the caller's 16-bit buffer, with m_units counting the units
 * filled before the list end.
 */
#include "api/phrase/picked_records.h"

namespace engine {

PickedRecordWriter::PickedRecordWriter(uint16_t* output, int32_t capacity, int32_t height, int32_t doubled)
    : m_output(output), m_capacity(capacity), m_height(height), m_doubled(doubled) {
    if (m_output != nullptr && m_capacity > 0) m_output[0] = kPickedListEnd;
}

bool PickedRecordWriter::Write(const BoxRect& box, const std::u16string& text) {
    // Node boxes count y from the bottom, so both rows are flipped: at height 100 a top of 90
    // becomes 9.
    return WriteTopDown(box.left, m_height - 1 - box.top, box.right, m_height - 1 - box.bottom, text);
}

bool PickedRecordWriter::WriteTopDown(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      const std::u16string& text) {
    if (m_output == nullptr) return false;
    // Box, text, 0, 0xFFFF and the list end after it.
    const int64_t needed = 4 + static_cast<int64_t>(text.size()) + 3;
    // Three letters need 10 units but advance m_units by 9, so a second such record needs a
    // capacity of 19.
    if (m_units + needed > m_capacity) return false;
    uint16_t* p = m_output + m_units;
    *p++ = static_cast<uint16_t>(Scale(left));
    *p++ = static_cast<uint16_t>(Scale(top));
    *p++ = static_cast<uint16_t>(Scale(right));
    *p++ = static_cast<uint16_t>(Scale(bottom));
    for (char16_t c : text) *p++ = static_cast<uint16_t>(c);
    *p++ = 0;
    *p++ = kPickedRecordEnd;
    *p = kPickedListEnd;
    // p stands on the list end, so the next record overwrites it.
    m_units = static_cast<int32_t>(p - m_output);
    return true;
}

void PickedRecordWriter::CallerBox(const BoxRect& box, int32_t* rect) const {
    // Rows are flipped before Scale halves them, because m_height is in work-image pixels.
    rect[0] = Scale(box.left);
    rect[1] = Scale(m_height - 1 - box.top);
    rect[2] = Scale(box.right);
    rect[3] = Scale(m_height - 1 - box.bottom);
}

}  // namespace engine
