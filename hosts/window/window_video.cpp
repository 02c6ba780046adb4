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

// SDL's software renderer draws into the window's surface. Left to itself,
// SDL would make that surface a texture of an OpenGL renderer (on a machine
// without a GPU: Mesa's llvmpipe, a context and a dozen threads), which
// costs several times what the whole picture does; an X shared-memory image
// is all it needs.
SDL_Renderer* create_software_renderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

bool software_renderer_asked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

SDL_Renderer* create_renderer(SDL_Window* window) {
    if (software_renderer_asked()) return create_software_renderer(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = create_software_renderer(window);
    return renderer;
}

}  // namespace

std::unique_ptr<Video> Video::open(const std::string& title, Size first, Aspect aspect, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = formatted(_("cannot open a window: %s"), SDL_GetError());
        return nullptr;
    }
    const Size size = initial_window_size(usable_desktop(), first, aspect);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                          size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? create_renderer(window) : nullptr;
    if (!renderer) {
        error = formatted(_("cannot open a window: %s"), SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 160, 100);
    return std::unique_ptr<Video>(new Video(window, renderer, aspect));
}

Video::Video(SDL_Window* window, SDL_Renderer* renderer, Aspect aspect)
    : window_(window), renderer_(renderer), aspect_(aspect) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_hz_ = mode.refresh_rate;
    }
}

Video::~Video() {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (raster_) SDL_DestroyTexture(raster_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Only the rows that differ from the picture shown last go to the texture:
// an animation changes a few rows of the picture at a time.
RowBand Video::upload(const Picture& picture) {
    const Size size{picture.width, picture.height};
    if (!raster_ || size != raster_size_) {
        if (raster_) SDL_DestroyTexture(raster_);
        raster_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, size.w, size.h);
        raster_size_ = size;
        uploaded_.clear();
        if (!raster_) return {};
        SDL_SetTextureScaleMode(raster_, SDL_ScaleModeNearest);
    }
    std::vector<std::uint8_t> rgba = rgba_pixels(picture);
    const RowBand band = changed_rows(uploaded_, rgba, size.w * 4);
    if (band.empty()) return band;
    const int pitch = size.w * 4;
    const SDL_Rect rows{0, band.top, size.w, band.bottom - band.top};
    SDL_UpdateTexture(raster_, &rows, rgba.data() + static_cast<std::size_t>(band.top) * pitch, pitch);
    uploaded_ = std::move(rgba);
    return band;
}

SDL_Texture* Video::prescaled(Size size) {
    if (!targets_) return nullptr;
    if (prescaled_ && size == prescaled_size_) return prescaled_;
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.w, size.h);
    prescaled_size_ = size;
    if (!prescaled_) {
        targets_ = false;  // too large, or not to be had: plain nearest neighbour from now on
        return nullptr;
    }
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    return prescaled_;
}

Rect Video::frame() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return frame_rect(Size{ow, oh}, raster_size_, aspect_);
}

// The enlarged copy is brought up to date in the rows that changed, unless
// it is new (a resize), when it is made whole.
void Video::enlarge(RowBand band) {
    const bool was_enlarged = enlarged_;
    enlarged_ = false;
    const Rect f = frame();
    if (!raster_ || f.w <= 0) return;
    const Size enlarged = prescale_size(raster_size_, f);
    // Whole factors (or a frame smaller than the raster) need no filtering.
    if (enlarged == Size{f.w, f.h} || enlarged == raster_size_) return;
    const bool fresh = !was_enlarged || !prescaled_ || enlarged != prescaled_size_;
    SDL_Texture* big = prescaled(enlarged);
    if (!big || SDL_SetRenderTarget(renderer_, big) != 0) return;
    enlarged_ = true;
    if (fresh) band = RowBand{0, raster_size_.h};
    if (!band.empty()) {
        const int factor = enlarged.h / raster_size_.h;
        const SDL_Rect from{0, band.top, raster_size_.w, band.bottom - band.top};
        const SDL_Rect to{0, band.top * factor, enlarged.w, (band.bottom - band.top) * factor};
        SDL_RenderCopy(renderer_, raster_, &from, &to);
    }
    SDL_SetRenderTarget(renderer_, nullptr);
}

void Video::present_frame(const std::optional<Cursor>& cursor) {
    const Rect f = frame();
    // Black bars where the frame leaves any; a frame over the whole window
    // is drawn over every pixel anyway.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (!raster_ || f != Rect{0, 0, ow, oh}) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (raster_ && f.w > 0) {
        const SDL_Rect target{f.x, f.y, f.w, f.h};
        SDL_RenderCopy(renderer_, enlarged_ ? prescaled_ : raster_, nullptr, &target);
        if (cursor) {
            const Rect r = cursor_rect(f, raster_size_, cursor->column, cursor->row);
            const SDL_Rect underline{r.x, r.y, r.w, r.h};
            SDL_SetRenderDrawColor(renderer_, cursor->colour.r, cursor->colour.g, cursor->colour.b, 255);
            SDL_RenderFillRect(renderer_, &underline);
        }
    }
    SDL_RenderPresent(renderer_);
}

void Video::show(const Picture& picture, const std::optional<Cursor>& cursor) {
    enlarge(upload(picture));
    present_frame(cursor);
}

void Video::show_again(const std::optional<Cursor>& cursor) { present_frame(cursor); }

void Video::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Video::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace pc::window
