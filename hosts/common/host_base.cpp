#include "host_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dumps.h"
#include "fatal_signals.h"
#include "messages.h"

namespace pc {

HostBase::HostBase(const Options& options, const ProgramInfo& info)
    : options_(options), info_(info), time_(options_.keys, options.speed, options.trial_time_ms),
      start_of_day_(start_time_of_day(options)) {
    if (options_.record_path.empty()) return;
    recording_ = std::make_unique<Recording>(info_.name, options_.record_trial_ms);
    const RecordFormat format{options_.aspect, options_.record_scale, options_.record_loop,
                              static_cast<std::uint32_t>(std::llround(options_.record_speed * 1000))};
    recording_->start(options_.record_path, format);  // a failure is said there, and ends the run with 2
}

std::string HostBase::run_title() const {
    if (!options_.seed) return info_.name;
    return formatted(_("%s - seed %lu"), info_.name, static_cast<unsigned long>(*options_.seed));
}

std::string HostBase::lesson_name() const {
    return info_.lesson && *info_.lesson ? info_.lesson : info_.name;
}

void HostBase::start_program_clock() {
    clock_.restart();
    time_.start(clock_.now_ms());
    start_of_day_ = start_time_of_day(options_);
}

void HostBase::end_if_signalled() const {
    if (const int sig = ending_signal()) throw ProgramEnd{128 + sig};
}

// The recording is told the program time that passed, with the screen as
// the program left it when it began to wait. A wait that an ending signal
// cut short ends the run.
void HostBase::delay(const Machine& m, KeyPort& keys, std::uint64_t ms) {
    end_if_signalled();
    time_.delay(m, keys, *this, ms);
    end_if_signalled();
    if (recording_) recording_->pass_until(m, program_ms());
}

void HostBase::wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) {
    end_if_signalled();
    time_.wait_for_key(m, keys, *this, kind);
    end_if_signalled();
    if (recording_) recording_->pass_until(m, program_ms());
}

void HostBase::trial_finished(const Machine& m, KeyPort& keys, std::span<const TrialValue>) {
    const bool took_no_time = time_.trial_finished(m, keys, *this);
    end_if_signalled();
    if (recording_ && took_no_time) recording_->show_trial(m);
}

// The recording's length on the run's time, and, played faster, how long
// it plays (--record-speed in thousandths, as the recorder divides).
std::string HostBase::recording_figures() const {
    const auto length = static_cast<unsigned long long>(recording_->length_ms());
    const auto frames = static_cast<unsigned long long>(recording_->frames());
    const auto per_mille = static_cast<unsigned long long>(std::llround(options_.record_speed * 1000));
    if (per_mille == 1000) return formatted(_(", recording %llu ms in %llu frames"), length, frames);
    return formatted(_(", recording %llu ms played in %llu ms in %llu frames"), length, (length * 1000 + per_mille / 2) / per_mille,
                     frames);
}

// The recording ends first: its last picture is the one the dumps show.
int HostBase::finish_run(const Machine& m, int exit_code, const std::string& host_figures) {
    const bool recorded = !recording_ || recording_->finish(m);
    const bool dumped = write_requested_dumps(m, options_, info_.name);
    if (options_.stats) {
        std::string figures = host_figures;
        if (recording_) figures += recording_figures();
        figures += formatted(_(", host %s"), options_.host.c_str());  // the registry's name
        const Timeline& timeline = time_.timeline();
        std::fprintf(stderr, "%s\n",
                     formatted(_("program time %llu ms, trial pauses %llu ms in %llu trials, real time %llu ms%s"),
                               static_cast<unsigned long long>(program_ms()),
                               static_cast<unsigned long long>(timeline.paused_ms()),
                               static_cast<unsigned long long>(timeline.pauses()),
                               static_cast<unsigned long long>(std::llround(std::max(0.0, real_ms()))),
                               figures.c_str())
                         .c_str());
    }
    return dumped && recorded ? exit_code : 2;
}

}  // namespace pc
