// What the terminal's painters share: a few escape sequences and the PC's
// border around a picture.
#pragma once

#include <string>

#include "terminal_painter.h"

namespace pc::paint {

inline constexpr const char* kEndUpdate = "\x1b[?2026l";
inline constexpr const char* kClear = "\x1b[0m\x1b[H\x1b[2J";
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kShowCursor = "\x1b[?25h";

// The PC's border around a picture of cells, in black as the picture's
// colours (`depth`) give it.
inline std::string border_around(const TerminalCanvas& canvas, const PictureLayout& layout, CellOffset at,
                                 ColourDepth depth) {
    return border_cells(terminal_colour(Rgb{0, 0, 0}, depth), at, layout.cols, layout.rows, canvas.cols, canvas.rows);
}

// The area around an image in the screen's border colour, black.
inline constexpr const char* kBorderFill = "\x1b[0;40m\x1b[2J\x1b[0m";

}  // namespace pc::paint
