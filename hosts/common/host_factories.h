// The hosts that start-up chooses from. The headless host is built into
// every program; the window and the terminal host each live in a module of
// their own, which start-up opens only when it chooses that host
// (host_modules.h), so that their libraries load only then.
#pragma once

#include <memory>
#include <string>

#include "host.h"
#include "options.h"
#include "start.h"

namespace pc {

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info);

// The factory of a host that may be unable to run here (no display, not a
// terminal): it then returns nullptr and fills `error`.
using HostFactory = std::unique_ptr<Host> (*)(const Options& options, const ProgramInfo& info, std::string& error);
std::unique_ptr<Host> make_window_host(const Options& options, const ProgramInfo& info, std::string& error);
std::unique_ptr<Host> make_terminal_host(const Options& options, const ProgramInfo& info, std::string& error);
// Under these names a module gives start-up its host's factory.
extern "C" const HostFactory pc_window_host_factory;
extern "C" const HostFactory pc_terminal_host_factory;

}  // namespace pc
