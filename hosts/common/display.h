// What start-up asks of the surroundings to choose a host.
#pragma once

namespace pc {

// A display (X11 or Wayland) is named in the environment.
bool display_available();
// Standard input and output are both a terminal.
bool on_terminal();

}  // namespace pc
