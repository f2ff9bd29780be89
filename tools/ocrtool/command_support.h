#pragma once

// Helpers the recognition subcommands share: the --lang argument, the
// resource folder and UTF-8 output.

#include <cstdint>
#include <string>
#include <vector>

namespace ocrtool {

// A bare language code reads horizontal lines; a larger value is a whole
// mode mask. False for anything else.
bool ParseMask(const std::string& text, uint32_t* mask);

// True when this engine build reads the lines of the mask's language code;
// otherwise false, with "the Arabic module is not built" (the module this
// build lacks) on stderr.
bool LanguageIsBuilt(const char* command, uint32_t mask);

// The engine's text (zero-ended UTF-16 units) as UTF-8.
std::string ToUtf8(const uint16_t* text);

// The resource folder to use: `given` (from --resources) when not empty, else
// $SKL_RESOURCE_DIR, the installed tree's folder beside the program, or the
// build's folder.
std::string ResourceFolder(const std::string& given);

// The arguments IMAGE --lang CODE [--resources DIR] of `command`: false, with
// the usage or the bad code on stderr, when they do not parse. `readCode`
// turns the code into the mask the command passes on. `resources` comes back
// as the folder to use (ResourceFolder).
bool ParseImageArguments(const std::vector<std::string>& arguments, const char* command,
                         bool (*readCode)(const std::string&, uint32_t*), std::string* path, uint32_t* mask,
                         std::string* resources);

// Sends standard output to standard error for the life of the scope, around
// the engine's calls: standard output carries only the command's result,
// whatever a stage might print. The engine's own progress and timing lines
// are off unless SKL_ENGINE_TRACE asks for them (base/engine_trace.h).
class StdoutToStderr {
public:
    StdoutToStderr();
    ~StdoutToStderr();
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;

private:
    int m_saved = -1;
};

}  // namespace ocrtool
