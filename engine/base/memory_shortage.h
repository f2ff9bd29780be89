#pragma once

#include <new>

// Memory in the engine is held by std::vector and std::unique_ptr (or a
// unique_ptr with a free deleter for buffers the C-style structures own), so
// an allocation that fails throws std::bad_alloc and whatever was allocated
// is released on the way out. The shortage is turned into a result in one
// place only: EndsOnMemoryShortage, around an interface call's whole work
// (the call then returns its failure status) or around a step whose
// shortage ends only that step (the caller goes on as the step left it).
// Nothing throws across the engine's interface.
namespace engine {

// Runs `work`: true when it finished, false when it ran out of memory.
template <typename Work>
bool EndsOnMemoryShortage(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace engine
