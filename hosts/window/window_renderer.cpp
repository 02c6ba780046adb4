// Painting with an SDL renderer: the picture enlarged by whole factors with
// nearest neighbour on the CPU, only in the rows that changed, into one
// texture, which one copy brings to the frame, filtered where the factors
// leave the frame's size. That is the look the renderer would draw by
// enlarging into a target texture, without a second pass (and, with Mesa's
// software OpenGL, a second round of its rasterizer threads) every frame.
//
// After a present the renderer's picture is gone, so each frame is drawn
// whole; except with Mesa's software OpenGL under X, where the window's rows
// that changed are drawn and put on the screen alone (window_subbuffer.h).
#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "window_painter.h"
#include "window_subbuffer.h"

namespace pc::window {
namespace {

SDL_Rect sdl_rect(Rect r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

class RendererPainter final : public Painter {
public:
    RendererPainter(SDL_Renderer* renderer, Aspect aspect)
        : renderer_(renderer), aspect_(aspect), rows_alone_(SubBufferCopy::find(renderer)) {}
    ~RendererPainter() override {
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }
    RendererPainter(const RendererPainter&) = delete;
    RendererPainter& operator=(const RendererPainter&) = delete;

    void show(const Picture& picture, const std::optional<CursorMark>& cursor, bool resend) override {
        paint(take(picture), cursor, resend);
    }
    void show_again(const std::optional<CursorMark>& cursor) override { paint(RowBand{}, cursor, false); }

private:
    Size raster_size() const { return Size{shown_.width, shown_.height}; }
    RowBand take(const Picture& picture);
    Size output() const;
    bool prepare_texture(Rect frame);
    void upload(RowBand picture_rows);
    void paint(RowBand picture_rows, const std::optional<CursorMark>& cursor, bool resend);
    RowBand draw_frame(Rect frame, Size out, RowBand picture_rows, bool whole);
    void put_on_screen(RowBand rows, Size out, bool whole, bool resized);

    SDL_Renderer* renderer_;
    Aspect aspect_;
    std::optional<SubBufferCopy> rows_alone_;  // the window's rows can go to the screen on their own
    Picture shown_;                            // the picture in texture_
    SDL_Texture* texture_ = nullptr;           // shown_ enlarged by whole factors
    Size texture_size_;
    Size refused_;  // a size the renderer could not make a texture of
    bool filtering_ = false;
    std::vector<std::uint32_t> enlarged_;  // the rows on their way to the texture
    // What the renderer's picture holds, where it lasts (rows_alone_).
    bool painted_ = false;
    Size painted_size_;
    Rect painted_frame_;
    std::optional<Rect> cursor_drawn_;
};

// The rows that differ from the picture shown last: an animation changes a
// few rows at a time.
RowBand RendererPainter::take(const Picture& picture) {
    const RowBand band = changed_picture_rows(shown_, picture);
    if (!band.empty()) shown_ = picture;
    return band;
}

Size RendererPainter::output() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Size{w, h};
}

// The texture for the frame's size: the raster enlarged by the whole factors
// that reach the frame, filtered to it unless they are the frame's size (or
// the frame is smaller than the raster); true when made anew.
bool RendererPainter::prepare_texture(Rect frame) {
    const Size raster = raster_size();
    Size size = prescale_size(raster, frame);
    const bool filter = filtered_to_frame(raster, frame);
    if (size == refused_) size = raster;
    const bool fresh = !texture_ || size != texture_size_;
    if (fresh) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size.w, size.h);
        if (!texture_ && size != raster) {
            refused_ = size;  // too large, or not to be had: plain nearest neighbour
            size = raster;
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size.w, size.h);
        }
        texture_size_ = size;
    }
    const bool filtering = filter && size != raster;
    if (texture_ && (fresh || filtering != filtering_)) {
        filtering_ = filtering;
        SDL_SetTextureScaleMode(texture_, filtering_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    return fresh;
}

void RendererPainter::upload(RowBand picture_rows) {
    const Size raster = raster_size();
    const Size factor{texture_size_.w / raster.w, texture_size_.h / raster.h};
    enlarged_rows(shown_, factor, picture_rows, enlarged_);
    const SDL_Rect rows{0, picture_rows.top * factor.h, texture_size_.w, (picture_rows.bottom - picture_rows.top) * factor.h};
    SDL_UpdateTexture(texture_, &rows, enlarged_.data(), texture_size_.w * 4);
}

// Black bars where the frame leaves any, the frame, the cursor's underline.
void RendererPainter::paint(RowBand picture_rows, const std::optional<CursorMark>& cursor, bool resend) {
    const Size out = output();
    const Rect frame = frame_rect(out, raster_size(), aspect_);
    if (frame.w > 0 && frame.h > 0 && prepare_texture(frame)) picture_rows = RowBand{0, raster_size().h};
    if (texture_ && !picture_rows.empty()) upload(picture_rows);
    // A new size or frame, or a picture lost, is drawn whole. The driver
    // takes a new size of the window at a present, which shows again what
    // the window has.
    const bool resized = !painted_ || out != painted_size_;
    if (rows_alone_ && resized) SDL_RenderPresent(renderer_);
    const bool whole = !rows_alone_ || resized || resend || frame != painted_frame_;
    if (whole) {
        if (!texture_ || frame != Rect{0, 0, out.w, out.h}) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        cursor_drawn_.reset();
        painted_ = true;
        painted_size_ = out;
        painted_frame_ = frame;
    }
    RowBand rows = whole ? RowBand{0, out.h} : RowBand{};
    if (texture_ && frame.w > 0 && frame.h > 0) {
        rows = band_union(rows, draw_frame(frame, out, picture_rows, whole));
        cursor_drawn_.reset();
        if (cursor) {
            const Rect r = cursor_rect(frame, raster_size(), cursor->column, cursor->row);
            const SDL_Rect underline = sdl_rect(r);
            SDL_SetRenderDrawColor(renderer_, cursor->colour.r, cursor->colour.g, cursor->colour.b, 255);
            SDL_RenderFillRect(renderer_, &underline);
            cursor_drawn_ = r;
            rows = band_union(rows, RowBand{r.y, r.y + r.h});
        }
    }
    put_on_screen(rows, out, whole, resized);
}

// The frame's rows that show changed rows of the picture, or that the cursor
// covered, drawn again by the copy of the whole frame, clipped to them: each
// pixel comes out as the whole copy draws it. All of the frame when `whole`.
RowBand RendererPainter::draw_frame(Rect frame, Size out, RowBand picture_rows, bool whole) {
    const SDL_Rect target = sdl_rect(frame);
    if (whole) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        return RowBand{0, out.h};
    }
    const int factor = texture_size_.h / raster_size().h;
    RowBand rows = frame_rows_showing(RowBand{picture_rows.top * factor, picture_rows.bottom * factor}, texture_size_.h,
                                      frame.h);
    rows = RowBand{rows.top + frame.y, rows.bottom + frame.y};
    if (picture_rows.empty()) rows = RowBand{};
    if (cursor_drawn_) rows = band_union(rows, RowBand{cursor_drawn_->y, cursor_drawn_->y + cursor_drawn_->h});
    if (rows.empty()) return rows;
    const SDL_Rect clip{frame.x, rows.top, frame.w, rows.bottom - rows.top};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderSetClipRect(renderer_, nullptr);
    return rows;
}

void RendererPainter::put_on_screen(RowBand rows, Size out, bool whole, bool resized) {
    if (!rows_alone_) {
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_RenderFlush(renderer_);
    if (resized && !rows_alone_->covers(out)) {
        // The window has changed size again: shown as it is, and drawn whole
        // once SDL tells the new size.
        SDL_RenderPresent(renderer_);
        painted_ = false;
        return;
    }
    if (whole) rows = RowBand{0, out.h};
    rows = RowBand{std::max(rows.top, 0), std::min(rows.bottom, out.h)};
    if (!rows.empty()) rows_alone_->copy(rows, out);
}

}  // namespace

std::unique_ptr<Painter> renderer_painter(SDL_Renderer* renderer, Aspect aspect) {
    return std::make_unique<RendererPainter>(renderer, aspect);
}

}  // namespace pc::window
