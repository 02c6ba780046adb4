#include "window_stretch.h"

#include <algorithm>

namespace pc::window {
namespace {

// SDL's positions are fixed point with 16 fraction bits; its weights keep 7.
constexpr int kFractionBits = 16;
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

}  // namespace

// The centre of result pixel i lies at source position x0 + i * step, both
// computed as SDL computes them (the rounding of x0 matches pixman's). Before
// the first source pixel's centre and after the last one's the edge pixel is
// taken alone.
std::vector<LinearStretch::Tap> LinearStretch::taps(int from, int to) {
    std::vector<Tap> axis(static_cast<std::size_t>(std::max(to, 0)));
    if (from <= 0 || to <= 0) return axis;
    const std::int64_t one = std::int64_t{1} << kFractionBits;
    const std::int64_t step = (static_cast<std::uint32_t>(from) << kFractionBits) / static_cast<std::uint32_t>(to);
    const std::int64_t x0 = ((step * (one / 2) + one / 2) >> kFractionBits) - one / 2;
    for (int i = 0; i < to; ++i) {
        const std::int64_t at = x0 + i * step;
        const int index = static_cast<int>(static_cast<std::uint32_t>(at) >> kFractionBits);
        Tap& t = axis[static_cast<std::size_t>(i)];
        if (at < 0) {
            t = Tap{0, 0, 0};
        } else if (index > from - 2) {
            t = Tap{from - 1, from - 1, 0};
        } else {
            t = Tap{index, index + 1, static_cast<int>((at >> (kFractionBits - kWeightBits)) & (kWeightOne - 1))};
        }
    }
    return axis;
}

LinearStretch::LinearStretch(Size from, Size to)
    : from_(from), to_(to), columns_(taps(from.w, to.w)), rows_(taps(from.h, to.h)) {}

RowBand LinearStretch::rows_reading(RowBand source_rows) const {
    const auto reads = [&](const Tap& t) {
        const auto inside = [&](int row) { return row >= source_rows.top && row < source_rows.bottom; };
        return inside(t.near) || (t.frac > 0 && inside(t.far));
    };
    int top = 0;
    const int count = static_cast<int>(rows_.size());
    while (top < count && !reads(rows_[static_cast<std::size_t>(top)])) ++top;
    if (top == count) return RowBand{};
    int bottom = count;
    while (!reads(rows_[static_cast<std::size_t>(bottom - 1)])) --bottom;
    return RowBand{top, bottom};
}

// Each byte: the two rows blended first, kept whole, then the two columns,
// and the sum cut once at the end, as SDL's vector code does.
void LinearStretch::stretch(const std::uint8_t* from, int from_pitch, std::uint8_t* to, int to_pitch,
                            RowBand rows) const {
    const int first = std::max(rows.top, 0), last = std::min(rows.bottom, to_.h);
    for (int y = first; y < last; ++y) {
        const Tap& r = rows_[static_cast<std::size_t>(y)];
        const std::uint8_t* near_row = from + static_cast<std::ptrdiff_t>(r.near) * from_pitch;
        const std::uint8_t* far_row = from + static_cast<std::ptrdiff_t>(r.far) * from_pitch;
        const unsigned fh = static_cast<unsigned>(r.frac), nh = kWeightOne - fh;
        std::uint8_t* out = to + static_cast<std::ptrdiff_t>(y) * to_pitch;
        for (const Tap& c : columns_) {
            const unsigned fw = static_cast<unsigned>(c.frac), nw = kWeightOne - fw;
            const std::uint8_t* a = near_row + 4 * c.near;
            const std::uint8_t* b = near_row + 4 * c.far;
            const std::uint8_t* p = far_row + 4 * c.near;
            const std::uint8_t* q = far_row + 4 * c.far;
            for (int k = 0; k < 4; ++k) {
                const unsigned left = nh * a[k] + fh * p[k], right = nh * b[k] + fh * q[k];
                out[k] = static_cast<std::uint8_t>((nw * left + fw * right) >> (2 * kWeightBits));
            }
            out += 4;
        }
    }
}

}  // namespace pc::window
