/*
 * Keeps one process-wide directory string, checked when it is set, and builds data file paths by
 * putting it in front of a file name.
 */
#include "base/resource_path.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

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
    // Measured after the separator is added, so 4095 characters without one become 4096 and are
    // refused.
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
    // An over-long path comes back empty instead of cut, so no other file is opened by mistake.
    if (path.size() > kMaxDataFilePathLength) return {};
    return path;
}

}  // namespace engine
