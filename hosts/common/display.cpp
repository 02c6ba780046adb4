/*
 * Judges the surroundings from environment variables and the standard streams, asked afresh at
 * each call; a display variable set but empty counts as unset.
 */
#include "display.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace pc {

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool on_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool terminal_draws() {
    const char* term = std::getenv("TERM");
    return term && *term && std::string_view(term) != "dumb";
}

}  // namespace pc
