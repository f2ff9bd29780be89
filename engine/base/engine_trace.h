#pragma once

// Where the engine's stages write their progress and timing lines. Standard
// output belongs to the program that hosts the engine (ocrtool prints the
// text it read there), so these lines go to standard error, and only when
// asked for: SKL_ENGINE_TRACE set to anything but "" or "0" in the
// environment, or SetEngineTrace(true).

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace trace_detail {
// -1 until the environment is read or SetEngineTrace decides; pages may be
// read on several threads at once.
inline std::atomic<int> g_trace{-1};
}  // namespace trace_detail

// Standard error while tracing is on, else null (write nothing).
inline std::FILE* EngineTraceStream() {
    int trace = trace_detail::g_trace.load(std::memory_order_relaxed);
    if (trace < 0) {
        const char* value = std::getenv("SKL_ENGINE_TRACE");
        trace = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0 ? 1 : 0;
        int unset = -1;
        // SetEngineTrace may have decided meanwhile: its word stands.
        if (!trace_detail::g_trace.compare_exchange_strong(unset, trace)) trace = unset;
    }
    return trace != 0 ? stderr : nullptr;
}

// Turns the trace on or off for the rest of the process, whatever the
// environment says.
inline void SetEngineTrace(bool on) {
    trace_detail::g_trace.store(on ? 1 : 0);
}

}  // namespace engine
