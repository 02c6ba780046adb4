// How start-up makes a host. A host built into the programs gives the
// registry its factory, make_<name>_host (host_registry.h); a host in a
// module of its own exports it from there as pc_<name>_host_factory
// (host_modules.h), so that its libraries load only when it is chosen.
#pragma once

#include <memory>
#include <string>

#include "host.h"
#include "options.h"
#include "start.h"

namespace pc {

// The factory of a host, which may be unable to run here (no display, not a
// terminal): it then returns nullptr and fills `error`.
using HostFactory = std::unique_ptr<Host> (*)(const Options& options, const ProgramInfo& info, std::string& error);

}  // namespace pc
