// How long whole headless runs of the three programs take as processes, on
// the virtual clock, started as a user would: the largest run of each.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spawn_program.h"

namespace {

// Where a run's --data goes: a file in the folder for temporary files.
std::string DataPath(const std::string& program) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/pc_bench_" + std::to_string(getpid()) + "_" + program + ".csv";
}

void WholeRun(benchmark::State& state, const std::string& program, const std::vector<std::string>& options) {
    for (auto _ : state) {
        if (bench::run_headless(program, options) != 0) {
            state.SkipWithError((program + " did not end with exit code 0").c_str());
            break;
        }
    }
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        if (options[i] == "--data") std::remove(options[i + 1].c_str());
    }
}

// 32766 trials with 5 friends; the final key is typed during the trials.
void BM_HatsWholeRun(benchmark::State& state) { WholeRun(state, "hats", {"--keys", "x32766\n5\n{wait 10}y"}); }
// 32767 throws at a fixed time of day.
void BM_DiceWholeRun(benchmark::State& state) {
    WholeRun(state, "dice", {"--keys", "32767\n", "--clock", "10:00:00.00"});
}
// 1499 balls.
void BM_GaltonWholeRun(benchmark::State& state) { WholeRun(state, "galton", {"--keys", "1499\n"}); }

// The same runs writing --data: a row flushed for every trial.
void BM_HatsWholeRunWithData(benchmark::State& state) {
    WholeRun(state, "hats", {"--keys", "x32766\n5\n{wait 10}y", "--data", DataPath("hats")});
}
void BM_DiceWholeRunWithData(benchmark::State& state) {
    WholeRun(state, "dice", {"--keys", "32767\n", "--clock", "10:00:00.00", "--data", DataPath("dice")});
}
void BM_GaltonWholeRunWithData(benchmark::State& state) {
    WholeRun(state, "galton", {"--keys", "1499\n", "--data", DataPath("galton")});
}

BENCHMARK(BM_HatsWholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiceWholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaltonWholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HatsWholeRunWithData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiceWholeRunWithData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaltonWholeRunWithData)->Unit(benchmark::kMillisecond);

}  // namespace
