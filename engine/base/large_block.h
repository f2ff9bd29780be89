#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace engine {

// Asks the kernel to back the whole 2 MB stretches of a freshly allocated
// block with huge pages, before the block is first touched. A page's
// binarisation and line finding fill blocks of many megabytes once each, and
// each 4 KB page of them costs a fault when it is first written; one fault a
// 2 MB page instead is much cheaper where faults are dear (virtual
// machines). Blocks below 4 MB are left alone; where huge pages are not to
// be had the advice does nothing. The block stays the caller's, freed as
// allocated.
void AdviseHugePages(void* block, size_t bytes);

// A block of at least the given size, freed with std::free; nullptr when
// memory is short. Its whole 2 MB stretches are advised huge pages as
// AdviseHugePages does. It is not aligned to a 2 MB boundary of its own:
// with a picture of a megabyte or two so aligned, a word pick of `ocrtool`
// (whose heap is advised huge pages as a whole) filled 4 huge pages rather
// than 2. A caller that wants a smaller block on huge pages advises the heap
// it comes from.
void* AllocateLargeBlock(size_t bytes);

// An allocator for containers that hold one large block filled at once (a
// picture), through AllocateLargeBlock.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = AllocateLargeBlock(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { std::free(block); }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const {
        return true;
    }
};

// The bytes of a picture file as it is handed to the engine.
using PictureBlock = std::vector<uint8_t, LargeBlockAllocator<uint8_t>>;

}  // namespace engine
