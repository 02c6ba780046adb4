/*
 * Turns program time into scripted keys, real deadlines and a time of day, and holds the checks
 * and dumps around a run. The clock keeps a pair of matching moments, one real and one in program
 * time, and scales the distance from them by the speed. The feeder only compares times the caller
 * passes in, so it works with any clock.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dumps.h"
#include "hosts.h"

namespace pc {

bool ScriptFeeder::deliver_due(KeyPort& keys, std::uint64_t now_ms) {
    bool any = false;
    while (next_ < script_.keys.size() && script_.keys[next_].at_ms <= now_ms) {
        const ScriptedKey& k = script_.keys[next_++];
        if (k.is_break) keys.press_break();
        else keys.push_key(k.key);
        any = true;
    }
    return any;
}

std::optional<std::uint64_t> ScriptFeeder::next_at() const {
    if (exhausted()) return std::nullopt;
    return script_.keys[next_].at_ms;
}

// At speed 2, 500 real ms after a base of 1000 give 2000; the fraction of a millisecond is
// dropped.
std::uint64_t RealClock::now_ms() const {
    const double real_ms = std::chrono::duration<double, std::milli>(Steady::now() - base_real_).count();
    return base_program_ms_ + static_cast<std::uint64_t>(real_ms * speed_);
}

RealClock::Steady::time_point RealClock::real_time_of(std::uint64_t program_ms) const {
    // A moment at or before the base gives the base itself; the unsigned subtraction below would
    // wrap round.
    if (program_ms <= base_program_ms_) return base_real_;
    const double real_ms = static_cast<double>(program_ms - base_program_ms_) / speed_;
    return base_real_ + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(real_ms));
}

// Takes a length of program time, counted from now, where real_time_of takes a moment.
RealClock::Steady::time_point RealClock::real_time_after(std::uint64_t program_ms) const {
    const double real_ms = static_cast<double>(program_ms) / speed_;
    return Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(real_ms));
}

void RealClock::set_speed(double speed) {
    // Read while the old base and speed still hold, so program time goes on from here without a
    // jump.
    base_program_ms_ = now_ms();
    base_real_ = Steady::now();
    speed_ = speed;
}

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
    // Taken modulo a day in hundredths: 23:59:59.50 plus 700 ms is 8640020, which leaves 20, or
    // 00:00:00.20.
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

bool write_requested_dumps(const Machine& m, const Options& options, const char* program_name) {
    bool ok = true;
    std::string error;
    // An empty path means no dump was asked for; a failed screenshot does not keep the text from
    // being written.
    if (!options.screenshot_path.empty() && !write_screenshot(m, options.screenshot_path, error)) {
        std::fprintf(stderr, "%s: cannot write the screenshot: %s\n", program_name, error.c_str());
        ok = false;
    }
    if (!options.text_path.empty() && !write_text_grid(m, options.text_path, error)) {
        std::fprintf(stderr, "%s: cannot write the text: %s\n", program_name, error.c_str());
        ok = false;
    }
    return ok;
}

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return (x && *x) || (w && *w);
}

bool on_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

}  // namespace pc
