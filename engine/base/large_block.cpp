/*
 * Allocates blocks with malloc and asks the kernel for huge pages on the aligned 2 MB stretches
 * lying wholly inside them.
 */
#include "base/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace engine {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kLeastAdvised = size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (block == nullptr || bytes < kLeastAdvised) return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // Start rounds up and end rounds down, so neighbouring heap memory is never advised: 5 MB
    // starting at address 1 MB gives 2 MB to 6 MB.
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (start + bytes) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* AllocateLargeBlock(size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    AdviseHugePages(block, bytes);
    return block;
}

}  // namespace engine
