// How long a whole headless run takes with --record, as a process on the
// virtual clock: galton's 500 balls (100 s of program time, about 5000
// frames), with the GIF's size as a counter.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spawn_program.h"

namespace {

void BM_GaltonRecorded500Balls(benchmark::State& state) {
    const std::string gif = std::filesystem::temp_directory_path() / ("record_bench_" + std::to_string(getpid()) + ".gif");
    for (auto _ : state) {
        if (bench::run_headless("galton", {"--keys", "500\n", "--record", gif}) != 0) {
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
