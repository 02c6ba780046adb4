// The terminal the run takes over: raw mode for the keys, its size, and the
// way back to the mode it was in on every way out, signals included.
//
// Raw mode is what cfmakeraw sets: no echo, no line editing, no signals from
// keys (so Ctrl+C, Ctrl-S, Ctrl-Z reach the program as bytes), no flow
// control, no CR translation and no output processing. Every signal whose
// default action ends the process (the platform's set, fatal_signals.h)
// writes a prepared "end any image, reset the colours, show the cursor"
// sequence, drops the input still pending (the rest of a paste must not
// reach the shell, nor the answers the terminal still owes), puts the saved
// mode back (SIGHUP writes nothing: the terminal is gone) and dies of the same signal,
// so that the shell sees 128 + its number. SIGTSTP from outside, SIGCONT
// and SIGWINCH are reported through a descriptor that poll() can wait on;
// the host suspends itself (suspend()) where its output is whole.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pc {

// No terminal has more cells than this either way (an 8K screen in a 4x6
// font has 1920x720): one that says more has said its size wrongly, and
// the black border around the picture in 65535x65535 cells would be 4 GB of
// spaces. The host takes such a terminal for one of this size.
inline constexpr int kLargestTerminalCols = 2048, kLargestTerminalRows = 1024;

struct TerminalSize {
    int cols = 0, rows = 0;  // at most kLargestTerminalCols x kLargestTerminalRows
    int cell_width = 0, cell_height = 0;  // pixels, 0 where the terminal does not say
};

struct TerminalEvents {
    bool resized = false;    // SIGWINCH
    bool continued = false;  // SIGCONT: raw mode was set again, the screen may be lost
    bool stop_asked = false; // SIGTSTP: the host should suspend()
};

class TerminalDevice {
public:
    // Only one at a time: the signal handlers are the process's.
    TerminalDevice() = default;
    ~TerminalDevice() { leave_raw_mode(); }
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Saves the mode of standard input, sets raw mode and installs the
    // handlers; false (with `error`) if standard input is no terminal.
    bool enter_raw_mode(std::string& error);
    // Restores the saved mode and the previous handlers, after dropping the
    // input still pending; safe to repeat.
    void leave_raw_mode();
    // The terminal is gone (SIGHUP): the handlers restored, the saved mode
    // set again where it still can be, nothing written or waited for.
    void abandon();
    // Gives the terminal back (the exit sequence, the saved mode) and stops
    // the process as Ctrl+Z does in a shell; returns in raw mode again once
    // the shell continues it. The screen must then be drawn anew.
    void suspend();

    TerminalSize size() const;
    // Readable when a signal has something to report; take_events() drains it.
    int wake_fd() const;
    TerminalEvents take_events();

    // What a fatal signal writes before it restores the mode (at most 120
    // bytes): reset colours, show the cursor, go below the picture.
    void set_exit_sequence(std::string_view bytes);
    // How many answers the terminal still owes to the queries sent: giving
    // the terminal back (at the end, on a fatal signal) waits for them, at
    // most 2 s, so that they never reach the shell.
    void set_answers_owed(std::size_t n);
    // The terminal is gone (it hung up): from now on nothing is written to
    // it or waited for; the mode is still put back.
    void forget_terminal();
    bool terminal_gone() const;

    // Writes `queries` and reads what the terminal sends until `complete`
    // says the answers are in or `timeout` passes; returns all it read.
    std::string ask(std::string_view queries, std::chrono::milliseconds timeout,
                    const std::function<bool(std::string_view)>& complete);

    // The output queue: what is queued goes to the terminal as fast as it
    // takes it, through a descriptor of its own that never blocks (the
    // terminal opened again, so that the flags of the descriptor the shell
    // shares stay as they are). The program never waits for a slow link.
    void queue(std::string_view bytes);
    bool output_busy() const;
    std::size_t queued() const;
    // Writes what the terminal takes now, without waiting.
    void pump();
    // The descriptor to poll for POLLOUT while busy; -1 when idle.
    int output_poll_fd() const;
    // Writes the rest, waiting as the terminal needs, at most `timeout`.
    void flush(std::chrono::milliseconds timeout);
    // Drops what is still queued; true if that cut a write short (the exit
    // sequence, or the host, must then end the command it was in).
    bool drop_queued();

    // Writes all of `bytes` to standard output, waiting as the terminal needs.
    static void write_all(std::string_view bytes);
};

}  // namespace pc
