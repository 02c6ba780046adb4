// Painting into the window's own surface, as SDL's software renderer would
// paint it, with the same calls of SDL for the same look; but the filtered
// step is computed only for the frame's rows that changed, and only those
// rows go to the display.
#include <SDL.h>

#include <optional>

#include "pixels.h"
#include "window_painter.h"
#include "window_stretch.h"

namespace pc::window {
namespace {

SDL_Rect sdl_rect(Rect r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

void free_surface(SDL_Surface*& surface) {
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

// Whether the stretch computes what SDL's does, tried on a pattern that
// takes every value of every byte.
bool same_as_sdl(const LinearStretch& stretch, std::uint32_t format) {
    const Size from = stretch.from(), to = stretch.to();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, from.w, from.h, 32, format);
    SDL_Surface* by_sdl = SDL_CreateRGBSurfaceWithFormat(0, to.w, to.h, 32, format);
    SDL_Surface* by_us = SDL_CreateRGBSurfaceWithFormat(0, to.w, to.h, 32, format);
    bool same = source && by_sdl && by_us;
    if (same) {
        auto* bytes = static_cast<std::uint8_t*>(source->pixels);
        std::uint32_t noise = 12345;
        for (int i = 0; i < source->pitch * source->h; ++i) {
            noise = noise * 1103515245u + 12345u;
            bytes[i] = static_cast<std::uint8_t>(noise >> 16);
        }
        same = SDL_SoftStretchLinear(source, nullptr, by_sdl, nullptr) == 0;
        stretch.stretch(bytes, source->pitch, static_cast<std::uint8_t*>(by_us->pixels), by_us->pitch, RowBand{0, to.h});
        for (int y = 0; same && y < to.h; ++y) {
            same = SDL_memcmp(static_cast<std::uint8_t*>(by_sdl->pixels) + y * by_sdl->pitch,
                              static_cast<std::uint8_t*>(by_us->pixels) + y * by_us->pitch,
                              static_cast<std::size_t>(to.w) * 4) == 0;
        }
    }
    free_surface(source);
    free_surface(by_sdl);
    free_surface(by_us);
    return same;
}

class SurfacePainter final : public Painter {
public:
    explicit SurfacePainter(SDL_Window* window, Aspect aspect) : window_(window), aspect_(aspect) {}
    ~SurfacePainter() override {
        free_surface(prescaled_);
        free_surface(raster_);
    }
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;

    void show(const Picture& picture, const std::optional<CursorMark>& cursor, bool resend) override {
        paint(upload(picture), cursor, resend);
    }
    void show_again(const std::optional<CursorMark>& cursor) override { paint(RowBand{}, cursor, false); }

private:
    Size raster_size() const { return raster_ ? Size{raster_->w, raster_->h} : Size{}; }
    RowBand upload(const Picture& picture);
    void paint(RowBand picture_rows, const std::optional<CursorMark>& cursor, bool resend);
    bool filtered(Rect frame) const { return filtered_to_frame(raster_size(), frame); }
    RowBand draw_picture(SDL_Surface* window, Rect frame, RowBand picture_rows, bool whole);
    bool prepare_filter(SDL_Surface* window, Rect frame);
    void draw_frame_rows(SDL_Surface* window, Rect frame, RowBand rows);

    SDL_Window* window_;
    Aspect aspect_;
    SDL_Surface* raster_ = nullptr;     // the picture as it is, in RGBA
    Picture shown_;                     // what raster_ holds
    SDL_Surface* prescaled_ = nullptr;  // the picture enlarged by whole factors, in the window's format
    std::optional<LinearStretch> stretch_;
    bool stretch_exact_ = false;         // stretch_ computes SDL's filtering to the bit
    // What the window's surface holds.
    SDL_Surface* painted_on_ = nullptr;
    Size painted_size_;
    Rect painted_frame_;
    std::optional<Rect> cursor_drawn_;
};

// Only the rows that differ from the picture shown last are converted.
RowBand SurfacePainter::upload(const Picture& picture) {
    const Size size{picture.width, picture.height};
    if (!raster_ || size != raster_size()) {
        free_surface(raster_);
        raster_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_RGBA32);
        shown_ = Picture{};
        if (!raster_) return {};
        SDL_SetSurfaceBlendMode(raster_, SDL_BLENDMODE_NONE);
    }
    const RowBand band = changed_picture_rows(shown_, picture);
    if (band.empty()) return band;
    const std::vector<std::uint8_t> rgba =
        rgba_pixels(picture, PixelRegion{0, band.top, size.w, band.bottom - band.top});
    const std::size_t row_bytes = static_cast<std::size_t>(size.w) * 4;
    for (int y = band.top; y < band.bottom; ++y) {
        SDL_memcpy(static_cast<std::uint8_t*>(raster_->pixels) + static_cast<std::ptrdiff_t>(y) * raster_->pitch,
                   rgba.data() + static_cast<std::size_t>(y - band.top) * row_bytes, row_bytes);
    }
    shown_ = picture;
    return band;
}

// A new surface (a resize), a new frame or a resend is painted whole, bars
// and all;
// otherwise the rows of the frame that show changed rows of the picture, and
// those under the cursor's old and new place.
void SurfacePainter::paint(RowBand picture_rows, const std::optional<CursorMark>& cursor, bool resend) {
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (!window) return;
    const Size out{window->w, window->h};
    const Rect frame = frame_rect(out, raster_size(), aspect_);
    // SDL may make the surface anew, even at the same address, when the
    // window changes: a resend paints it all.
    const bool whole = resend || window != painted_on_ || out != painted_size_ || frame != painted_frame_;
    RowBand rows = whole ? RowBand{0, out.h} : RowBand{};
    if (whole) {
        if (!raster_ || frame != Rect{0, 0, out.w, out.h}) SDL_FillRect(window, nullptr, SDL_MapRGBA(window->format, 0, 0, 0, 255));
        cursor_drawn_.reset();
        painted_on_ = window;
        painted_size_ = out;
        painted_frame_ = frame;
    }
    if (raster_ && frame.w > 0) {
        rows = band_union(rows, draw_picture(window, frame, picture_rows, whole));
        if (cursor_drawn_) {
            const RowBand under{cursor_drawn_->y, cursor_drawn_->y + cursor_drawn_->h};
            draw_frame_rows(window, frame, under);
            rows = band_union(rows, under);
            cursor_drawn_.reset();
        }
        if (cursor) {
            const Rect r = cursor_rect(frame, raster_size(), cursor->column, cursor->row);
            const SDL_Rect underline = sdl_rect(r);
            SDL_FillRect(window, &underline, SDL_MapRGBA(window->format, cursor->colour.r, cursor->colour.g, cursor->colour.b, 255));
            cursor_drawn_ = r;
            rows = band_union(rows, RowBand{r.y, r.y + r.h});
        }
    }
    rows = RowBand{std::max(rows.top, 0), std::min(rows.bottom, out.h)};
    if (rows.empty()) return;
    const SDL_Rect sent{0, rows.top, out.w, rows.bottom - rows.top};
    SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
}

// Brings the frame up to date with the rows of the picture that changed
// (all of them when `whole`); the rows of the window drawn anew.
RowBand SurfacePainter::draw_picture(SDL_Surface* window, Rect frame, RowBand picture_rows, bool whole) {
    const RowBand all_frame{frame.y, frame.y + frame.h};
    if (!filtered(frame)) {
        if (!whole && picture_rows.empty()) return {};
        draw_frame_rows(window, frame, all_frame);
        return all_frame;
    }
    const bool fresh = prepare_filter(window, frame);
    if (whole || fresh) picture_rows = RowBand{0, raster_size().h};
    if (picture_rows.empty()) return {};
    const int factor = prescaled_->h / raster_size().h;
    SDL_Rect from{0, picture_rows.top, raster_->w, picture_rows.bottom - picture_rows.top};
    SDL_Rect to{0, picture_rows.top * factor, prescaled_->w, (picture_rows.bottom - picture_rows.top) * factor};
    SDL_BlitScaled(raster_, &from, prescaled_, &to);
    if (!stretch_exact_) {
        draw_frame_rows(window, frame, all_frame);
        return all_frame;
    }
    const RowBand reading = stretch_->rows_reading(RowBand{to.y, to.y + to.h});
    const RowBand changed{frame.y + reading.top, frame.y + reading.bottom};
    draw_frame_rows(window, frame, changed);
    return changed;
}

// The enlarged copy and the filtering for the frame's size; true when new.
bool SurfacePainter::prepare_filter(SDL_Surface* window, Rect frame) {
    const Size enlarged = prescale_size(raster_size(), frame);
    bool fresh = false;
    if (!prescaled_ || Size{prescaled_->w, prescaled_->h} != enlarged || prescaled_->format->format != window->format->format) {
        free_surface(prescaled_);
        prescaled_ = SDL_CreateRGBSurfaceWithFormat(0, enlarged.w, enlarged.h, 32, window->format->format);
        SDL_SetSurfaceBlendMode(prescaled_, SDL_BLENDMODE_NONE);
        fresh = true;
    }
    if (!stretch_ || stretch_->from() != enlarged || stretch_->to() != Size{frame.w, frame.h}) {
        stretch_.emplace(enlarged, Size{frame.w, frame.h});
        stretch_exact_ = same_as_sdl(*stretch_, window->format->format);
    }
    return fresh;
}

// Draws the rows `rows` (of the window) of the frame from the raster:
// filtered from the enlarged copy, or with nearest neighbour alone.
void SurfacePainter::draw_frame_rows(SDL_Surface* window, Rect frame, RowBand rows) {
    SDL_Rect target = sdl_rect(frame);
    if (!filtered(frame)) {
        if (Size{frame.w, frame.h} == raster_size()) SDL_BlitSurface(raster_, nullptr, window, &target);
        else SDL_BlitScaled(raster_, nullptr, window, &target);
        return;
    }
    if (!prescaled_) return;
    if (!stretch_exact_) {
        SDL_SoftStretchLinear(prescaled_, nullptr, window, &target);
        return;
    }
    auto* origin = static_cast<std::uint8_t*>(window->pixels) + static_cast<std::ptrdiff_t>(frame.y) * window->pitch +
                   static_cast<std::ptrdiff_t>(frame.x) * 4;
    stretch_->stretch(static_cast<const std::uint8_t*>(prescaled_->pixels), prescaled_->pitch, origin, window->pitch,
                      RowBand{rows.top - frame.y, rows.bottom - frame.y});
}

}  // namespace

std::unique_ptr<Painter> surface_painter(SDL_Window* window, Aspect aspect) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return nullptr;
    return std::make_unique<SurfacePainter>(window, aspect);
}

}  // namespace pc::window
