/*
 * Translates an engine status number into a fixed English phrase for display, with no state behind
 * it.
 */
#include "base/engine_status.h"

namespace engine {

// The result is a string literal, so the caller must not free it.
const char* StatusText(int status) {
    // Positive values are counts, so they read as success just like zero.
    if (status >= 0) return "success";
    switch (status) {
        case kStatusBadArgument: return "bad argument or out of memory";
        case kStatusFailed: return "a processing step failed";
        case kStatusNotFound: return "not found";
        case kStatusNoResult: return "nothing recognised or no room for the result";
        case kStatusCancelled: return "cancelled by the caller";
        case kStatusNotMonochrome: return "the image is not 1 bit per pixel";
        case kStatusPictureTooLarge: return "the picture is too large (more than 64 megapixels)";
        case kStatusPictureTooThin: return "the picture is too long and thin (one side over 100 times the other)";
        case kStatusPictureBeyondFile: return "the picture is too large for its file (damaged or forged header)";
        case kStatusNoImage: return "no image";
        case kStatusNoOptions: return "no recognition options";
        // Catches negative numbers without a phrase here, such as those that some function
        // families define for themselves.
        default: return "failure";
    }
}

}  // namespace engine
