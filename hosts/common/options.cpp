/*
 * Turns the command line into either a filled-in Options or an exit code to leave with.
 * parse_options registers every option with CLI11, which writes flags and output paths straight
 * into Options and leaves most other values as plain text in RawOptions. finish_options then
 * converts that text step by step; each helper it calls returns 0 to go on or 2 after printing why
 * not, and the first refusal ends the work. Texts are looked up in the catalogue when they are
 * asked for, so the user's language must be chosen before parse_options runs.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "host_registry.h"
#include "key_file.h"
#include "messages.h"
#include "option_values.h"
#include "output_file.h"
#include "version.h"

namespace pc {
namespace {

// The help's long texts, each paragraph a text of its own for the catalogues.
const char* keys_help() {
    // The text is looked up at each call rather than kept in a constant, because a constant set up
    // before the language is chosen would stay English. gettext finds a translation by the exact
    // English text, so changing even one word here leaves the old translation unused until the
    // catalogues follow.
    return _("Keys, typed ahead at the start: literal characters (UTF-8), \\n or a line end for Enter, \\\\ for a "
             "backslash, {{ for '{'; {enter} {bs} {esc} {tab} {ctrl-a}..{ctrl-z} {up} {down} {left} {right} {home} "
             "{end} {f1}..{f10} {break} (Ctrl-Break); {wait N}: the keys after it come N ms of program time later");
}

const char* record_help() {
    return _("Record the run as an animated GIF (640x480, the old monitor's 4:3; 640x200 with --aspect square), "
             "timed by program time as the headless host counts it, the same for the same keys in every host");
}

const char* record_trial_help() {
    return _("In the recording, a trial during which no program time passed lasts MS ms (0 to 60000; default: "
             "--trial-time when given, else 40; 0: program time alone); the recording lasts the program time plus that");
}

// The limit of 60000 stands here in words only; finish_options checks it. The two have to be
// changed together, and so do the limits named in the other help texts.
const char* trial_time_help() {
    return _("A finished trial during which no program time passed stays on view MS ms (0 to 60000, divided by "
             "--speed) before the next begins, so that a class can watch a fast experiment; 0, the default, keeps "
             "the program's own pace. Not program time: the keys, the data and the program time stay the same");
}

// The hosts that the automatic choice can take, in its order.
std::string automatic_choice_help() {
    std::string hosts;
    for (const RegisteredHost& host : registered_hosts()) {
        // chosen_when may be empty: such a host is left out of this sentence, and is reached by
        // its own option.
        if (!host.entry.chosen_when) continue;
        // The separator goes before each name but the first, so three hosts read "A, else B, else
        // C" with nothing left over at the end.
        hosts += (hosts.empty() ? "" : _(", else ")) + std::string(host.entry.chosen_when());
    }
    return formatted(_("Hosts: %s.\n"), hosts.c_str());
}

// Each paragraph starts "Heading: " and its further lines are indented: the
// manual pages make a section of each.
std::string footer() {
    // Every piece ends its own last line, so the paragraphs are joined without separators; a new
    // one needs its closing line end too.
    return std::string("\n") + automatic_choice_help() +
           _("Window keys: F11 or Alt+Enter full screen; F12 saves a picture; Ctrl+Shift+Up/Down change the speed;\n"
             "  Ctrl+Pause (or Ctrl+Shift+B) is Ctrl-Break; Ctrl+C is an ordinary key (code 3) there.\n"
             "  After the end the last picture stays until a key is pressed or the window is closed; closing\n"
             "  the window earlier ends the program with exit code 255.\n") +
           _("Terminal: Ctrl+C is Ctrl-Break (a terminal has no Break key).\n") +
           _("Exit codes: 0 normal end, 106 an entry that is not a number, 255 Ctrl-Break, 124 headless run waiting\n"
             "  for a key that the script never gives, 2 a bad option or a file that cannot be written.\n"
             "  SIGHUP, SIGINT, SIGQUIT and SIGTERM end the run as any end does, every file put in place and the\n"
             "  terminal given back, and then end the process as that signal: the status is 128 + its number.\n") +
           _("Files written replace a regular file (its mode kept, not its hard links) and nothing else.\n");
}

// CLI11's own words in the help: the usage line and the heading of the
// options (the same words as help2man looks for in each language).
void translate_help_labels(CLI::App& app) {
    app.get_formatter()->label("Usage", _("Usage"));
    app.get_formatter()->label("OPTIONS", _("OPTIONS"));
    // CLI11 copies these defaults into an option when the option is added. This therefore has to
    // run before the first add_flag or add_option, or the options added earlier would stay under
    // the untranslated heading.
    app.option_defaults()->group(_("Options"));
}

// An option that takes one value, given twice, is refused by CLI11 as one
// with the wrong number of values.
bool given_more_than_once(const CLI::App& app, const std::string& option) {
    // The name was cut out of an error message and may match no option, in which case count()
    // throws. That is taken as "not given twice", so the caller falls back to its other wording.
    try {
        return app.count(option) > 1;
    } catch (const CLI::Error&) {
        return false;
    }
}

// What CLI11 refused, in the user's language where CLI11's own words would
// show: words that are no option, an option without its value. A failed
// check says its own words already.
std::string parse_error_text(const CLI::App& app, const CLI::ParseError& error) {
    const std::string what = error.what();
    // The exception's type tells the cases apart. For words that no option took, CLI11 keeps the
    // words themselves in remaining(), and they are shown joined by spaces.
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        std::string words;
        for (const std::string& word : app.remaining()) words += (words.empty() ? "" : " ") + word;
        return formatted(_("not an option of this program: %s"), words.c_str());
    }
    // Some of these messages start with the option's name, as in "--speed: ...", and the name is
    // what stands before the first ": ". Without that mark there is no name to cut out, and
    // CLI11's message goes out as it is.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.find(": ") != std::string::npos) {
        const std::string option = what.substr(0, what.find(": "));
        if (given_more_than_once(app, option)) return formatted(_("%s is given more than once"), option.c_str());
        // Both mistakes arrive as the same kind of error; with repetition ruled out just above,
        // what is left is reported as a missing value.
        return formatted(_("%s needs a value"), option.c_str());
    }
    return what;
}

// Values as the user typed them, kept as text so that the strict readers of option_values.h judge
// them and not CLI11's own conversions. aspect, terminal_graphics and terminal_symbols are checked
// even when their options are absent, so their initial words must be among those accepted. The
// other fields start empty and are converted only when app.count() shows that the option was
// given.
struct RawOptions {
    std::string keys, keys_file, clock, speed, aspect = "monitor", seed;
    std::string trial_time, record_trial, record_scale, record_speed;
    std::string terminal_graphics = "auto", terminal_symbols = "narrow";
};

// Prints one line on standard error and gives the exit code for a bad option, so callers can write
// "return refuse(...)". The message is passed as an argument and never as a format: a '%' in a
// word that the user typed is printed, not read as a conversion.
int refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s\n", formatted(_("%s: %s (see --help)"), program, message.c_str()).c_str());
    return 2;
}

// Stores the seed and whether it was drawn only after parse_seed succeeded, so a refused text
// leaves the options untouched.
int take_seed(const char* program, const std::string& text, Options& o) {
    std::uint32_t seed = 0;
    bool drawn = false;
    if (!parse_seed(text, seed, drawn)) {
        // parse_seed sets drawn as soon as the word is "random", before it asks the system. A
        // failure with drawn set therefore means that the system gave no seed, and errno says why;
        // otherwise the text itself was wrong.
        if (drawn) return refuse(program, formatted(_("--seed random: cannot draw a seed: %s"), std::strerror(errno)));
        return refuse(program, formatted(_("--seed: '%s' is not a number from 0 to 4294967295 or random"), text.c_str()));
    }
    o.seed = seed;
    o.seed_drawn = drawn;
    return 0;
}

// --help and --version: a full disk or a closed standard output is an error
// (exit code 2), not a silent success.
int write_to_standard_output(const char* program, const std::string& text) {
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s\n",
                     formatted(_("%s: cannot write to standard output: %s"), program, std::strerror(EBADF)).c_str());
        return 2;
    }
    // Cleared so that the message below cannot show an error left over from an earlier call.
    errno = 0;
    // fwrite may only fill the stream's buffer, so a full disk often shows up first at fflush.
    // Both have to succeed before 0 is returned.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return 0;
    // A short write need not set errno; EIO then stands in, so that the message never ends with
    // "Success".
    std::fprintf(stderr, "%s\n",
                 formatted(_("%s: cannot write to standard output: %s"), program, std::strerror(errno ? errno : EIO)).c_str());
    return 2;
}

// Two options writing one file would leave only the last one renamed into
// place, and two writing "-" would mix on standard output. One file is the
// same name, two names of one existing file, or one name however spelled
// (through "..", a symbolic link) of a file still to be made.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b || same_output_file(a, b)) return true;
    struct stat sa {}, sb {};
    // "-" means standard output, so it is kept away from stat, which would look for a file of that
    // name in the current folder. For real paths, stat follows symbolic links, and equal device
    // and inode numbers mean one file, hard links included. Where either file does not exist yet,
    // stat fails and only the comparisons by name above count.
    return a != "-" && b != "-" && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Compares each pair of output options once: j starts after i, so four options make six pairs and
// none is compared with itself. The first clash found is reported. A new option that writes a file
// belongs in this table.
int refuse_one_file_twice(const char* program, const CLI::App& app, const Options& o) {
    const std::pair<const char*, const std::string*> files[] = {
        {"--screenshot", &o.screenshot_path}, {"--text", &o.text_path}, {"--record", &o.record_path}, {"--data", &o.data_path}};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        for (std::size_t j = i + 1; j < std::size(files); ++j) {
            // Only options present on the command line take part; the paths of the others are not
            // looked at.
            if (app.count(files[i].first) == 0 || app.count(files[j].first) == 0) continue;
            if (!same_file(*files[i].second, *files[j].second)) continue;
            return refuse(program, formatted(_("%s and %s name the same file '%s'"), files[i].first, files[j].first,
                                             files[j].second->c_str()));
        }
    }
    return 0;
}

// The recording's numbers, in digits as every number option is.
int take_recording_numbers(const char* program, const CLI::App& app, const RawOptions& raw, Options& o) {
    std::uint64_t n = 0;
    // A pause set for watching carries over to the recording unless --record-trial says otherwise.
    // With --trial-time 200 alone the recorded trial gets 200 ms; with --record-trial 0 added it
    // gets 0. This reads o.trial_time_ms, so finish_options must have converted --trial-time
    // before.
    if (app.count("--trial-time") > 0 && app.count("--record-trial") == 0) o.record_trial_ms = o.trial_time_ms;
    if (app.count("--record-trial") > 0) {
        if (!parse_decimal_integer(raw.record_trial, 60000, n)) {
            return refuse(program, formatted(_("--record-trial: '%s' is not a whole number from 0 to 60000"),
                                             raw.record_trial.c_str()));
        }
        o.record_trial_ms = n;
    }
    if (app.count("--record-scale") > 0) {
        // The reader checks only the upper limit: "5" fails there, while "0" is read without
        // complaint and is refused by n < 1.
        if (!parse_decimal_integer(raw.record_scale, 4, n) || n < 1) {
            return refuse(program, formatted(_("--record-scale: '%s' is not a whole number from 1 to 4"),
                                             raw.record_scale.c_str()));
        }
        o.record_scale = static_cast<int>(n);
    }
    if (app.count("--record-speed") > 0 && !parse_decimal_in_range(raw.record_speed, "1", "100", o.record_speed)) {
        return refuse(program, formatted(_("--record-speed: '%s' is not a number from 1 to 100 (digits and a point)"),
                                         raw.record_speed.c_str()));
    }
    return 0;
}

// Runs whether or not the two options were given, since the initial words in RawOptions pass these
// checks. Names must match exactly, lower case included.
int take_terminal_choices(const char* program, const RawOptions& raw, Options& o) {
    // The names are repeated in the refusal below and in the type name shown by --help; a new way
    // of drawing has to be added in all three places.
    static const std::pair<const char*, TerminalGraphics> kGraphics[] = {
        {"auto", TerminalGraphics::Auto},   {"symbols", TerminalGraphics::Symbols}, {"sixel", TerminalGraphics::Sixel},
        {"kitty", TerminalGraphics::Kitty}, {"iterm", TerminalGraphics::Iterm}};
    bool known = false;
    for (const auto& [name, value] : kGraphics) {
        if (raw.terminal_graphics == name) {
            o.terminal_graphics = value;
            known = true;
        }
    }
    if (!known) {
        return refuse(program, formatted(_("--terminal-graphics: '%s' is not auto, symbols, sixel, kitty or iterm"),
                                         raw.terminal_graphics.c_str()));
    }
    // "narrow" changes nothing here: o.terminal_symbols keeps the value that Options starts with.
    if (raw.terminal_symbols == "wide") o.terminal_symbols = TerminalSymbols::Wide;
    else if (raw.terminal_symbols != "narrow") {
        return refuse(program,
                      formatted(_("--terminal-symbols: '%s' is not narrow or wide"), raw.terminal_symbols.c_str()));
    }
    return 0;
}

// The host an option chose, if any: one at most.
int take_host(const char* program, const CLI::App& app, Options& o) {
    // Collects every host's option as the loop goes, for the refusal that lists them all.
    std::string options;
    int chosen = 0;
    for (const RegisteredHost& host : registered_hosts()) {
        options += (options.empty() ? "" : ", ") + std::string(host.option);
        if (app.count(host.option) == 0) continue;
        o.host = host.name;
        // Counts hosts, not words on the command line. With two of them o.host holds the later one
        // in registry order, but the refusal below means that it is not used.
        ++chosen;
    }
    // With none chosen this is no error, and o.host is left as it was.
    if (chosen > 1) return refuse(program, formatted(_("choose one of %s"), options.c_str()));
    return 0;
}

// Turns the parsed words into Options; returns 0 or the exit code to refuse with.
int finish_options(const char* program, CLI::App& app, const RawOptions& raw, Options& o) {
    // The order of the steps matters in places: --trial-time comes before the recording's numbers,
    // which may take its value over, and the check for one file named twice comes last, after each
    // path has been checked by itself.
    const int refused_host = take_host(program, app, o);
    if (refused_host != 0) return refused_host;

    const bool has_keys = app.count("--keys") > 0, has_file = app.count("--keys-file") > 0;
    if (has_keys && has_file) return refuse(program, _("give --keys or --keys-file, not both"));
    std::string script = raw.keys;
    std::string why;
    // On success the file's text takes the place of the empty raw.keys; on failure `why` holds the
    // reason, and only the option's name is put before it.
    if (has_file && !read_key_file(raw.keys_file, script, why)) return refuse(program, "--keys-file: " + why);
    KeyScriptError error;
    // Also runs when neither option was given, on an empty script. Both sources pass through the
    // same parser, so keys mean the same in a file as on the command line.
    if (!parse_key_script(script, o.keys, error)) {
        // The parser reports an offset into the script. It is turned into a line and column for a
        // file, which has lines to look up, and into a single character position for text typed
        // after --keys.
        const ScriptPlace at = place_in_script(script, error.offset);
        return refuse(program, has_file ? formatted(_("--keys-file: %s at line %zu, column %zu"), error.message.c_str(),
                                                    at.line, at.column)
                                        : formatted(_("--keys: %s at character %zu"), error.message.c_str(), at.character));
    }

    if (app.count("--clock") > 0) {
        TimeOfDay t;
        if (!parse_time_of_day(raw.clock, t)) return refuse(program, formatted(_("--clock: '%s' is not HH:MM:SS.hh"), raw.clock.c_str()));
        o.clock = t;
    }
    if (app.count("--seed") > 0) {
        const int refused = take_seed(program, raw.seed, o);
        if (refused != 0) return refused;
    }
    // The limits are compared as digits, so no rounding can let a value slip past them: "0.09" is
    // refused because its fraction "09" sorts before "1", and "100.0" is accepted because trailing
    // zeros are dropped first. A refused text does not touch o.speed.
    if (app.count("--speed") > 0 && !parse_decimal_in_range(raw.speed, "0.1", "100", o.speed)) {
        return refuse(program,
                      formatted(_("--speed: '%s' is not a number from 0.1 to 100 (digits and a point)"), raw.speed.c_str()));
    }
    if (app.count("--trial-time") > 0) {
        std::uint64_t ms = 0;
        // The limit itself is allowed. At the last digit of "60000" the value so far is 6000,
        // which may not exceed (60000 - 0) / 10 = 6000, and passes; for "60001" the bound is
        // (60000 - 1) / 10 = 5999, and 6000 is refused.
        if (!parse_decimal_integer(raw.trial_time, 60000, ms)) {
            return refuse(program,
                          formatted(_("--trial-time: '%s' is not a whole number from 0 to 60000"), raw.trial_time.c_str()));
        }
        o.trial_time_ms = ms;
    }
    // Not guarded by app.count(): the initial "monitor" passes and leaves o.aspect at its own
    // default.
    if (raw.aspect == "square") o.aspect = Aspect::Square;
    else if (raw.aspect != "monitor") return refuse(program, formatted(_("--aspect: '%s' is not monitor or square"), raw.aspect.c_str()));

    const int terminal_refused = take_terminal_choices(program, raw, o);
    if (terminal_refused != 0) return terminal_refused;

    if (app.count("--screenshot") > 0 && !check_output_path(o.screenshot_path, why)) return refuse(program, "--screenshot: " + why);
    if (app.count("--text") > 0 && !check_output_path(o.text_path, why)) return refuse(program, "--text: " + why);
    // These mean nothing without a recording, so they are refused rather than ignored. This comes
    // before their values are read: --record-scale 9 without --record is told that it needs
    // --record, not that 9 is too large. --trial-time is not in the list, because it also works
    // without a recording.
    for (const char* option : {"--record-trial", "--record-scale", "--record-loop", "--record-speed"}) {
        if (app.count(option) > 0 && app.count("--record") == 0) return refuse(program, formatted(_("%s needs --record"), option));
    }
    const int recording_refused = take_recording_numbers(program, app, raw, o);
    if (recording_refused != 0) return recording_refused;
    if (app.count("--record") > 0 && !check_output_path(o.record_path, why)) return refuse(program, "--record: " + why);
    if (app.count("--data") > 0 && !check_output_path(o.data_path, why)) return refuse(program, "--data: " + why);
    return refuse_one_file_twice(program, app, o);
}

}  // namespace

// Returns the options with code 0, or no options and the exit code. A successful --help also gives
// code 0, so the caller has to tell "run" from "leave" by whether there are options, not by the
// code.
ParseOutcome parse_options(int argc, char** argv, const ProgramInfo& program) {
    const char* program_name = program.name;
    CLI::App app{std::string(program_name) + " - " + _(program.summary), program_name};
    // Takes away CLI11's own help flag, which would end the parse by an exception. The plain
    // -h,--help flag added below only sets a bool, so the rest of the line is still parsed.
    app.set_help_flag();  // printed by us, on standard output
    app.footer(footer());
    app.get_formatter()->column_width(28);
    translate_help_labels(app);

    Options o;
    // CLI11 keeps references to the fields of o and raw and writes through them during app.parse,
    // so both must stay in place until then.
    RawOptions raw;
    bool help = false, version = false;
    app.add_flag("-h,--help", help, _("Print this help and exit"));
    app.add_flag("--version", version, _("Print the version and exit"));
    // These flags have no variable behind them; take_host asks app.count() for each one later.
    for (const RegisteredHost& host : registered_hosts()) app.add_flag(host.option)->description(host.entry.help());
    app.add_option("--keys", raw.keys, keys_help())->type_name(_("TEXT"));
    app.add_option("--keys-file", raw.keys_file, _("The keys from a file ('-' for standard input)"))
        ->type_name(_("FILE"));
    app.add_option("--clock", raw.clock, _("Time of day at the start, for the random seed"))->type_name("HH:MM:SS.hh");
    app.add_flag("--realtime", o.realtime, _("Headless: wait in real time rather than virtual time"));
    app.add_option("--speed", raw.speed, _("Run the program's clock K times faster (0.1 to 100)"))->type_name("K");
    app.add_option("--trial-time", raw.trial_time, trial_time_help())->type_name("MS");
    app.add_option("--screenshot", o.screenshot_path, _("At the end, write the screen as an indexed PNG"))
        ->type_name(_("FILE.png"));
    app.add_option("--text", o.text_path, _("At the end, write the 80x25 character grid as UTF-8 text"))
        ->type_name(_("FILE"));
    app.add_option("--aspect", raw.aspect, _("Window and recording pixels: monitor (4:3 frame, default) or square"))
        ->type_name("monitor|square");
    app.add_option("--record", o.record_path, record_help())->type_name(_("FILE.gif"));
    app.add_option("--record-trial", raw.record_trial, record_trial_help())->type_name("MS");
    app.add_option("--record-scale", raw.record_scale, _("The recording's frame N times larger (1 to 4)"))->type_name("N");
    app.add_flag("--record-loop", o.record_loop, _("The recording plays again and again, holding its last picture 3 s"));
    app.add_option("--record-speed", raw.record_speed, _("The recording plays K times faster (1 to 100)"))->type_name("K");
    app.add_option("--data", o.data_path,
                   _("Write one comma-separated row per finished trial, after a header row, for a spreadsheet"))
        ->type_name(_("FILE.csv"));
    app.add_option("--terminal-graphics", raw.terminal_graphics,
                   _("Terminal: how graphics screens are drawn (default auto: ask the terminal)"))
        ->type_name("auto|symbols|sixel|kitty|iterm");
    app.add_option("--terminal-symbols", raw.terminal_symbols,
                   _("Terminal symbols: narrow (block and box characters, default) or wide (also sextants)"))
        ->type_name("narrow|wide");
    app.add_flag("--stats", o.stats,
                 _("At the end, write the program time used and the trials' pauses (--trial-time) to standard error"));
    CLI::Option* seed = app.add_option("--seed", raw.seed,
                                       _("Start the random generator from N (0 to 4294967295) instead of its fixed "
                                         "start; 'random' draws N and says which"))
                            ->type_name("N|random");
    // Known, so that it is refused with a pointer to --clock, but not offered.
    if (program.seeds_from_clock) seed->group("");

    try {
        // Nothing in o or raw is filled in before this call. A wrong word anywhere on the line is
        // refused here, even next to --help.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return ParseOutcome{std::nullopt, refuse(program_name, parse_error_text(app, e))};
    }
    // Help and version are answered before any value is checked, so --help --speed 999 still
    // prints the help. With both flags, help wins.
    if (help) return ParseOutcome{std::nullopt, write_to_standard_output(program_name, app.help())};
    if (version) {
        // As GNU programs say it: the name and version, the copyright, the licence in one line.
        const std::string text = std::string(program_name) + " " + kVersion + "\n" + kCopyright + "\n" +
                                 _("License MIT: you may use, copy, change and share it; there is NO WARRANTY.") + "\n";
        return ParseOutcome{std::nullopt, write_to_standard_output(program_name, text)};
    }
    // Refused before finish_options, so that the user gets this pointer to --clock whatever was
    // given as the seed, even a value that is no number.
    if (program.seeds_from_clock && app.count("--seed") > 0) {
        return ParseOutcome{std::nullopt,
                            refuse(program_name, _("--seed: this program seeds its generator from the time of day; "
                                                   "choose that time with --clock HH:MM:SS.hh"))};
    }
    const int refused = finish_options(program_name, app, raw, o);
    if (refused != 0) return ParseOutcome{std::nullopt, refused};
    return ParseOutcome{o, 0};
}

}  // namespace pc
