// The 6-byte real of the old PC's language runtime, bit-exact.
//
// Layout of the 48 bits (as one integer, most significant first):
//   bit 47      sign (1 = negative)
//   bits 46..8  39 stored significand bits; a hidden leading 1 stands above them
//   bits 7..0   exponent, bias 129; exponent 0 means the value zero
// A value with exponent e and 40-bit significand sig (hidden bit included) is
//   (-1)^sign * sig * 2^(e - 129 - 39).
//
// No operation rounds: every result is cut to its first 40 significant bits,
// with the exact add/sub rule spelled out in real6.cpp. No host floating point
// is used anywhere in this type. What overflow, underflow and division by zero
// do is named once in real6_rules.h.
#pragma once

#include <cstdint>

namespace pc {

class Real {
public:
    // Zero.
    constexpr Real() = default;
    // Exact conversion from every 32-bit integer. Implicit, so that program
    // code mixes integers and reals without a cast at every step (`f = i * f`),
    // as the programs' arithmetic does throughout.
    Real(std::int32_t n);  // NOLINT(google-explicit-constructor)

    // The raw 48 bits, laid out as above.
    static constexpr Real from_bits(std::uint64_t raw) { Real z; z.raw_ = raw & kMask48; return z; }
    constexpr std::uint64_t bits() const { return raw_; }

    constexpr bool sign() const { return (raw_ >> 47) & 1; }
    constexpr int exp() const { return static_cast<int>(raw_ & 0xFF); }
    // The 40-bit significand with its hidden bit; 0 for zero.
    constexpr std::uint64_t sig() const {
        return exp() == 0 ? 0 : (((raw_ >> 8) & kStoredMask) | kHiddenBit);
    }
    constexpr bool is_zero() const { return exp() == 0; }

    static constexpr std::uint64_t kMask48 = (std::uint64_t{1} << 48) - 1;
    static constexpr std::uint64_t kStoredMask = (std::uint64_t{1} << 39) - 1;
    static constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
    static constexpr int kBias = 129;

private:
    std::uint64_t raw_ = 0;
};

Real operator+(Real a, Real b);
Real operator-(Real a, Real b);
Real operator*(Real a, Real b);
Real operator/(Real a, Real b);
Real operator-(Real a);

// Exact comparisons.
bool operator==(Real a, Real b);
bool operator!=(Real a, Real b);
bool operator<(Real a, Real b);
bool operator<=(Real a, Real b);
bool operator>(Real a, Real b);
bool operator>=(Real a, Real b);

// Conversion to an integer: toward zero, and to nearest with halves away from
// zero. The result is the low 32 bits of the exact integer (two's complement);
// the programs keep its low 16 bits.
std::int32_t real_to_int_trunc(Real a);
std::int32_t real_to_int_round(Real a);

// n * 2^pow2, exact whenever the result lies in the range of the type (every
// 32-bit n fits the significand); the rules of real6_rules.h apply beyond it.
// The random generator builds its seed / 2^32 with it.
Real real_from_scaled(std::uint32_t n, int pow2);

}  // namespace pc
