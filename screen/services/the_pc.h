// The one machine of the process and the host that shows it: the state that
// the services act on. Set up by run_program; nothing above the services
// touches it.
#pragma once

#include "screen/host.h"
#include "screen/lineedit.h"
#include "screen/machine.h"

namespace pc {

struct Platform {
    Machine machine;
    Host* host = nullptr;
    LineEditor editor;
    InputBuffer input;
};

Platform& platform();

// Resets the machine, the typed input and the generator for a new run on `host`.
void start_platform(Host& host);

// Acts on a pending Ctrl-Break: echoes "^C" and a line end, ends with 255.
// Called before every text output and every key read.
void act_on_break();

// Ends the run with a run-time error: its message at the cursor, then the
// error number as exit code.
[[noreturn]] void runtime_error(int number);

// Takes the next key from the keyboard buffer, waiting for one.
Key read_key();

}  // namespace pc
