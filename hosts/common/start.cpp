// The platform's start-up: options, the choice of host, the run of the main
// block, and the one way out.
#include <cstdio>

#include "data_file.h"
#include "display.h"
#include "fatal_signals.h"
#include "host_factories.h"
#include "run.h"
#include "start.h"

namespace pc {

#ifndef PC_HAVE_WINDOW_HOST
std::unique_ptr<Host> make_window_host(const Options&, const ProgramInfo&, std::string& error) {
    error = "this build has no window host";
    return nullptr;
}
bool window_host_built() { return false; }
#else
bool window_host_built() { return true; }
#endif

#ifndef PC_HAVE_TERMINAL_HOST
std::unique_ptr<Host> make_terminal_host(const Options&, const ProgramInfo&, std::string& error) {
    error = "this build has no terminal host";
    return nullptr;
}
bool terminal_host_built() { return false; }
#else
bool terminal_host_built() { return true; }
#endif

namespace {

// A display gives a window, else a terminal gives the terminal host, else
// the run is headless.
HostKind chosen_host(HostKind asked) {
    if (asked != HostKind::Auto) return asked;
    if (window_host_built() && display_available()) return HostKind::Window;
    if (terminal_host_built() && on_terminal()) return HostKind::Terminal;
    return HostKind::Headless;
}

std::unique_ptr<Host> make_host(const Options& options, const ProgramInfo& info, std::string& error) {
    switch (chosen_host(options.host)) {
        case HostKind::Window: {
            auto host = make_window_host(options, info, error);
            // Asked for nothing in particular: a display that cannot be opened
            // falls back to what else is there.
            if (!host && options.host == HostKind::Auto) {
                if (terminal_host_built() && on_terminal()) return make_terminal_host(options, info, error);
                return make_headless_host(options, info);
            }
            return host;
        }
        case HostKind::Terminal: return make_terminal_host(options, info, error);
        case HostKind::Headless:
        case HostKind::Auto: break;
    }
    return make_headless_host(options, info);
}

}  // namespace

int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)()) {
    ignore_pipe_and_file_size_signals();  // before --help writes anything
    const ParseOutcome parsed = parse_options(argc, argv, info);
    if (!parsed.options) return parsed.exit_code;
    const Options& options = *parsed.options;
    if (options.seed_drawn) {
        std::fprintf(stderr, "%s: seed %lu (--seed %lu repeats this run)\n", info.name,
                     static_cast<unsigned long>(*options.seed), static_cast<unsigned long>(*options.seed));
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
