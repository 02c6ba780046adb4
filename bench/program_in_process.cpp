// A whole run of one program in this process: its main block on the
// headless host, started through the program's own start-up with the options
// a user would give, so that process start-up does not hide the work.
//
// Built once per program, with its sources: the build renames the program's
// main to pc_program_main, names the program in PC_PROGRAM_NAME and gives the
// keys of its largest run (its row's BENCH_KEYS) in PC_PROGRAM_BENCH_KEYS. The machine
// and the generator are reset by every run; the program's own variables by
// its main block, which every run checks by ending on the first run's screen.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "the_pc.h"

int pc_program_main(int argc, char* argv[]);

namespace {

// What a run leaves on screen, as one number: every pixel and every cell.
std::uint64_t screen_fingerprint(const pc::Machine& m) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint8_t byte) { h = (h ^ byte) * 1099511628211ull; };
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) mix(m.pixel(x, y));
    for (int row = 1; row <= pc::Machine::kRows; ++row)
        for (int column = 1; column <= pc::Machine::kColumns; ++column) mix(m.grid_char(column, row));
    return h;
}


int run_once(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return pc_program_main(static_cast<int>(args.size()), argv.data());
}

void BM_WholeRunInProcess(benchmark::State& state) {
    std::vector<std::string> args = {PC_PROGRAM_NAME, "--headless"};
    for (const char* option : {"--keys", PC_PROGRAM_BENCH_KEYS, "--clock", "10:00:00.00"}) args.push_back(option);
    const int first_code = run_once(args);
    const std::uint64_t first_screen = screen_fingerprint(pc::the_pc().machine);
    for (auto _ : state) {
        const int code = run_once(args);
        state.PauseTiming();
        if (code != first_code || screen_fingerprint(pc::the_pc().machine) != first_screen) {
            state.SkipWithError("a run ended unlike the first: some state outlives a run");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeRunInProcess)->Unit(benchmark::kMillisecond);

}  // namespace
