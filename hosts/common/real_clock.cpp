#include "real_clock.h"

#include <cmath>

namespace pc {

void RealClock::restart() {
    started_ = Steady::now();
    paused_ = false;
}

double RealClock::now_ms() const {
    const Steady::time_point now = paused_ ? paused_at_ : Steady::now();
    return std::chrono::duration<double, std::milli>(now - started_).count();
}

RealClock::Steady::time_point RealClock::steady_of(double ms) const {
    if (!std::isfinite(ms) || (paused_ && ms > now_ms())) return Steady::time_point::max();
    return started_ + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(ms));
}

void RealClock::pause() {
    if (paused_) return;
    paused_ = true;
    paused_at_ = Steady::now();
}

// The start moves on by the pause: the clock goes on from where it stood.
void RealClock::go_on() {
    if (!paused_) return;
    paused_ = false;
    started_ += Steady::now() - paused_at_;
}

}  // namespace pc
