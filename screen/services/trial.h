// What a program reports when a trial is over: the values of its row, each an
// integer or a real with the decimals it is written with on screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "real6.h"

namespace pc {

struct TrialValue {
    TrialValue(std::int32_t n) : integer(n) {}  // NOLINT: rows are written as lists of values
    TrialValue(Real x, int decimals_shown) : real(x), decimals(decimals_shown), is_real(true) {}

    std::int32_t integer = 0;
    Real real{};
    int decimals = 0;
    bool is_real = false;
};

// A row as one line of comma-separated values, without the line end: each
// value in the digits the screen shows (integers in minimal width, reals
// with their decimals and no padding), with a point whatever the locale.
std::string trial_row_text(std::span<const TrialValue> row);

}  // namespace pc
