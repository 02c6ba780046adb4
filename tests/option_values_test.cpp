// Values spelled in digits on the command line and in key scripts: what is
// taken, and everything near it that is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option_values.h"

namespace {

// Each row gives a text and a limit that is itself allowed: "10" is taken with a limit of 10 and
// "11" is not. Leading zeros are accepted, but signs, blanks and any other character refuse the
// whole text.
TEST(OptionValues, DecimalIntegers) {
    struct Case {
        std::string text;
        std::uint64_t max;
        bool taken;
        // Refused rows put 0 here only to fill the column; the check does not read it for them.
        std::uint64_t value;
    };
    const std::vector<Case> cases = {
        {"0", 10, true, 0},
        {"10", 10, true, 10},
        {"007", 10, true, 7},
        {"11", 10, false, 0},
        {"7", 5, false, 0},                      // a single digit above the limit
        {"86400000", 86400000, true, 86400000},
        {"86400001", 86400000, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},  // one more would wrap round
        {"99999999999999999999999", UINT64_MAX, false, 0},
        {"", 10, false, 0},
        {"+1", 10, false, 0},
        {"-1", 10, false, 0},
        {" 1", 10, false, 0},
        {"1 ", 10, false, 0},
        {"0x10", 100, false, 0},                 // not hexadecimal
        {"1e1", 100, false, 0},
        {"\xD9\xA1", 10, false, 0},              // an Arabic-Indic one is no digit here
    };
    for (const Case& c : cases) {
        // No row expects 12345, so the check after the call shows both that an accepted text is
        // stored and that a refused one leaves the caller's variable alone.
        std::uint64_t value = 12345;
        EXPECT_EQ(pc::parse_decimal_integer(c.text, c.max, value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : 12345) << c.text;
    }
}

// The two rows just outside the range need the limits compared digit by digit. As doubles,
// 0.099999999999999999999 rounds to the same value as 0.1, and 100.00000000000000000001 to 100, so
// a comparison after conversion would let both in.
TEST(OptionValues, DecimalsInRange) {
    struct Case {
        std::string text;
        bool taken;
        double value;
    };
    const std::vector<Case> cases = {
        {"1", true, 1.0},
        {"0.1", true, 0.1},
        {"0.10000", true, 0.1},
        {"00.5", true, 0.5},
        {"2.5", true, 2.5},
        {"100", true, 100.0},
        {"100.000", true, 100.0},
        {"0.099999999999999999999", false, 0},   // just below, however many digits
        {"100.00000000000000000001", false, 0},  // just above
        {"0.09", false, 0},
        {"0", false, 0},
        {"1000", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1,5", false, 0},                       // a point in every locale
        {"1.", false, 0},
        {".5", false, 0},
        {"1.5.", false, 0},
        {"0x10", false, 0},
        {"1e1", false, 0},
        {" 1", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // The start value lies outside the range from 0.1 to 100, so no accepted text can produce
        // it. The comparison below is exact, which means "0.10000" must give the very double that
        // the literal 0.1 does.
        double value = -7;
        EXPECT_EQ(pc::parse_decimal_in_range(c.text, "0.1", "100", value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : -7) << c.text;
    }
}

TEST(OptionValues, TimesOfDay) {
    struct Case {
        std::string text;
        bool taken;
        // The defaults let a refused row stop after its flag, since its fields are not compared.
        int hour = 0, minute = 0, second = 0, hundredths = 0;
    };
    // The shape is fixed at eleven characters, two digits to a field. Rows such as "12:00:00.+9"
    // keep that length but put a sign or a blank where a digit belongs, which a general number
    // reader might accept. The rows with 24 and 60 are one above the largest hour, minute and
    // second.
    const std::vector<Case> cases = {
        {"00:00:00.00", true, 0, 0, 0, 0},
        {"23:59:59.99", true, 23, 59, 59, 99},
        {"10:05:07.42", true, 10, 5, 7, 42},
        {"24:00:00.00", false},
        {"12:60:00.00", false},
        {"12:00:60.00", false},
        {"+1:00:00.00", false},
        {" 1:00:00.00", false},
        {"-1:00:00.00", false},
        {"12:00:00.+9", false},
        {"12:00:00. 9", false},
        {"1:00:00.00", false},
        {"12:00:00.000", false},
        {"12:00:00", false},
        {"12.00.00.00", false},
        {"12:00:00:00", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Each of these four numbers differs from that field in every accepted row, so a field the
        // parser failed to set would show up.
        pc::TimeOfDay t{1, 2, 3, 4};
        EXPECT_EQ(pc::parse_time_of_day(c.text, t), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(t.hour, c.hour) << c.text;
            EXPECT_EQ(t.minute, c.minute) << c.text;
            EXPECT_EQ(t.second, c.second) << c.text;
            EXPECT_EQ(t.hundredths, c.hundredths) << c.text;
        } else {
            EXPECT_EQ(t.hour, 1) << c.text << ": untouched when refused";
        }
    }
}

}  // namespace
