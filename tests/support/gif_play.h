// Reads an animated GIF back with giflib and plays it as a viewer would:
// each frame drawn over what is shown (the recordings never dispose), kept
// for its delay. Colours as 0xRRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace testing_support {

struct GifFrame {
    int delay_cs = 0;
    int left = 0, top = 0, width = 0, height = 0;  // the rectangle the frame stores
    bool local_colours = false;                    // the frame brings its own colour table
    std::vector<std::uint32_t> canvas;             // the whole picture once drawn (when kept)
};

struct GifPlay {
    int width = 0, height = 0;
    bool loops = false;  // a NETSCAPE2.0 block that plays it for ever
    std::vector<GifFrame> frames;
    std::vector<std::uint32_t> last;  // the picture it stops on

    int total_cs() const;
    // The index of the frame on view at `cs` hundredths from the start.
    std::size_t frame_at(int cs) const;
    std::uint32_t pixel(const std::vector<std::uint32_t>& canvas, int x, int y) const {
        return canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Fails the current test when the file does not decode. `keep_canvases`
// keeps every frame's whole picture (memory: frames x width x height).
GifPlay play_gif(const std::string& path, bool keep_canvases = false);

// How many output rows the old monitor's frame gives screen row y.
inline int monitor_row_times(int y) { return y % 5 == 1 || y % 5 == 3 ? 3 : 2; }

// Whether `canvas` (640 x 480 x scale) shows `screen` exactly: each screen
// row repeated 2 or 3 times (x scale), each column 640 / width x scale times.
// Fills `why` with the first difference.
bool shows_screen(const GifPlay& gif, const std::vector<std::uint32_t>& canvas, const ScreenDump& screen, int scale,
                  std::string& why);

}  // namespace testing_support
