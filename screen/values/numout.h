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

// The same texts written in place, for output that makes many of them: into
// `out`, which has room for the longest, returning the end of the text.
// write_real leaves out the blanks that format_real pads with.
inline constexpr std::size_t kLongestInteger = 11;  // "-2147483648"
inline constexpr std::size_t kLongestReal = 1 + 40 + 1 + 11;  // "-", a carry past 39 digits, ".", decimals
char* write_integer(char* out, std::int32_t n);
char* write_real(char* out, Real x, int decimals);

}  // namespace pc
