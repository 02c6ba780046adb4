// The modules of the hosts that are not built into the programs: each is
// `<name>.so` in the package's own folder, found from the program's path
// (lib/probability-lab/hosts beside bin/, in the build tree as in an
// installed one), and holds its host and the libraries that host needs.
#pragma once

#include <string>

#include "host_factories.h"

namespace pc {

// Where the module of host `name` ("window", "terminal") is looked for.
std::string host_module_path(const std::string& name);

// Opens the module of host `name` and returns the factory it exports; or
// nullptr, with `error` one line that names what is missing: the module
// itself or a library it needs. A module once opened stays for the run.
HostFactory load_host_factory(const std::string& name, std::string& error);

}  // namespace pc
