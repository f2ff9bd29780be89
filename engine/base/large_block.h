#pragma once

#include <cstddef>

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

}  // namespace engine
