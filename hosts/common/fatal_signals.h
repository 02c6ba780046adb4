// What the process does with signals that would end it, for every host:
// temporary files are removed before the process goes, SIGPIPE is ignored
// (a closed standard error never changes the exit code; a write to a closed
// pipe fails with EPIPE instead), and SIGXFSZ is ignored (a file-size limit
// makes the write fail, which removes the temporary and gives exit code 2).
//
// The handlers are installed when a temporary is created (OutputFile::open),
// not at the start: a host's own handlers (the terminal restores its modes,
// SDL turns SIGTERM into closing the window) stay as they are until a file
// is written. A host handler for one of these signals must, at its end, put
// back the action it found and raise the signal again (as the terminal's
// does): whichever was installed first, both then run, and the signal ends
// the process with its default action.
#pragma once

#include <signal.h>

namespace pc {

// At the start of every run: SIGPIPE and SIGXFSZ ignored.
void ignore_pipe_and_file_size_signals();

// Installs a handler for every catchable signal whose default action ends
// the process (a signal ignored stays ignored): it removes the registered
// temporaries (or renames those written as they go into place), restores the action found before it and raises the signal
// again. Also removes them at exit(). May be called again: it puts its
// handler back where a host has reset a signal to its default.
void install_fatal_signal_cleanup();

// `sig` ends the run through the host from now on, not as a fatal signal:
// the window's SDL turns SIGTERM and SIGINT into closing the window, which
// ends the run as a Break does, its files written. The handler above is
// never installed on it again, and is taken off where it is (its previous
// action put back, so that SDL, started after this, installs its own).
void leave_signal_to_host(int sig);
// The host has not taken `sig` after all (no window could be opened): the
// handler above is on it again where it is installed.
void take_signal_back_from_host(int sig);

// Registers `path` (copied) for removal on a fatal signal or at exit;
// returns its slot, or -1 if the path is too long or every slot is taken.
// Call with the fatal signals blocked between creating the file and this,
// so that no signal finds the file unregistered (see FatalSignalsBlocked).
int register_temporary(const char* path);
// The file in `slot` is written as it goes and whole after every flush:
// from now on a fatal signal or exit() renames it to `target` (copied)
// instead of removing it, so that what was written so far is kept. False
// if the path is too long.
bool rename_temporary_at_any_end(int slot, const char* target);
// The file was renamed or removed: forget it.
void unregister_temporary(int slot);

// The signals above: every catchable one whose default action ends the
// process, but SIGPIPE and SIGXFSZ. A host that restores something of its
// own on the way out handles the same set.
void fill_fatal_signal_set(sigset_t& set);

// Blocks the fatal signals for its lifetime.
class FatalSignalsBlocked {
public:
    FatalSignalsBlocked();
    ~FatalSignalsBlocked();
    FatalSignalsBlocked(const FatalSignalsBlocked&) = delete;
    FatalSignalsBlocked& operator=(const FatalSignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

}  // namespace pc
