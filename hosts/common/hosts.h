// The hosts and what they share: the factories that start-up chooses from,
// the scripted-key feeder and the real-time program clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host.h"
#include "options.h"
#include "start.h"

namespace pc {

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info);
// These return nullptr and fill `error` when they cannot run here (no
// display, not a terminal); they exist only where their library was built in.
std::unique_ptr<Host> make_window_host(const Options& options, const ProgramInfo& info, std::string& error);
std::unique_ptr<Host> make_terminal_host(const Options& options, const ProgramInfo& info, std::string& error);
bool window_host_built();
bool terminal_host_built();
// A display (X11 or Wayland) is named in the environment.
bool display_available();
// Standard input and output are both a terminal.
bool on_terminal();

// Feeds scripted keys into the machine as the program's clock reaches them.
class ScriptFeeder {
public:
    explicit ScriptFeeder(const KeyScript& script) : script_(script) {}
    // Pushes every key due at or before `now_ms`; true if any was pushed.
    bool deliver_due(KeyPort& keys, std::uint64_t now_ms);
    // Program time of the next key not yet delivered.
    std::optional<std::uint64_t> next_at() const;
    bool exhausted() const { return next_ >= script_.keys.size(); }
    std::size_t undelivered() const { return script_.keys.size() - next_; }

private:
    const KeyScript& script_;
    std::size_t next_ = 0;
};

// The program's clock in a real-time host: real time since the start, run
// `speed` times faster; the speed may change while the clock runs.
class RealClock {
public:
    using Steady = std::chrono::steady_clock;
    explicit RealClock(double speed = 1.0) : speed_(speed), base_real_(Steady::now()) {}
    std::uint64_t now_ms() const;
    // The real moment at which the program clock reaches `program_ms`.
    Steady::time_point real_time_of(std::uint64_t program_ms) const;
    // The real moment `program_ms` of program time after now, exactly: a
    // Delay counts from its call, not from the clock's last whole millisecond.
    Steady::time_point real_time_after(std::uint64_t program_ms) const;
    void set_speed(double speed);
    double speed() const { return speed_; }

private:
    double speed_;
    Steady::time_point base_real_;
    std::uint64_t base_program_ms_ = 0;
};

// The time of day at the start of the run: --clock, or the local time now.
TimeOfDay start_time_of_day(const Options& options);
// That time advanced by the program clock.
TimeOfDay time_of_day_after(const TimeOfDay& start, std::uint64_t elapsed_ms);

// Writes --screenshot and --text; returns false (after a message on standard
// error) if one could not be written.
bool write_requested_dumps(const Machine& m, const Options& options, const char* program_name);

}  // namespace pc
