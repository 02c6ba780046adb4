// The headless host in the registry of hosts (host_registry.h).
#include "host_registry.h"
#include "messages.h"

namespace pc {

extern const HostEntry headless_host_entry;
const HostEntry headless_host_entry{
    [] { return _("Run with no display and no terminal (virtual time)"); },
    [] { return _("headless"); },
    nullptr,  // where nothing else is chosen
    false,
};

}  // namespace pc
