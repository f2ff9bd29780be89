#pragma once

// Runs a program the way a shell user would (a new process, its standard
// output captured) and measures it: wall time from start to exit and the CPU
// time it used.

#include <string>
#include <vector>

namespace lineocr {

struct ProcessResult {
    bool started = false;
    int exitStatus = -1;  // -1 when the program did not exit normally
    int signal = 0;       // the signal that ended it, 0 when none did
    std::string output;   // its standard output; standard error is dropped
    double wallMs = 0;
    double cpuMs = 0;  // user and system time of the process
};

// argv[0] is the program (looked up in PATH when it has no slash); extraEnv
// entries ("NAME=value") are added to the environment.
ProcessResult RunTimed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

// How a run ended beyond the readers' own statuses (0 text, 1 no text): "not
// started", "signal N" or "exit status N"; empty when it ended with 0 or 1.
std::string UnexpectedEnd(const ProcessResult& result);

}  // namespace lineocr
