#include "base/engine_status.h"

namespace engine {

const char* StatusText(int status) {
    if (status >= 0) return "success";
    switch (status) {
        case kStatusBadArgument: return "bad argument or out of memory";
        case kStatusFailed:
        case kStatusStepFailed: return "a processing step failed";
        case kStatusCancelled: return "cancelled by the caller";
        default: return "failure";
    }
}

}  // namespace engine
