// Number output of the old PC's runtime: integers in minimal width and reals
// with a field width and a count of decimals, digit for digit.
#pragma once

#include <cstdint>
#include <string>

#include "real6.h"

namespace pc {

// An optional "-" and the decimal digits, no leading zeros ("0" for zero).
std::string format_integer(std::int32_t n);

// A real with field width `width` and `decimals` decimals (0 to 11), formed
// from its first 12 significant decimal digits cut, then rounded at the last
// kept digit, then padded with blanks on the left up to `width`. Decimals
// outside 0 to 11 are taken as the nearer of the two.
std::string format_real(Real x, int width, int decimals);

}  // namespace pc
