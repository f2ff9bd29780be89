#include "api/engine_state.h"

#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// The build date the engine reports; fixed so that the version text is the
// same in every build.
constexpr char kBuildDate[] = "Dec  5 2017";
constexpr char kVersionFormat[] = "OcrEngine Version : %s";

std::string& ResourceDirectory() {
    static std::string directory;
    return directory;
}

}  // namespace

int OcrSetResourcePath(const char* path) {
    if (path == nullptr) return 0;
    std::string directory(path);
    const bool hasSeparator = !directory.empty() && (directory.back() == '/' || directory.back() == '\\');
    if (!hasSeparator) directory.push_back('/');
    if (directory.size() > kMaxResourcePathLength) {
        std::fprintf(stderr, "engine: resource path of %zu characters refused (at most %zu)\n", directory.size(),
                     kMaxResourcePathLength);
        return 0;
    }
    ResourceDirectory() = std::move(directory);
    return 1;
}

const char* OcrResourcePath() {
    return ResourceDirectory().c_str();
}

std::string OcrDataFilePath(const char* fileName) {
    if (fileName == nullptr) return {};
    std::string path = ResourceDirectory();
    path += fileName;
    if (path.size() > kMaxDataFilePathLength) return {};
    return path;
}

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
