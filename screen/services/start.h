// The platform's start-up: chooses the host from the command line and the
// environment, runs a program's main block on the one machine of the process
// and ends the run through one path that tells the host.
#pragma once

namespace pc {

struct ProgramInfo {
    const char* name;     // "hats", "dice", "galton"
    const char* summary;  // one line for --help
    // The header row of --data: the names of the values that the program
    // reports for each finished trial, comma-separated, in their order.
    const char* data_columns = "";
    // The program seeds its generator from the time of day (--clock sets
    // it), so a start value given on the command line would be lost.
    bool seeds_from_clock = false;
};

// Marks a text of the program's that the platform shows in the user's
// language (the summary in --help): the catalogue's tools look for this name.
constexpr const char* translatable(const char* english) { return english; }

// Returns the process's exit code.
int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)());

}  // namespace pc
