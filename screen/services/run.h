// The one start/run/finish path: a fresh PC shown by `host`, the program's
// main block, and the one way out, which tells the host.
#pragma once

#include <functional>

#include "host.h"

namespace pc {

// Runs `main_block` on the process's PC shown by `host`; returns the
// process's exit code as the host's finish gives it.
int run_on_host(Host& host, const std::function<void()>& main_block);

}  // namespace pc
