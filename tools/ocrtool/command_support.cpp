/*
 * Shared helpers for the ocrtool commands: they read the image arguments, check that a language
 * module is built, find the resource folder and convert engine text to UTF-8. ParseImageArguments
 * leaves the reading of the language code to a function passed in and ends by resolving the folder
 * through ResourceFolder. StdoutToStderr diverts standard output for as long as the object lives.
 */
#include "command_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "api/line/line_driver.h"
#include "api/mode_mask.h"
#include "base/utf8_convert.h"

namespace ocrtool {
namespace {

// The installed tree's resource folder, found from this program's own place;
// empty when ocrtool runs from the build tree.
std::string InstalledResourceFolder() {
#ifdef SKL_INSTALLED_RESOURCE_DIR_FROM_BIN
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    // The built-in path is relative to the program's folder, so the installed tree can be moved as
    // a whole. Normalising folds the steps upward: /usr/bin/../share becomes /usr/share.
    const std::filesystem::path folder = self.parent_path() / SKL_INSTALLED_RESOURCE_DIR_FROM_BIN;
    if (std::filesystem::is_directory(folder, error)) return folder.lexically_normal().string();
#endif
    return std::string();
}

}  // namespace

// Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "010" is 8. A value that
// fits in the language mask also gets the landscape bit; a larger one is taken as a complete mask.
// On failure *mask isn't written.
bool ParseMask(const std::string& text, uint32_t* mask) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || value == 0 || value > 0xFFFFFFFFul) return false;
    *mask = value <= engine::kModeLanguageMask ? static_cast<uint32_t>(value) | engine::kModeLandscape
                                               : static_cast<uint32_t>(value);
    return true;
}

bool LanguageIsBuilt(const char* command, uint32_t mask) {
    const char* missing = engine::MissingLineModule(static_cast<int16_t>(mask & engine::kModeLanguageMask));
    if (missing == nullptr) return true;
    std::fprintf(stderr, "ocrtool %s: the %s module is not built\n", command, missing);
    return false;
}

std::string ToUtf8(const uint16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        // Three bytes hold any 16-bit unit: U+0E01 becomes E0 B8 81.
        uint8_t bytes[3];
        const int n = engine::EncodeUtf8Unit(bytes, *text);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

// The first non-empty source wins: the given folder, the environment variable, the installed tree,
// then the build's default. A variable set to nothing counts as unset.
std::string ResourceFolder(const std::string& given) {
    std::string resources = given;
    if (resources.empty() && std::getenv("SKL_RESOURCE_DIR") != nullptr) resources = std::getenv("SKL_RESOURCE_DIR");
    if (resources.empty()) resources = InstalledResourceFolder();
#ifdef SKL_DEFAULT_RESOURCE_DIR
    if (resources.empty()) resources = SKL_DEFAULT_RESOURCE_DIR;
#endif
    return resources;
}

bool ParseImageArguments(const std::vector<std::string>& arguments, const char* command,
                         bool (*readCode)(const std::string&, uint32_t*), std::string* path, uint32_t* mask,
                         std::string* resources) {
    path->clear();
    resources->clear();
    *mask = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
            if (!readCode(arguments[++i], mask)) {
                std::fprintf(stderr, "ocrtool %s: bad language code '%s'\n", command, arguments[i].c_str());
                return false;
            }
        } else if (arguments[i] == "--resources" && i + 1 < arguments.size()) {
            *resources = arguments[++i];
        } else if (path->empty()) {
            *path = arguments[i];
        } else {
            // A second image name clears the first, so the check below prints the usage text.
            path->clear();
            break;
        }
    }
    if (path->empty() || *mask == 0) {
        std::fprintf(stderr, "usage: ocrtool %s IMAGE --lang CODE [--resources DIR]\n", command);
        return false;
    }
    *resources = ResourceFolder(*resources);
    return true;
}

StdoutToStderr::StdoutToStderr() {
    // Text already buffered must go out before the switch, or it would end up on standard error.
    std::fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    if (m_saved >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

StdoutToStderr::~StdoutToStderr() {
    // Flushed while the descriptor still points to standard error, so text printed during the
    // diversion doesn't reach the restored output.
    std::fflush(stdout);
    if (m_saved < 0) return;
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
}

}  // namespace ocrtool
