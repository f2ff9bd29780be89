// ocrtool <command> [arguments]: the engine's calls from the shell.

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "process_memory.h"

namespace {

// main compares names in this order and Usage prints the same rows, so a command added here is
// both dispatched and listed. Each function returns the process's exit status.
const ocrtool::Command kCommands[] = {
    {"barcode", "barcode IMAGE.bmp [--mode MASK]   read a one-dimensional barcode", ocrtool::RunBarcode},
    {"line", "line IMAGE --lang CODE [--resources DIR]   print the text of the image's lines", ocrtool::RunLine},
    {"word", "word IMAGE X Y --lang CODE [--resources DIR]   print the word at a point of the image", ocrtool::RunWord},
    {"snapshot", "snapshot IMAGE [--angle DEGREES] --lang CODE [--resources DIR]   print the lines of a turned picture",
     ocrtool::RunSnapshot},
    {"phrase", "phrase IMAGE --lang CODE [--resources DIR]   print the text of a strip's central line",
     ocrtool::RunPhrase},
    {"page", "page IMAGE --lang CODE [--resources DIR]   print the text blocks of a whole page", ocrtool::RunPage},
    {"groups", "groups IMAGE --lang CODE [--resources DIR] [--dump DIR]   read the page group by group",
     ocrtool::RunGroups},
    {"version", "version                           print the engine's version", ocrtool::RunVersion},
    {"languages", "languages                         list the recognition languages and their mode masks",
     ocrtool::RunLanguages},
};

// Returns 2, the status main passes on both for a missing command and for an unknown one.
int Usage() {
    std::fprintf(stderr, "usage: ocrtool <command> [arguments]\n\ncommands:\n");
    for (const auto& c : kCommands) std::fprintf(stderr, "  %s\n", c.usage);
    std::fprintf(stderr, "\nSKL_ENGINE_TRACE=1 writes the engine's progress and timing lines to stderr.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const auto& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // The allocator has to be tuned before the command makes its large allocations. Doing it
        // after the name matched spares a mistyped command the set-up.
        ocrtool::PrepareWorkHeap();
        // The command sees only what follows its name: "word a.bmp 10 20" passes three strings.
        // With argc 2 the range is empty.
        const int status = c.run(ocrtool::Arguments(argv + 2, argv + argc));
        // Normally ends the process here; the return below is reached only in an address-sanitizer
        // build.
        ocrtool::LeaveProcess(status);
        return status;
    }
    std::fprintf(stderr, "ocrtool: unknown command '%s'\n", argv[1]);
    return Usage();
}
