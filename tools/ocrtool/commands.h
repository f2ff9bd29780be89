#pragma once

// The subcommands of ocrtool. Each takes the arguments after its name and
// returns the process exit status: 0 success, 1 nothing found, 2 usage or
// input error.

#include <string>
#include <vector>

namespace ocrtool {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Arguments& arguments);
};

int RunBarcode(const Arguments& arguments);
int RunLine(const Arguments& arguments);
int RunWord(const Arguments& arguments);
int RunSnapshot(const Arguments& arguments);
int RunPhrase(const Arguments& arguments);
int RunPage(const Arguments& arguments);
int RunGroups(const Arguments& arguments);
int RunVersion(const Arguments& arguments);
int RunLanguages(const Arguments& arguments);

}  // namespace ocrtool
