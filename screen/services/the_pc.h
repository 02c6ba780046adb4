// The one machine of the process and the host that shows it: the state that
// the services act on. Set up by run_on_host; nothing above the services
// touches it.
#pragma once

#include "host.h"
#include "lineedit.h"
#include "machine.h"

namespace pc {

struct ThePc {
    Machine machine;
    KeyPort keys{machine};
    Host* host = nullptr;
    LineEditor editor;
    InputBuffer input;

    // Tells the host that output happened.
    void show() { host->present(machine, keys); }
};

// Inline, since every output asks for it: a call per character costs more
// than the character.
inline ThePc& the_pc() {
    static ThePc the_one;
    return the_one;
}

// Resets the machine and the typed input for a new run on `host`.
void start_the_pc(Host& host);

// Acts on a pending Ctrl-Break: echoes "^C" and a line end, ends with 255.
// Called before every text output and every key read.
void act_on_break();

// Ends the run with a run-time error: its message at the cursor, then the
// error number as exit code.
[[noreturn]] void runtime_error(int number);

// Takes the next key from the keyboard buffer, waiting for one.
Key read_key();

}  // namespace pc
