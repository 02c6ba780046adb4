// The program's clock in a real-time host: real time since the start, run
// `speed` times faster; the speed may change while the clock runs.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

class RealClock {
public:
    using Steady = std::chrono::steady_clock;
    explicit RealClock(double speed = 1.0) : speed_(speed), base_real_(Steady::now()) {}
    std::uint64_t now_ms() const;
    // The real moment at which the program clock reaches `program_ms`.
    Steady::time_point real_time_of(std::uint64_t program_ms) const;
    // The real moment `program_ms` of program time after now, exactly: a
    // Delay counts from its call, not from the clock's last whole millisecond.
    Steady::time_point real_time_after(std::uint64_t program_ms) const;
    // From now on the clock runs at `speed`; the time it shows does not jump.
    void set_speed(double speed);
    double speed() const { return speed_; }
    // Goes on from `program_ms` now: the clock stood still since it read that
    // (a suspended run).
    void go_on_from(std::uint64_t program_ms);

private:
    double speed_;
    Steady::time_point base_real_;
    std::uint64_t base_program_ms_ = 0;
};

}  // namespace pc
