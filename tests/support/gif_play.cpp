/*
 * Decodes a GIF into a list of frames and compares a picture from it with a program's screen.
 * `play_gif` draws the frames in order on one shared canvas, so each picture builds on those
 * before it, and copies the canvas per frame only on request. The timing methods then work on the
 * stored delays. `shows_screen` enlarges the screen dump by the monitor's row and column factors
 * and stops at the first pixel that differs.
 */
#include "support/gif_play.h"

#include <gif_lib.h>

#include <cstring>

#include <gtest/gtest.h>

namespace testing_support {
namespace {

std::uint32_t rgb(const GifColorType& c) {
    return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | std::uint32_t{c.Blue};
}

bool is_loop_block(const SavedImage& image) {
    // The bound `i + 1` requires another block after the name, as the loop data follows the name
    // in a block of its own.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = image.ExtensionBlocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
            return true;
    }
    return false;
}

void draw(const GifFileType* gif, const SavedImage& image, int transparent, std::vector<std::uint32_t>& canvas) {
    const GifImageDesc& d = image.ImageDesc;
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
            const GifByteType index = image.RasterBits[y * d.Width + x];
            // A skipped pixel keeps what earlier frames drew. Without transparency the value is
            // -1, which no byte index equals, so every pixel is drawn.
            if (index == transparent) continue;
            canvas[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(gif->SWidth) +
                   static_cast<std::size_t>(d.Left + x)] = rgb(map->Colors[index]);
        }
    }
}

}  // namespace

int GifPlay::total_cs() const {
    int sum = 0;
    for (const GifFrame& f : frames) sum += f.delay_cs;
    return sum;
}

// With delays of 10 and 20, times 0 to 9 give frame 0 and 10 to 29 give frame 1; later times stay
// on the last frame. There must be at least one frame.
std::size_t GifPlay::frame_at(int cs) const {
    int end = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        end += frames[i].delay_cs;
        if (cs < end) return i;
    }
    return frames.size() - 1;
}

GifPlay play_gif(const std::string& path, bool keep_canvases) {
    GifPlay play;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << path << ": " << GifErrorString(error);
        return play;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return play;
    }
    play.width = gif->SWidth;
    play.height = gif->SHeight;
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(play.width) * static_cast<std::size_t>(play.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        if (i == 0) play.loops = is_loop_block(image);
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // The canvas is never cleared between frames, which matches a viewer only if each frame is
        // left in place.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << i;
        // The first frame draws every pixel.
        if (i == 0) {
            EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        }
        draw(gif, image, control.TransparentColor, canvas);
        GifFrame f;
        f.delay_cs = control.DelayTime;
        f.left = image.ImageDesc.Left;
        f.top = image.ImageDesc.Top;
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        f.local_colours = image.ImageDesc.ColorMap != nullptr;
        if (keep_canvases) f.canvas = canvas;
        play.frames.push_back(std::move(f));
    }
    play.last = canvas;
    DGifCloseFile(gif, &error);
    return play;
}

bool shows_screen(const GifPlay& gif, const std::vector<std::uint32_t>& canvas, const ScreenDump& screen, int scale,
                  std::string& why) {
    // A screen 320 wide at scale 2 gives 640 / 320 * 2 = 4, so output columns 8 to 11 show screen
    // column 2. Rows repeat 2, 3, 2, 3, 2 times, 12 for every five, so 200 rows make 480 at scale
    // 1.
    const int column_times = 640 / screen.width * scale;
    int out_y = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int repeat = 0; repeat < monitor_row_times(y) * scale; ++repeat, ++out_y) {
            for (int x = 0; x < gif.width; ++x) {
                const std::uint32_t want = screen.palette[screen.at(x / column_times, y)];
                if (gif.pixel(canvas, x, out_y) != want) {
                    why = "screen pixel (" + std::to_string(x / column_times) + ", " + std::to_string(y) +
                          ") differs at output (" + std::to_string(x) + ", " + std::to_string(out_y) + ")";
                    return false;
                }
            }
        }
    }
    // The loop visits only rows that the screen accounts for, so surplus GIF rows are noticed only
    // here.
    if (out_y != gif.height) {
        why = "the screen's rows make " + std::to_string(out_y) + " output rows, the GIF has " + std::to_string(gif.height);
        return false;
    }
    return true;
}

}  // namespace testing_support
