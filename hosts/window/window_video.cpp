#include "window_video.h"

#include <SDL.h>

#include "messages.h"

namespace pc::window {
namespace {

Size usable_desktop() {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return Size{1024, 768};
    return Size{bounds.w, bounds.h};
}

bool software_renderer_asked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

// Without a GPU the window draws into its own surface, as SDL's software
// renderer would, but only the rows that changed. Left to itself, SDL would
// make that surface a texture of an OpenGL renderer (on a machine without a
// GPU: Mesa's llvmpipe, a context and a dozen threads), which costs several
// times what the whole picture does; an X shared-memory image is all it needs.
// Where the surface is not of 32-bit pixels, SDL's software renderer converts.
std::unique_ptr<Painter> software_painter(SDL_Window* window, Aspect aspect) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (auto painter = surface_painter(window, aspect)) return painter;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer ? renderer_painter(renderer, aspect) : nullptr;
}

std::unique_ptr<Painter> painter_for(SDL_Window* window, Aspect aspect) {
    if (software_renderer_asked()) return software_painter(window, aspect);
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
        return renderer_painter(renderer, aspect);
    }
    return software_painter(window, aspect);
}

}  // namespace

std::unique_ptr<Video> Video::open(const std::string& title, Size first, Aspect aspect, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = formatted(_("cannot open a window: %s"), SDL_GetError());
        return nullptr;
    }
    const Size size = initial_window_size(usable_desktop(), first, aspect);
    // Hidden until its painter is made: under X11 an OpenGL renderer makes SDL
    // destroy the window and make it again, and the desktop would see a first
    // window come and go.
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                          size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    std::unique_ptr<Painter> painter = window ? painter_for(window, aspect) : nullptr;
    if (!painter) {
        error = formatted(_("cannot open a window: %s"), SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 160, 100);
    SDL_ShowWindow(window);
    return std::unique_ptr<Video>(new Video(window, std::move(painter)));
}

Video::Video(SDL_Window* window, std::unique_ptr<Painter> painter) : window_(window), painter_(std::move(painter)) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_hz_ = mode.refresh_rate;
    }
}

Video::~Video() {
    painter_.reset();  // its renderer or surface goes before the window
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Video::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Video::set_icon(const std::vector<std::uint8_t>& rgba, Size size) {
    // SDL copies the pixels into the window's icon (_NET_WM_ICON under X11).
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), size.w, size.h, 32,
                                                           size.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void Video::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace pc::window
