// How long a whole headless run takes with --record, as a process on the
// virtual clock: galton's 500 balls (100 s of program time, about 5000
// frames), with the GIF's size as a counter.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

int RunHeadless(const std::string& program, const std::vector<std::string>& options) {
    const std::string path = std::string(PC_BIN_DIR) + "/" + program;
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>("--headless")};
    for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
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

void BM_GaltonRecorded500Balls(benchmark::State& state) {
    const std::string gif = std::filesystem::temp_directory_path() / ("record_bench_" + std::to_string(getpid()) + ".gif");
    for (auto _ : state) {
        if (RunHeadless("galton", {"--keys", "500\n", "--record", gif}) != 0) {
            state.SkipWithError("galton did not end with exit code 0");
            break;
        }
    }
    std::error_code error;
    state.counters["gif_bytes"] = static_cast<double>(std::filesystem::file_size(gif, error));
    std::remove(gif.c_str());
}

BENCHMARK(BM_GaltonRecorded500Balls)->Unit(benchmark::kMillisecond);

}  // namespace
