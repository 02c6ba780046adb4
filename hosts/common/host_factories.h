// The hosts that start-up chooses from. Each native host defines its own
// factory; start.cpp stands in for the ones this build left out.
#pragma once

#include <memory>
#include <string>

#include "host.h"
#include "options.h"
#include "start.h"

namespace pc {

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info);
// These return nullptr and fill `error` when they cannot run here (no
// display, not a terminal); they exist only where their library was built in.
std::unique_ptr<Host> make_window_host(const Options& options, const ProgramInfo& info, std::string& error);
std::unique_ptr<Host> make_terminal_host(const Options& options, const ProgramInfo& info, std::string& error);
bool window_host_built();
bool terminal_host_built();

}  // namespace pc
