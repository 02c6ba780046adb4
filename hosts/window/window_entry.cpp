// The window host in the registry of hosts (host_registry.h), compiled into
// the programs: the host itself is in its module.
#include "display.h"
#include "host_registry.h"
#include "messages.h"

namespace pc {

extern const HostEntry window_host_entry;
const HostEntry window_host_entry{
    [] { return _("Run in a desktop window"); },
    [] { return _("a desktop window when a display is available"); },
    display_available,
    true,  // a display named in the environment may still not open
};

}  // namespace pc
