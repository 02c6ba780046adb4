#include "terminal_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "fatal_signals.h"
#include "messages.h"

namespace pc {
namespace {

// Everything a signal handler touches lives here, set before the handlers
// are installed and read only with async-signal-safe calls.
termios g_saved_mode{};
termios g_raw_mode{};
volatile sig_atomic_t g_raw_active = 0;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_stop_asked = 0;

// The output queue (main thread only) and its own descriptor of the terminal.
int g_output_fd = -1;
std::string g_output;
std::size_t g_output_sent = 0;

// CAN first: it cuts off any escape sequence that a signal interrupted; the
// string terminator then ends an image command (sixel, kitty) cut short.
constexpr char kDefaultExit[] = "\x18\x1b\\\x1b[?2026l\x1b[0m\x1b[?25h\r\n";
char g_exit_sequence[128] = {};
volatile sig_atomic_t g_exit_length = 0;  // 0: use kDefaultExit
// The answers the terminal still owes: an end waits for them, so that none
// reaches the shell. 0 once the terminal is gone (SIGHUP): nothing more is
// written to it or waited for.
volatile sig_atomic_t g_answers_owed = 0;
volatile sig_atomic_t g_terminal_gone = 0;

// The fatal signals are the platform's set (fatal_signals.h); these only
// tell the host something.
constexpr int kNoticedSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

struct SavedAction {
    struct sigaction action;
    bool installed;
};
SavedAction g_previous[NSIG] = {};  // by signal number

// Pending input is read and dropped until this long passes with none, at
// most kDiscardMostMs: the rest of a paste must not reach the shell. With
// answers owed, until they are in, at most kAnswersMostMs.
constexpr int kDiscardQuietMs = 50;
constexpr int kDiscardMostMs = 500;
constexpr int kAnswersMostMs = 2000;

// Counts the answers in the bytes as they pass: a status report (CSI 0 n,
// CSI 3 n) or the device attributes (CSI ? ... c). Async-signal-safe.
struct AnswerCounter {
    enum State { Ground, Escape, Csi } state = Ground;
    char first = 0;
    int params = 0;
    int count = 0;

    void feed(char c) {
        switch (state) {
            case Ground: state = c == '\x1b' ? Escape : Ground; break;
            case Escape:
                state = c == '[' ? Csi : Ground;
                params = 0;
                first = 0;
                break;
            case Csi:
                if (c >= 0x20 && c < 0x40) {
                    if (params++ == 0) first = c;
                    break;
                }
                if ((c == 'c' && first == '?') || (c == 'n' && params == 1 && (first == '0' || first == '3'))) ++count;
                state = c == '\x1b' ? Escape : Ground;
                break;
        }
    }
};

void write_raw(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wake() {
    const int saved_errno = errno;
    const char byte = 1;
    if (g_wake_pipe[1] >= 0) (void)!::write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

long long monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Drops what the terminal has sent and what still arrives: a paste goes on
// arriving after the program has ended. Async-signal-safe.
void discard_pending_input() {
    const int owed = g_answers_owed;
    AnswerCounter answers;
    if (owed == 0) tcflush(STDIN_FILENO, TCIFLUSH);
    const long long until = monotonic_ms() + (owed > 0 ? kAnswersMostMs : kDiscardMostMs);
    char drop[1024];
    for (;;) {
        const long long left = until - monotonic_ms();
        if (left <= 0) return;
        const bool waiting_for_answers = answers.count < owed;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready =
            poll(&in, 1, static_cast<int>(left < kDiscardQuietMs || waiting_for_answers ? left : kDiscardQuietMs));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(in.revents & POLLIN)) return;
        const ssize_t n = ::read(STDIN_FILENO, drop, sizeof drop);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) answers.feed(drop[i]);
    }
}

// Async-signal-safe: write(2), poll(2), read(2) and the termios calls only.
// Ends whatever escape sequence was being written, drops pending input
// where the run ends, then restores the mode.
void give_terminal_back(bool ending) {
    if (!g_raw_active) return;
    if (!g_terminal_gone) {
        if (g_exit_length > 0) write_raw(g_exit_sequence, static_cast<std::size_t>(g_exit_length));
        else write_raw(kDefaultExit, sizeof kDefaultExit - 1);
        if (ending) discard_pending_input();
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    g_raw_active = 0;
}

// Raises a signal from inside its own handler, where it is blocked.
void raise_unblocked(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

const struct sigaction* previous_action(int sig) {
    return sig > 0 && sig < NSIG && g_previous[sig].installed ? &g_previous[sig].action : nullptr;
}

// Restores the terminal, then lets the signal do what it did before us
// (end the process, or a sanitizer's report), so the exit status tells it.
void on_fatal_signal(int sig) {
    if (sig == SIGHUP) g_terminal_gone = 1;  // the terminal hung up: nothing more goes to it
    give_terminal_back(true);
    const struct sigaction* previous = previous_action(sig);
    if (previous) sigaction(sig, previous, nullptr);
    else signal(sig, SIG_DFL);
    raise_unblocked(sig);
    _exit(128 + sig);
}

void on_noticed_signal(int sig) {
    if (sig == SIGWINCH) g_resized = 1;
    else if (sig == SIGCONT) g_continued = 1;
    else if (sig == SIGTSTP) g_stop_asked = 1;  // the host stops where its output is whole
    wake();
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    g_previous[sig] = SavedAction{previous, false};
    // A signal ignored when we started (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) return;
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = flags;
    sigaction(sig, &ours, nullptr);
    g_previous[sig].installed = true;
}

void install_handlers() {
    sigset_t fatal;
    fill_fatal_signal_set(fatal);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&fatal, sig) == 1) install(sig, on_fatal_signal, SA_RESETHAND);
    }
    for (int sig : kNoticedSignals) install(sig, on_noticed_signal, SA_RESTART);
}

void remove_handlers() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (g_previous[sig].installed) sigaction(sig, &g_previous[sig].action, nullptr);
        g_previous[sig].installed = false;
    }
}

}  // namespace

bool TerminalDevice::enter_raw_mode(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = _("standard input and output must be a terminal for --terminal");
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) {
        error = formatted(_("cannot read the terminal's mode: %s"), std::strerror(errno));
        return false;
    }
    if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = formatted(_("cannot create a pipe: %s"), std::strerror(errno));
        return false;
    }
    g_raw_mode = g_saved_mode;
    cfmakeraw(&g_raw_mode);
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    install_handlers();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) != 0) {
        error = formatted(_("cannot set the terminal's mode: %s"), std::strerror(errno));
        remove_handlers();
        return false;
    }
    g_raw_active = 1;
    return true;
}

void TerminalDevice::leave_raw_mode() {
    give_terminal_back(true);
    remove_handlers();
}

void TerminalDevice::abandon() {
    if (g_raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    g_raw_active = 0;
    remove_handlers();
}

TerminalSize TerminalDevice::size() const {
    winsize ws{};
    TerminalSize s;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return s;
    s.cols = std::min<int>(ws.ws_col, kLargestTerminalCols);
    s.rows = std::min<int>(ws.ws_row, kLargestTerminalRows);
    if (ws.ws_col > 0 && ws.ws_row > 0) {
        s.cell_width = ws.ws_xpixel / ws.ws_col;
        s.cell_height = ws.ws_ypixel / ws.ws_row;
    }
    return s;
}

int TerminalDevice::wake_fd() const { return g_wake_pipe[0]; }

TerminalEvents TerminalDevice::take_events() {
    char drain[64];
    while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], drain, sizeof drain) > 0) {
    }
    TerminalEvents e;
    e.resized = g_resized != 0;
    e.continued = g_continued != 0;
    e.stop_asked = g_stop_asked != 0;
    g_resized = 0;
    g_continued = 0;
    g_stop_asked = 0;
    if (e.continued && g_raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode);
    return e;
}

void TerminalDevice::suspend() {
    if (!g_raw_active) return;
    give_terminal_back(false);
    struct sigaction ours {};
    sigaction(SIGTSTP, nullptr, &ours);
    signal(SIGTSTP, SIG_DFL);
    // The whole job stops, as Ctrl+Z would stop it with the terminal in its
    // normal mode: a script that started us waits stopped too, and the shell
    // sees a stopped job. We stop here until it is continued.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    g_stop_asked = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode);
    g_raw_active = 1;
}

void TerminalDevice::set_answers_owed(std::size_t n) {
    g_answers_owed = static_cast<sig_atomic_t>(std::min<std::size_t>(n, 1'000'000));
}

void TerminalDevice::forget_terminal() {
    g_terminal_gone = 1;
    drop_queued();
}

bool TerminalDevice::terminal_gone() const { return g_terminal_gone != 0; }

void TerminalDevice::set_exit_sequence(std::string_view bytes) {
    if (bytes.size() > sizeof g_exit_sequence) bytes = bytes.substr(0, sizeof g_exit_sequence);
    g_exit_length = 0;  // a signal meanwhile uses the default
    std::memcpy(g_exit_sequence, bytes.data(), bytes.size());
    g_exit_length = static_cast<sig_atomic_t>(bytes.size());
}

std::string TerminalDevice::ask(std::string_view queries, std::chrono::milliseconds timeout,
                                const std::function<bool(std::string_view)>& complete) {
    write_all(queries);
    std::string answers;
    const long long until = monotonic_ms() + timeout.count();
    while (!complete(answers)) {
        const long long left = until - monotonic_ms();
        if (left <= 0) break;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(in.revents & POLLIN)) break;
        char bytes[512];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) break;
        answers.append(bytes, static_cast<std::size_t>(n));
    }
    return answers;
}

namespace {

// The terminal opened anew, non-blocking: a description of its own, so that
// O_NONBLOCK never reaches the shell's. Standard output where that fails.
void open_output() {
    if (g_output_fd >= 0) return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name) g_output_fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

void TerminalDevice::queue(std::string_view bytes) {
    if (g_terminal_gone) return;
    open_output();
    if (g_output_sent == g_output.size()) {
        g_output.clear();
        g_output_sent = 0;
    }
    g_output.append(bytes);
    pump();
}

bool TerminalDevice::output_busy() const { return g_output_sent < g_output.size(); }
std::size_t TerminalDevice::queued() const { return g_output.size() - g_output_sent; }

void TerminalDevice::pump() {
    if (g_output_fd < 0) {
        write_all(std::string_view(g_output).substr(g_output_sent));
        g_output_sent = g_output.size();
        return;
    }
    while (g_output_sent < g_output.size()) {
        const ssize_t n = ::write(g_output_fd, g_output.data() + g_output_sent, g_output.size() - g_output_sent);
        if (n > 0) g_output_sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) return;
        else {
            g_output_sent = g_output.size();  // the terminal is gone
            return;
        }
    }
}

int TerminalDevice::output_poll_fd() const { return output_busy() && g_output_fd >= 0 ? g_output_fd : -1; }

void TerminalDevice::flush(std::chrono::milliseconds timeout) {
    const long long until = monotonic_ms() + timeout.count();
    pump();
    while (output_busy()) {
        const long long left = until - monotonic_ms();
        if (left <= 0) return;
        pollfd out{g_output_fd, POLLOUT, 0};
        poll(&out, 1, static_cast<int>(left));
        pump();
    }
}

bool TerminalDevice::drop_queued() {
    const bool cut = g_output_sent > 0 && g_output_sent < g_output.size();
    g_output.clear();
    g_output_sent = 0;
    return cut;
}

void TerminalDevice::write_all(std::string_view bytes) {
    if (g_terminal_gone) return;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            return;  // the terminal is gone
        }
    }
}

}  // namespace pc
