// The runtime's random generator: a 32-bit linear congruential state.
#pragma once

#include <cstdint>

#include "real6.h"

namespace pc {

// One step: seed = seed * 134775813 + 1 (mod 2^32); returns seed / 2^32 exactly.
Real next_random(std::uint32_t& seed);

// The seed that Randomize takes from a time of day:
// second * 2^24 + hundredths * 2^16 + hour * 2^8 + minute.
std::uint32_t seed_from_time(int hour, int minute, int second, int hundredths);

}  // namespace pc
