// The screen as a picture of palette indices.
#include "picture.h"

#include <algorithm>
#include <cstddef>

#include "font8x8.h"

namespace pc {
namespace {

// Each cell's glyph in the attribute's foreground colour (bits 0-3) on its
// background colour (bits 4-6); bit 7 plays no part.
void render_text_screen(const Machine& m, Picture& p) {
    for (int row = 1; row <= Machine::kRows; ++row) {
        for (int column = 1; column <= Machine::kColumns; ++column) {
            const Cell cell = m.cell(column, row);
            const Glyph& g = glyph(cell.ch);
            const auto foreground = static_cast<std::uint8_t>(cell.attr & 0x0F);
            // Masking after the shift drops the blink bit, so the index stays within 0..7:
            // attribute 0x9E gives foreground 14 and background 1.
            const auto background = static_cast<std::uint8_t>((cell.attr >> 4) & 0x07);
            for (int r = 0; r < 8; ++r) {
                const auto y = static_cast<std::size_t>((row - 1) * 8 + r);
                // Text mode reports a width of 640, exactly 80 cells of 8 pixels, so the last
                // cell's bottom row ends on the final byte of the index.
                std::uint8_t* out = p.index.data() + y * static_cast<std::size_t>(p.width) +
                                    static_cast<std::size_t>((column - 1) * 8);
                // Bit 7 of a glyph row is its leftmost pixel.
                for (int b = 0; b < 8; ++b) out[b] = ((g[r] >> (7 - b)) & 1) != 0 ? foreground : background;
            }
        }
    }
}

void copy_raster(const Machine& m, Picture& p) {
    const auto width = static_cast<std::size_t>(p.width);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = m.raster_row(y);
        // Source rows are always 640 bytes apart, while the picture is packed to its own width: on
        // the four-colour screen row 1 is read from raster offset 640 and lands at 320.
        std::copy(row, row + width, p.index.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width));
    }
}

}  // namespace

Picture render_picture(const Machine& m) {
    Picture p;
    p.width = m.width();
    p.height = m.height();
    // Must come before rendering, since both renderers write in place and never grow the vector.
    p.index.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0);
    for (int i = 0; i < m.palette_size(); ++i) p.palette.push_back(m.palette_colour(i));
    // Characters written in text mode reach only the cell array, not the raster, so their pixels
    // have to be built here.
    if (m.mode() == VideoMode::Text80) {
        render_text_screen(m, p);
    } else {
        copy_raster(m, p);
    }
    return p;
}

}  // namespace pc
