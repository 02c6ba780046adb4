/*
 * Builds both line maps up front, so that enlarging a row is only a table look-up for each output
 * pixel.
 */
#include "enlarge.h"

namespace pc {

Enlargement exact_enlargement(int width, int height, Aspect aspect, int scale) {
    const int column_times = (width >= 640 ? 1 : 640 / width) * scale;
    Enlargement e;
    e.columns = LineMap::of(width, [&](int) { return column_times; });
    if (aspect == Aspect::Monitor) {
        // Five rows give 2 + 3 + 2 + 3 + 2 = 12 lines at scale 1.
        e.rows = LineMap::of(height, [&](int y) { return (y % 5 == 1 || y % 5 == 3 ? 3 : 2) * scale; });
    } else {
        e.rows = LineMap::of(height, [&](int) { return scale; });
    }
    return e;
}

void enlarge_row(const std::uint8_t* source_row, const LineMap& columns, int first, int count, std::uint8_t* out) {
    for (int i = 0; i < count; ++i) out[i] = source_row[columns.source_of(first + i)];
}

}  // namespace pc
