/*
 * Gives read access to a mapped phrase-context file. Opening checks every offset in the table
 * against the file size once, so copying an entry needs no bounds check of its own beyond the
 * index. CopyPhraseContextEntry turns an entry into a zero-ended list in the caller's buffer, and
 * PhraseContextListHolds searches such a list.
 */
#include "modules/cjk/cjk_phrase_context.h"

#include <cstdio>

#include "base/resource_path.h"

namespace engine::cjk {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of the
// mapping matters.
uint32_t ReadOffset(const uint8_t* base, int32_t i) {
    const uint8_t* p = base + static_cast<size_t>(i) * 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool PhraseContextBytesAreSound(const uint8_t* base, uint32_t size, int32_t limit) {
    if (base == nullptr || limit < 0) return false;
    // Widened to 64 bits before the addition, so a large limit cannot wrap. A limit of 5400 needs
    // 5402 offsets, 21608 bytes.
    const uint64_t tableBytes = 4ull * (static_cast<uint64_t>(limit) + 2);
    if (!DataFileHasRange(size, 0, tableBytes)) return false;
    for (int32_t i = 0; i <= limit + 1; ++i) {
        // An offset equal to size passes, as the end of the last entry needs it. Order between
        // neighbours is not checked; CopyPhraseContextEntry reads a falling pair as empty.
        const uint32_t offset = ReadOffset(base, i);
        // A signed offset read as unsigned: negative ones fall out here too.
        if (offset < tableBytes || offset > size) return false;
    }
    return true;
}

bool OpenPhraseContextFile(const char* name, const char* tag, int32_t limit, PhraseContextFile* file) {
    if (file == nullptr || name == nullptr) return false;
    if (file->IsOpen()) return true;
    char path[kMaxResourcePathLength + 64];
    const int n = std::snprintf(path, sizeof path, "%s%s", OcrResourcePath(), name);
    // A truncated path is refused, since it would name another file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    DataFileMapping mapping;
    if (!MapDataFile(path, tag, &mapping)) return false;
    if (!PhraseContextBytesAreSound(mapping.base, mapping.size, limit)) {
        UnmapDataFile(&mapping);
        return false;
    }
    // Stored only after the check, so an open record implies usable offsets.
    file->mapping = mapping;
    file->limit = limit;
    return true;
}

void ClosePhraseContextFile(PhraseContextFile* file) {
    if (file == nullptr) return;
    UnmapDataFile(&file->mapping);
    file->limit = 0;
}

int CopyPhraseContextEntry(const PhraseContextFile& file, int32_t index, uint8_t* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity < 2) {
        if (buffer != nullptr && capacity == 1) buffer[0] = 0;
        return 0;
    }
    buffer[0] = 0;
    buffer[1] = 0;
    if (!file.IsOpen() || index < 0 || index > file.limit) return 0;
    const uint32_t start = ReadOffset(file.mapping.base, index);
    const uint32_t end = ReadOffset(file.mapping.base, index + 1);
    if (end <= start) return 0;
    // Two bytes stay reserved for the end mark: capacity 7 leaves room for (7 - 2) / 2 = 2
    // characters.
    const uint32_t maxChars = static_cast<uint32_t>(capacity - 2) / 2;
    uint32_t chars = (end - start) / 2;
    if (chars > maxChars) chars = maxChars;
    const uint8_t* entry = file.mapping.base + start;
    uint32_t copied = 0;
    for (; copied < chars && entry[2 * copied] != 0; ++copied) {
        buffer[2 * copied] = entry[2 * copied];
        buffer[2 * copied + 1] = entry[2 * copied + 1];
    }
    buffer[2 * copied] = 0;
    buffer[2 * copied + 1] = 0;
    return static_cast<int>(copied);
}

bool PhraseContextListHolds(const uint8_t* list, uint16_t code) {
    if (list == nullptr || code == 0) return false;
    const auto lead = static_cast<uint8_t>(code & 0xFF);
    const auto trail = static_cast<uint8_t>(code >> 8);
    // Steps by whole characters, so a trail byte is never compared as a lead byte.
    for (const uint8_t* p = list; p[0] != 0; p += 2) {
        if (p[0] == lead && p[1] == trail) return true;
    }
    return false;
}

}  // namespace engine::cjk
