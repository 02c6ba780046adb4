// The one timeline of a run, in every host: the program's time as the
// headless host counts it (a Delay in full, a wait for a scripted key until
// the key's time, a wait for a person as long as it lasted), and the real
// moment at which each wait of the program ends.
//
// The rule for the real moments: a wait that reaches its program time lasts
// that time divided by the speed from the end of the wait before it, so that
// the work between waits and a wait that woke late (a sleep rounded up to a
// tick, a picture drawn) are made up in the next waits, and a run of Delays
// lasts its program time divided by the speed. Made up is at most
// kMostLatenessMadeUpMs: a run held up for long goes on at its pace rather
// than rushing, and no wait is shortened by more than that.
//
// A pause that is not program time (a finished trial shown for a while) lies
// on the same timeline. Real time is the host's: milliseconds of a clock that
// stands still while the run is paused (Ctrl+Z, a hidden page), so that a
// pause is no part of the timeline. The headless host's virtual real time
// jumps to the end of each wait.
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

class Timeline {
public:
    static constexpr double kMostLatenessMadeUpMs = 100.0;
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    explicit Timeline(double speed = 1.0) : speed_(speed) {}

    // The run starts afresh at `real_ms`, at program time 0.
    void start(double real_ms);

    // A wait that ends when `program_ms` of program time have passed (a
    // Delay; a wait for a scripted key, up to its time).
    void wait_program_time(double real_ms, std::uint64_t program_ms);
    // A wait that only a key ends (a person's): program time passes as the
    // real time does, at the speed.
    void wait_for_person(double real_ms);
    // A pause of `pause_ms` (divided by the speed) that is not program time.
    void pause(double real_ms, std::uint64_t pause_ms);
    // The real moment the wait under way ends: kNever for a wait for a
    // person.
    double wait_end() const { return wait_end_; }
    // The wait ends at `real_ms`: whole at or after its end, or where the
    // host says it `ran_out` (its clock may read a hair before the end it
    // slept to); cut short before it (a key came), with the program time its
    // real time made. A wait for a person is never whole.
    void end_wait(double real_ms, bool ran_out = false);

    // From `real_ms` on the clock runs at `speed`: what is left of a wait
    // under way is stretched or shortened.
    void set_speed(double real_ms, double speed);
    double speed() const { return speed_; }

    // Program time so far.
    std::uint64_t program_ms() const { return program_ms_; }
    // The pauses so far, and how many, each counted in full (before the
    // speed divides it).
    std::uint64_t paused_ms() const { return paused_ms_; }
    std::uint64_t pauses() const { return pauses_; }

private:
    enum class Kind { None, ProgramTime, Person, Pause };
    void begin(Kind kind, double real_ms, double length_ms);

    double speed_;
    double mark_ms_ = 0;  // the real moment the timeline has reached
    std::uint64_t program_ms_ = 0;
    std::uint64_t paused_ms_ = 0;
    std::uint64_t pauses_ = 0;

    // The wait under way: its length (program time, or the pause's time),
    // what of it had passed at the last change of speed, and since when the
    // rest runs at the speed in force.
    Kind kind_ = Kind::None;
    double length_ms_ = 0;
    double done_ms_ = 0;
    double since_ms_ = 0;
    double wait_end_ = kNever;
};

}  // namespace pc
