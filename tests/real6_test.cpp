// The 6-byte real against an exact reference: every operation over the
// boundary values crossed with each other and over a million weighted random
// operands (64 million with PC_DEEP_TESTS set), then the results that the
// three programs depend on.
#include "real6.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "exact_ref.h"
#include "mismatch_log.h"
#include "operand_source.h"
#include "real6_rules.h"

namespace {

using operands::hex;
using reference::MismatchLog;
using reference::Shown;
using pc::Real;
namespace rules = pc::real6_rules;

constexpr long kQuickRandomCount = 1'000'000;

// ---- The reference: the rules of the type applied to exact values ----

// a + b: the operand with the smaller exponent loses its bits below the last
// significand bit of the other, then the exact sum is cut to 40 bits.
std::uint64_t reference_add(std::uint64_t a, std::uint64_t b) {
    if ((a & 0xFF) < (b & 0xFF)) std::swap(a, b);
    const exact::Value larger = exact::decode(a);
    exact::Value smaller = exact::decode(b);
    if (!larger.num.is_zero()) smaller = exact::cut_to_multiple(smaller, larger.exp2);
    return exact::encode_cut(exact::add(larger, smaller));
}

std::uint64_t reference_subtract(std::uint64_t a, std::uint64_t b) {
    return reference_add(a, b ^ (std::uint64_t{1} << 47));
}

std::uint64_t reference_multiply(std::uint64_t a, std::uint64_t b) {
    return exact::encode_cut(exact::multiply(exact::decode(a), exact::decode(b)));
}

std::uint64_t reference_divide(std::uint64_t a, std::uint64_t b) {
    const exact::Value dividend = exact::decode(a), divisor = exact::decode(b);
    if (divisor.num.is_zero()) {
        if (dividend.num.is_zero()) return rules::kZeroOverZeroBits;
        return (dividend.negative ? std::uint64_t{1} << 47 : 0) | rules::kDivideByZeroMagnitude;
    }
    return exact::encode_cut(exact::divide(dividend, divisor));
}

// The low 32 bits of the exact integer, two's complement.
std::int32_t low_32_bits(const exact::Nat& magnitude, bool negative) {
    const auto low = static_cast<std::uint32_t>(magnitude.low64());
    return static_cast<std::int32_t>(negative ? 0u - low : low);
}

std::int32_t reference_trunc(std::uint64_t a) {
    const exact::Value v = exact::decode(a);
    return low_32_bits(exact::floor_magnitude(v), v.negative);
}

// Halves away from zero: floor(|a| + 1/2) with the sign of a.
std::int32_t reference_round(std::uint64_t a) {
    const exact::Value v = exact::decode(a);
    exact::Value half;
    half.num = exact::Nat(1);
    half.exp2 = -1;
    exact::Value magnitude = v;
    magnitude.negative = false;
    return low_32_bits(exact::floor_magnitude(exact::add(magnitude, half)), v.negative);
}

// ---- Compare loops, one per shape of operation ----

using BinaryOp = std::function<Real(Real, Real)>;
using BinaryRef = std::function<std::uint64_t(std::uint64_t, std::uint64_t)>;

void check_binary(MismatchLog& log, const BinaryOp& op, const BinaryRef& ref, std::uint64_t a,
                  std::uint64_t b) {
    const std::uint64_t got = op(Real::from_bits(a), Real::from_bits(b)).bits();
    const std::uint64_t expected = ref(a, b);
    log.check(got, expected, [&] { return Shown{hex(a) + " " + hex(b), hex(got), hex(expected)}; });
}

// Every boundary value with every other, then random pairs: independent ones
// and, for the alignment cases, ones with exponents a chosen distance apart.
void check_binary_everywhere(const std::string& name, const BinaryOp& op, const BinaryRef& ref,
                             std::uint64_t seed, bool pair_near_exponents) {
    MismatchLog log(name);
    const std::vector<std::uint64_t> boundary = operands::boundary_values();
    for (std::uint64_t a : boundary) {
        for (std::uint64_t b : boundary) check_binary(log, op, ref, a, b);
    }
    operands::Source source(seed);
    const long count = operands::random_count(kQuickRandomCount);
    for (long i = 0; i < count; ++i) {
        const std::uint64_t a = source.value();
        const std::uint64_t b = pair_near_exponents && source.one_in(2) ? source.value_near(a) : source.value();
        check_binary(log, op, ref, a, b);
    }
}

TEST(RealReference, Addition) {
    check_binary_everywhere("add", [](Real a, Real b) { return a + b; }, reference_add, 1, true);
}

TEST(RealReference, Subtraction) {
    check_binary_everywhere("sub", [](Real a, Real b) { return a - b; }, reference_subtract, 2, true);
}

TEST(RealReference, Multiplication) {
    check_binary_everywhere("mul", [](Real a, Real b) { return a * b; }, reference_multiply, 3, false);
}

TEST(RealReference, Division) {
    check_binary_everywhere("div", [](Real a, Real b) { return a / b; }, reference_divide, 4, false);
}

TEST(RealReference, Comparisons) {
    MismatchLog log("compare");
    operands::Source source(5);
    const auto check = [&log](std::uint64_t a, std::uint64_t b) {
        const Real x = Real::from_bits(a), y = Real::from_bits(b);
        const int order = exact::compare(exact::decode(a), exact::decode(b));
        // The answers of < <= == != >= > as six characters 0 or 1.
        const auto answers = [](bool lt, bool le, bool eq, bool ne, bool ge, bool gt) {
            std::string text;
            for (bool answer : {lt, le, eq, ne, ge, gt}) text += answer ? '1' : '0';
            return text;
        };
        const std::string got = answers(x < y, x <= y, x == y, x != y, x >= y, x > y);
        const std::string expected =
            answers(order < 0, order <= 0, order == 0, order != 0, order >= 0, order > 0);
        log.check(got, expected, [&] {
            return Shown{hex(a) + " " + hex(b) + " (< <= == != >= >)", got, expected};
        });
    };
    const std::vector<std::uint64_t> boundary = operands::boundary_values();
    for (std::uint64_t a : boundary) {
        for (std::uint64_t b : boundary) check(a, b);
    }
    const long count = operands::random_count(kQuickRandomCount);
    for (long i = 0; i < count; ++i) {
        const std::uint64_t a = source.value();
        check(a, source.one_in(2) ? source.value_near(a) : source.value());
    }
}

// Values whose integer part is interesting: exponents where a value needs up
// to 31, 32 or more bits, and small ones around the halves.
std::uint64_t integer_like_value(operands::Source& source) {
    if (source.one_in(4)) return source.value();
    const int exp = 120 + source.below(100);  // from 2^-9 to 2^90
    return operands::make_bits(source.one_in(2), exp, source.sig());
}

TEST(RealReference, ConversionToInteger) {
    MismatchLog log("trunc/round");
    const auto check = [&log](std::uint64_t a) {
        const Real x = Real::from_bits(a);
        const std::pair<std::int32_t, std::int32_t> got{pc::real_to_int_trunc(x), pc::real_to_int_round(x)};
        const std::pair<std::int32_t, std::int32_t> expected{reference_trunc(a), reference_round(a)};
        log.check(got, expected, [&] {
            const auto text = [](std::pair<std::int32_t, std::int32_t> p) {
                return "trunc " + std::to_string(p.first) + " round " + std::to_string(p.second);
            };
            return Shown{hex(a), text(got), text(expected)};
        });
    };
    for (std::uint64_t a : operands::boundary_values()) check(a);
    operands::Source source(6);
    const long count = operands::random_count(kQuickRandomCount);
    for (long i = 0; i < count; ++i) check(integer_like_value(source));
}

TEST(RealReference, ConversionFromIntegerAndNegation) {
    MismatchLog log("from int / negate");
    const auto check = [&log](std::int32_t n) {
        const Real x(n);
        const std::pair<std::uint64_t, std::uint64_t> got{x.bits(), (-x).bits()};
        const std::pair<std::uint64_t, std::uint64_t> expected{
            exact::encode_cut(exact::from_integer(n)), exact::encode_cut(exact::negated(exact::from_integer(n)))};
        log.check(got, expected, [&] {
            return Shown{std::to_string(n), hex(got.first) + " " + hex(got.second),
                         hex(expected.first) + " " + hex(expected.second)};
        });
    };
    for (int bit = 0; bit < 31; ++bit) {
        const std::int32_t power = std::int32_t{1} << bit;
        for (std::int32_t n : {power, power - 1, power + 1, -power, -power + 1, -power - 1}) check(n);
    }
    check(INT_MAX);
    check(INT_MIN);
    operands::Source source(7);
    const long count = operands::random_count(kQuickRandomCount);
    for (long i = 0; i < count; ++i) {
        check(static_cast<std::int32_t>(static_cast<std::uint32_t>(source.bits(1 + source.below(32)))));
        if (source.one_in(2)) check(-static_cast<std::int32_t>(source.bits(1 + source.below(31))));
    }
}

// ---- Named cases ----

Real from_bits(std::uint64_t bits) { return Real::from_bits(bits); }

// 2^k as a real, for 0 <= k <= 30.
Real power_of_two(int k) { return Real(std::int32_t{1} << k); }

TEST(Real, OneThirdTimesThreeStopsBelowOne) {
    const Real z = Real(1) / Real(3) * Real(3);
    EXPECT_EQ(exact::decimal_expansion(z.bits()).substr(0, 16), "0.99999999999909");
    EXPECT_EQ(z.bits(), operands::make_bits(false, 128, 0xFF'FFFF'FFFF));  // 1 - 2^-40
}

TEST(Real, OneOverTwoHundredStopsBelowTheHalfCent) {
    const Real z = Real(1) / Real(200);
    EXPECT_EQ(exact::decimal_expansion(z.bits()).substr(0, 19), "0.00499999999999545");
}

TEST(Real, SubtractionDropsTheBitsShiftedOutBeforeSubtracting) {
    // 3 * 2^-42 lies 41 places below 1: all its bits are shifted out, so the
    // difference is 1 itself, above the exact 1 - 3 * 2^-42.
    const Real tiny = Real(3) / power_of_two(21) / power_of_two(21);
    EXPECT_EQ((Real(1) - tiny).bits(), Real(1).bits());
    // So is 2^-40, half the last bit of 1.
    const Real half_last_bit = Real(1) / power_of_two(20) / power_of_two(20);
    EXPECT_EQ((Real(1) - half_last_bit).bits(), Real(1).bits());
    // 2^-39 is the last bit: 1 - 2^-39 is exact, normalised with a zero below.
    const Real last_bit = half_last_bit * Real(2);
    const std::uint64_t one_below = operands::make_bits(false, 128, 0xFF'FFFF'FFFE);
    EXPECT_EQ((Real(1) - last_bit).bits(), one_below);
    // 1.5 * 2^-39 loses its half first: the same result, above the exact
    // 1 - 1.5 * 2^-39, whose cut would end in ...FD. No bit comes back.
    EXPECT_EQ((Real(1) - last_bit * Real(3) / Real(2)).bits(), one_below);
}

TEST(Real, CarryOutOfTheTopBitDropsTheLowestBit) {
    const Real all_ones = from_bits(operands::make_bits(false, 129, 0xFF'FFFF'FFFF));  // 2 - 2^-39
    // (2 - 2^-39) + (2 - 2^-39) = 4 - 2^-38 exactly.
    EXPECT_EQ((all_ones + all_ones).bits(), operands::make_bits(false, 130, 0xFF'FFFF'FFFF));
    // 1 + (2 - 2^-39) = 3 - 2^-39 needs 41 bits; the last one is dropped.
    EXPECT_EQ((Real(1) + all_ones).bits(), operands::make_bits(false, 130, 0xBF'FFFF'FFFF));
}

TEST(Real, ExactCancellationGivesThePlainZero) {
    const Real x = Real(7) / Real(3);
    for (const Real z : {x - x, x + (-x), -x + x}) {
        EXPECT_TRUE(z.is_zero());
        EXPECT_EQ(z.bits(), rules::kZeroBits);
    }
    EXPECT_EQ((-Real()).bits(), rules::kZeroBits);
    EXPECT_EQ((Real(-3) * Real()).bits(), rules::kZeroBits);
}

TEST(Real, EveryZeroEncodingIsZero) {
    const Real odd_zero = from_bits((std::uint64_t{1} << 47) | (0x12345 << 8));
    EXPECT_TRUE(odd_zero.is_zero());
    EXPECT_EQ(odd_zero, Real());
    EXPECT_EQ((odd_zero + odd_zero).bits(), rules::kZeroBits);
    EXPECT_EQ((Real(5) + odd_zero).bits(), Real(5).bits());
    EXPECT_EQ((odd_zero - Real(5)).bits(), Real(-5).bits());
    EXPECT_EQ(pc::real_to_int_round(odd_zero), 0);
}

TEST(Real, RangeRules) {
    const Real largest = from_bits(rules::kOverflowMagnitude);
    const Real smallest = from_bits(operands::make_bits(false, 1, operands::kHiddenBit));  // 2^-128
    struct Case {
        const char* what;
        Real got;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"largest * 2 saturates", largest * Real(2), rules::kOverflowMagnitude},
        {"-largest - largest saturates", -largest - largest, (std::uint64_t{1} << 47) | rules::kOverflowMagnitude},
        {"largest + largest saturates", largest + largest, rules::kOverflowMagnitude},
        {"largest / (1/2) saturates", largest / (Real(1) / Real(2)), rules::kOverflowMagnitude},
        {"smallest / 2 underflows", smallest / Real(2), rules::kUnderflowBits},
        {"-smallest * smallest underflows", -smallest * smallest, rules::kUnderflowBits},
        {"smallest * 1 stays", smallest * Real(1), smallest.bits()},
        {"3 / 0", Real(3) / Real(), rules::kDivideByZeroMagnitude},
        {"-3 / 0", Real(-3) / Real(), (std::uint64_t{1} << 47) | rules::kDivideByZeroMagnitude},
        {"0 / 0", Real() / Real(), rules::kZeroOverZeroBits},
        {"0 / 3", Real() / Real(3), rules::kZeroBits},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(c.got.bits()), hex(c.expected)) << c.what;
    // The choices themselves: saturation to the largest magnitude, zero below.
    EXPECT_EQ(rules::kOverflowMagnitude, operands::make_bits(false, 255, 0xFF'FFFF'FFFF));
    EXPECT_EQ(rules::kUnderflowBits, 0u);
}

TEST(Real, ConversionToIntegerTable) {
    struct Case {
        const char* what;
        Real x;
        std::int32_t trunc, round;
    };
    const Real two_to_31 = power_of_two(30) * Real(2);
    const Real two_to_32 = two_to_31 * Real(2);
    const Case cases[] = {
        {"0.5", Real(1) / Real(2), 0, 1},
        {"2.5", Real(5) / Real(2), 2, 3},
        {"-2.5", Real(-5) / Real(2), -2, -3},
        {"-0.5", Real(-1) / Real(2), 0, -1},
        {"0.4999...", Real(1) / Real(2) - Real(1) / power_of_two(30), 0, 0},
        {"2^31 wraps", two_to_31, INT_MIN, INT_MIN},
        {"-2^31", -two_to_31, INT_MIN, INT_MIN},
        {"2^32 + 5 keeps the low bits", two_to_32 + Real(5), 5, 5},
        {"3 * 10^9", Real(3000) * Real(1000000), -1294967296, -1294967296},
        {"2^40", two_to_32 * Real(256), 0, 0},
        {"the largest value", from_bits(rules::kOverflowMagnitude), 0, 0},
        {"the smallest value", from_bits(operands::make_bits(false, 1, operands::kHiddenBit)), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::real_to_int_trunc(c.x), c.trunc) << c.what;
        EXPECT_EQ(pc::real_to_int_round(c.x), c.round) << c.what;
    }
}

TEST(Real, RealFromScaledIsExactWithinRange) {
    EXPECT_EQ(pc::real_from_scaled(3, -1), Real(3) / Real(2));
    EXPECT_EQ(pc::real_from_scaled(0xFFFF'FFFF, -32).bits(),
              exact::encode_cut([] {
                  exact::Value v = exact::from_integer(0xFFFF'FFFF);
                  v.exp2 = -32;
                  return v;
              }()));
    EXPECT_TRUE(pc::real_from_scaled(0, 5).is_zero());
    EXPECT_EQ(pc::real_from_scaled(1, 200).bits(), rules::kOverflowMagnitude);
    EXPECT_EQ(pc::real_from_scaled(1, -200).bits(), rules::kUnderflowBits);
}

// Results the programs draw, computed the way they compute them.

TEST(Real, TheoreticalBarHeightsOfTheHatProblem) {
    // f = i * f, p = 1 / f, then 100 * p truncated, for n = 1 to 14.
    const std::int32_t heights[] = {100, 50, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Real f = 1;
    for (std::int32_t n = 1; n <= 14; ++n) {
        f = Real(n) * f;
        const Real p = Real(1) / f;
        EXPECT_EQ(pc::real_to_int_trunc(Real(100) * p), heights[n - 1]) << "n = " << n;
    }
}

TEST(Real, LevelLineOfTheHatProblem) {
    // successes / trials, then times 100, rounded with halves away from zero.
    struct Case {
        std::int32_t successes, trials, level;
    };
    const Case cases[] = {
        {1, 1, 100},    {2, 2, 100},  {3, 8, 38},  // 37.5 is reached exactly and goes up
        {2244, 13600, 16},                          // 16.5 is missed by the cut division
        {1, 10, 10},    {1, 32, 3},   {1, 201, 0}, {1, 445, 0}, {20, 98, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::real_to_int_round(Real(c.successes) / Real(c.trials) * Real(100)), c.level)
            << c.successes << "/" << c.trials;
    }
}

TEST(Real, QuotientsThatEndInAHalfLieBelowIt) {
    // 17/640 = 0.0265625 and 2244/13600 = 0.165 exactly, but neither is a
    // binary fraction, so the cut quotient stays below.
    EXPECT_EQ(exact::decimal_expansion((Real(17) / Real(640)).bits()).substr(0, 14), "0.026562499999");
    EXPECT_EQ(exact::decimal_expansion((Real(2244) / Real(13600) * Real(100)).bits()).substr(0, 10), "16.4999999");
}

TEST(Real, HistogramScaleOfTheDice) {
    // throws / 200 rounded, halves away from zero.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{200, 1}, {299, 1}, {300, 2}, {499, 2},
                                                           {500, 3}, {699, 3}, {32767, 164}};
    for (const auto& [throws, scale] : cases) {
        EXPECT_EQ(pc::real_to_int_round(Real(throws) / Real(200)), scale) << throws;
    }
}

TEST(Real, TheoreticalProfileOfTheDice) {
    // h = trunc(190.0 - (200.0 * ways) / 36.0): the product, the quotient, the difference.
    const std::int32_t tops[] = {184, 178, 173, 167, 162, 156};
    for (std::int32_t ways = 1; ways <= 6; ++ways) {
        const Real h = Real(190) - Real(200) * Real(ways) / Real(36);
        EXPECT_EQ(pc::real_to_int_trunc(h), tops[ways - 1]) << ways;
    }
}

TEST(Real, DieFacesStayWithinOneToSix) {
    // trunc(r * 6.0 + 1.0) for the smallest and the largest r of the generator.
    const Real largest_r = pc::real_from_scaled(0xFFFF'FFFF, -32);
    EXPECT_EQ(pc::real_to_int_trunc(Real() * Real(6) + Real(1)), 1);
    EXPECT_EQ(pc::real_to_int_trunc(largest_r * Real(6) + Real(1)), 6);
}

TEST(Real, GaltonBinsAndLabelColumns) {
    // bin = round((x - 70) / 20) and label column = round(x / 8) for the bin centres.
    const std::int32_t columns[] = {11, 14, 16, 19, 21, 24, 26, 29};
    for (std::int32_t bin = 1; bin <= 8; ++bin) {
        const std::int32_t x = 70 + 20 * bin;
        EXPECT_EQ(pc::real_to_int_round(Real(x - 70) / Real(20)), bin);
        EXPECT_EQ(pc::real_to_int_round(Real(x) / Real(8)), columns[bin - 1]) << x;
    }
    // The midway flash: round((86 + 170 - q) / 2) = 128 - q div 2, halves up.
    for (std::int32_t q = 0; q < 100; ++q) {
        EXPECT_EQ(pc::real_to_int_round(Real(86 + 170 - q) / Real(2)), 128 - q / 2) << q;
    }
}

}  // namespace
