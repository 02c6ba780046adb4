/*
 * Program time is worked out from a pair of bases, a program time and the real moment belonging to
 * it, plus the real time since then multiplied by the speed. Changes to the clock move both bases
 * together.
 */
#include "real_clock.h"

#include <algorithm>

namespace pc {

std::uint64_t RealClock::now_ms() const {
    if (stopped_) return base_program_ms_;
    const double real_ms = std::chrono::duration<double, std::milli>(Steady::now() - base_real_).count();
    return base_program_ms_ + static_cast<std::uint64_t>(real_ms * speed_);
}

RealClock::Steady::time_point RealClock::real_time_of(std::uint64_t program_ms) const {
    if (program_ms <= base_program_ms_) return base_real_;
    const double real_ms = static_cast<double>(program_ms - base_program_ms_) / speed_;
    return base_real_ + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(real_ms));
}

RealClock::Steady::time_point RealClock::delay_end(std::uint64_t program_ms) {
    const Steady::time_point now = Steady::now();
    const bool restarted = last_delay_end_ == Steady::time_point::min();
    // At speed 2, delays of 100 ms end 50 ms apart. Called 130 ms after the last end, the next
    // starts at now - 100 and so ends at now - 50, already past.
    const Steady::time_point start = restarted ? now : std::max(last_delay_end_, now - kMostLatenessMadeUp);
    const double real_ms = static_cast<double>(program_ms) / speed_;
    last_delay_end_ = start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(real_ms));
    return last_delay_end_;
}

void RealClock::set_speed(double speed) {
    // Read first, while the old speed and the old real base still hold.
    base_program_ms_ = now_ms();
    base_real_ = Steady::now();
    speed_ = speed;
}

void RealClock::go_on_from(std::uint64_t program_ms) {
    base_program_ms_ = program_ms;
    base_real_ = Steady::now();
    stopped_ = false;
    restart_delay_timeline();
}

void RealClock::stop() {
    base_program_ms_ = now_ms();
    base_real_ = Steady::now();
    stopped_ = true;
}

}  // namespace pc
