// The platform's command line: every option belongs to the platform, none to
// a program. Parsed once at start-up and shared by every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "keyscript.h"
#include "start.h"

namespace pc {

enum class Aspect { Monitor, Square };  // 4:3 frame of the old monitor, or square pixels
// How the terminal shows a graphics screen: asked of the terminal, or chosen.
enum class TerminalGraphics { Auto, Symbols, Sixel, Kitty, Iterm };
// Symbols mode: the symbols every usual monospace font has, or also the
// legacy-computing ones (sextants) that only some fonts and terminals draw.
enum class TerminalSymbols { Narrow, Wide };

struct Options {
    // The host: the registry's name of the one its option chose (empty: the
    // automatic choice), then of the one start-up made (host_registry.h).
    std::string host;
    KeyScript keys;                        // typed ahead (empty: none)
    std::optional<TimeOfDay> clock;        // time of day at start (--clock)
    bool realtime = false;                 // headless: wait for real
    double speed = 1.0;                    // program clock rate in real-time hosts
    std::string screenshot_path;           // PNG at the end (empty: none)
    std::string text_path;                 // character grid at the end (empty: none)
    Aspect aspect = Aspect::Monitor;        // the window's pixels, and the recording's
    std::string record_path;               // animated GIF of the run (empty: none)
    std::uint64_t trial_time_ms = 0;       // a trial that takes no program time is shown so long (0: not held)
    std::uint64_t record_trial_ms = 40;    // a trial that takes no program time, in the recording
    int record_scale = 1;                  // the recording's frame, 1 to 4 times 640 x 480
    bool record_loop = false;              // the recording plays again and again
    double record_speed = 1.0;             // the recording plays K times faster (1 to 100)
    std::string data_path;                 // one CSV row per finished trial (empty: none)
    TerminalGraphics terminal_graphics = TerminalGraphics::Auto;
    TerminalSymbols terminal_symbols = TerminalSymbols::Narrow;
    bool stats = false;                    // one line of figures on stderr at the end
    std::optional<std::uint32_t> seed;     // the generator's start value (--seed); none: 0
    bool seed_drawn = false;               // --seed random: drawn from the operating system
};

// What parsing decided: run, or exit at once with a code (help, version, errors).
struct ParseOutcome {
    std::optional<Options> options;  // set when the program should run
    int exit_code = 0;               // otherwise
};

// Parses argv; prints help, version or a one-line error itself.
ParseOutcome parse_options(int argc, char** argv, const ProgramInfo& program);

}  // namespace pc
