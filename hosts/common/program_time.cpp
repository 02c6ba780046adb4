#include "program_time.h"

#include <algorithm>
#include <cmath>

namespace pc {

void ProgramTime::start(double real_ms) {
    timeline_.start(real_ms);
    last_trial_end_ms_ = 0;
}

void ProgramTime::delay(const Machine& m, KeyPort& keys, Waits& host, std::uint64_t ms) {
    timeline_.wait_program_time(host.real_ms(), ms);
    wait(m, keys, host, false);
}

// A key read waits until the next scripted key's time, or for a person when
// the script has no more; a poll lets a frame or so pass, not beyond the
// next scripted key's time.
void ProgramTime::wait_for_key(const Machine& m, KeyPort& keys, Waits& host, KeyWait kind) {
    if (feeder_.deliver_due(keys, program_ms())) return;
    const std::optional<std::uint64_t> next = feeder_.next_at();
    const double real_ms = host.real_ms();
    const double poll_ms = host.poll_real_ms() * timeline_.speed();
    std::optional<std::uint64_t> ahead;
    if (next) ahead = *next - program_ms();
    if (kind == KeyWait::Poll && std::isfinite(poll_ms)) {
        const auto frame = static_cast<std::uint64_t>(std::max(1.0, std::round(poll_ms)));
        ahead = ahead ? std::min(*ahead, frame) : frame;
    }
    if (ahead) timeline_.wait_program_time(real_ms, *ahead);
    else timeline_.wait_for_person(real_ms);
    wait(m, keys, host, true);
}

bool ProgramTime::trial_finished(const Machine& m, KeyPort& keys, Waits& host) {
    const bool took_no_time = program_ms() == last_trial_end_ms_;
    if (took_no_time && trial_pause_ms_ > 0) {
        timeline_.pause(host.real_ms(), trial_pause_ms_);
        wait(m, keys, host, false);
    }
    last_trial_end_ms_ = program_ms();
    return took_no_time;
}

// A wait that no key cut short ran to its end: its program time is whole,
// whatever the host's clock reads a hair before the end it slept to.
void ProgramTime::wait(const Machine& m, KeyPort& keys, Waits& host, bool until_key) {
    host.wait_real(m, keys, timeline_, until_key);
    const bool cut_short = until_key && (m.key_waiting() || m.break_pending());
    timeline_.end_wait(host.real_ms(), !cut_short);
    feeder_.deliver_due(keys, program_ms());
}

}  // namespace pc
