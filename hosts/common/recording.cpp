/*
 * Feeds the screens of a run to the GIF recorder while keeping two counts: program time, and the
 * recording's length. Each use of the recorder ends in stop_if_failed, which drops it on an error,
 * so failed_ must be tested before recorder_ is used. A successful finish drops it too, without
 * setting failed_: start comes first and finish last.
 */
#include "recording.h"

#include <algorithm>
#include <cstdio>

#include "messages.h"

namespace pc {

bool Recording::start(const std::string& path, const RecordFormat& format) {
    path_ = path;
    std::string error;
    if (!file_.open(path, error)) {
        std::fprintf(stderr, "%s\n", formatted(_("%s: cannot record: %s"), program_, error.c_str()).c_str());
        failed_ = true;
        return false;
    }
    recorder_ = std::make_unique<GifRecorder>(file_.stream(), format);
    stop_if_failed();
    return !failed_;
}

void Recording::pass(const Machine& m, std::uint64_t ms) {
    program_ms_ += ms;
    show(m, ms);
}

void Recording::show(const Machine& m, std::uint64_t ms) {
    // Counted before the test for failure, so that the length keeps growing with the run after the
    // recording has stopped.
    length_ms_ += ms;
    if (failed_) return;
    recorder_->show(m, ms);
    stop_if_failed();
}

void Recording::pass_until(const Machine& m, std::uint64_t at_ms) {
    // At 500 ms, a call for 800 passes 300; one for 500 or less passes nothing, which also keeps
    // the unsigned difference from wrapping.
    if (at_ms > program_ms_) pass(m, at_ms - program_ms_);
}

void Recording::show_trial(const Machine& m) { show(m, trial_ms_); }

bool Recording::finish(const Machine& m) {
    if (failed_) return false;
    recorder_->finish(m);
    stop_if_failed();
    if (failed_) return false;
    // Kept before the recorder goes, since frames() falls back on frames_ once there is none.
    frames_ = recorder_->frames_written();
    recorder_.reset();
    std::string error;
    if (!file_.commit(error)) {
        std::fprintf(stderr, "%s\n", formatted(_("%s: cannot write the recording: %s"), program_, error.c_str()).c_str());
        failed_ = true;
    }
    return !failed_;
}

// The first failure ends the recording: the temporary goes at once, so that
// a full disk is not made fuller while the run goes on.
void Recording::stop_if_failed() {
    if (failed_ || !recorder_->failed()) return;
    failed_ = true;
    std::fprintf(stderr, "%s\n",
                 formatted(_("%s: the recording stops: '%s': %s"), program_, path_.c_str(), recorder_->error().c_str())
                     .c_str());
    frames_ = recorder_->frames_written();
    recorder_.reset();  // before its stream goes
    file_.discard();
}

}  // namespace pc
