// The terminal host in the registry of hosts (host_registry.h), compiled
// into the programs: the host itself is in its module.
#include "display.h"
#include "host_registry.h"
#include "messages.h"

namespace pc {

extern const HostEntry terminal_host_entry;
const HostEntry terminal_host_entry{
    [] { return _("Run in this terminal"); },
    [] { return _("the terminal when standard input and output are one and TERM is set and not dumb"); },
    [] { return on_terminal() && terminal_draws(); },
    false,  // a terminal that cannot be taken over would show nothing: an error
};

}  // namespace pc
