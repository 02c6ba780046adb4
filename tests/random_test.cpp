// The random generator: its first values from state 0, the exactness of
// seed / 2^32, the sequences that the programs' runs from state 0 show, and
// the seed taken from a time of day.
#include "random.h"

#include <gtest/gtest.h>

#include <string>

#include "exact_ref.h"
#include "numout.h"
#include "support/models.h"

namespace {

using pc::next_random;
using pc::Real;

// The 48 bits of state / 2^32, from the exact reference.
std::uint64_t exact_fraction_bits(std::uint32_t state) {
    exact::Value v = exact::from_integer(state);
    v.exp2 = -32;
    return exact::encode_cut(v);
}

TEST(Random, FirstValuesFromStateZero) {
    std::uint32_t seed = 0;
    const Real first = next_random(seed);
    EXPECT_EQ(seed, 1u);
    EXPECT_EQ(first, Real(1) / (Real(65536) * Real(65536)));
    const char* leading_digits[] = {"0.03138", "0.86105", "0.20258"};
    for (const char* digits : leading_digits) {
        EXPECT_EQ(pc::format_real(next_random(seed), 1, 5), digits);
    }
}

TEST(Random, EveryValueIsTheNewStateOver2To32Exactly) {
    std::uint32_t seed = 0;
    testing_support::GeneratorModel model;
    for (int i = 0; i < 100'000; ++i) {
        const Real r = next_random(seed);
        ASSERT_EQ(seed, model.next()) << "draw " << i;
        ASSERT_EQ(r.bits(), exact_fraction_bits(seed)) << "draw " << i;
    }
}

TEST(Random, TheStateWrapsModulo2To32) {
    std::uint32_t seed = 0xFFFF'FFFF;
    next_random(seed);
    EXPECT_EQ(seed, testing_support::GeneratorModel(0xFFFF'FFFF).next());
    EXPECT_EQ(seed, 4'160'191'484u);  // 2^32 - 134775813 + 1
}

TEST(Random, AHalfSplitsOnTheTopBitOfTheState) {
    // r < 0.5 exactly when the new state's top bit is clear, and r times a
    // small integer, truncated, equals state * k / 2^32 in integers.
    const Real half = Real(1) / Real(2);
    std::uint32_t seed = 0;
    for (int i = 0; i < 50'000; ++i) {
        const Real r = next_random(seed);
        ASSERT_EQ(r < half, (seed >> 31) == 0) << "draw " << i;
        for (std::int32_t k = 1; k <= 14; ++k) {
            ASSERT_EQ(pc::real_to_int_trunc(r * Real(k)), static_cast<std::int32_t>((std::uint64_t{seed} * k) >> 32))
                << "draw " << i << ", k = " << k;
        }
    }
}

TEST(Random, FirstBallsOfTheGaltonBoard) {
    // Each ball: seven draws, left for r < 0.5, from state 0.
    const char* falls[] = {"LLRLLRL", "LLLLLLR", "LLRLRLR", "RRLLLLL", "RLLLRLR"};
    const Real half = Real(1) / Real(2);
    std::uint32_t seed = 0;
    for (const char* expected : falls) {
        std::string fall;
        for (int level = 1; level <= 7; ++level) fall += next_random(seed) < half ? 'L' : 'R';
        EXPECT_EQ(fall, expected);
    }
}

// Positions 1 to n of the letters A, B, ... in the order of one shuffle:
// for i = 1 to n, exchange i with i + trunc(r * (n - i + 1)).
std::string shuffled_letters(int n, std::uint32_t& seed) {
    std::string row;
    for (int i = 0; i < n; ++i) row += static_cast<char>('A' + i);
    for (int i = 1; i <= n; ++i) {
        const Real r = next_random(seed);
        const int j = i + pc::real_to_int_trunc(r * Real(n - i + 1));
        std::swap(row[static_cast<std::size_t>(i - 1)], row[static_cast<std::size_t>(j - 1)]);
    }
    return row;
}

TEST(Random, ShufflesOfTheHatProblem) {
    std::uint32_t seed = 0;
    EXPECT_EQ(shuffled_letters(14, seed), "ABMFGLIEKDHCJN");
    seed = 0;
    EXPECT_EQ(shuffled_letters(3, seed), "ABC");  // the hats
    for (const char* friends : {"ABC", "ABC", "BAC", "ACB", "ACB"}) EXPECT_EQ(shuffled_letters(3, seed), friends);
}

TEST(Random, SeedFromTimeOfDay) {
    struct Case {
        int hour, minute, second, hundredths;
        std::uint32_t seed;
    };
    // second, hundredths, hour, minute: one byte each from the top.
    const Case cases[] = {
        {0, 0, 0, 0, 0x0000'0000},
        {1, 2, 3, 4, 0x0304'0102},
        {12, 30, 15, 50, 0x0F32'0C1E},
        {23, 59, 59, 99, 0x3B63'173B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::seed_from_time(c.hour, c.minute, c.second, c.hundredths), c.seed)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
    }
}

}  // namespace
