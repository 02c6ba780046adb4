// The window on the desktop: an SDL window and renderer that show a picture
// of the machine in the old monitor's frame, letterboxed and sharply scaled,
// with the title and full screen that the host asks for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "window_frame.h"
#include "picture.h"
#include "pixels.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pc::window {

class Video {
public:
    // Starts SDL's video and opens a resizable window sized for `first`
    // (a picture of that size) on the desktop; nullptr and `error` when no
    // display can be opened.
    static std::unique_ptr<Video> open(const std::string& title, Size first, Aspect aspect, std::string& error);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // The text cursor, drawn over the picture: cell and colour.
    struct Cursor {
        int column = 1, row = 1;
        Rgb colour{};
    };

    // Paints the picture, with the cursor if any, and puts it on the screen.
    void show(const Picture& picture, const std::optional<Cursor>& cursor);
    // Puts the last picture on the screen again with another state of the
    // cursor: a blink costs no upload and no new enlargement.
    void show_again(const std::optional<Cursor>& cursor);
    void set_title(const std::string& title);
    void toggle_full_screen();
    // The display's refresh rate in Hz (60 when it does not say).
    int refresh_hz() const { return refresh_hz_; }

private:
    Video(SDL_Window* window, SDL_Renderer* renderer, Aspect aspect);
    // Brings the raster texture up to date; the rows that changed.
    RowBand upload(const Picture& picture);
    // Renders the raster's rows in `band` into the enlarged copy for the
    // frame of the moment (all of them into a new copy).
    void enlarge(RowBand band);
    // The frame in the window as it is now.
    Rect frame() const;
    void present_frame(const std::optional<Cursor>& cursor);
    // The enlarged copy that sharp scaling filters from; nullptr where the
    // renderer cannot draw into a texture.
    SDL_Texture* prescaled(Size size);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Aspect aspect_;
    int refresh_hz_ = 60;
    SDL_Texture* raster_ = nullptr;     // the picture as it is, one texel a pixel
    Size raster_size_;
    std::vector<std::uint8_t> uploaded_;  // what raster_ holds, RGBA
    SDL_Texture* prescaled_ = nullptr;  // the picture enlarged by whole factors
    Size prescaled_size_;
    bool targets_ = false;               // the renderer can draw into textures
    bool enlarged_ = false;              // the last picture is in prescaled_
};

}  // namespace pc::window
