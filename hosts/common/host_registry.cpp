/*
 * Looks a host up by exact name, walking the registry in order.
 */
#include "host_registry.h"

namespace pc {

const RegisteredHost* find_host(std::string_view name) {
    for (const RegisteredHost& host : registered_hosts()) {
        if (name == host.name) return &host;
    }
    return nullptr;
}

}  // namespace pc
