#include "window_stretch.h"

#include <algorithm>
#include <cstring>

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

namespace {

// The source's rows filtered across, two at a time: the two that one row of
// the result blends. The enlarged picture repeats each row of the raster, so
// a row whose bytes are those of one already filtered takes its values.
class AcrossRows {
public:
    AcrossRows(const std::uint8_t* from, int from_pitch, int from_w, const std::vector<LinearStretch::Tap>& columns)
        : from_(from), pitch_(from_pitch), row_bytes_(static_cast<std::size_t>(from_w) * 4), columns_(columns) {
        for (Slot& s : slots_) s.values.resize(columns.size() * 4);
    }

    // The values of source row `row`, kept in a slot other than `keep`
    // unless that slot has them already; its slot in `slot`.
    const std::uint16_t* of(int row, int keep, int& slot) {
        for (int s = 0; s < 2; ++s) {
            if (slots_[s].row >= 0 && (slots_[s].row == row || same_bytes(slots_[s].row, row))) {
                slot = s;
                return slots_[s].values.data();
            }
        }
        slot = keep == 0 ? 1 : 0;
        fill(slots_[slot], row);
        return slots_[slot].values.data();
    }

private:
    struct Slot {
        int row = -1;
        std::vector<std::uint16_t> values;
    };

    const std::uint8_t* bytes(int row) const { return from_ + static_cast<std::ptrdiff_t>(row) * pitch_; }
    bool same_bytes(int a, int b) const { return std::memcmp(bytes(a), bytes(b), row_bytes_) == 0; }

    void fill(Slot& slot, int row) {
        slot.row = row;
        const std::uint8_t* in = bytes(row);
        std::uint16_t* out = slot.values.data();
        for (const LinearStretch::Tap& c : columns_) {
            const unsigned fw = static_cast<unsigned>(c.frac), nw = kWeightOne - fw;
            const std::uint8_t* a = in + 4 * c.near;
            const std::uint8_t* b = in + 4 * c.far;
            for (int k = 0; k < 4; ++k) *out++ = static_cast<std::uint16_t>(nw * a[k] + fw * b[k]);
        }
    }

    const std::uint8_t* from_;
    int pitch_;
    std::size_t row_bytes_;
    const std::vector<LinearStretch::Tap>& columns_;
    Slot slots_[2];
};

}  // namespace

// Each byte is the sum of its four weighted source bytes, cut once at the
// end, as SDL's vector code computes it; a sum of whole products may be taken
// in any order, so the rows are filtered across first, once each.
void LinearStretch::stretch(const std::uint8_t* from, int from_pitch, std::uint8_t* to, int to_pitch,
                            RowBand rows) const {
    AcrossRows across(from, from_pitch, from_.w, columns_);
    const std::size_t count = columns_.size() * 4;
    const int first = std::max(rows.top, 0), last = std::min(rows.bottom, to_.h);
    for (int y = first; y < last; ++y) {
        const Tap& r = rows_[static_cast<std::size_t>(y)];
        int near_slot = 0, far_slot = 0;
        const std::uint16_t* near = across.of(r.near, -1, near_slot);
        const std::uint16_t* far = r.frac == 0 ? near : across.of(r.far, near_slot, far_slot);
        const unsigned fh = static_cast<unsigned>(r.frac), nh = kWeightOne - fh;
        std::uint8_t* out = to + static_cast<std::ptrdiff_t>(y) * to_pitch;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<std::uint8_t>((nh * near[i] + fh * far[i]) >> (2 * kWeightBits));
        }
    }
}

}  // namespace pc::window
