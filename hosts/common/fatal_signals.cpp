#include "fatal_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pc {
namespace {

// --- Ending signals -----------------------------------------------------

constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile sig_atomic_t g_ending = 0;
int g_ending_pipe[2] = {-1, -1};

// Async-signal-safe: notes the first signal and wakes whoever polls.
void on_ending_signal(int sig) {
    const int saved_errno = errno;
    if (g_ending == 0) g_ending = sig;
    const char byte = 1;
    if (g_ending_pipe[1] >= 0) (void)!::write(g_ending_pipe[1], &byte, 1);
    errno = saved_errno;
}

void drain_ending_pipe() {
    char drop[64];
    while (g_ending_pipe[0] >= 0 && ::read(g_ending_pipe[0], drop, sizeof drop) > 0) {
    }
}

// --- Fatal signals ------------------------------------------------------

// Every signal whose default action ends the process, but the ending ones,
// SIGPIPE and SIGXFSZ (ignored, see the header) and SIGKILL/SIGSTOP (not
// catchable); the real-time signals are added at installation.
constexpr std::array kFatalSignals = {SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
                                      SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The temporaries to put away. A slot's fields are written before `used`
// is set and `used` cleared before they change, so a handler that sees
// `used` reads whole names; the same holds for `target` and `kept`.
struct TemporarySlot {
    volatile sig_atomic_t used = 0;
    volatile sig_atomic_t kept = 0;  // put into place at the end, not dropped
    volatile int folder_fd = -1;
    volatile int file_fd = -1;       // an unnamed temporary, or -1
    char name[NAME_MAX + 1] = {};
    char target[NAME_MAX + 1] = {};
};
constexpr int kSlots = 8;
TemporarySlot g_temporaries[kSlots];

struct sigaction g_previous[_NSIG];
bool g_ever_installed[_NSIG] = {};
bool g_exit_hooked = false;

bool copy_name(char (&to)[NAME_MAX + 1], const char* from) {
    if (std::strlen(from) > NAME_MAX) return false;
    std::strcpy(to, from);
    return true;
}

// Async-signal-safe: linkat(2), renameat(2) and unlinkat(2) only.
void put_away(TemporarySlot& slot) {
    const bool unnamed = slot.file_fd >= 0;
    if (!slot.kept) {
        if (!unnamed) unlinkat(slot.folder_fd, slot.name, 0);
        return;
    }
    if (unnamed && !link_unnamed_file(slot.file_fd, slot.folder_fd, slot.name)) return;
    if (renameat(slot.folder_fd, slot.name, slot.folder_fd, slot.target) != 0) unlinkat(slot.folder_fd, slot.name, 0);
}

void put_away_temporaries() {
    for (TemporarySlot& slot : g_temporaries) {
        if (!slot.used) continue;
        put_away(slot);
        slot.used = 0;
    }
}

void on_fatal_signal(int sig) {
    put_away_temporaries();
    sigaction(sig, &g_previous[sig], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // the previous action returned: end as the signal would
}

// Installs the handler unless it is there already, the signal is ignored,
// or a handler installed after ours is there (it chains back to ours; to
// take its place would make the two call each other). Put back only where
// the signal was reset to its default, as a host does when it ends.
void install_one(int sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) return;
    if (current.sa_handler == on_fatal_signal || current.sa_handler == SIG_IGN) return;
    if (g_ever_installed[sig] && current.sa_handler != SIG_DFL) return;
    g_previous[sig] = current;
    g_ever_installed[sig] = true;
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

// Writes the decimal digits of `n` at `out`; returns the end.
char* append_number(char* out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

}  // namespace

void fill_fatal_signal_set(sigset_t& set) {
    sigemptyset(&set);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
}

void ignore_pipe_and_file_size_signals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void take_ending_signals() {
    if (g_ending_pipe[0] < 0 && pipe2(g_ending_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_ending_pipe[0] = g_ending_pipe[1] = -1;
    for (int sig : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}

int ending_signal() { return g_ending; }

int ending_signal_fd() { return g_ending_pipe[0]; }

void forget_ending_signal() {
    drain_ending_pipe();
    g_ending = 0;
}

bool sleep_unless_ending(std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (g_ending) return false;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        pollfd wake{g_ending_pipe[0], POLLIN, 0};
        ppoll(&wake, 1, &timeout, nullptr);
    }
}

int end_as_signal_asked(int exit_code) {
    const int sig = g_ending;
    if (sig == 0) return exit_code;
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // a core dump refused or the like: end as the signal would
}

void install_fatal_signal_cleanup() {
    ignore_pipe_and_file_size_signals();
    for (int sig : kFatalSignals) install_one(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_one(sig);
    if (!g_exit_hooked) std::atexit(put_away_temporaries);
    g_exit_hooked = true;
}

bool link_unnamed_file(int file_fd, int folder_fd, const char* name) {
    char path[32] = "/proc/self/fd/";
    *append_number(path + std::strlen(path), file_fd) = '\0';
    return linkat(AT_FDCWD, path, folder_fd, name, AT_SYMLINK_FOLLOW) == 0;
}

int register_temporary(int folder_fd, int file_fd, const char* name) {
    for (int i = 0; i < kSlots; ++i) {
        TemporarySlot& slot = g_temporaries[i];
        if (slot.used) continue;
        if (!copy_name(slot.name, name)) return -1;
        slot.folder_fd = folder_fd;
        slot.file_fd = file_fd;
        slot.kept = 0;
        slot.used = 1;
        return i;
    }
    return -1;
}

bool keep_temporary_at_any_end(int slot, const char* target) {
    if (slot < 0 || slot >= kSlots) return false;
    TemporarySlot& s = g_temporaries[slot];
    s.kept = 0;
    if (!copy_name(s.target, target)) return false;
    s.kept = 1;
    return true;
}

void temporary_now_named(int slot, const char* name) {
    if (slot < 0 || slot >= kSlots) return;
    TemporarySlot& s = g_temporaries[slot];
    const FatalSignalsBlocked blocked;
    if (copy_name(s.name, name)) s.file_fd = -1;
}

void unregister_temporary(int slot) {
    if (slot >= 0 && slot < kSlots) g_temporaries[slot].used = 0;
}

FatalSignalsBlocked::FatalSignalsBlocked() {
    sigset_t set;
    fill_fatal_signal_set(set);
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

FatalSignalsBlocked::~FatalSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace pc
