// The time of day that Randomize reads: where the run starts, and how the
// program's clock moves it on.
#pragma once

#include <cstdint>

#include "host.h"
#include "options.h"

namespace pc {

// The time of day at the start of the run: --clock, or the local time now.
TimeOfDay start_time_of_day(const Options& options);
// That time advanced by the program clock, past midnight too; hundredths
// that are not yet whole are dropped.
TimeOfDay time_of_day_after(const TimeOfDay& start, std::uint64_t elapsed_ms);

}  // namespace pc
