// Start-up as whole processes, side by side with a C++ program that does
// nothing (bench/do_nothing.cpp, which loads the C++ runtime too): what a
// program costs before its work is what separates it from that one. A
// headless run loads no display, sound or terminal library, so the two
// should be within about a millisecond.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

// Runs bin/<program> with `args`, its output sent nowhere; its exit code.
int run_process(const std::string& program, std::vector<std::string> args) {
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

void start(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
    for (auto _ : state) {
        if (run_process(program, args) != 0) {
            state.SkipWithError((program + " did not end with exit code 0").c_str());
            break;
        }
    }
}

void BM_DoNothing(benchmark::State& state) { start(state, "do_nothing", {}); }
void BM_HatsVersion(benchmark::State& state) { start(state, "hats", {"--version"}); }
void BM_GaltonOneBallHeadless(benchmark::State& state) { start(state, "galton", {"--headless", "--keys", "1\\n"}); }

BENCHMARK(BM_DoNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HatsVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaltonOneBallHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
