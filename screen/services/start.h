// The platform's start-up: chooses the host from the command line and the
// environment, runs a program's main block on the one machine of the process
// and ends the run through one path that tells the host.
#pragma once

namespace pc {

// A program's row of the table of programs (programs.cmake) reaches its own
// sources as PC_PROGRAM_NAME, PC_PROGRAM_LESSON and PC_PROGRAM_SUMMARY, which
// its main gives here.
struct ProgramInfo {
    const char* name;     // the command's name: "hats", "dice", "galton"
    const char* summary;  // one line for --help, in English (translated where shown)
    // The lesson's name as the program's screen writes it, in Italian
    // ("Il problema dei cappelli"): what a window or a page is titled.
    const char* lesson = "";
    // The header row of --data: the names of the values that the program
    // reports for each finished trial, comma-separated, in their order.
    const char* data_columns = "";
    // The program seeds its generator from the time of day (--clock sets
    // it), so a start value given on the command line would be lost.
    bool seeds_from_clock = false;
};

// Returns the process's exit code.
int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)());

}  // namespace pc
