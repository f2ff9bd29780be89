/*
 * Starts a program with its output on a pipe, reads that pipe to its end, then reaps the process
 * and takes its times. The order matters: waiting before reading could hang on a child blocked by
 * a full pipe. A failed pipe or spawn returns a result with started still false.
 */
#include "bench/lineocr/timed_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace lineocr {

ProcessResult RunTimed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    ProcessResult result;
    std::vector<char*> args;
    // These pointers refer to the caller's strings, which must stay unchanged until the spawn
    // returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The added entries come first: the first of two equal names wins.
    std::vector<char*> env;
    for (const std::string& e : extraEnv) env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps children started by other threads from inheriting this write end and
    // delaying the end of file. The dup2 copy on standard output does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own write end, the read loop would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so parallel runs do not mix their CPU times.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// The signal is tested first because a signalled process keeps exitStatus at -1, which would
// otherwise be reported as an exit status.
std::string UnexpectedEnd(const ProcessResult& result) {
    if (!result.started) return "not started";
    if (result.signal != 0) return "signal " + std::to_string(result.signal);
    if (result.exitStatus != 0 && result.exitStatus != 1) return "exit status " + std::to_string(result.exitStatus);
    return {};
}

}  // namespace lineocr
