// How long whole headless runs of the programs take as processes, on
// the virtual clock, started as a user would: the largest run of each.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "program_runs.h"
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

// Each program's largest run, and the same writing --data (a row flushed
// for every trial), at a fixed time of day.
const bool registered = [] {
    for (const pc_table::ProgramRuns& run : pc_table::kProgramRuns) {
        const std::string program = run.program;
        const std::vector<std::string> options = {"--keys", run.bench_keys, "--clock", "10:00:00.00"};
        std::vector<std::string> with_data = options;
        with_data.insert(with_data.end(), {"--data", DataPath(program)});
        benchmark::RegisterBenchmark(("WholeRun/" + program).c_str(),
                                     [=](benchmark::State& state) { WholeRun(state, program, options); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WholeRunWithData/" + program).c_str(),
                                     [=](benchmark::State& state) { WholeRun(state, program, with_data); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
