// Number output against an exact decimal reference: the examples of the
// programs as a table, weighted random reals and values next to rounding ties
// checked against the four steps applied to the exact decimal expansion, and
// every quotient a/b with 0 <= a <= b <= 2000 against exact rational rounding.
#include "numout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "exact_ref.h"
#include "mismatch_log.h"
#include "numout_ref.h"
#include "operand_source.h"
#include "support/models.h"

namespace {

using operands::hex;
using reference::MismatchLog;
using reference::Shown;
using pc::format_real;
using pc::Real;

// ---- The reference: the four steps on the exact decimal expansion ----

using numout_ref::reference_format;

// The quotes make leading blanks visible in a failure message, where a result differing only in
// padding would otherwise look the same.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Both formatters start from the same 48 stored bits, so a mismatch can only come from the output
// step, not from how the value was computed. A failure shows the bits in hex, and Real::from_bits
// turns them back into the same operand.
void check_against_reference(MismatchLog& log, std::uint64_t raw, int width, int decimals) {
    const std::string got = format_real(Real::from_bits(raw), width, decimals);
    const std::string expected = reference_format(raw, width, decimals);
    // The lambda captures the locals by reference, so it is valid only while this call runs.
    log.check(got, expected, [&] {
        return Shown{hex(raw) + " width " + std::to_string(width) + " decimals " + std::to_string(decimals),
                     quoted(got), quoted(expected)};
    });
}

// ---- The examples ----

struct Example {
    const char* what;
    Real x;
    int width, decimals;
    const char* text;
};

// The division is done in Real, so a row tests the stored quotient and not the exact fraction.
// That is why 1/40 at two decimals is expected as 0.02: its stored value lies below the tie at
// 0.025.
Real quotient(std::int32_t a, std::int32_t b) { return Real(a) / Real(b); }

// 1/n! computed as the hat program does: f = i * f, then p = 1 / f.
Real inverse_factorial(std::int32_t n) {
    // The largest n used here is 14, and 14! = 87178291200 is below 2^40, so the factorial fits
    // the 40-bit significand and only the final division can be inexact. An n below 1 skips the
    // loop and gives 1.
    Real f = 1;
    for (std::int32_t i = 1; i <= n; ++i) f = Real(i) * f;
    return Real(1) / f;
}

TEST(FormatReal, Examples) {
    // 2^45 does not fit a 32-bit int, so it is built from two factors that do. Its digits are
    // 35184372088832: eleven are kept, the twelfth, an 8, rounds them up to 35184372089, and three
    // zeros fill the places below.
    const Real two_to_45 = Real(1 << 15) * Real(1 << 30);
    // The count of digits kept is decimals + p + 1, at most 11, where p is the power of ten of the
    // first digit. For 1/8 at two decimals p is -1, so "12" is kept and the dropped 5 makes it 13.
    // For 6/1000 p is -3 and nothing is kept, yet the first digit still rounds up to 0.01. For
    // 9/10000 the count is -1, so not even the first digit is looked at.
    const Example examples[] = {
        {"an exact half rounds up", quotient(1, 8), 1, 2, "0.13"},
        {"1/36 is wider than its field", quotient(1, 36), 3, 2, "0.03"},
        {"1/40 lies below 0.025", quotient(1, 40), 1, 2, "0.02"},
        {"1/200 lies below 0.005", quotient(1, 200), 1, 2, "0.00"},
        {"1/128 is exact", quotient(1, 128), 1, 6, "0.007813"},
        {"17/640 lies below 0.0265625", quotient(17, 640), 1, 6, "0.026562"},
        {"5426/32766", quotient(5426, 32766), 1, 6, "0.165598"},
        {"no success yet", quotient(0, 37), 1, 6, "0.000000"},
        {"every trial a success", quotient(5, 5), 1, 6, "1.000000"},
        {"7/40 lies below 0.175", quotient(7, 40), 4, 2, "0.17"},
        {"3/8 is exact", quotient(3, 8), 4, 2, "0.38"},
        {"1/40 in width 4", quotient(1, 40), 4, 2, "0.02"},
        {"the whole", quotient(40, 40), 4, 2, "1.00"},
        {"six ways of 36", quotient(6, 36), 3, 2, "0.17"},
        {"the carry out of the first digit", quotient(9999996, 10000000), 1, 6, "1.000000"},
        {"a carry into the integer part", quotient(99999996, 10000000), 1, 6, "10.000000"},
        {"no digit kept, the first dropped rounds up", quotient(6, 1000), 1, 2, "0.01"},
        {"no digit kept, the first dropped rounds down", quotient(4, 1000), 1, 2, "0.00"},
        {"d + p + 1 below zero keeps nothing", quotient(9, 10000), 1, 2, "0.00"},
        {"a half at zero decimals", quotient(1, 2), 1, 0, "1"},
        {"below a half at zero decimals", quotient(1, 3), 1, 0, "0"},
        {"negative", quotient(-1, 8), 1, 2, "-0.13"},
        {"negative, written as zero", quotient(-1, 1000), 1, 2, "-0.00"},
        {"negative in a wide field", Real(-5) / Real(2), 8, 0, "      -3"},
        {"zero", Real(), 1, 6, "0.000000"},
        {"zero, no decimals", Real(), 3, 0, "  0"},
        {"a wide field", quotient(1, 2), 20, 1, "                 0.5"},
        {"eleven decimals of (1/3)*3", quotient(1, 3) * Real(3), 1, 11, "1.00000000000"},
        {"eleven decimals of 1/3", quotient(1, 3), 1, 11, "0.33333333333"},
        {"an integer of 12 digits keeps 11", Real(123456) * Real(1000000) + Real(789012), 1, 0, "123456789010"},
        {"10^11 and two decimals", Real(100000) * Real(1000000), 1, 2, "100000000000.00"},
        {"2^45 keeps 11 digits, zeros past them", two_to_45, 1, 2, "35184372089000.00"},
        {"a large negative integer", -Real(1 << 30), 1, 1, "-1073741824.0"},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(format_real(e.x, e.width, e.decimals), e.text) << e.what;
        // The reference has to give the hand-written text too. This ties it to known results
        // before the random tests below rely on it.
        EXPECT_EQ(reference_format(e.x.bits(), e.width, e.decimals), e.text) << "reference: " << e.what;
    }
}

TEST(FormatReal, TheoreticalProbabilitiesOfTheHatProblem) {
    // The entry for n is at n - 3, so the twelve texts must stay in step with the loop from 3 to
    // 14. From n = 10 on the value is below half of the last place: 1/10! is about 0.00000028 and
    // is written as zero.
    const char* texts[] = {"0.166667", "0.041667", "0.008333", "0.001389", "0.000198", "0.000025",
                           "0.000003", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"};
    for (std::int32_t n = 3; n <= 14; ++n) {
        EXPECT_EQ(format_real(inverse_factorial(n), 1, 6), texts[n - 3]) << "n = " << n;
    }
}

TEST(FormatReal, TheoreticalTableOfTheDice) {
    // Each text has four characters, one more than the field width of 3, so the field never pads
    // or cuts them. For one way, 1/36 = 0.0277... keeps the 2 and the dropped 7 makes it 3.
    const char* texts[] = {"0.03", "0.06", "0.08", "0.11", "0.14", "0.17"};
    for (std::int32_t ways = 1; ways <= 6; ++ways) {
        EXPECT_EQ(format_real(Real(ways) / Real(36), 3, 2), texts[ways - 1]) << ways;
    }
}

// The results are compared with those at the limits and not with the reference, which does not
// clamp: asked for 12 decimals it would write a twelfth one, a zero.
TEST(FormatReal, DecimalsOutsideZeroToElevenAreClamped) {
    const Real third = quotient(1, 3);
    EXPECT_EQ(format_real(third, 1, 12), format_real(third, 1, 11));
    EXPECT_EQ(format_real(third, 1, -1), format_real(third, 1, 0));
}

// ---- Against the reference ----

// Weighted like the operands of the arithmetic, but mostly where digits are
// written: from 10^-14 to 10^14.
std::uint64_t printable_value(operands::Source& source) {
    // A quarter of the values come from the whole exponent range, zeros included, so very long and
    // very small numbers are still met.
    if (source.one_in(4)) return source.value();
    // The exponent runs from 82 to 175. With a significand from 2^39 up to 2^40 and the scale
    // 2^(exp - 168), the size goes from 2^-47, about 7 * 10^-15, to just under 2^47, about 1.4 *
    // 10^14.
    return operands::make_bits(source.one_in(4), 82 + source.below(94), source.sig());
}

TEST(FormatRealReference, WeightedRandomValues) {
    MismatchLog log("format_real");
    for (std::uint64_t raw : operands::boundary_values()) {
        for (int decimals = 0; decimals <= 11; ++decimals) check_against_reference(log, raw, 1, decimals);
    }
    operands::Source source(11);
    const long count = operands::random_count(200'000);
    for (long i = 0; i < count; ++i) {
        // Widths run from 0 to 23 and decimals from 0 to 11, so fields both narrower and wider
        // than the text occur. The decimals stop at 11 because the reference matches format_real
        // only inside the clamped range.
        check_against_reference(log, printable_value(source), source.below(24), source.below(12));
    }
}

// The reals next to w.5 * 10^-decimals: the largest real not above it (the
// exact cut of the tie) and its neighbours up to two last bits away.
TEST(FormatRealReference, ValuesNextToRoundingTies) {
    MismatchLog log("format_real near ties");
    operands::Source source(12);
    const long count = operands::random_count(50'000);
    for (long i = 0; i < count; ++i) {
        const int decimals = source.below(12);
        // This is the number of digits of w, counted in units of the last decimal, not of the
        // integer part. With the decimals it makes at most 12, and the bound stays at least 2 even
        // for 11 decimals.
        const int whole_digits = source.below(13 - decimals);
        std::uint64_t whole_limit = 1;
        for (int j = 0; j < whole_digits; ++j) whole_limit *= 10;
        exact::Value tie;
        // The tie is (10w + 5) / 10^(decimals + 1): w = 12 at two decimals gives 125 / 1000 =
        // 0.125. Forty random bits reach past 10^12, the largest limit, so every w can occur. With
        // no whole digits the limit is 1 and w is 0.
        tie.num = exact::Nat(source.bits(40) % whole_limit * 10 + 5);
        tie.den = exact::Nat(1);
        for (int j = 0; j <= decimals; ++j) tie.den = tie.den * exact::Nat(10);
        const std::uint64_t below_tie = exact::encode_cut(tie);
        for (int step = -2; step <= 2; ++step) {
            // The significand starts at bit 8, above the exponent byte, so 256 is one unit of its
            // last bit. A negative step wraps round in the unsigned cast, and the addition then
            // subtracts.
            const std::uint64_t raw = below_tie + static_cast<std::uint64_t>(step * 256);
            if ((raw & 0xFF) == (below_tie & 0xFF)) check_against_reference(log, raw, 1, decimals);
        }
    }
    // m / 2^k is exact: its ties are real ties and go up.
    for (int k = 1; k <= 40; ++k) {
        // Each m is odd, so m / 2^k has exactly k decimals and ends in 5. It is a tie when
        // decimals is k - 1, as 1/8 = 0.125 is at two. The largest m has 32 bits and fits the
        // significand without loss.
        for (std::uint32_t m : {1u, 3u, 5u, 7u, 0xFFFFu, 0xFFFF'FFFFu}) {
            for (int decimals = 0; decimals <= 11; ++decimals) {
                check_against_reference(log, pc::real_from_scaled(m, -k).bits(), 1, decimals);
            }
        }
    }
}

// ---- Quotients of two integers ----

// Every a/b up to 2000 against the integer model of the rounding.
void check_all_quotients(int decimals) {
    MismatchLog log("a/b with " + std::to_string(decimals) + " decimals");
    // b starts at 1 to keep zero out of the divisor, and a stops at b, so each quotient lies from
    // 0 to 1 with both ends included.
    for (std::int32_t b = 1; b <= 2000; ++b) {
        const Real divisor(b);
        for (std::int32_t a = 0; a <= b; ++a) {
            const std::string got = format_real(Real(a) / divisor, 1, decimals);
            // The model gets a and b themselves, not the real quotient, so conversion, division
            // and output are checked as one chain.
            const std::string expected = testing_support::rounded_quotient(a, b, decimals);
            log.check(got, expected, [&] {
                return Shown{std::to_string(a) + "/" + std::to_string(b), quoted(got), quoted(expected)};
            });
        }
    }
}

TEST(FormatRealQuotients, AllUpTo2000WithTwoDecimals) { check_all_quotients(2); }

TEST(FormatRealQuotients, AllUpTo2000WithSixDecimals) { check_all_quotients(6); }

// ---- Integers ----

TEST(FormatInteger, MinimalWidth) {
    // The two ends of the 32-bit range are included because INT_MIN has no positive counterpart in
    // an int: code that negates first and then writes digits would overflow on it.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"},          {7, "7"},          {-1, "-1"},          {100, "100"},
        {32767, "32767"},  {-32768, "-32768"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(pc::format_integer(n), text);
}

}  // namespace
