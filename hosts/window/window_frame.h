// The picture's frame in a window of any size, computed without SDL: the
// frame (frame.h) and the black bars around it, the sizes of a new window and
// of saved pictures, the sharp scaling, and where the blinking text cursor
// lies.
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "options.h"
#include "picture.h"

namespace pc::window {

using pc::frame_proportions;
using pc::frame_rect;
using pc::Rect;
using pc::Size;

// The share of the usable desktop that a new window may take, in tenths.
inline constexpr int kDesktopShareTenths = 9;

// The size a window opens at: a whole multiple of the frame's unit (320x240
// for the monitor's frame, the raster for square pixels), the largest that
// takes at most 90% of the usable desktop each way; on a desktop too small
// even for one unit, the frame that fits that 90%.
Size initial_window_size(Size desktop, Size picture, Aspect aspect);

// Sharp scaling: the raster is first enlarged by whole factors with nearest
// neighbour to at least the frame's size, then brought to the frame by linear
// filtering. Every edge stays sharp, blurred over at most one screen pixel,
// and all pixels of a row or column come out the same size.
Size prescale_size(Size picture, Rect frame);
// Whether that last step filters: not where the whole factors reach the
// frame's size, nor where the frame is smaller than the picture (nearest
// neighbour alone then).
bool filtered_to_frame(Size picture, Rect frame);

// Rows top..bottom-1 of a picture; empty when top == bottom.
struct RowBand {
    int top = 0, bottom = 0;
    bool empty() const { return top >= bottom; }
    friend bool operator==(RowBand, RowBand) = default;
};

// The rows in which `now` differs from `before`, two pictures as bytes of
// `row_bytes` a row: from the first row that differs to the last. All of
// them when the sizes differ (nothing was shown before).
RowBand changed_rows(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now, int row_bytes);

// The rows in which picture `now` looks different from `before`: those whose
// pixel values differ, or all of them when the size or the palette does.
RowBand changed_picture_rows(const Picture& before, const Picture& now);

// The smallest band that holds both.
RowBand band_union(RowBand a, RowBand b);

// The rows `rows` of the picture enlarged `factor` times each way with
// nearest neighbour, as 32-bit words 0xAARRGGBB (A = 255) row by row: the
// rows (rows.top..rows.bottom) * factor.h of the enlarged picture, each
// picture.width * factor.w words, in `out`, which keeps its storage from
// call to call.
void enlarged_rows(const Picture& picture, Size factor, RowBand rows, std::vector<std::uint32_t>& out);

// The rows of a frame `frame_h` rows high, drawn from a texture `texture_h`
// rows high by a copy that filters (or takes the nearest texel), that can
// show any of the texture's rows `texture_rows`: every row whose centre falls
// within two texels of them, so that the rounding of whatever draws the copy
// leaves none out.
RowBand frame_rows_showing(RowBand texture_rows, int texture_h, int frame_h);

// The size of a saved picture: the monitor's frame at 1600x1200 (a 320x200
// pixel exactly 5x6, a 640x200 pixel 2.5x6), or square pixels 1280 wide.
Size screenshot_size(Size picture, Aspect aspect);

// How much of each source pixel one output pixel covers, along one axis, in
// units of 1/out of a source pixel; the weights of every output pixel add up
// to `from`.
struct Coverage {
    int first = 0;             // first source pixel
    std::vector<int> weights;  // from `first` on
};
std::vector<Coverage> axis_coverage(int from, int out);

// The picture in RGB at `out`, each output pixel the area-weighted mean of the
// source pixels it covers (rounded to nearest): sharp, with no gaps or
// doubled rows, and exact where the factors are whole.
std::vector<Rgb> scale_picture(const Picture& picture, Size out);

// The adapter's text cursor is an underline on the two bottom scan lines of
// the cell, in the cell's foreground colour, blinking at 1/16 of the 60 Hz
// frame rate: 8 frames shown, 8 hidden.
inline constexpr int kCursorBlinkMs = 133;

inline bool cursor_phase_shown(std::int64_t ms_since_start) { return (ms_since_start / kCursorBlinkMs) % 2 == 0; }

// Milliseconds since the start at which the blink next changes.
inline std::int64_t next_cursor_change(std::int64_t ms_since_start) {
    return (ms_since_start / kCursorBlinkMs + 1) * kCursorBlinkMs;
}

// Where the underline of the cell (column, row) lies in the window: the
// cell's two bottom scan lines, mapped onto the frame as the raster is.
Rect cursor_rect(Rect frame, Size picture, int column, int row);

}  // namespace pc::window
