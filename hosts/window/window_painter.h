// What puts the pictures into the window: SDL's renderer (OpenGL or another
// accelerated one), or the window's own surface where SDL's software renderer
// is chosen. Both draw the same look: the raster enlarged by whole factors
// with nearest neighbour, then filtered to the frame, between black bars,
// with the text cursor's underline over it.
#pragma once

#include <memory>
#include <optional>

#include "options.h"
#include "picture.h"
#include "window_frame.h"

struct SDL_Window;
struct SDL_Renderer;

namespace pc::window {

// The text cursor, drawn over the picture: cell and colour.
struct CursorMark {
    int column = 1, row = 1;
    Rgb colour{};
};

class Painter {
public:
    virtual ~Painter() = default;
    // Paints the picture, with the cursor if any, and puts it on the screen.
    // `resend` puts the whole window on the screen, also what did not change
    // (after the desktop lost what the window showed).
    virtual void show(const Picture& picture, const std::optional<CursorMark>& cursor, bool resend) = 0;
    // Puts the last picture on the screen again with another state of the
    // cursor: a blink costs no upload and no new enlargement.
    virtual void show_again(const std::optional<CursorMark>& cursor) = 0;
};

// Paints with `renderer`, which it then owns.
std::unique_ptr<Painter> renderer_painter(SDL_Renderer* renderer, Aspect aspect);
// Paints into the window's surface; nullptr where SDL gives none of 32-bit
// pixels.
std::unique_ptr<Painter> surface_painter(SDL_Window* window, Aspect aspect);

}  // namespace pc::window
