// The window on the desktop: an SDL window that shows a picture of the
// machine in the old monitor's frame, letterboxed and sharply scaled, with
// the title and full screen that the host asks for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "picture.h"
#include "window_frame.h"
#include "window_painter.h"

struct SDL_Window;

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

    using Cursor = CursorMark;

    // Paints the picture, with the cursor if any, and puts it on the screen;
    // `resend`: all of the window, also what did not change.
    void show(const Picture& picture, const std::optional<Cursor>& cursor, bool resend) {
        painter_->show(picture, cursor, resend);
    }
    // Puts the last picture on the screen again with another state of the
    // cursor: a blink costs no upload and no new enlargement.
    void show_again(const std::optional<Cursor>& cursor) { painter_->show_again(cursor); }
    void set_title(const std::string& title);
    // The window's icon, as R, G, B, A bytes row by row.
    void set_icon(const std::vector<std::uint8_t>& rgba, Size size);
    void toggle_full_screen();
    // The display's refresh rate in Hz (60 when it does not say).
    int refresh_hz() const { return refresh_hz_; }

private:
    Video(SDL_Window* window, std::unique_ptr<Painter> painter);

    SDL_Window* window_;
    std::unique_ptr<Painter> painter_;
    int refresh_hz_ = 60;
};

}  // namespace pc::window
