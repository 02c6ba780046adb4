// The 6-byte real: four operations, comparisons and conversions.
//
// Every operation works on integer significands and ends in cut_and_pack(),
// the only place where a result is cut to 40 bits and fitted to the exponent
// range. The value of (sign, exp, sig) there is (-1)^sign * sig * 2^(exp - 168)
// for an integer sig of any width, the same reading as the stored format.
//
// Addition and subtraction keep no guard bits: the operand with the smaller
// exponent is shifted right and loses the bits shifted out before the exact
// sum or difference is formed. A subtraction can therefore land above the
// exact difference (1 - 3 * 2^-42 gives exactly 1), while a sum, a product
// and a quotient never exceed the exact value in magnitude.
#include "real6.h"

#include "bits.h"
#include "real6_rules.h"

namespace pc {
namespace {

using bits::u128;
namespace rules = real6_rules;

constexpr int kSigBits = 40;
// Exponent field at which the significand reads as an integer: sig * 2^0.
constexpr int kIntegerExp = Real::kBias + kSigBits - 1;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 47;

constexpr std::uint64_t sign_bits(bool sign) { return sign ? kSignBit : 0; }

Real signed_magnitude(bool sign, std::uint64_t magnitude_bits) {
    return Real::from_bits(sign_bits(sign) | magnitude_bits);
}

Real zero() { return Real::from_bits(rules::kZeroBits); }

// Any encoding with exponent 0 is zero; results carry the one zero encoding.
Real canonical(Real a) { return a.is_zero() ? zero() : a; }

// Cuts (-1)^sign * sig * 2^(exp - 168) to its first 40 significant bits by
// dropping the bits below them, then applies the range rules.
Real cut_and_pack(bool sign, int exp, u128 sig) {
    if (sig == 0) return zero();
    const int shift = bits::top_bit_index(sig) - (kSigBits - 1);
    sig = shift >= 0 ? sig >> shift : sig << -shift;
    exp += shift;
    if (exp > rules::kMaxExp) return signed_magnitude(sign, rules::kOverflowMagnitude);
    if (exp < rules::kMinExp) return Real::from_bits(rules::kUnderflowBits);
    const auto stored = static_cast<std::uint64_t>(sig) & Real::kStoredMask;
    return signed_magnitude(sign, (stored << 8) | static_cast<std::uint64_t>(exp));
}

// |a| + |b| with the given sign; both nonzero.
Real add_magnitudes(bool sign, Real a, Real b) {
    if (a.exp() < b.exp()) return add_magnitudes(sign, b, a);
    const int exp_gap = a.exp() - b.exp();
    const u128 sum = u128{a.sig()} + bits::shift_right_dropping(b.sig(), exp_gap);
    return cut_and_pack(sign, a.exp(), sum);
}

// (-1)^sign * (|a| - |b|); both nonzero. The operand with the larger
// magnitude keeps its bits, so the difference is never negative.
Real subtract_magnitudes(bool sign, Real a, Real b) {
    const bool b_is_larger =
        b.exp() > a.exp() || (b.exp() == a.exp() && b.sig() > a.sig());
    if (b_is_larger) return subtract_magnitudes(!sign, b, a);
    const int exp_gap = a.exp() - b.exp();
    const u128 difference = a.sig() - bits::shift_right_dropping(b.sig(), exp_gap);
    return cut_and_pack(sign, a.exp(), difference);
}

// a + (-1)^b_negative * |b|: the shared body of + and -.
Real add_signed(Real a, bool b_negative, Real b) {
    if (b.is_zero()) return canonical(a);
    if (a.is_zero()) return signed_magnitude(b_negative, b.bits() & ~kSignBit);
    if (a.sign() == b_negative) return add_magnitudes(a.sign(), a, b);
    return subtract_magnitudes(a.sign(), a, b);
}

// floor(sig_a * 2^40 / sig_b) for 40-bit significands. On x86-64, one
// division of the 80-bit dividend by the 64-bit divisor: its high half,
// below 2^16, is less than the divisor (at least 2^39), so the quotient fits
// in 64 bits; a compiler would make a library call of it. Elsewhere, two
// 64-bit divisions of 20 quotient bits each: the same quotient.
std::uint64_t divide_significands(std::uint64_t sig_a, std::uint64_t sig_b) {
#if defined(__x86_64__)
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : [divisor] "rm"(sig_b), "a"(sig_a << 40), "d"(sig_a >> 24));
    return quotient;
#else
    const std::uint64_t high_dividend = sig_a << 20;
    const std::uint64_t high = high_dividend / sig_b;
    const std::uint64_t low = ((high_dividend % sig_b) << 20) / sig_b;
    return (high << 20) | low;
#endif
}

// floor(|a|), or floor(|a| + 1/2) with add_half, modulo 2^64.
std::uint64_t integer_magnitude(Real a, bool add_half) {
    if (a.is_zero()) return 0;
    const int shift = a.exp() - kIntegerExp;
    if (shift >= 0) return shift >= 64 ? 0 : a.sig() << shift;
    if (!add_half) return bits::shift_right_dropping(a.sig(), -shift);
    return (bits::shift_right_dropping(a.sig(), -shift - 1) + 1) >> 1;
}

// The low 32 bits of (-1)^sign * magnitude, as a two's complement integer.
std::int32_t low_32_bits(bool sign, std::uint64_t magnitude) {
    const auto low = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(sign ? 0u - low : low);
}

// A signed integer that orders values as the reals they stand for.
std::int64_t order_key(Real a) {
    if (a.is_zero()) return 0;
    const auto magnitude = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(a.exp()) << 39) | (a.sig() & Real::kStoredMask));
    return a.sign() ? -magnitude : magnitude;
}

}  // namespace

// An int has at most 32 significant bits: its significand is the magnitude
// shifted up to 40 bits, nothing is cut and the exponent is always in range,
// which is what cut_and_pack() gives it, with 64-bit arithmetic only.
Real::Real(std::int32_t n) {
    if (n == 0) {
        raw_ = zero().bits();
        return;
    }
    const bool sign = n < 0;
    const std::uint64_t magnitude =
        sign ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(n))
             : static_cast<std::uint64_t>(n);
    const int shift = bits::count_leading_zeros(magnitude) - (64 - kSigBits);
    const std::uint64_t stored = (magnitude << shift) & Real::kStoredMask;
    raw_ = sign_bits(sign) | (stored << 8) | static_cast<std::uint64_t>(kIntegerExp - shift);
}

Real operator+(Real a, Real b) { return add_signed(a, b.sign(), b); }

Real operator-(Real a, Real b) { return add_signed(a, !b.sign(), b); }

Real operator*(Real a, Real b) {
    if (a.is_zero() || b.is_zero()) return zero();
    const u128 product = u128{a.sig()} * b.sig();
    return cut_and_pack(a.sign() != b.sign(), a.exp() + b.exp() - kIntegerExp, product);
}

Real operator/(Real a, Real b) {
    if (b.is_zero()) {
        if (a.is_zero()) return Real::from_bits(rules::kZeroOverZeroBits);
        return signed_magnitude(a.sign(), rules::kDivideByZeroMagnitude);
    }
    if (a.is_zero()) return zero();
    // The quotient carries 40 or 41 bits; its value is q * 2^(ea - eb - 40).
    const std::uint64_t quotient = divide_significands(a.sig(), b.sig());
    return cut_and_pack(a.sign() != b.sign(), a.exp() - b.exp() + kIntegerExp - kSigBits,
                        quotient);
}

Real operator-(Real a) {
    if (a.is_zero()) return zero();
    return Real::from_bits(a.bits() ^ kSignBit);
}

bool operator==(Real a, Real b) { return order_key(a) == order_key(b); }
bool operator!=(Real a, Real b) { return order_key(a) != order_key(b); }
bool operator<(Real a, Real b) { return order_key(a) < order_key(b); }
bool operator<=(Real a, Real b) { return order_key(a) <= order_key(b); }
bool operator>(Real a, Real b) { return order_key(a) > order_key(b); }
bool operator>=(Real a, Real b) { return order_key(a) >= order_key(b); }

std::int32_t real_to_int_trunc(Real a) {
    return low_32_bits(a.sign(), integer_magnitude(a, false));
}

std::int32_t real_to_int_round(Real a) {
    return low_32_bits(a.sign(), integer_magnitude(a, true));
}

Real real_from_scaled(std::uint32_t n, int pow2) {
    // Far beyond the exponent range the result is settled; the clamp keeps
    // the exponent arithmetic inside int.
    constexpr int kFarBeyondRange = 1000;
    if (pow2 > kFarBeyondRange) pow2 = kFarBeyondRange;
    if (pow2 < -kFarBeyondRange) pow2 = -kFarBeyondRange;
    return cut_and_pack(false, kIntegerExp + pow2, n);
}

}  // namespace pc
