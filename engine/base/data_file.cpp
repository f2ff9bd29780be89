#include "base/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

namespace {

// The length travels as a 32-bit value and UnmapDataFile takes it signed.
constexpr off_t kMaxDataFileSize = 0x7FFFFFFF;

}  // namespace

const uint8_t* MapDataFile(const char* path, const char* /*tag*/, void** /*handle*/, uint32_t* size) {
    if (path == nullptr) return nullptr;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxDataFileSize) {
        ::close(fd);
        return nullptr;
    }
#ifdef SKL_FUZZ
    // Fuzzing build: the file is read into a heap block of exactly its size,
    // so that the address sanitizer sees a read past its end even where a
    // mapping would still have the rest of the last page.
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(st.st_size)));
    size_t got = 0;
    while (block != nullptr && got < static_cast<size_t>(st.st_size)) {
        const ssize_t n = ::read(fd, block + got, static_cast<size_t>(st.st_size) - got);
        if (n <= 0) {
            std::free(block);
            block = nullptr;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (block == nullptr) return nullptr;
    void* base = block;
#else
    void* base = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return nullptr;
#endif
    if (size != nullptr) *size = static_cast<uint32_t>(st.st_size);
    return static_cast<const uint8_t*>(base);
}

void UnmapDataFile(const void* base, void* /*handle*/, int32_t size) {
    if (base == nullptr || size <= 0) return;
#ifdef SKL_FUZZ
    std::free(const_cast<void*>(base));
#else
    ::munmap(const_cast<void*>(base), static_cast<size_t>(size));
#endif
}

bool MapDataFile(const char* path, const char* tag, DataFileMapping* mapping) {
    if (mapping == nullptr) return false;
    uint32_t size = 0;
    const uint8_t* base = MapDataFile(path, tag, &mapping->handle, &size);
    if (base == nullptr) return false;
    mapping->base = base;
    mapping->size = size;
    return true;
}

void UnmapDataFile(DataFileMapping* mapping) {
    if (mapping == nullptr) return;
    UnmapDataFile(mapping->base, mapping->handle, static_cast<int32_t>(mapping->size));
    mapping->base = nullptr;
    mapping->handle = nullptr;
    mapping->size = 0;
}

namespace {
ZeroAllocFailureHook g_zeroAllocFailure = nullptr;
}  // namespace

ZeroAllocFailureHook SetZeroAllocFailureHook(ZeroAllocFailureHook hook) {
    const ZeroAllocFailureHook before = g_zeroAllocFailure;
    g_zeroAllocFailure = hook;
    return before;
}

void* ZeroAlloc(int32_t /*kind*/, int32_t byteCount) {
    if (byteCount < 0) return nullptr;
    if (g_zeroAllocFailure && g_zeroAllocFailure()) return nullptr;
    // A request for 0 bytes still yields a distinct block, so null always
    // means failure.
    return std::calloc(1, byteCount == 0 ? 1 : static_cast<size_t>(byteCount));
}

}  // namespace engine
