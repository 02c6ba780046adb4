// The screen's picture turned into what the outside world draws: colours
// instead of palette indices (other sizes are frame.h's).
// Every host that paints pixels (window, terminal, browser) goes through here,
// so that all of them show the same colours for the same screen.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace pc {

// The colour of one pixel value; black for a value the palette in force does
// not have (a picture made while the palette changes size).
Rgb pixel_colour(const Picture& picture, std::uint8_t value);

// A rectangle of the picture's pixels, in its own pixel coordinates.
struct PixelRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

// The pixels of `region` as R, G, B, A bytes (A = 255), row by row: the
// layout that SDL's RGBA32 textures, chafa's RGBA8 canvases and a browser's
// ImageData all take.
std::vector<std::uint8_t> rgba_pixels(const Picture& picture, PixelRegion region);
std::vector<std::uint8_t> rgba_pixels(const Picture& picture);

}  // namespace pc
