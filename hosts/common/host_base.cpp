#include "host_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dumps.h"
#include "fatal_signals.h"
#include "messages.h"

namespace pc {

HostBase::HostBase(const Options& options, const ProgramInfo& info)
    : options_(options), info_(info), feeder_(options_.keys), clock_(options.speed),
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
    clock_.go_on_from(0);
    start_of_day_ = start_time_of_day(options_);
}

void HostBase::trial_finished(const Machine& m, std::span<const TrialValue>) {
    if (recording_) recording_->trial_finished(m);
}

void HostBase::record_delay(const Machine& m, std::uint64_t ms) {
    if (recording_) recording_->pass(m, ms);
}

void HostBase::key_wait_ended(const Machine& m, const KeyWaitStart& start) {
    if (!recording_) return;
    if (start.script_keys_left == 0) {
        recording_->pass(m, program_ms() - start.program_ms);
    } else if (feeder_.undelivered() < start.script_keys_left) {
        recording_->pass_until(m, *feeder_.last_delivered_at());
    }
}

namespace {

// How far in script time keys may be given: with no recording, as far as the
// clock has come; recording, as far as the recording has come, or in a wait
// for a key up to the next key's time.
std::optional<std::uint64_t> script_limit(const Recording* recording, const ScriptFeeder& feeder, bool waiting_for_key) {
    if (!recording) return std::nullopt;
    const std::optional<std::uint64_t> next = feeder.next_at();
    if (waiting_for_key && next) return std::max(*next, recording->program_ms());
    return recording->program_ms();
}

}  // namespace

void HostBase::end_if_signalled() const {
    if (const int sig = ending_signal()) throw ProgramEnd{128 + sig};
}

void HostBase::deliver_script_keys(KeyPort& keys, bool waiting_for_key) {
    if (ended_) return;
    const std::optional<std::uint64_t> limit = script_limit(recording_.get(), feeder_, waiting_for_key);
    feeder_.deliver_due(keys, limit ? std::min(*limit, program_ms()) : program_ms());
}

std::optional<std::uint64_t> HostBase::next_script_key_at(bool waiting_for_key) const {
    if (ended_) return std::nullopt;
    const std::optional<std::uint64_t> next = feeder_.next_at();
    const std::optional<std::uint64_t> limit = script_limit(recording_.get(), feeder_, waiting_for_key);
    if (next && limit && *next > *limit) return std::nullopt;
    return next;
}

// The recording ends first: its last picture is the one the dumps show.
int HostBase::finish_run(const Machine& m, int exit_code, const std::string& host_figures) {
    ended_ = true;
    const bool recorded = !recording_ || recording_->finish(m);
    const bool dumped = write_requested_dumps(m, options_, info_.name);
    if (options_.stats) {
        std::string figures = host_figures;
        if (recording_) {
            figures += formatted(_(", recording %llu ms in %llu frames"),
                                 static_cast<unsigned long long>(recording_->length_ms()),
                                 static_cast<unsigned long long>(recording_->frames()));
        }
        figures += formatted(_(", host %s"), options_.host.c_str());  // the registry's name
        std::fprintf(stderr, "%s\n",
                     formatted(_("program time %llu ms%s"), static_cast<unsigned long long>(program_ms()), figures.c_str())
                         .c_str());
    }
    return dumped && recorded ? exit_code : 2;
}

}  // namespace pc
