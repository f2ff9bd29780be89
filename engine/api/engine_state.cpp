#include "api/engine_state.h"

#include <cstdio>

namespace engine {
namespace {

// The build date the engine reports; fixed so that the version text is the
// same in every build.
constexpr char kBuildDate[] = "Dec  5 2017";
constexpr char kVersionFormat[] = "OcrEngine Version : %s";

}  // namespace

void OcrGetVersion(char* buffer) {
    if (buffer == nullptr) return;
    std::snprintf(buffer, kOcrVersionSize, kVersionFormat, kBuildDate);
}

int32_t OcrUStrLen(const uint16_t* text) {
    if (text == nullptr) return 0;
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void OcrStrToUStr(const char* source, uint16_t* destination) {
    if (source == nullptr || destination == nullptr) return;
    size_t i = 0;
    for (; source[i] != '\0'; ++i) destination[i] = static_cast<unsigned char>(source[i]);
    destination[i] = 0;
}

}  // namespace engine
