// The platform's start-up: options, the choice of host, the run of the main
// block, and the one way out.
#include <cstdio>
#include <new>
#include <utility>

#include "data_file.h"
#include "display.h"
#include "fatal_signals.h"
#include "host_modules.h"
#include "host_registry.h"
#include "messages.h"
#include "output_file.h"
#include "run.h"
#include "start.h"

namespace pc {

namespace {

// The host's factory: its own where it is built in, else the one its module
// gives (nullptr, with `error` saying why, where the module cannot be opened).
HostFactory factory_of(const RegisteredHost& host, std::string& error) {
    return host.in_module ? load_host_factory(host.name, error) : host.factory;
}

std::unique_ptr<Host> make(const RegisteredHost& host, Options& options, const ProgramInfo& info, std::string& error) {
    const HostFactory make = factory_of(host, error);
    if (!make) return nullptr;
    options.host = host.name;
    return make(options, info, error);
}

// Says in one line which host the automatic choice passed over, and why.
void say_passed_over(const RegisteredHost& host, const ProgramInfo& info, const std::string& why) {
    std::fprintf(stderr, "%s\n", formatted(_("%s: %s (the %s host passed over)"), info.name, why.c_str(), host.name).c_str());
}

// The first host of the registry that its surroundings call for and that
// can start here. A host whose module or libraries are missing gives way to
// the next, and so does one that its entry lets give way (a display that
// cannot be opened), each said in one line; otherwise its failure is the run's error (a terminal
// that cannot be taken over, where a run would show nothing).
std::unique_ptr<Host> chosen_host(Options& options, const ProgramInfo& info, std::string& error) {
    for (const RegisteredHost& host : registered_hosts()) {
        if (!host.entry.chosen_when || (host.entry.detected && !host.entry.detected())) continue;
        const HostFactory make = factory_of(host, error);
        if (!make) {
            say_passed_over(host, info, error);
            continue;
        }
        options.host = host.name;
        std::unique_ptr<Host> made = make(options, info, error);
        if (made) error.clear();  // what the hosts before it said
        if (made || !host.entry.gives_way) return made;
        say_passed_over(host, info, error);
    }
    if (error.empty()) error = _("no host can run here");
    return nullptr;
}

std::unique_ptr<Host> make_host(Options& options, const ProgramInfo& info, std::string& error) {
    if (const RegisteredHost* host = find_host(options.host)) return make(*host, options, info, error);
    return chosen_host(options, info, error);
}

int run_program_unguarded(int argc, char** argv, const ProgramInfo& info, void (*main_block)()) {
    guard_standard_descriptors();  // before anything opens a file
    ignore_pipe_and_file_size_signals();  // before --help writes anything
    start_messages();
    ParseOutcome parsed = parse_options(argc, argv, info);
    if (!parsed.options) return parsed.exit_code;
    Options options = std::move(*parsed.options);
    if (options.seed_drawn) {
        const auto seed = static_cast<unsigned long>(*options.seed);
        std::fprintf(stderr, "%s\n", formatted(_("%s: seed %lu (--seed %lu repeats this run)"), info.name, seed, seed).c_str());
    }

    // From here SIGHUP, SIGINT, SIGQUIT and SIGTERM end the run through the
    // host, its files put in place, and then end the process as themselves.
    take_ending_signals();
    std::string error;
    std::unique_ptr<Host> host = make_host(options, info, error);
    if (host) host = with_data_file(std::move(host), options.data_path, info, error);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        return end_as_signal_asked(2);
    }

    const int exit_code = run_on_host(*host, main_block, options.seed.value_or(0));
    host.reset();  // the window closed, the terminal given back
    return end_as_signal_asked(exit_code);
}

}  // namespace

// Memory that runs out (a limit set with ulimit -v, a huge key script) is
// one line and exit code 2, not an abort; the message needs no memory.
int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)()) {
    try {
        return run_program_unguarded(argc, argv, info, main_block);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s\n", info.name, _("not enough memory"));
        return end_as_signal_asked(2);
    }
}

}  // namespace pc
