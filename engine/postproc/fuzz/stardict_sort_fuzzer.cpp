/*
 * Hands each libFuzzer input to FuzzStarDictSortIdx and returns its 0.
 */
#include "fuzz/stardict_fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return engine::FuzzStarDictSortIdx(data, size);
}
