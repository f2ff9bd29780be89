#pragma once

#include <cstdint>

// Engine data files are mapped whole and read-only, then read in place. Every
// loader goes through MapDataFile / UnmapDataFile and checks each size and
// offset it reads against the mapped length (DataFileHasRange).
namespace engine {

// What a loader keeps for one mapped file.
struct DataFileMapping {
    const uint8_t* base = nullptr;  // null while the file is not mapped
    void* handle = nullptr;         // carries nothing on this platform
    uint32_t size = 0;              // the file's length in bytes
};

// Maps the file at `path` whole, read-only and shared. Returns the start of
// the mapping and writes the file's length to *size; returns null (and leaves
// *size alone) when the file is missing, unreadable, empty, not mappable or
// 2 GiB or larger. `tag` names the file's role for the caller and `handle` is
// the loader's handle slot; neither is used.
const uint8_t* MapDataFile(const char* path, const char* tag, void** handle, uint32_t* size);

// Releases a mapping made by MapDataFile. A null base is ignored.
void UnmapDataFile(const void* base, void* handle, int32_t size);

// The same pair over a DataFileMapping record: Map returns true on success
// and fills the record; Unmap releases it and clears the record.
bool MapDataFile(const char* path, const char* tag, DataFileMapping* mapping);
void UnmapDataFile(DataFileMapping* mapping);

// True when [offset, offset + length) lies inside a file of `size` bytes.
// Loaders use it for every table they read out of a mapping.
constexpr bool DataFileHasRange(uint32_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

// Zero-filled allocation of byteCount bytes, released with free(). Returns
// null for a negative count or when the memory can't be had. `kind` is
// accepted and not used.
void* ZeroAlloc(int32_t kind, int32_t byteCount);

// Test seam: while a hook is installed, ZeroAlloc asks it before each
// allocation and fails (returns null) when it answers true. Null removes it.
// Returns the hook it replaces.
using ZeroAllocFailureHook = bool (*)();
ZeroAllocFailureHook SetZeroAllocFailureHook(ZeroAllocFailureHook hook);

}  // namespace engine
