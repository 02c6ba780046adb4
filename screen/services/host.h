// The host interface: the only door between the emulated PC and the outside
// world. Everything shown, every key and all time pass through it, so that a
// window, a terminal, a browser or a test can show the same program unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "screen/machine.h"

namespace pc {

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What a program waits for at a key read or a KeyPressed poll.
enum class KeyWait {
    Read,  // block until a key (or a Break) is in the machine
    Poll,  // KeyPressed found none: let time pass (a frame or so) or until a key
};

class Host {
public:
    virtual ~Host() = default;

    // The program's clock in milliseconds since the start of the run.
    virtual std::uint64_t now_ms() = 0;
    // The time of day that Randomize reads.
    virtual TimeOfDay time_of_day() = 0;
    // Output happened; a host may paint now (it decides on rate and changes).
    // Keys and a Break typed while the program is busy go into m here, as the
    // PC's keyboard put them into its buffer whatever the program was doing.
    virtual void present(Machine& m) = 0;
    // Delay: show what the program left on screen, then return `ms` of
    // program time after the call. Keys arriving meanwhile go into m.
    virtual void delay(Machine& m, std::uint64_t ms) = 0;
    // A key read or a KeyPressed poll found the buffer empty: show the screen,
    // then block as `kind` says, pushing keys (or the Break) into m. Never spins.
    virtual void wait_for_key(Machine& m, KeyWait kind) = 0;
    // The run is over: keep the picture, restore the terminal, write dumps.
    // Returns the process's exit code (normally `exit_code`).
    virtual int finish(const Machine& m, int exit_code) = 0;
};

// Thrown to end the run from anywhere below the main block: Halt, the end of
// the main block, a run-time error, a Break, or a host that must stop (a
// closed window, a key script with no more keys). Caught in run_program only.
struct ProgramEnd {
    int exit_code;
};

}  // namespace pc
