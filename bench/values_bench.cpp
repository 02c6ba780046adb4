// Speed of the value layer: one addition, multiplication and division of
// the 6-byte real, one real written with width 1 and 6 decimals, one step
// of the random generator. Targets: a division well under 30 ns, a written
// real well under 200 ns.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "numout.h"
#include "random.h"
#include "real6.h"

namespace {

using pc::Real;

// Operands of the kind the programs use: quotients in [0, 1] and small
// integers, cycled so that no result can be folded away.
struct Operands {
    static constexpr std::size_t kCount = 64;
    std::array<Real, kCount> a{}, b{};
    Operands() {
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < kCount; ++i) {
            a[i] = pc::next_random(seed) * Real(static_cast<std::int32_t>(i + 1));
            b[i] = Real(static_cast<std::int32_t>(3 + i)) / Real(7);
        }
    }
};

const Operands& operands() {
    static const Operands instance;
    return instance;
}

template <class Op>
void run_binary(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        Real z = op(o.a[i], o.b[i]);
        benchmark::DoNotOptimize(z);
        i = (i + 1) % Operands::kCount;
    }
}

void BM_RealAdd(benchmark::State& state) { run_binary(state, [](Real a, Real b) { return a + b; }); }
void BM_RealMultiply(benchmark::State& state) { run_binary(state, [](Real a, Real b) { return a * b; }); }
void BM_RealDivide(benchmark::State& state) { run_binary(state, [](Real a, Real b) { return a / b; }); }

void BM_FormatRealWidth1Decimals6(benchmark::State& state) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = pc::format_real(o.b[i] / Real(static_cast<std::int32_t>(i + 10)), 1, 6);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % Operands::kCount;
    }
}

// The same, without the division that makes the value.
void BM_FormatRealOnly(benchmark::State& state) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = pc::format_real(o.a[i], 1, 6);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % Operands::kCount;
    }
}

void BM_NextRandom(benchmark::State& state) {
    std::uint32_t seed = 0;
    for (auto _ : state) {
        Real r = pc::next_random(seed);
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

BENCHMARK(BM_RealAdd);
BENCHMARK(BM_RealMultiply);
BENCHMARK(BM_RealDivide);
BENCHMARK(BM_FormatRealWidth1Decimals6);
BENCHMARK(BM_FormatRealOnly);
BENCHMARK(BM_NextRandom);
