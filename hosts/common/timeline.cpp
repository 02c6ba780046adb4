/*
 * Turns the length of each wait into a real end moment, and the real time spent back into program
 * time. begin opens a wait and end_wait closes it, moving mark_ms_, from which the next is
 * counted.
 */
#include "timeline.h"

#include <algorithm>
#include <cmath>

namespace pc {

void Timeline::start(double real_ms) {
    *this = Timeline(speed_);
    mark_ms_ = real_ms;
}

void Timeline::wait_program_time(double real_ms, std::uint64_t program_ms) {
    begin(Kind::ProgramTime, real_ms, static_cast<double>(program_ms));
}

void Timeline::wait_for_person(double real_ms) { begin(Kind::Person, real_ms, kNever); }

void Timeline::pause(double real_ms, std::uint64_t pause_ms) { begin(Kind::Pause, real_ms, static_cast<double>(pause_ms)); }

// A wait for a person counts from its call; the others from the end of the
// wait before, with at most kMostLatenessMadeUpMs made up.
void Timeline::begin(Kind kind, double real_ms, double length_ms) {
    kind_ = kind;
    length_ms_ = length_ms;
    done_ms_ = 0;
    // With the mark at 1000, a 50 ms wait begun at 1030 at speed 1 ends at 1050; begun at 1300, it
    // counts from 1200.
    since_ms_ = kind == Kind::Person ? real_ms : std::max(mark_ms_, real_ms - kMostLatenessMadeUpMs);
    wait_end_ = kind == Kind::Person ? kNever : since_ms_ + length_ms / speed_;
}

void Timeline::end_wait(double real_ms, bool ran_out) {
    if (kind_ == Kind::None) return;
    const bool whole = kind_ != Kind::Person && (ran_out || real_ms >= wait_end_);
    const double passed = whole ? length_ms_ : std::min(length_ms_, done_ms_ + (real_ms - since_ms_) * speed_);
    // since_ms_ can lie ahead of real_ms when the wait before ran out a hair early, hence the
    // floor at 0.
    const auto passed_ms = static_cast<std::uint64_t>(std::max(0.0, std::floor(passed)));
    if (kind_ == Kind::Pause) {
        paused_ms_ += passed_ms;
        ++pauses_;
    } else {
        program_ms_ += passed_ms;
    }
    // The planned end, not the late waking, so that the next wait makes up the difference.
    mark_ms_ = whole ? wait_end_ : real_ms;
    kind_ = Kind::None;
    wait_end_ = kNever;
}

void Timeline::set_speed(double real_ms, double speed) {
    if (kind_ != Kind::None && real_ms > since_ms_) {
        // Uses the old speed: 40 ms into a 100 ms wait at speed 1, a change to 2 leaves 60, which
        // take 30 real ms.
        done_ms_ = std::min(length_ms_, done_ms_ + (real_ms - since_ms_) * speed_);
        since_ms_ = real_ms;
    }
    speed_ = speed;
    if (kind_ == Kind::ProgramTime || kind_ == Kind::Pause) wait_end_ = since_ms_ + (length_ms_ - done_ms_) / speed_;
}

}  // namespace pc
