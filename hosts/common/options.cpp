#include "options.h"

#include <CLI/CLI.hpp>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "key_file.h"
#include "option_values.h"
#include "output_file.h"
#include "version.h"

namespace pc {
namespace {

constexpr const char* kKeysHelp =
    "Keys, typed ahead at the start: literal characters (UTF-8), \\n or a line end for Enter, \\\\ for a "
    "backslash, {{ for '{'; {enter} {bs} {esc} {tab} {ctrl-a}..{ctrl-z} {up} {down} {left} {right} {home} "
    "{end} {f1}..{f10} {break} (Ctrl-Break); {wait N}: the keys after it come N ms of program time later";

constexpr const char* kRecordHelp =
    "Record the run as an animated GIF (640x480, the old monitor's 4:3; 640x200 with --aspect square), "
    "timed by program time as the headless host counts it, the same for the same keys in every host";

constexpr const char* kRecordTrialHelp =
    "In the recording, a trial during which no program time passed lasts MS ms (default 40; 0: program "
    "time alone); the recording lasts the program time plus that";

constexpr const char* kFooter =
    "\nHosts: a desktop window when a display is available, else the terminal when standard input and "
    "output are one, else headless.\n"
    "Window keys: F11 or Alt+Enter full screen; F12 saves a picture; Ctrl+Shift+Up/Down change the speed;\n"
    "  Ctrl+Pause (or Ctrl+Shift+B) is Ctrl-Break; Ctrl+C is an ordinary key (code 3) there.\n"
    "  After the end the last picture stays until a key is pressed or the window is closed; closing\n"
    "  the window earlier ends the program with exit code 255.\n"
    "Terminal: Ctrl+C is Ctrl-Break (a terminal has no Break key).\n"
    "Exit codes: 0 normal end, 106 an entry that is not a number, 255 Ctrl-Break, 124 headless run waiting\n"
    "  for a key that the script never gives, 2 a bad option or a file that cannot be written.\n"
    "Files written replace a regular file (its mode kept, not its hard links) and nothing else.\n";

struct RawOptions {
    bool headless = false, window = false, terminal = false;
    std::string keys, keys_file, clock, speed, aspect = "monitor", seed;
};

int refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", program, message.c_str());
    return 2;
}

// A seed that the user can repeat: 32 bits from the kernel's generator.
bool draw_seed(std::uint32_t& seed, std::string& error) {
    std::uint32_t value = 0;
    const ssize_t got = getrandom(&value, sizeof value, 0);
    if (got != static_cast<ssize_t>(sizeof value)) {
        error = got < 0 ? std::strerror(errno) : "too few bytes";
        return false;
    }
    seed = value;
    return true;
}

int take_seed(const char* program, const std::string& text, Options& o) {
    if (text == "random") {
        std::uint32_t drawn = 0;
        std::string error;
        if (!draw_seed(drawn, error)) return refuse(program, "--seed random: cannot draw a seed: " + error);
        o.seed = drawn;
        o.seed_drawn = true;
        return 0;
    }
    o.seed = parse_seed(text);
    if (!o.seed) return refuse(program, "--seed: '" + text + "' is not a number from 0 to 4294967295 or random");
    return 0;
}

// --help and --version: a full disk or a closed standard output is an error
// (exit code 2), not a silent success.
int write_to_standard_output(const char* program, const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno ? errno : EIO));
    return 2;
}

// Turns the parsed words into Options; returns 0 or the exit code to refuse with.
int finish_options(const char* program, CLI::App& app, const RawOptions& raw, Options& o) {
    const int hosts = int{raw.headless} + int{raw.window} + int{raw.terminal};
    if (hosts > 1) return refuse(program, "choose one of --headless, --window, --terminal");
    o.host = raw.headless ? HostKind::Headless : raw.window ? HostKind::Window
           : raw.terminal ? HostKind::Terminal : HostKind::Auto;

    const bool has_keys = app.count("--keys") > 0, has_file = app.count("--keys-file") > 0;
    if (has_keys && has_file) return refuse(program, "give --keys or --keys-file, not both");
    std::string script = raw.keys;
    std::string why;
    if (has_file && !read_key_file(raw.keys_file, script, why)) return refuse(program, "--keys-file: " + why);
    KeyScriptError error;
    if (!parse_key_script(script, o.keys, error)) {
        const ScriptPlace at = place_in_script(script, error.offset);
        const std::string where = has_file ? "line " + std::to_string(at.line) + ", column " + std::to_string(at.column)
                                           : "character " + std::to_string(at.character);
        return refuse(program, std::string(has_file ? "--keys-file" : "--keys") + ": " + error.message + " at " + where);
    }

    if (app.count("--clock") > 0) {
        TimeOfDay t;
        if (!parse_time_of_day(raw.clock, t)) return refuse(program, "--clock: '" + raw.clock + "' is not HH:MM:SS.hh");
        o.clock = t;
    }
    if (app.count("--seed") > 0) {
        const int refused = take_seed(program, raw.seed, o);
        if (refused != 0) return refused;
    }
    if (app.count("--speed") > 0 && !parse_decimal_in_range(raw.speed, "0.1", "100", o.speed)) {
        return refuse(program, "--speed: '" + raw.speed + "' is not a number from 0.1 to 100 (digits and a point)");
    }
    if (raw.aspect == "square") o.aspect = Aspect::Square;
    else if (raw.aspect != "monitor") return refuse(program, "--aspect: '" + raw.aspect + "' is not monitor or square");

    if (app.count("--screenshot") > 0 && !check_output_path(o.screenshot_path, why)) return refuse(program, "--screenshot: " + why);
    if (app.count("--text") > 0 && !check_output_path(o.text_path, why)) return refuse(program, "--text: " + why);
    for (const char* option : {"--record-trial", "--record-scale", "--record-loop", "--record-speed"}) {
        if (app.count(option) > 0 && app.count("--record") == 0) return refuse(program, std::string(option) + " needs --record");
    }
    if (app.count("--record") > 0 && !check_output_path(o.record_path, why)) return refuse(program, "--record: " + why);
    if (app.count("--data") > 0 && !check_output_path(o.data_path, why)) return refuse(program, "--data: " + why);
    return 0;
}

}  // namespace

std::optional<std::uint32_t> parse_seed(const std::string& text) {
    std::uint64_t value = 0;
    if (!parse_decimal_integer(text, 0xFFFF'FFFFu, value)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

ParseOutcome parse_options(int argc, char** argv, const ProgramInfo& program) {
    const char* program_name = program.name;
    CLI::App app{std::string(program_name) + " - " + program.summary, program_name};
    app.set_help_flag();  // printed by us, on standard output
    app.footer(kFooter);
    app.get_formatter()->column_width(28);

    Options o;
    RawOptions raw;
    bool help = false, version = false;
    app.add_flag("-h,--help", help, "Print this help and exit");
    app.add_flag("--version", version, "Print the version and exit");
    app.add_flag("--headless", raw.headless, "Run with no display and no terminal (virtual time)");
    app.add_flag("--window", raw.window, "Run in a desktop window");
    app.add_flag("--terminal", raw.terminal, "Run in this terminal");
    app.add_option("--keys", raw.keys, kKeysHelp)->type_name("TEXT");
    app.add_option("--keys-file", raw.keys_file, "The keys from a file ('-' for standard input)")->type_name("FILE");
    app.add_option("--clock", raw.clock, "Time of day at the start, for the random seed")->type_name("HH:MM:SS.hh");
    app.add_flag("--realtime", o.realtime, "Headless: wait in real time rather than virtual time");
    app.add_option("--speed", raw.speed, "Run the program's clock K times faster (0.1 to 100)")->type_name("K");
    app.add_option("--screenshot", o.screenshot_path, "At the end, write the screen as an indexed PNG")->type_name("FILE.png");
    app.add_option("--text", o.text_path, "At the end, write the 80x25 character grid as UTF-8 text")->type_name("FILE");
    app.add_option("--aspect", raw.aspect, "Window and recording pixels: monitor (4:3 frame, default) or square")->type_name("monitor|square");
    app.add_option("--record", o.record_path, kRecordHelp)->type_name("FILE.gif");
    app.add_option("--record-trial", o.record_trial_ms, kRecordTrialHelp)
        ->type_name("MS")->check(CLI::Range(0, 60000));
    app.add_option("--record-scale", o.record_scale, "The recording's frame N times larger (1 to 4)")
        ->type_name("N")->check(CLI::Range(1, 4));
    app.add_flag("--record-loop", o.record_loop, "The recording plays again and again, holding its last picture 3 s");
    app.add_option("--record-speed", o.record_speed, "The recording plays K times faster (1 to 100)")
        ->type_name("K")->check(CLI::Range(1.0, 100.0));
    app.add_option("--data", o.data_path,
                   "Write one comma-separated row per finished trial, after a header row, for a spreadsheet")
        ->type_name("FILE.csv");
    app.add_flag("--stats", o.stats, "At the end, write the program time used to standard error");
    CLI::Option* seed = app.add_option("--seed", raw.seed,
                                       "Start the random generator from N (0 to 4294967295) instead of its fixed "
                                       "start; 'random' draws N and says which")
                            ->type_name("N|random");
    // Known, so that it is refused with a pointer to --clock, but not offered.
    if (program.seeds_from_clock) seed->group("");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return ParseOutcome{std::nullopt, refuse(program_name, e.what())};
    }
    if (help) return ParseOutcome{std::nullopt, write_to_standard_output(program_name, app.help())};
    if (version) {
        return ParseOutcome{std::nullopt, write_to_standard_output(program_name, std::string(program_name) + " " + kVersion + "\n")};
    }
    if (program.seeds_from_clock && app.count("--seed") > 0) {
        return ParseOutcome{std::nullopt,
                            refuse(program_name, "--seed: this program seeds its generator from the time of day; "
                                                 "choose that time with --clock HH:MM:SS.hh")};
    }
    const int refused = finish_options(program_name, app, raw, o);
    if (refused != 0) return ParseOutcome{std::nullopt, refused};
    return ParseOutcome{o, 0};
}

}  // namespace pc
