#include "fatal_signals.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

// Every signal whose default action ends the process, but SIGPIPE and
// SIGXFSZ (ignored, see the header) and SIGKILL/SIGSTOP (not catchable);
// the real-time signals are added at installation.
constexpr std::array kFatalSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                      SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT,
                                      SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};

// The temporaries to remove. A slot's path is written before `used` is set
// and `used` cleared before the path changes, so a handler that sees `used`
// reads a whole path; the same holds for `target` and `renamed`.
struct TemporarySlot {
    volatile sig_atomic_t used = 0;
    volatile sig_atomic_t renamed = 0;  // put into place at the end, not removed
    char path[PATH_MAX] = {};
    char target[PATH_MAX] = {};
};
constexpr int kSlots = 8;
TemporarySlot g_temporaries[kSlots];

struct sigaction g_previous[_NSIG];
bool g_ever_installed[_NSIG] = {};
bool g_left_to_host[_NSIG] = {};
bool g_exit_hooked = false;

// Async-signal-safe: unlink(2) and rename(2) only.
void put_away_temporaries() {
    for (TemporarySlot& slot : g_temporaries) {
        if (!slot.used) continue;
        if (!slot.renamed || std::rename(slot.path, slot.target) != 0) unlink(slot.path);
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
    if (g_left_to_host[sig] || current.sa_handler == on_fatal_signal || current.sa_handler == SIG_IGN) return;
    if (g_ever_installed[sig] && current.sa_handler != SIG_DFL) return;
    g_previous[sig] = current;
    g_ever_installed[sig] = true;
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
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

void install_fatal_signal_cleanup() {
    ignore_pipe_and_file_size_signals();
    for (int sig : kFatalSignals) install_one(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install_one(sig);
    if (!g_exit_hooked) std::atexit(put_away_temporaries);
    g_exit_hooked = true;
}

void leave_signal_to_host(int sig) {
    if (sig <= 0 || sig >= _NSIG) return;
    g_left_to_host[sig] = true;
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == on_fatal_signal) {
        sigaction(sig, &g_previous[sig], nullptr);
    }
}

void take_signal_back_from_host(int sig) {
    if (sig <= 0 || sig >= _NSIG) return;
    g_left_to_host[sig] = false;
    if (g_exit_hooked) install_one(sig);
}

int register_temporary(const char* path) {
    if (std::strlen(path) >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        TemporarySlot& slot = g_temporaries[i];
        if (slot.used) continue;
        std::strcpy(slot.path, path);
        slot.renamed = 0;
        slot.used = 1;
        return i;
    }
    return -1;
}

bool rename_temporary_at_any_end(int slot, const char* target) {
    if (slot < 0 || slot >= kSlots || std::strlen(target) >= PATH_MAX) return false;
    TemporarySlot& s = g_temporaries[slot];
    s.renamed = 0;
    std::strcpy(s.target, target);
    s.renamed = 1;
    return true;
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
