// What every native host shares: the options and the program it runs, the
// program's time on the one timeline (scripted keys, Delays, the pauses
// after trials), the time of day that Randomize reads, the recording, and
// the end of the run (the dumps and the --stats line). A host adds only how
// it shows the screen and how it waits in real time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host.h"
#include "options.h"
#include "program_time.h"
#include "real_clock.h"
#include "recording.h"
#include "start.h"
#include "time_of_day.h"

namespace pc {

class HostBase : public Host, protected ProgramTime::Waits {
public:
    TimeOfDay time_of_day() override { return time_of_day_after(start_of_day_, program_ms()); }
    void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) override;
    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override;
    void trial_finished(const Machine& m, KeyPort& keys, std::span<const TrialValue>) override;

protected:
    HostBase(const Options& options, const ProgramInfo& info);

    // Program time as the headless host counts it, in every host.
    std::uint64_t program_ms() const { return time_.program_ms(); }
    // Starts the program's clock (and the time of day) afresh, at 0: what a
    // host does before the program runs (asking the terminal what it can
    // show) is not the program's time.
    void start_program_clock();
    // The real clock of the timeline, which Ctrl+Z pauses; its time in ms.
    double real_ms() override { return clock_.now_ms(); }
    // Where the timeline's wait under way ends on the steady clock.
    RealClock::Steady::time_point wait_end(const Timeline& timeline) const { return clock_.steady_of(timeline.wait_end()); }
    // From now on the program's clock runs at `speed` (the window's keys).
    void set_speed(double speed) { time_.timeline().set_speed(clock_.now_ms(), speed); }
    double speed() const { return time_.timeline().speed(); }

    // What a window or a terminal shows as its title: the program's name,
    // and the seed when one was chosen, so that the run can be repeated.
    std::string run_title() const;
    // The lesson's name as the program's screen writes it, from the
    // program's row in the table of programs: "Il problema dei cappelli" for
    // hats, "Piano di Galton" for galton. The command's name where the
    // program has no lesson (the tests' probe).
    std::string lesson_name() const;

    // A host calls this wherever the program comes to it (each output, wait
    // and poll, and after a wait that an ending signal cut short): once
    // SIGHUP, SIGINT, SIGQUIT or SIGTERM came, the run ends here, through
    // finish as every end does (exit code 128 + the signal, which the
    // process then ends by; see fatal_signals.h).
    void end_if_signalled() const;

    // The end every host shares: writes the dumps, then with --stats the
    // program time, the trials' pauses (each counted in full) and the real
    // time of the run on its timeline (the headless host's virtual one: the
    // time the run would take in real time, less the drawing), followed by
    // `host_figures` (the host's own counts, each starting with ", ").
    // Returns `exit_code`, or 2 when a dump failed.
    int finish_run(const Machine& m, int exit_code, const std::string& host_figures = "");
    std::string recording_figures() const;

    const Options options_;
    const ProgramInfo info_;
    ProgramTime time_;
    RealClock clock_;
    TimeOfDay start_of_day_;
    std::unique_ptr<Recording> recording_;  // with --record
};

}  // namespace pc
