// The frame the screen is shown in, and every change of its size: the one
// place for the old monitor's 4:3 frame, for whole-factor enlargement and
// for nearest-pixel scaling, which the recording, the window, the terminal's
// pictures and the page all use.
//
// The old monitor showed every mode in the same 4:3 frame, so a 640x200
// pixel was 2.4 times as tall as wide and a 320x200 pixel 1.2 times; with
// square pixels the frame has the proportions of the raster itself. Made
// exactly from the 200 rows, row y is shown 3 times when y mod 5 is 1 or 3
// and twice otherwise (200 rows -> 480, every row sharp), and a 320-wide
// screen doubles its columns (-> 640).
//
// A picture changes size through a LineMap for each axis, which says which
// source line each output line shows; one enlarger (map_line, map_rows)
// draws through them, so that each output pixel is one of the source's
// pixels, with no blending.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "options.h"
#include "pixels.h"

namespace pc {

struct Size {
    int w = 0, h = 0;
    friend bool operator==(Size, Size) = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(Rect, Rect) = default;
};

// --- the frame -------------------------------------------------------------

// Width and height of the frame, as a ratio: 4:3, or the raster's own.
Size frame_proportions(Size picture, Aspect aspect);

// The largest frame of the right proportions inside `output`, centred, the
// rest left as black bars. Empty when the output is.
Rect frame_rect(Size output, Size picture, Aspect aspect);

// The whole number of times to show each row, with each column shown
// `column_factor` times, that comes nearest to the frame's proportions
// (at least 1).
int nearest_row_factor(Size picture, Aspect aspect, int column_factor);

// How many times the monitor's exact frame shows screen row `y`.
int monitor_row_times(int y);

// --- sizes ----------------------------------------------------------------

// One axis of a picture shown at another size: which source line each
// output line shows, in order.
class LineMap {
public:
    // Source line s shown times(s) times.
    template <typename Times>
    static LineMap of(int source_lines, Times times) {
        LineMap map;
        map.first_output_.push_back(0);
        for (int s = 0; s < source_lines; ++s) {
            map.source_.insert(map.source_.end(), static_cast<std::size_t>(times(s)), s);
            map.first_output_.push_back(static_cast<int>(map.source_.size()));
        }
        return map;
    }
    // Every source line `times` times: a whole factor.
    static LineMap repeated(int source_lines, int times);
    // `output_lines` lines, each the nearest source line to its place: output
    // line o shows source line o * source_lines / output_lines.
    static LineMap nearest(int source_lines, int output_lines);

    int output_lines() const { return static_cast<int>(source_.size()); }
    int source_of(int output_line) const { return source_[static_cast<std::size_t>(output_line)]; }
    // The first output line that shows source line `s`; of(n) is output_lines().
    int first_output_of(int s) const { return first_output_[static_cast<std::size_t>(s)]; }

private:
    std::vector<int> source_;
    std::vector<int> first_output_;
};

// Both axes.
struct Enlargement {
    LineMap columns;
    LineMap rows;
    int width() const { return columns.output_lines(); }
    int height() const { return rows.output_lines(); }
};

// The recording's frame for a screen `width` pixels wide and `height` rows
// high: with the monitor's aspect 640 x 480 x scale for 200 rows; with
// square pixels 640 x 200 x scale. A screen narrower than 640 repeats its
// columns to fill 640 (320 -> 2 each).
Enlargement exact_enlargement(int width, int height, Aspect aspect, int scale);

// Each pixel shown as a block of `columns` x `rows`.
Enlargement whole_factors(Size picture, int columns, int rows);

// Output pixels [first, first + count) of one output line, each
// value(source pixel) of the source line's pixel that `columns` gives it.
template <typename T, typename Value>
T* map_line(const std::uint8_t* source, const LineMap& columns, int first, int count, Value value, T* out) {
    const int end = first + count;
    for (int x = first; x < end;) {
        const int s = columns.source_of(x);
        const int run = std::min(columns.first_output_of(s + 1), end) - x;
        out = std::fill_n(out, run, value(source[s]));
        x += run;
    }
    return out;
}

// The pixels of `region` (in output pixels) of the picture shown through
// `e`, row by row, each output row `stride` values after the one before it;
// a row that shows the same source row as the one above is a copy of it.
template <typename T, typename Value>
void map_rows(const Picture& picture, const Enlargement& e, PixelRegion region, Value value, T* out, std::size_t stride) {
    const T* above = nullptr;
    for (int y = region.y; y < region.y + region.height; ++y, out += stride) {
        const int s = e.rows.source_of(y);
        if (above && s == e.rows.source_of(y - 1)) {
            std::copy(above, above + region.width, out);
        } else {
            const std::uint8_t* row = picture.index.data() + static_cast<std::ptrdiff_t>(s) * picture.width;
            map_line(row, e.columns, region.x, region.width, value, out);
        }
        above = out;
    }
}

// The picture shown through `e` on `width` x `height` pixels; those past
// the enlargement's own size are the screen's background (index 0), as the
// border around it.
Picture mapped_picture(const Picture& picture, const Enlargement& e, int width, int height);

// The picture scaled to width x height by taking the nearest pixel: flat
// colours stay flat (no smoothing invents shades in between), and the palette
// stays the one in force.
Picture scaled_picture(const Picture& picture, int width, int height);

}  // namespace pc
