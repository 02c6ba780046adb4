// What start-up asks of the surroundings to choose a host.
#pragma once

namespace pc {

// A display (X11 or Wayland) is named in the environment.
bool display_available();
// Standard input and output are both a terminal.
bool on_terminal();
// TERM names a terminal that can be drawn on: set, not empty, not "dumb".
bool terminal_draws();

}  // namespace pc
