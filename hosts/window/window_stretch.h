// The filtered step of sharp scaling for any band of the frame's rows: the
// enlarged picture brought to the frame by bilinear filtering, bit for bit as
// SDL's software stretch (SDL_SoftStretchLinear, in its SSE2 and NEON forms)
// computes the whole frame. SDL has no way to compute some rows of a stretch
// alone, and an animation changes a few rows at a time; so the window computes
// here the rows that changed and checks once per size that its result is
// SDL's (window_surface.cpp), drawing with SDL's whole stretch where not.
#pragma once

#include <cstdint>
#include <vector>

#include "window_frame.h"

namespace pc::window {

// Filtering from `from` to `to`, pixels of four bytes, each byte filtered on
// its own.
class LinearStretch {
public:
    LinearStretch(Size from, Size to);
    Size from() const { return from_; }
    Size to() const { return to_; }

    // The rows of the result that depend on any of `source_rows`.
    RowBand rows_reading(RowBand source_rows) const;

    // Computes the rows `rows` of the result into `to` (its row 0 at `to`).
    void stretch(const std::uint8_t* from, int from_pitch, std::uint8_t* to, int to_pitch, RowBand rows) const;

    // Where one pixel of the result reads along an axis: pixels `near` and
    // `far`, weighted 128 - frac and frac.
    struct Tap {
        int near = 0, far = 0, frac = 0;
        friend bool operator==(Tap, Tap) = default;
    };
    static std::vector<Tap> taps(int from, int to);

private:
    Size from_, to_;
    std::vector<Tap> columns_, rows_;
};

}  // namespace pc::window
