#include "options.h"

#include <CLI/CLI.hpp>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "output_file.h"

namespace pc {
namespace {

constexpr const char* kVersion = "1.0.0";

constexpr const char* kKeysHelp =
    "Keys, typed ahead at the start: literal characters (UTF-8), \\n or a line end for Enter, \\\\ for a "
    "backslash, {{ for '{'; {enter} {bs} {esc} {tab} {ctrl-a}..{ctrl-z} {up} {down} {left} {right} {home} "
    "{end} {f1}..{f10} {break} (Ctrl-Break); {wait N}: the keys after it come N ms of program time later";

constexpr const char* kFooter =
    "\nHosts: a desktop window when a display is available, else the terminal when standard input and "
    "output are one, else headless.\n"
    "Window keys: F11 or Alt+Enter full screen; F12 saves a picture; Ctrl+Shift+Up/Down change the speed;\n"
    "  Ctrl+Pause (or Ctrl+Shift+B) is Ctrl-Break; Ctrl+C is an ordinary key (code 3) there.\n"
    "  After the end the last picture stays until a key is pressed or the window is closed; closing\n"
    "  the window earlier ends the program with exit code 255.\n"
    "Terminal: Ctrl+C is Ctrl-Break (a terminal has no Break key).\n"
    "Exit codes: 0 normal end, 106 an entry that is not a number, 255 Ctrl-Break, 124 headless run waiting\n"
    "  for a key that the script never gives, 2 a bad option.\n";

bool parse_clock(const std::string& text, TimeOfDay& t) {
    int h = 0, m = 0, s = 0, hh = 0;
    char tail = 0;
    if (text.size() != 11 || std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &hh, &tail) != 4) return false;
    if (text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
    if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || hh < 0) return false;
    t = TimeOfDay{h, m, s, hh};
    return true;
}

bool read_whole(const std::string& path, std::string& text) {
    std::ostringstream s;
    if (path == "-") {
        s << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        s << in.rdbuf();
    }
    text = s.str();
    return true;
}

struct RawOptions {
    bool headless = false, window = false, terminal = false;
    std::string keys, keys_file, clock, aspect = "monitor", seed;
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

// Turns the parsed words into Options; returns 0 or the exit code to refuse with.
int finish_options(const char* program, CLI::App& app, const RawOptions& raw, Options& o) {
    const int hosts = int{raw.headless} + int{raw.window} + int{raw.terminal};
    if (hosts > 1) return refuse(program, "choose one of --headless, --window, --terminal");
    o.host = raw.headless ? HostKind::Headless : raw.window ? HostKind::Window
           : raw.terminal ? HostKind::Terminal : HostKind::Auto;

    const bool has_keys = app.count("--keys") > 0, has_file = app.count("--keys-file") > 0;
    if (has_keys && has_file) return refuse(program, "give --keys or --keys-file, not both");
    std::string script = raw.keys;
    if (has_file && !read_whole(raw.keys_file, script)) return refuse(program, "--keys-file: cannot read '" + raw.keys_file + "'");
    KeyScriptError error;
    if (!parse_key_script(script, o.keys, error)) {
        return refuse(program, std::string(has_file ? "--keys-file" : "--keys") + ": " + error.message +
                                   " at character " + std::to_string(error.offset + 1));
    }

    if (app.count("--clock") > 0) {
        TimeOfDay t;
        if (!parse_clock(raw.clock, t)) return refuse(program, "--clock: '" + raw.clock + "' is not HH:MM:SS.hh");
        o.clock = t;
    }
    if (app.count("--seed") > 0) {
        const int refused = take_seed(program, raw.seed, o);
        if (refused != 0) return refused;
    }
    if (raw.aspect == "square") o.aspect = Aspect::Square;
    else if (raw.aspect != "monitor") return refuse(program, "--aspect: '" + raw.aspect + "' is not monitor or square");

    std::string why;
    if (app.count("--screenshot") > 0 && !check_output_path(o.screenshot_path, why)) return refuse(program, "--screenshot: " + why);
    if (app.count("--text") > 0 && !check_output_path(o.text_path, why)) return refuse(program, "--text: " + why);
    return 0;
}

}  // namespace

std::optional<std::uint32_t> parse_seed(const std::string& text) {
    constexpr std::uint64_t kLargest = 0xFFFF'FFFFu;
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > kLargest) return std::nullopt;  // before it could wrap
    }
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
    app.add_option("--speed", o.speed, "Run the program's clock K times faster (0.1 to 100)")
        ->type_name("K")->check(CLI::Range(0.1, 100.0));
    app.add_option("--screenshot", o.screenshot_path, "At the end, write the screen as an indexed PNG")->type_name("FILE.png");
    app.add_option("--text", o.text_path, "At the end, write the 80x25 character grid as UTF-8 text")->type_name("FILE");
    app.add_option("--aspect", raw.aspect, "Window pixels: monitor (4:3 frame, default) or square")->type_name("monitor|square");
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
    if (help) {
        std::cout << app.help();
        return ParseOutcome{std::nullopt, 0};
    }
    if (version) {
        std::cout << program_name << " " << kVersion << "\n";
        return ParseOutcome{std::nullopt, 0};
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
