// Number output: integers in minimal width, reals with width and decimals.
//
// A real is written from its first 12 significant decimal digits, cut and not
// rounded, with its decimal exponent p (value = d1.d2d3... * 10^p). Of these,
// the first decimals + p + 1 (at most 11) are kept and rounded at the first
// dropped digit (5 or more goes up, carrying leftwards); the integer part and
// the decimals are then filled with zeros past the digits kept.
//
// The digits are exact: the value sig * 2^(exp - 168) is scaled by a power of
// ten in 128-bit integer arithmetic, with no host floating point. Values below
// 10^-12 need no digits at all, since even 11 decimals keep none of them.
#include "numout.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "bits.h"

namespace pc {
namespace {

using bits::u128;

constexpr int kCutDigits = 12;   // significant digits taken from the value
constexpr int kMaxKept = 11;     // digits kept at most after rounding
constexpr int kMaxDecimals = 11;
constexpr std::uint64_t kTwelveDigitLimit = 1'000'000'000'000;  // 10^12
// Binary order floor(log2 |x|) = exp - 129; below -40 the value is under 10^-12.
constexpr int kLowestOrderWithDigits = -40;

constexpr std::array<u128, 39> make_powers_of_ten() {
    std::array<u128, 39> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}
constexpr std::array<u128, 39> kPowersOfTen = make_powers_of_ten();

// The first 12 significant digits of |x| (cut) as an integer in
// [10^11, 10^12), and the decimal exponent of the first of them.
struct LeadingDigits {
    std::uint64_t digits;
    int exp10;
};

// floor(log10(2^order)) or one or two below it, for |order| <= 128:
// never above, which is all that leading_digits() needs.
constexpr int low_estimate_of_log10_pow2(int order) {
    return ((order * 1233) >> 12) - 1;  // 1233 / 4096 is just below log10(2)
}

// floor(sig * 2^pow2 * 10^pow10) for what leading_digits() passes: pow10
// from -25 to 25, pow2 from -79 to 87, a positive pow10 only with pow2 <= 4
// and a negative one only with pow2 >= 5, so that nothing needs over 128 bits.
u128 scale_exactly(std::uint64_t sig, int pow2, int pow10) {
    if (pow10 < 0) return (u128{sig} << pow2) / kPowersOfTen[static_cast<std::size_t>(-pow10)];
    const u128 scaled = u128{sig} * kPowersOfTen[static_cast<std::size_t>(pow10)];
    return pow2 >= 0 ? scaled << pow2 : scaled >> -pow2;
}

// For a nonzero x of binary order at least kLowestOrderWithDigits.
LeadingDigits leading_digits(Real x) {
    const int order = x.exp() - Real::kBias;
    const int pow2 = x.exp() - (Real::kBias + 39);
    int exp10 = low_estimate_of_log10_pow2(order);
    u128 digits = scale_exactly(x.sig(), pow2, (kCutDigits - 1) - exp10);
    // The estimate may be low by a few: each step drops one digit (cut).
    while (digits >= kTwelveDigitLimit) {
        digits /= 10;
        ++exp10;
    }
    return {static_cast<std::uint64_t>(digits), exp10};
}

// |x| rounded to `decimals` decimals: the digits kept, as one integer (0 when
// none is kept), followed by `zeros_after` zeros down to the last decimal.
struct RoundedDigits {
    std::uint64_t kept = 0;
    int zeros_after = 0;
};

RoundedDigits round_to_decimals(Real x, int decimals) {
    if (x.is_zero() || x.exp() - Real::kBias < kLowestOrderWithDigits) return {};
    const LeadingDigits lead = leading_digits(x);
    const int wanted = decimals + lead.exp10 + 1;
    if (wanted < 0) return {};
    const int kept_count = std::min(wanted, kMaxKept);
    // The digits kept and the first one dropped, with one division.
    const auto with_dropped = lead.digits / static_cast<std::uint64_t>(kPowersOfTen[kCutDigits - kept_count - 1]);
    RoundedDigits rounded;
    rounded.kept = with_dropped / 10;
    // A carry out of the first digit makes kept 10^kept_count: the digit 1
    // one place higher, followed by zeros, so the zeros after stay the same.
    if (with_dropped % 10 >= 5) ++rounded.kept;
    rounded.zeros_after = lead.exp10 + 1 - kept_count + decimals;
    return rounded;
}

// Writes the rounded digits with a "." before the last `decimals` of them and
// at least one digit before it; returns the end of the text.
char* write_fixed_point(char* out, RoundedDigits rounded, int decimals) {
    char kept[24];  // at most 12 digits; zeros_after zeros follow them
    const int kept_count =
        rounded.kept == 0 ? 0 : static_cast<int>(std::to_chars(kept, kept + sizeof kept, rounded.kept).ptr - kept);
    const int zeros = rounded.kept == 0 ? 0 : rounded.zeros_after;
    const auto digit = [&](int i) { return i < kept_count ? kept[i] : '0'; };
    const int digit_count = kept_count + zeros;
    const int integer_count = digit_count - decimals;
    if (integer_count > 0) {
        for (int i = 0; i < integer_count; ++i) *out++ = digit(i);
    } else {
        *out++ = '0';
    }
    if (decimals == 0) return out;
    *out++ = '.';
    if (integer_count < 0) out = std::fill_n(out, -integer_count, '0');
    for (int i = std::max(integer_count, 0); i < digit_count; ++i) *out++ = digit(i);
    return out;
}

std::string pad_left(const char* text, std::size_t length, int width) {
    const auto field_width = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t padding = field_width > length ? field_width - length : 0;
    std::string field(padding, ' ');
    field.append(text, length);
    return field;
}

}  // namespace

char* write_integer(char* out, std::int32_t n) { return std::to_chars(out, out + kLongestInteger, n).ptr; }

char* write_real(char* out, Real x, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (x.sign() && !x.is_zero()) *out++ = '-';
    return write_fixed_point(out, round_to_decimals(x, decimals), decimals);
}

std::string format_integer(std::int32_t n) {
    char text[kLongestInteger];
    return std::string(text, write_integer(text, n));
}

std::string format_real(Real x, int width, int decimals) {
    char text[kLongestReal];
    const char* end = write_real(text, x, decimals);
    return pad_left(text, static_cast<std::size_t>(end - text), width);
}

}  // namespace pc
