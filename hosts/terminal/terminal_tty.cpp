#include "terminal_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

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

// CAN first: it cuts off any escape sequence that a signal interrupted.
constexpr char kDefaultExit[] = "\x18\x1b[?2026l\x1b[0m\x1b[?25h\r\n";
char g_exit_sequence[128] = {};
volatile sig_atomic_t g_exit_length = 0;  // 0: use kDefaultExit

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kNoticedSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

struct SavedAction {
    int signal;
    struct sigaction action;
    bool installed;
};
SavedAction g_previous[std::size(kFatalSignals) + std::size(kNoticedSignals)] = {};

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

// Async-signal-safe: write(2) and tcsetattr(3) only.
void give_terminal_back() {
    if (!g_raw_active) return;
    if (g_exit_length > 0) write_raw(g_exit_sequence, static_cast<std::size_t>(g_exit_length));
    else write_raw(kDefaultExit, sizeof kDefaultExit - 1);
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
    for (const SavedAction& s : g_previous) {
        if (s.installed && s.signal == sig) return &s.action;
    }
    return nullptr;
}

// Restores the terminal, then lets the signal do what it did before us
// (end the process, or a sanitizer's report), so the exit status tells it.
void on_fatal_signal(int sig) {
    give_terminal_back();
    const struct sigaction* previous = previous_action(sig);
    if (previous) sigaction(sig, previous, nullptr);
    else signal(sig, SIG_DFL);
    raise_unblocked(sig);
    _exit(128 + sig);
}

void on_noticed_signal(int sig) {
    if (sig == SIGWINCH) {
        g_resized = 1;
    } else if (sig == SIGTSTP) {
        // Stopped from outside (Ctrl+Z types a key here): hand the terminal
        // back for the shell, and stop for real.
        const int saved_errno = errno;
        const bool was_raw = g_raw_active != 0;
        give_terminal_back();
        signal(SIGTSTP, SIG_DFL);
        raise_unblocked(SIGTSTP);
        // Continued: back to raw mode, our handler again.
        struct sigaction again {};
        again.sa_handler = on_noticed_signal;
        sigemptyset(&again.sa_mask);
        again.sa_flags = SA_RESTART;
        sigaction(SIGTSTP, &again, nullptr);
        if (was_raw) {
            tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode);
            g_raw_active = 1;
        }
        g_continued = 1;
        errno = saved_errno;
    } else if (sig == SIGCONT) {
        g_continued = 1;
    }
    wake();
}

void install(int sig, void (*handler)(int), int flags, std::size_t slot) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    g_previous[slot] = SavedAction{sig, previous, false};
    // A signal ignored when we started (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) return;
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = flags;
    sigaction(sig, &ours, nullptr);
    g_previous[slot].installed = true;
}

void install_handlers() {
    std::size_t slot = 0;
    for (int sig : kFatalSignals) install(sig, on_fatal_signal, SA_RESETHAND, slot++);
    for (int sig : kNoticedSignals) install(sig, on_noticed_signal, SA_RESTART, slot++);
}

void remove_handlers() {
    for (SavedAction& s : g_previous) {
        if (s.installed) sigaction(s.signal, &s.action, nullptr);
        s.installed = false;
    }
}

}  // namespace

bool TerminalDevice::enter_raw_mode(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal for --terminal";
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) {
        error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
        return false;
    }
    if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    g_raw_mode = g_saved_mode;
    cfmakeraw(&g_raw_mode);
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    install_handlers();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) != 0) {
        error = std::string("cannot set the terminal's mode: ") + std::strerror(errno);
        remove_handlers();
        return false;
    }
    g_raw_active = 1;
    return true;
}

void TerminalDevice::leave_raw_mode() {
    give_terminal_back();
    remove_handlers();
}

TerminalSize TerminalDevice::size() const {
    winsize ws{};
    TerminalSize s;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return s;
    s.cols = ws.ws_col;
    s.rows = ws.ws_row;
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
    g_resized = 0;
    g_continued = 0;
    if (e.continued && g_raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode);
    return e;
}

void TerminalDevice::set_exit_sequence(std::string_view bytes) {
    if (bytes.size() > sizeof g_exit_sequence) bytes = bytes.substr(0, sizeof g_exit_sequence);
    g_exit_length = 0;  // a signal meanwhile uses the default
    std::memcpy(g_exit_sequence, bytes.data(), bytes.size());
    g_exit_length = static_cast<sig_atomic_t>(bytes.size());
}

void TerminalDevice::write_all(std::string_view bytes) {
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
