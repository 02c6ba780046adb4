/*
 * Works out where a picture sits in an output area and how many times each of its columns and rows
 * is repeated to fill a given size. The proportions feed both the centred rectangle and the whole
 * row factor, while the line maps carry the repeats for each axis. Building a new picture goes
 * through such a pair of maps, so palette indices are copied and never blended.
 */
#include "frame.h"

namespace pc {

Size frame_proportions(Size picture, Aspect aspect) {
    if (aspect == Aspect::Monitor) return Size{4, 3};
    return picture;
}

// The largest centred rectangle of the wanted proportions; an empty side in either size gives an
// empty one. At 4:3 an output of 1000 x 1000 gives 1000 x 750 at y = 125.
Rect frame_rect(Size output, Size picture, Aspect aspect) {
    if (output.w <= 0 || output.h <= 0 || picture.w <= 0 || picture.h <= 0) return Rect{};
    const Size p = frame_proportions(picture, aspect);
    const std::int64_t ow = output.w, oh = output.h;
    Rect r;
    if (ow * p.h <= oh * p.w) {  // the width is the limit
        r.w = output.w;
        r.h = static_cast<int>((ow * p.h + p.w / 2) / p.w);
    } else {
        r.h = output.h;
        r.w = static_cast<int>((oh * p.w + p.h / 2) / p.h);
    }
    r.x = (output.w - r.w) / 2;
    r.y = (output.h - r.h) / 2;
    return r;
}

int nearest_row_factor(Size picture, Aspect aspect, int column_factor) {
    // The factor nearest to width * column_factor * p.h / p.w / height, in integers.
    const Size p = frame_proportions(picture, aspect);
    // Both terms are doubled so that den / 2 is exact and rounds to nearest: 640 x 200 at 4:3 with
    // column factor 2 is 4.8, hence 5.
    const long long num = 2LL * picture.w * column_factor * p.h;
    const long long den = 2LL * picture.h * p.w;
    return static_cast<int>(std::max(1LL, (num + den / 2) / den));
}

int monitor_row_times(int y) { return y % 5 == 1 || y % 5 == 3 ? 3 : 2; }

LineMap LineMap::repeated(int source_lines, int times) {
    return of(source_lines, [times](int) { return times; });
}

LineMap LineMap::nearest(int source_lines, int output_lines) {
    // Output line o shows source line s where s * out <= o * source < (s + 1) * out:
    // the lines from ceil(s * out / source) up to ceil((s + 1) * out / source).
    const std::int64_t from = source_lines, to = output_lines;
    const auto first = [&](std::int64_t s) { return (s * to + from - 1) / from; };
    // Differences of successive starts add up to exactly output_lines: 3 lines onto 5 start at 0,
    // 2, 4 and repeat 2, 2, 1. When shrinking, some lines get 0.
    return of(source_lines, [&](int s) { return static_cast<int>(first(s + 1) - first(s)); });
}

Enlargement exact_enlargement(int width, int height, Aspect aspect, int scale) {
    const int column_times = (width >= 640 ? 1 : 640 / width) * scale;
    Enlargement e;
    e.columns = LineMap::repeated(width, column_times);
    if (aspect == Aspect::Monitor) {
        e.rows = LineMap::of(height, [&](int y) { return monitor_row_times(y) * scale; });
    } else {
        e.rows = LineMap::repeated(height, scale);
    }
    return e;
}

Enlargement whole_factors(Size picture, int columns, int rows) {
    return Enlargement{LineMap::repeated(picture.w, columns), LineMap::repeated(picture.h, rows)};
}

Picture mapped_picture(const Picture& picture, const Enlargement& e, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    out.palette = picture.palette;
    out.index.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Clipped to the smaller of frame and enlargement; pixels beyond it keep index 0.
    const PixelRegion shown{0, 0, std::min(width, e.width()), std::min(height, e.height())};
    map_rows(picture, e, shown, [](std::uint8_t v) { return v; }, out.index.data(), static_cast<std::size_t>(width));
    return out;
}

Picture scaled_picture(const Picture& picture, int width, int height) {
    const Enlargement nearest{LineMap::nearest(picture.width, width), LineMap::nearest(picture.height, height)};
    return mapped_picture(picture, nearest, width, height);
}

}  // namespace pc
