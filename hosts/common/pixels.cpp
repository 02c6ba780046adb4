/*
 * Expands palette indices into RGBA bytes; the whole-picture overload delegates to the region one,
 * which resolves each pixel through pixel_colour.
 */
#include "pixels.h"

namespace pc {

Rgb pixel_colour(const Picture& picture, std::uint8_t value) {
    return value < picture.palette.size() ? picture.palette[value] : Rgb{0, 0, 0};
}

std::vector<std::uint8_t> rgba_pixels(const Picture& picture, PixelRegion region) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height) * 4);
    for (int y = region.y; y < region.y + region.height; ++y) {
        // The region is not clipped, so it must lie inside the picture. Rows are picture.width
        // apart whatever the region's width: at width 640, y = 2 starts at index 1280.
        const std::uint8_t* row = &picture.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)];
        for (int x = region.x; x < region.x + region.width; ++x) {
            const Rgb c = pixel_colour(picture, row[x]);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        }
    }
    return rgba;
}

std::vector<std::uint8_t> rgba_pixels(const Picture& picture) {
    return rgba_pixels(picture, PixelRegion{0, 0, picture.width, picture.height});
}

}  // namespace pc
