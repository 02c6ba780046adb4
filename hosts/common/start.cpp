// The platform's start-up: options, the choice of host, the run of the main
// block, and the one way out.
#include <cstdio>

#include "data_file.h"
#include "display.h"
#include "fatal_signals.h"
#include "host_factories.h"
#include "host_modules.h"
#include "messages.h"
#include "run.h"
#include "start.h"

namespace pc {

namespace {

std::unique_ptr<Host> make_module_host(const char* name, const Options& options, const ProgramInfo& info,
                                       std::string& error) {
    const HostFactory make = load_host_factory(name, error);
    return make ? make(options, info, error) : nullptr;
}

// A display gives a window, else a terminal gives the terminal host, else
// the run is headless; a terminal whose TERM is unset or dumb draws no
// picture, so it is passed over too. A host whose module or libraries are missing gives
// way to the next, and so does a display that cannot be opened; a terminal
// that cannot be taken over is an error, since a run there shows nothing.
std::unique_ptr<Host> chosen_host(const Options& options, const ProgramInfo& info, std::string& error) {
    if (display_available()) {
        if (std::unique_ptr<Host> host = make_module_host("window", options, info, error)) return host;
    }
    if (on_terminal() && terminal_draws()) {
        if (const HostFactory make = load_host_factory("terminal", error)) return make(options, info, error);
    }
    return make_headless_host(options, info);
}

std::unique_ptr<Host> make_host(const Options& options, const ProgramInfo& info, std::string& error) {
    switch (options.host) {
        case HostKind::Window: return make_module_host("window", options, info, error);
        case HostKind::Terminal: return make_module_host("terminal", options, info, error);
        case HostKind::Headless: return make_headless_host(options, info);
        case HostKind::Auto: break;
    }
    return chosen_host(options, info, error);
}

}  // namespace

int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)()) {
    ignore_pipe_and_file_size_signals();  // before --help writes anything
    start_messages();
    const ParseOutcome parsed = parse_options(argc, argv, info);
    if (!parsed.options) return parsed.exit_code;
    const Options& options = *parsed.options;
    if (options.seed_drawn) {
        const auto seed = static_cast<unsigned long>(*options.seed);
        std::fprintf(stderr, "%s\n", formatted(_("%s: seed %lu (--seed %lu repeats this run)"), info.name, seed, seed).c_str());
    }

    std::string error;
    std::unique_ptr<Host> host = make_host(options, info, error);
    if (host) host = with_data_file(std::move(host), options.data_path, info, error);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        return 2;
    }

    return run_on_host(*host, main_block, options.seed.value_or(0));
}

}  // namespace pc
