// What the 6-byte real does at the edges of its range.
//
// The old machine's programs never leave the range of the type, so these are
// this system's own choices, picked to keep every result deterministic and
// in line with "every result is cut toward zero in magnitude". The operation
// code in real6.cpp uses only these names. On input, every encoding with
// exponent 0 reads as zero, whatever its sign and fraction bits.
#pragma once

#include <cstdint>

namespace pc::real6_rules {

// The largest exponent field; a result whose cut value needs more has overflowed.
inline constexpr int kMaxExp = 255;

// The smallest exponent field of a nonzero value; a result that needs less has underflowed.
inline constexpr int kMinExp = 1;

// Overflow saturates: the result is the largest magnitude (exponent 255, all 40 significand bits set), sign kept.
inline constexpr std::uint64_t kOverflowMagnitude = 0x7FFF'FFFF'FFFF;

// Underflow gives zero (its sign is dropped, see kZeroBits): a magnitude below 2^-128 is cut to 0.
inline constexpr std::uint64_t kUnderflowBits = 0;

// Zero has one result encoding, all 48 bits clear: cancellation, underflow, a product with zero and -0 all give it.
inline constexpr std::uint64_t kZeroBits = 0;

// A nonzero value divided by zero gives the overflow magnitude with the dividend's sign.
inline constexpr std::uint64_t kDivideByZeroMagnitude = kOverflowMagnitude;

// Zero divided by zero gives zero.
inline constexpr std::uint64_t kZeroOverZeroBits = kZeroBits;

}  // namespace pc::real6_rules
