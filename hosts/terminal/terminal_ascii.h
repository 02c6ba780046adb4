// Symbols for a terminal without the block elements (the C locale, any
// character set but UTF-8): each cell of 8x8 pixels as the one ASCII sign
// that reads as its shape, so that a board of pins, walls and floors reads
// as one: a wall `|`, a floor `_` (or a line through the middle `-`), a
// wall meeting a floor `+`, a dot or a pin `.` or `o`, a slope `/` or `\`,
// a cell of one colour a blank in that colour.
#pragma once

#include <cstdint>

#include "picture.h"
#include "terminal_screen.h"

namespace pc {

// The sign for the lit pixels of a cell of 8x8 (bit 8y + x, from the top
// left); 0 where the cell is all lit (a blank in the colour).
char ascii_sign(std::uint64_t lit);

// The picture as signs on cols x rows cells of kSymbolCellPixels: each
// cell's sign in its most common colour other than the background (index
// 0), over the background. A spot (a pin, a ball: small, round, of one
// colour) is one sign in the cell of its middle, whatever cells it lies
// across.
TermFrame ascii_frame(const Picture& cells, int cols, int rows, ColourDepth depth);

}  // namespace pc
