// The values that options and key scripts spell out in digits, read
// strictly: ASCII decimal digits only (no sign, no spaces, no "0x", no
// exponent), a point for the decimal point whatever the locale, and the
// range checked on the digits themselves, so that no text can give a value
// outside it (no "nan", no "inf", no wrap-around).
#pragma once

#include <cstdint>
#include <string_view>

#include "host.h"

namespace pc {

// [0-9]+ with a value of at most `max`.
bool parse_decimal_integer(std::string_view text, std::uint64_t max, std::uint64_t& value);

// [0-9]+(\.[0-9]+)? from `min` to `max` (both included, both written the
// same way, e.g. "0.1" and "100"), compared digit by digit.
bool parse_decimal_in_range(std::string_view text, std::string_view min, std::string_view max, double& value);

// The value of --seed (and the page's ?seed=): 0 to 4294967295 in digits,
// or "random", which draws it from the operating system and sets `drawn`.
// False for anything else, and when no seed could be drawn.
bool parse_seed(std::string_view text, std::uint32_t& seed, bool& drawn);

// Exactly HH:MM:SS.hh, two digits each, a time of day (23:59:59.99 at most).
bool parse_time_of_day(std::string_view text, TimeOfDay& time);

}  // namespace pc
