// Graphics screens drawn by libchafa: what the terminal can show (found from
// its environment in chafa's database of terminals), and the picture as
// symbol cells or as one of the pixel protocols (kitty, sixel, iTerm2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal_screen.h"
#include "picture.h"

namespace pc {

enum class PixelProtocol { None, Kitty, Iterm2, Sixel };

struct TerminalAbilities {
    ColourDepth depth = ColourDepth::Ansi16;
    PixelProtocol pixels = PixelProtocol::None;
};

// From the environment (TERM, COLORTERM, TERM_PROGRAM and the like).
TerminalAbilities detect_terminal_abilities();

class ChafaPainter {
public:
    explicit ChafaPainter(const TerminalAbilities& abilities);
    ~ChafaPainter();
    ChafaPainter(const ChafaPainter&) = delete;
    ChafaPainter& operator=(const ChafaPainter&) = delete;

    // The picture as symbols on cols x rows cells of 8x8 of its pixels
    // (kSymbolCellPixels). Only cells whose pixels changed since the last
    // call are worked out again.
    const TermFrame& symbols(const Picture& cells, int cols, int rows);
    // The bytes that show the picture as an image on cols x rows cells of
    // cell_width x cell_height pixels, from the cursor.
    std::string image(const Picture& picture, int cols, int rows, int cell_width, int cell_height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
