// The recording of a run (--record): the GIF recorder fed with the screen
// and the recording's time, which is the program's time as the headless host
// counts it, in every host: a Delay in full, a wait for a key as long as it
// lasted (for a scripted key, until the time the script gives it). So the
// same keys give the same file whichever host shows the run.
//
// Trials that take no program time (a throw of the dice, most hats trials)
// would leave no trace in such a timeline; a trial during which no program
// time passed (the host's timeline says which) is given `trial_ms` of its own
// in the recording, with the screen as the trial left it. The recording
// lasts the program time plus those.
//
// The file is written as the run goes, through an OutputFile: a write error
// stops the recording with one line on standard error and removes the
// temporary; the run goes on, and its end reports the failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gif_recorder.h"
#include "machine.h"
#include "output_file.h"

namespace pc {

class Recording {
public:
    // `program` names the program in messages.
    Recording(const char* program, std::uint64_t trial_ms) : program_(program), trial_ms_(trial_ms) {}

    // Opens the file; false, after a message on standard error, when it cannot.
    bool start(const std::string& path, const RecordFormat& format);
    // `ms` of program time pass with the screen as it is now.
    void pass(const Machine& m, std::uint64_t ms);
    // Program time has reached `at_ms`, the screen as it is now.
    void pass_until(const Machine& m, std::uint64_t at_ms);
    // A trial during which no program time passed is over, its last output
    // on the screen.
    void show_trial(const Machine& m);
    // Takes the last picture and completes the file; false when the
    // recording failed at any point (said on standard error once).
    bool finish(const Machine& m);

    // Program time as the headless host counts it, so far.
    std::uint64_t program_ms() const { return program_ms_; }
    // The recording's length so far (program time plus the trials' own time).
    std::uint64_t length_ms() const { return length_ms_; }
    std::uint64_t frames() const { return recorder_ ? recorder_->frames_written() : frames_; }

private:
    void show(const Machine& m, std::uint64_t ms);
    void stop_if_failed();

    const char* program_;
    const std::uint64_t trial_ms_;
    std::string path_;
    OutputFile file_;
    std::unique_ptr<GifRecorder> recorder_;
    bool failed_ = false;
    std::uint64_t program_ms_ = 0;          // program time, as the headless host counts it
    std::uint64_t length_ms_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace pc
