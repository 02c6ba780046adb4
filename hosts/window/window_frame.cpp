/*
 * Turns a palette picture into what a window of any size needs: sizes, bands of changed rows, and
 * pixels. For the screen, changed_picture_rows finds a band of source rows, enlarged_rows renders
 * such a band as the matching part of a texture of prescale_size, and frame_rows_showing turns
 * texture rows into frame rows. For a saved picture, scale_picture averages the source pixels
 * through the weights of axis_coverage. The functions share no state; the one buffer kept between
 * calls belongs to the caller.
 */
#include "window_frame.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixels.h"

namespace pc::window {

Size initial_window_size(Size desktop, Size picture, Aspect aspect) {
    // The monitor's unit is its frame 320 pixels across (320x240).
    const Size p = frame_proportions(picture, aspect);
    const Size unit = aspect == Aspect::Monitor ? Size{320, 320 * p.h / p.w} : picture;
    const Size room{desktop.w * kDesktopShareTenths / 10, desktop.h * kDesktopShareTenths / 10};
    // k is 1 even where a single unit does not fit, hence the separate test below. A 1920x1080
    // desktop leaves 1728x972, so the 320x240 unit stops at k = 4, a window of 1280x960.
    int k = 1;
    while (unit.w * (k + 1) <= room.w && unit.h * (k + 1) <= room.h) ++k;
    if (unit.w <= room.w && unit.h <= room.h) return Size{unit.w * k, unit.h * k};
    const Rect fit = frame_rect(room, picture, aspect);
    // An empty room gives an empty frame; one unit is then the size, so that the window never gets
    // a zero side from it.
    return Size{fit.w > 0 ? fit.w : unit.w, fit.h > 0 ? fit.h : unit.h};
}

Size prescale_size(Size picture, Rect frame) {
    // Division rounded up, so the enlarged side is never short of the frame: 320x200 in a 1280x960
    // frame takes factors 4 and 5, giving 1280x1000.
    const auto factor = [](int to, int from) { return to <= from ? 1 : (to + from - 1) / from; };
    return Size{picture.w * factor(frame.w, picture.w), picture.h * factor(frame.h, picture.h)};
}

bool filtered_to_frame(Size picture, Rect frame) {
    const Size enlarged = prescale_size(picture, frame);
    return enlarged != Size{frame.w, frame.h} && enlarged != picture;
}

RowBand changed_rows(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now, int row_bytes) {
    const int rows = row_bytes > 0 ? static_cast<int>(now.size() / static_cast<std::size_t>(row_bytes)) : 0;
    // Has to come before the comparison, which reads both buffers at the same offsets.
    if (before.size() != now.size()) return RowBand{0, rows};
    const auto row_differs = [&](int row) {
        const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(row_bytes);
        return std::memcmp(before.data() + start, now.data() + start, static_cast<std::size_t>(row_bytes)) != 0;
    };
    int top = 0;
    while (top < rows && !row_differs(top)) ++top;
    // Past this point some row differs, which is what stops the upward scan below before row 0 is
    // passed.
    if (top == rows) return RowBand{};
    int bottom = rows;
    while (!row_differs(bottom - 1)) --bottom;
    return RowBand{top, bottom};
}

RowBand changed_picture_rows(const Picture& before, const Picture& now) {
    // A new palette can recolour rows whose index bytes are unchanged, so comparing the bytes
    // alone would miss them.
    if (before.width != now.width || before.height != now.height || before.palette != now.palette) {
        return RowBand{0, now.height};
    }
    return changed_rows(before.index, now.index, now.width);
}

RowBand band_union(RowBand a, RowBand b) {
    // An empty band must not enter the min and max: 0..0 joined with 50..60 would grow to 0..60.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return RowBand{std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

void enlarged_rows(const Picture& picture, Size factor, RowBand rows, std::vector<std::uint32_t>& out) {
    // Each possible pixel value gets its colour word once, so the mapping below is a plain lookup
    // for each output pixel.
    std::array<std::uint32_t, 256> word{};
    for (int v = 0; v < 256; ++v) {
        const Rgb c = pixel_colour(picture, static_cast<std::uint8_t>(v));
        word[static_cast<std::size_t>(v)] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    const Enlargement e = whole_factors(Size{picture.width, picture.height}, factor.w, factor.h);
    // Using top as the lower limit for bottom turns a reversed or outside band into zero rows, not
    // a negative height.
    const int top = std::clamp(rows.top, 0, picture.height), bottom = std::clamp(rows.bottom, top, picture.height);
    // The region is placed in the enlarged picture, but `out` starts at the band's own first row:
    // rows 10..12 at factor 5 fill ten output rows, from enlarged row 50.
    const PixelRegion region{0, e.rows.first_output_of(top), e.width(),
                             e.rows.first_output_of(bottom) - e.rows.first_output_of(top)};
    out.resize(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
    map_rows(picture, e, region, [&word](std::uint8_t v) { return word[v]; }, out.data(),
             static_cast<std::size_t>(region.width));
}

RowBand frame_rows_showing(RowBand texture_rows, int texture_h, int frame_h) {
    if (texture_rows.empty() || texture_h <= 0 || frame_h <= 0) return RowBand{};
    // Frame row y takes its texels around (y + 0.5) * texture_h / frame_h.
    const std::int64_t t = texture_h, f = frame_h;
    // Top rounds down and bottom up, each with one more row to spare. For texture rows 500..505 of
    // 1000 in a 960-row frame this gives 477..488.
    const std::int64_t top = std::max<std::int64_t>(texture_rows.top - 2, 0) * f / t - 1;
    const std::int64_t bottom = ((texture_rows.bottom + 2) * f + t - 1) / t + 1;
    return RowBand{static_cast<int>(std::max<std::int64_t>(top, 0)), static_cast<int>(std::min(bottom, f))};
}

Size screenshot_size(Size picture, Aspect aspect) {
    if (aspect == Aspect::Monitor) {
        const Rect frame = frame_rect(Size{1600, 1600}, picture, aspect);
        return Size{frame.w, frame.h};
    }
    const int k = picture.w > 0 ? 1280 / picture.w : 1;
    return Size{picture.w * k, picture.h * k};
}

// Integer spans keep the weights exact. From 2 to 3 pixels, the weights are {2}, {1, 1} and {2},
// starting at source pixels 0, 0 and 1.
std::vector<Coverage> axis_coverage(int from, int out) {
    std::vector<Coverage> axis(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Output pixel i spans [i*from, (i+1)*from) and source pixel j spans
        // [j*out, (j+1)*out), both in units of 1/(from*out) of the whole.
        const std::int64_t lo = std::int64_t{i} * from, hi = lo + from;
        Coverage& c = axis[static_cast<std::size_t>(i)];
        c.first = static_cast<int>(lo / out);
        for (std::int64_t j = c.first; j * out < hi; ++j) {
            const std::int64_t start = std::max(lo, j * out), end = std::min(hi, (j + 1) * out);
            c.weights.push_back(static_cast<int>(end - start));
        }
    }
    return axis;
}

namespace {

// The area-weighted mean colour of the source pixels that one output pixel
// covers.
Rgb covered_mean(const Picture& picture, const Coverage& cx, const Coverage& cy) {
    // The weights add up to the width on one axis and the height on the other, so their products
    // add up to this total, the divisor of the mean.
    const std::int64_t total = std::int64_t{picture.width} * picture.height;
    std::array<std::int64_t, 3> sum{};
    for (std::size_t dy = 0; dy < cy.weights.size(); ++dy) {
        const std::size_t row = static_cast<std::size_t>(cy.first) + dy;
        for (std::size_t dx = 0; dx < cx.weights.size(); ++dx) {
            const std::size_t column = static_cast<std::size_t>(cx.first) + dx;
            const Rgb c = pixel_colour(picture, picture.index[row * static_cast<std::size_t>(picture.width) + column]);
            const std::int64_t w = std::int64_t{cy.weights[dy]} * cx.weights[dx];
            sum[0] += w * c.r;
            sum[1] += w * c.g;
            sum[2] += w * c.b;
        }
    }
    const auto mean = [total](std::int64_t s) { return static_cast<std::uint8_t>((s + total / 2) / total); };
    return Rgb{mean(sum[0]), mean(sum[1]), mean(sum[2])};
}

}  // namespace

// Coverage is separable, so one list for each axis serves the whole picture, and each output pixel
// only combines a pair of entries.
std::vector<Rgb> scale_picture(const Picture& picture, Size out) {
    const std::vector<Coverage> xs = axis_coverage(picture.width, out.w);
    const std::vector<Coverage> ys = axis_coverage(picture.height, out.h);
    std::vector<Rgb> rgb;
    rgb.reserve(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    for (const Coverage& cy : ys) {
        for (const Coverage& cx : xs) rgb.push_back(covered_mean(picture, cx, cy));
    }
    return rgb;
}

// Columns and rows count from 1, in cells of 8x8 raster pixels. Sizes are differences of mapped
// edges, so neighbouring cells meet without gaps. Cell (1, 1) of a 320x200 picture in a 1280x960
// frame at the origin gives x 0, y 28, 32 wide and 10 high.
Rect cursor_rect(Rect frame, Size picture, int column, int row) {
    if (picture.w <= 0 || picture.h <= 0) return Rect{};
    const auto across = [&](int x) { return frame.x + static_cast<int>(std::int64_t{x} * frame.w / picture.w); };
    const auto down = [&](int y) { return frame.y + static_cast<int>(std::int64_t{y} * frame.h / picture.h); };
    const int left = across((column - 1) * 8), right = across(column * 8);
    const int top = down((row - 1) * 8 + 6), bottom = down(row * 8);
    return Rect{left, top, right - left, bottom - top};
}

}  // namespace pc::window
