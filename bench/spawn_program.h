// Starts one of the built programs as a whole process, as a user would, for
// the benchmarks that time start-up and whole runs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs bin/<program> with `args`, its output sent nowhere; its exit code,
// -1 when it could not start or did not exit.
inline int run_program(const std::string& program, std::vector<std::string> args) {
    std::string path = std::string(PC_BIN_DIR) + "/" + program;
    std::vector<char*> argv = {path.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same, headless.
inline int run_headless(const std::string& program, std::vector<std::string> options) {
    options.insert(options.begin(), "--headless");
    return run_program(program, std::move(options));
}

}  // namespace bench
