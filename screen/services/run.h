// The one start/run/finish path: a fresh PC shown by `host`, the program's
// main block, and the one way out, which tells the host.
#pragma once

#include <cstdint>
#include <functional>

#include "host.h"

namespace pc {

// Runs `main_block` on the process's PC shown by `host`, with the random
// generator's state starting at `start_seed` (0 unless the user chose a
// seed); returns the process's exit code as the host's finish gives it.
int run_on_host(Host& host, const std::function<void()>& main_block, std::uint32_t start_seed = 0);

}  // namespace pc
