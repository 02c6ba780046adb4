// What the process does with signals, for every host.
//
// Four signals ask a run to end: SIGHUP (the terminal closed), SIGINT,
// SIGQUIT and SIGTERM (a logout, a kill). From the start of the run they end
// it as every other end does: the handler only notes the signal and wakes
// the host, the host ends the run through its finish (every file put in
// place, the terminal given back), and then the process restores the
// signal's default action and raises it again, so that the shell sees
// 128 + its number (end_as_signal_asked). A signal ignored at the start
// (nohup) stays ignored.
//
// Every other signal whose default action ends the process (SIGSEGV,
// SIGABRT, SIGUSR1, SIGALRM, ...) ends it at once: its handler removes the
// temporaries (a file written as it goes, --data, is put in place instead),
// restores the action found before it and raises the signal again. SIGPIPE
// is ignored (a closed standard error never changes the exit code; a write
// to a closed pipe fails with EPIPE instead), and so is SIGXFSZ (a
// file-size limit makes the write fail, which gives exit code 2).
//
// Those handlers are installed when a temporary is registered, not at the
// start: a host's own handlers (the terminal restores its modes) stay as
// they are until a file is written. A host handler for one of those
// signals must, at its end, put back the action it found and raise the
// signal again (as the terminal's does): whichever was installed first,
// both then run, and the signal ends the process with its default action.
#pragma once

#include <signal.h>

#include <chrono>

namespace pc {

// At the start of every run: SIGPIPE and SIGXFSZ ignored.
void ignore_pipe_and_file_size_signals();

// --- The signals that ask the run to end --------------------------------

// Installs the handler of SIGHUP, SIGINT, SIGQUIT and SIGTERM (not where one
// is ignored): from now on they are noted, not fatal.
void take_ending_signals();
// The first of them that came since the start (or since
// forget_ending_signal), 0 if none.
int ending_signal();
// Readable once one came (for poll); -1 before take_ending_signals.
int ending_signal_fd();
// A signal that came has been acted on otherwise (the window, already
// ended, closes as a key closes it): it no longer decides the status.
void forget_ending_signal();
// Sleeps until `until` or until an ending signal comes; false if one came.
bool sleep_unless_ending(std::chrono::steady_clock::time_point until);
// At the very end of the process: if an ending signal came, its default
// action is restored and it is raised again (does not return); otherwise
// returns `exit_code`.
int end_as_signal_asked(int exit_code);

// --- The signals that end the process at once ---------------------------

// Installs a handler for every catchable signal whose default action ends
// the process, but the four above, SIGPIPE and SIGXFSZ: it puts the
// registered temporaries away, restores the action found before it and
// raises the signal again. Also puts them away at exit(). May be called
// again: it puts its handler back where a host has reset a signal to its
// default.
void install_fatal_signal_cleanup();

// A temporary to put away at a fatal signal or at exit(). `folder_fd` is
// the folder that holds it. `file_fd` >= 0 is an unnamed temporary
// (O_TMPFILE), which vanishes by itself, and `name` the fresh name to link
// it to should it be kept; `file_fd` < 0 is a named temporary `name`,
// removed unless kept. Returns its slot, or -1 if a name is too long or
// every slot is taken. Call with the fatal signals blocked between creating
// the file and this (see FatalSignalsBlocked).
int register_temporary(int folder_fd, int file_fd, const char* name);
// The file in `slot` is written as it goes and whole after every flush:
// from now on a fatal signal or exit() puts it in place as `target` (a name
// in its folder) instead of dropping it. False if the name is too long.
bool keep_temporary_at_any_end(int slot, const char* target);
// The temporary is now the named `name` (an unnamed one was linked).
void temporary_now_named(int slot, const char* name);
// The file was put in place or removed: forget it.
void unregister_temporary(int slot);

// Links the unnamed temporary `file_fd` into `folder_fd` as `name` (through
// /proc/self/fd, which needs no privilege). Async-signal-safe. False, with
// errno, when it cannot.
bool link_unnamed_file(int file_fd, int folder_fd, const char* name);

// The signals above that end the process at once. A host that restores
// something of its own on the way out handles the same set.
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
