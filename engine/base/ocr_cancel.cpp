/*
 * Keeps one process-wide flag that the test reads and clears in one atomic step, so two threads
 * cannot both consume the same request.
 */
#include "base/ocr_cancel.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<int> g_cancelRequested{0};

}  // namespace

int OcrRequestCancel() {
    g_cancelRequested.store(1);
    return 1;
}

int OcrTestCancel() {
    return g_cancelRequested.exchange(0) != 0 ? 1 : 0;
}

}  // namespace engine
