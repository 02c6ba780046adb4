// The screen as a picture: palette indices plus the palette in force. The one
// source of every screenshot, window frame and terminal picture.
#pragma once

#include <cstdint>
#include <vector>

#include "machine.h"

namespace pc {

struct Picture {
    int width = 0;   // 640 or 320
    int height = 0;  // 200
    std::vector<std::uint8_t> index;  // width * height palette indices, row by row
    std::vector<Rgb> palette;         // 2, 4 or 16 entries
};

// Graphics modes: the raster as it is. Text mode: 640x200, each cell drawn
// with its glyph in the attribute's foreground colour (0..15) on its
// background colour; no cursor.
Picture render_picture(const Machine& m);

}  // namespace pc
