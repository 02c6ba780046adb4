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
    // The real moment a Delay of `program_ms` called now ends. Delays one
    // after another keep to one timeline: each ends `program_ms / speed`
    // after the end of the one before, so that a wait that woke late (a
    // sleep rounded up to the host's tick, a picture drawn) and the work
    // between delays are made up in the next ones, and a run of delays lasts
    // its program time divided by the speed. Made up is at most
    // kMostLatenessMadeUp, so that a run held up for long goes on at its pace
    // rather than rushing.
    Steady::time_point delay_end(std::uint64_t program_ms);
    // The next Delay counts from its call: the program waited for a key.
    void restart_delay_timeline() { last_delay_end_ = Steady::time_point::min(); }
    static constexpr std::chrono::milliseconds kMostLatenessMadeUp{100};
    // From now on the clock runs at `speed`; the time it shows does not jump.
    void set_speed(double speed);
    double speed() const { return speed_; }
    // Goes on from `program_ms` now: the clock stood still since it read that
    // (a suspended run).
    void go_on_from(std::uint64_t program_ms);
    // From now on the clock stands still: the run is over, and what the host
    // does after it (the last picture, giving the terminal back) is not the
    // program's time.
    void stop();

private:
    double speed_;
    bool stopped_ = false;
    Steady::time_point base_real_;
    std::uint64_t base_program_ms_ = 0;
    Steady::time_point last_delay_end_ = Steady::time_point::min();
};

}  // namespace pc
