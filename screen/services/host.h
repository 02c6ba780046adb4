// The host interface: the only door between the emulated PC and the outside
// world. Everything shown, every key and all time pass through it, so that a
// window, a terminal, a browser or a test can show the same program unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "machine.h"
#include "trial.h"

namespace pc {

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What a program waits for at a key read or a KeyPressed poll.
enum class KeyWait {
    Read,  // block until a key (or a Break) is in the machine
    Poll,  // KeyPressed found none: let time pass (a frame or so) or until a key
};

// The one way in from outside: keys into the keyboard buffer and Ctrl-Break,
// as the PC's keyboard delivered them whatever the program was doing.
class KeyPort {
public:
    explicit KeyPort(Machine& machine) : machine_(machine) {}
    void push_key(Key k) { machine_.push_key(k); }
    std::size_t keys_waiting() const { return machine_.keys_waiting(); }
    void press_break() { machine_.press_break(); }

private:
    Machine& machine_;
};

class Host {
public:
    virtual ~Host() = default;

    // The time of day that Randomize reads.
    virtual TimeOfDay time_of_day() = 0;
    // Output happened; a host may paint now (it decides on rate and changes)
    // and passes on keys typed while the program is busy.
    virtual void present(const Machine& m, KeyPort& keys) = 0;
    // Delay: show what the program left on screen, then return `ms` of
    // program time after the call, passing on keys that arrive meanwhile.
    virtual void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) = 0;
    // A key read or a KeyPressed poll found the buffer empty: show the screen,
    // then block as `kind` says, passing on keys (or the Break). Never spins.
    virtual void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) = 0;
    // A trial is over and its last output is on the machine's screen. Changes
    // nothing on the machine; a host that records or logs the run listens, and
    // one that shows the run may hold the picture for a while (as a Delay
    // would, passing on keys) without its being program time.
    virtual void trial_finished(const Machine&, KeyPort&, std::span<const TrialValue>) {}
    // The run is over: keep the picture, restore the terminal, write dumps.
    // Returns the process's exit code (normally `exit_code`).
    virtual int finish(const Machine& m, int exit_code) = 0;
};

// Thrown to end the run from anywhere below the main block: Halt, the end of
// the main block, a run-time error, a Break, or a host that must stop (a
// closed window, a key script with no more keys). Caught in run_on_host only.
struct ProgramEnd {
    int exit_code;
};

}  // namespace pc
