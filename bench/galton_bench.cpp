// How long a whole headless run of the Galton board takes as a process:
// 1499 balls on the virtual clock, started as a user would.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

// Runs the program with its output sent nowhere; returns its exit code.
int RunHeadless(const std::string& program, const std::string& keys) {
    const std::string path = std::string(PC_BIN_DIR) + "/" + program;
    const char* argv[] = {path.c_str(), "--headless", "--keys", keys.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_GaltonWholeRun(benchmark::State& state) {
    for (auto _ : state) {
        if (RunHeadless("galton", "1499\n") != 0) {
            state.SkipWithError("galton did not end with exit code 0");
            break;
        }
    }
}
BENCHMARK(BM_GaltonWholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
