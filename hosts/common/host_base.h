// What every native host shares: the options and the program it runs, the
// scripted keys, the program's clock, the time of day that Randomize reads,
// and the end of the run (the dumps and the --stats line). A host adds only
// how it shows the screen and how it waits.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host.h"
#include "options.h"
#include "real_clock.h"
#include "script_feeder.h"
#include "start.h"
#include "time_of_day.h"
#include "recording.h"

namespace pc {

class HostBase : public Host {
public:
    TimeOfDay time_of_day() override { return time_of_day_after(start_of_day_, program_ms()); }
    void trial_finished(const Machine& m, std::span<const TrialValue>) override;

protected:
    HostBase(const Options& options, const ProgramInfo& info);

    // The program's clock: real time since the start, sped up by --speed.
    // The headless host counts virtual time instead.
    virtual std::uint64_t program_ms() const { return clock_.now_ms(); }
    // Starts the program's clock (and the time of day) afresh, at 0: what a
    // host does before the program runs (asking the terminal what it can
    // show) is not the program's time.
    void start_program_clock();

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

    // The end every host shares: drops the script's keys left (none is
    // given once the program has ended), writes the dumps, then with --stats
    // the program time followed by `host_figures` (the host's own counts,
    // each starting with ", "). Returns `exit_code`, or 2 when a dump failed.
    int finish_run(const Machine& m, int exit_code, const std::string& host_figures = "");

    // What a host tells the recording (--record), which counts program time
    // as the headless host does whatever the host: a Delay in full ...
    void record_delay(const Machine& m, std::uint64_t ms);
    // ... and a wait for a key as long as it lasted: with scripted keys left,
    // until the time the script gives the key that ended it (a wait that a
    // script's key did not end adds nothing); without, the wait's real length.
    struct KeyWaitStart {
        std::size_t script_keys_left = 0;
        std::uint64_t program_ms = 0;
    };
    KeyWaitStart key_wait_starts() const { return KeyWaitStart{feeder_.undelivered(), program_ms()}; }
    void key_wait_ended(const Machine& m, const KeyWaitStart& start);

    // Scripted keys in a real-time host, never before their moment on the
    // program's clock. While recording they also keep to the recording's
    // timeline, where the headless host gives them: once a Delay has reached
    // their time, or in a wait for a key, one time of the script at a time;
    // so a key typed ahead reaches the program at the same point of its run,
    // and the file is the headless run's, even when the program was busy
    // for longer than the script waited.
    void deliver_script_keys(KeyPort& keys, bool waiting_for_key);
    // The program time of the next scripted key that deliver_script_keys can
    // give without the program first moving on; none if there is none.
    std::optional<std::uint64_t> next_script_key_at(bool waiting_for_key) const;

    const Options options_;
    const ProgramInfo info_;
    ScriptFeeder feeder_;
    RealClock clock_;
    TimeOfDay start_of_day_;
    std::unique_ptr<Recording> recording_;  // with --record
    bool ended_ = false;                    // finish_run has begun: no more scripted keys
};

}  // namespace pc
