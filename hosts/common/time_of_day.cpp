/*
 * Works in hundredths of a second since midnight: the start is turned into that one count, the
 * elapsed time added, and the sum split into fields again.
 */
#include "time_of_day.h"

#include <ctime>

namespace pc {

TimeOfDay start_time_of_day(const Options& options) {
    if (options.clock) return *options.clock;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

TimeOfDay time_of_day_after(const TimeOfDay& start, std::uint64_t elapsed_ms) {
    const std::uint64_t day = 24ull * 3600 * 100;
    // Elapsed time is cut to whole hundredths first: 10:59:59.90 plus 1234 ms adds 123 and gives
    // 11:00:01.13.
    std::uint64_t hundredths = ((((std::uint64_t(start.hour) * 60 + start.minute) * 60 + start.second) * 100) +
                                start.hundredths + elapsed_ms / 10) % day;
    TimeOfDay t;
    t.hundredths = static_cast<int>(hundredths % 100);
    hundredths /= 100;
    t.second = static_cast<int>(hundredths % 60);
    hundredths /= 60;
    t.minute = static_cast<int>(hundredths % 60);
    t.hour = static_cast<int>(hundredths / 60);
    return t;
}

}  // namespace pc
