// How the program's time passes in every host, on one timeline (timeline.h):
// each wait of the program (a Delay, a key read, a KeyPressed poll, the
// pause after a finished trial) is a wait on the timeline, and scripted keys
// reach the machine at the end of a wait, when the program time has reached
// the time the script gives them: where the headless host gives them, so
// that the same keys and --clock make the same run in every host at every
// speed. Keys typed by a person reach the machine when typed (the host
// passes them on); the wait for a key that a person ends is program time as
// long as it lasted.
#pragma once

#include <cstdint>

#include "host.h"
#include "keyscript.h"
#include "script_feeder.h"
#include "timeline.h"

namespace pc {

class ProgramTime {
public:
    // What a host does while the program waits.
    class Waits {
    public:
        virtual ~Waits() = default;
        // The host's real time for the timeline, in ms.
        virtual double real_ms() = 0;
        // Shows the screen, takes the host's events and a person's keys, and
        // sleeps until the real time reaches the timeline's wait_end() (read
        // again after every event: a change of speed moves it) or, with
        // `until_key`, until a key or a Break is in the machine.
        virtual void wait_real(const Machine& m, KeyPort& keys, const Timeline& timeline, bool until_key) = 0;
        // The real time a KeyPressed poll that finds no key lets pass;
        // infinite in a host where a poll lasts until the next scripted key
        // (virtual time).
        virtual double poll_real_ms() const = 0;
    };

    // `trial_pause_ms`: how long a finished trial during which no program
    // time passed is shown (before the speed divides it); 0 for none.
    ProgramTime(const KeyScript& script, double speed, std::uint64_t trial_pause_ms)
        : feeder_(script), timeline_(speed), trial_pause_ms_(trial_pause_ms) {}

    // Program time starts at 0 at `real_ms`.
    void start(double real_ms);

    void delay(const Machine& m, KeyPort& keys, Waits& host, std::uint64_t ms);
    void wait_for_key(const Machine& m, KeyPort& keys, Waits& host, KeyWait kind);
    // A trial is over, its last output on the screen: true when no program
    // time passed during it; then it is shown for the trial pause.
    bool trial_finished(const Machine& m, KeyPort& keys, Waits& host);

    std::uint64_t program_ms() const { return timeline_.program_ms(); }
    Timeline& timeline() { return timeline_; }
    const Timeline& timeline() const { return timeline_; }
    const ScriptFeeder& script() const { return feeder_; }

private:
    void wait(const Machine& m, KeyPort& keys, Waits& host, bool until_key);

    ScriptFeeder feeder_;
    Timeline timeline_;
    const std::uint64_t trial_pause_ms_;
    std::uint64_t last_trial_end_ms_ = 0;
};

}  // namespace pc
