#include "process_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ocrtool {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// glibc takes no larger mapping threshold than this.
constexpr int kMostHeapBlock = 32 << 20;
// The stretch of heap set up at once: a 1280 x 900 screenshot's pick uses a
// few megabytes, a 300 dpi page's reading some tens.
constexpr size_t kFirstStretch = size_t{24} << 20;
// Room left below the boundary for the allocator's own records.
constexpr uintptr_t kLeastFiller = 64;

// The heap below the first 2 MB boundary (volatile: the block is held, never
// read).
void* volatile below = nullptr;

}  // namespace

void PrepareWorkHeap() {
    if (mallopt(M_MMAP_THRESHOLD, kMostHeapBlock) == 0) return;
    mallopt(M_TRIM_THRESHOLD, 2 * kMostHeapBlock);
    mallopt(M_TOP_PAD, static_cast<int>(kFirstStretch));
    // Growing the heap once by the whole stretch; the block's pages are not
    // touched, so it costs address space only.
    void* stretch = std::malloc(kFirstStretch);
    if (stretch == nullptr) return;
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<uintptr_t>(stretch);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1), to = end & ~(kHugePage - 1);
    if (end > start && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(stretch);
    // The heap below the first 2 MB boundary cannot have huge pages: it is
    // taken up once, for the life of the process (address space only; its
    // pages are never touched), so the blocks that follow start on the
    // boundary.
    if (from - start > kLeastFiller) below = std::malloc(from - start - kLeastFiller);
#else
    std::free(stretch);
#endif
}

void LeaveProcess(int status) {
#if !defined(__SANITIZE_ADDRESS__)
    std::fflush(nullptr);
    std::_Exit(status);
#else
    (void)status;
#endif
}

}  // namespace ocrtool
