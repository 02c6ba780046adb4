// The pace of Delays in the page. A browser's timer wakes late, by a
// millisecond or more each time; over a thousand 20 ms Delays that alone
// makes a run 5-8 % slow. So the lateness of each sleep is owed, and the next
// Delay is shortened by it: each Delay still counts from its call (the work
// between two Delays takes time, as it did on the PC), while the timers'
// lateness does not add up over a run.
#pragma once

#include <algorithm>

namespace pc {

class DelayPace {
public:
    // Beyond this the page was stalled (a busy machine, a debugger), not
    // late: paying it all back would run the next Delays together.
    static constexpr double kMaxOwedMs = 100.0;

    // The program time at which a Delay of `ms` called at `now_ms` ends.
    double deadline(double now_ms, double ms) {
        const double paid = std::min(owed_ms_, ms);
        owed_ms_ -= paid;
        return now_ms + ms - paid;
    }

    // The sleep towards `deadline_ms` ended at `now_ms`.
    void woke(double deadline_ms, double now_ms) {
        owed_ms_ = std::min(kMaxOwedMs, owed_ms_ + std::max(0.0, now_ms - deadline_ms));
    }

    // The program waited for a person: what was owed is forgotten.
    void forgive() { owed_ms_ = 0; }

    double owed_ms() const { return owed_ms_; }

private:
    double owed_ms_ = 0;
};

}  // namespace pc
