// Putting some rows of the window on the screen alone, where the renderer
// draws with Mesa's software OpenGL under X. There every present costs the
// whole window: its back buffer copied to the screen and, since a present
// leaves that buffer's contents undefined, the whole frame drawn again by
// the rasterizer's threads. GLX_MESA_copy_sub_buffer copies part of the back
// buffer to the window and leaves the buffer as it is, so the window's
// picture lasts in it and a frame draws and sends only the rows that changed.
#pragma once

#include <optional>

#include "window_frame.h"

struct SDL_Renderer;

namespace pc::window {

class SubBufferCopy {
public:
    // For a renderer whose OpenGL context, current on its window, is Mesa's
    // software rasterizer (llvmpipe or softpipe) through GLX with the copy
    // of part of the back buffer; none elsewhere, where a GPU draws a whole
    // frame for next to nothing and its presents keep their own pace.
    static std::optional<SubBufferCopy> find(SDL_Renderer* renderer);

    // Whether the back buffer has all of `window`, once what the renderer
    // was told has been flushed to OpenGL. The driver takes the window's
    // size at the first drawing after a present, from the X server, which
    // may already have a size that SDL's events have yet to tell; a copy
    // beyond the buffer is an X error that ends the program.
    bool covers(Size window) const;

    // Puts `rows` of the back buffer, all of the window's width, on the
    // screen, once what the renderer was told has been flushed to OpenGL.
    void copy(RowBand rows, Size window) const;

private:
    using CopyFunction = void (*)(void* display, unsigned long drawable, int x, int y, int w, int h);
    using ReadFunction = void (*)(int x, int y, int w, int h, unsigned format, unsigned type, void* pixels);
    SubBufferCopy(CopyFunction copy, ReadFunction read, void* display, unsigned long drawable)
        : copy_(copy), read_(read), display_(display), drawable_(drawable) {}

    CopyFunction copy_;
    ReadFunction read_;
    void* display_;
    unsigned long drawable_;
};

}  // namespace pc::window
