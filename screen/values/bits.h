// Small bit primitives shared by the 6-byte real and its number output.
//
// Only what the value layer needs: a right shift that simply loses the bits
// shifted out (no sticky bit, no rounding, any shift count), and the position
// of the top set bit of 64- and 128-bit integers.
#pragma once

#include <bit>
#include <cstdint>

namespace pc::bits {

using u128 = unsigned __int128;

// x >> count for any count >= 0: the bits shifted out are dropped, and a
// count of 64 or more leaves nothing (a plain >> would be undefined there).
constexpr std::uint64_t shift_right_dropping(std::uint64_t x, int count) {
    return count >= 64 ? 0 : x >> count;
}

// The same for 128-bit integers.
constexpr u128 shift_right_dropping(u128 x, int count) {
    return count >= 128 ? 0 : x >> count;
}

// Leading zero bits of x; 64 for zero.
constexpr int count_leading_zeros(std::uint64_t x) {
    return std::countl_zero(x);
}

// Leading zero bits of x; 128 for zero.
constexpr int count_leading_zeros(u128 x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? count_leading_zeros(high)
                     : 64 + count_leading_zeros(static_cast<std::uint64_t>(x));
}

// Index of the highest set bit of a nonzero x (0 for x == 1).
constexpr int top_bit_index(u128 x) {
    return 127 - count_leading_zeros(x);
}

}  // namespace pc::bits
