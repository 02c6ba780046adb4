// Start-up as whole processes, side by side with a C++ program that does
// nothing (bench/do_nothing.cpp, which loads the C++ runtime too): what a
// program costs before its work is what separates it from that one. A
// headless run loads no display, sound or terminal library, so the two
// should be within about a millisecond.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spawn_program.h"

namespace {

void start(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
    for (auto _ : state) {
        if (bench::run_program(program, args) != 0) {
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
