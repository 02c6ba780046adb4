// The registry of hosts: every host the programs can run on, in the order
// the automatic choice tries them. Each host is its folder under hosts/ and
// one pc_host() line in hosts/CMakeLists.txt, which gives its name (and so
// its option, --<name>), says whether it lives in a module of its own, and
// makes the list below; the folder's <name>_entry.cpp, compiled into the
// programs, describes it: its help line and how it is detected. Options,
// --help, the automatic choice and --stats read the hosts from here alone.
#pragma once

#include <span>
#include <string_view>

#include "host_factories.h"

namespace pc {

// What a host's folder says of it (<name>/<name>_entry.cpp).
struct HostEntry {
    const char* (*help)();  // the option's line in --help, in the user's language
    // The automatic choice: in which surroundings it takes this host, in
    // words for --help's list of hosts, and the test of them; none for a
    // host chosen only by its option. A test that is nullptr takes the host
    // wherever the choice reaches it (the last one).
    const char* (*chosen_when)();
    bool (*detected)();
    // Where the choice took this host and it cannot start (no window can be
    // opened), the next host is tried; otherwise that is the run's error.
    bool gives_way;
};

// One host of the registry: what hosts/CMakeLists.txt says, and its entry.
struct RegisteredHost {
    const char* name;       // "window"
    const char* option;     // "--window"
    bool in_module;         // in <name>.so, opened only when it is chosen (host_modules.h)
    HostFactory factory;    // a host built into the programs: its factory; else nullptr
    const HostEntry& entry;
};

// Every host, in the order of hosts/CMakeLists.txt.
std::span<const RegisteredHost> registered_hosts();
// The host of that name; nullptr where there is none.
const RegisteredHost* find_host(std::string_view name);

}  // namespace pc
