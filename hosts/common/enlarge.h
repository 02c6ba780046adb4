// Exact enlargements of the screen: every screen pixel becomes a whole block
// of output pixels, with no blending, so that each output pixel still holds
// one of the screen's palette indices. The old monitor's 4:3 frame is made
// this way from the 200 rows: row y is shown 3 times when y mod 5 is 1 or 3,
// otherwise twice (200 rows -> 480, every row sharp), and a 320-wide screen
// doubles its columns (-> 640); a whole scale factor then multiplies both.
#pragma once

#include <cstdint>
#include <vector>

#include "options.h"

namespace pc {

// One axis of an enlargement: which source line each output line shows.
class LineMap {
public:
    // Source line s shown times(s) times, in order.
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

    int output_lines() const { return static_cast<int>(source_.size()); }
    int source_of(int output_line) const { return source_[static_cast<std::size_t>(output_line)]; }
    // The first output line that shows source line `s`; of(n) is output_lines().
    int first_output_of(int s) const { return first_output_[static_cast<std::size_t>(s)]; }

private:
    std::vector<int> source_;
    std::vector<int> first_output_;
};

struct Enlargement {
    LineMap columns;
    LineMap rows;
    int width() const { return columns.output_lines(); }
    int height() const { return rows.output_lines(); }
};

// The frame for a screen `width` pixels wide and `height` rows high: with
// the monitor's aspect 640 x 480 x scale for 200 rows; with square pixels
// 640 x 200 x scale. A screen narrower than 640 repeats its columns to fill
// 640 (320 -> 2 each).
Enlargement exact_enlargement(int width, int height, Aspect aspect, int scale);

// Output pixels [first, first + count) of one output row, from the source
// row it shows.
void enlarge_row(const std::uint8_t* source_row, const LineMap& columns, int first, int count, std::uint8_t* out);

}  // namespace pc
