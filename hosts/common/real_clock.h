// Real time in a real-time host: milliseconds since the run's clock started,
// not counting the pauses (a run stopped by Ctrl+Z), which are no part of
// the program's timeline.
#pragma once

#include <chrono>

namespace pc {

class RealClock {
public:
    using Steady = std::chrono::steady_clock;
    RealClock() : started_(Steady::now()) {}

    // Starts again from 0 now.
    void restart();
    // Milliseconds since the start, less the pauses; while paused, where the
    // pause began.
    double now_ms() const;
    // The steady moment at which the clock shows `ms`, if it is not paused
    // before; time_point::max() for a moment that never comes, and for any
    // moment still to come while the clock is paused (a host waits for the
    // pause to end, e.g. a terminal made large enough again).
    Steady::time_point steady_of(double ms) const;
    // A pause begins and ends: the clock stands still between.
    void pause();
    void go_on();
    bool paused() const { return paused_; }

private:
    Steady::time_point started_;
    bool paused_ = false;
    Steady::time_point paused_at_{};
};

}  // namespace pc
