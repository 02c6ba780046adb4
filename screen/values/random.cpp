// The runtime's random generator: a linear congruential step on 32 bits.
#include "random.h"

namespace pc {

namespace {
constexpr std::uint32_t kMultiplier = 134775813;
constexpr std::uint32_t kIncrement = 1;
}  // namespace

Real next_random(std::uint32_t& seed) {
    // Unsigned arithmetic wraps, which is the reduction mod 2^32.
    seed = seed * kMultiplier + kIncrement;
    // Every 32-bit state fits the 40-bit significand: seed / 2^32 is exact.
    return real_from_scaled(seed, -32);
}

std::uint32_t seed_from_time(int hour, int minute, int second, int hundredths) {
    const auto part = [](int field) { return static_cast<std::uint32_t>(field); };
    return (part(second) << 24) + (part(hundredths) << 16) + (part(hour) << 8) + part(minute);
}

}  // namespace pc
