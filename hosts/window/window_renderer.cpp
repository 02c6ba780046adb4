// Painting with an SDL renderer: the raster a streaming texture, enlarged by
// whole factors into a target texture, filtered to the frame in one copy.
#include <SDL.h>

#include "pixels.h"
#include "window_painter.h"

namespace pc::window {
namespace {

class RendererPainter final : public Painter {
public:
    RendererPainter(SDL_Renderer* renderer, Aspect aspect) : renderer_(renderer), aspect_(aspect) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    }
    ~RendererPainter() override {
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        if (raster_) SDL_DestroyTexture(raster_);
        SDL_DestroyRenderer(renderer_);
    }
    RendererPainter(const RendererPainter&) = delete;
    RendererPainter& operator=(const RendererPainter&) = delete;

    void show(const Picture& picture, const std::optional<CursorMark>& cursor, bool) override {
        enlarge(upload(picture));
        present_frame(cursor);
    }
    void show_again(const std::optional<CursorMark>& cursor) override { present_frame(cursor); }

private:
    RowBand upload(const Picture& picture);
    void enlarge(RowBand band);
    Rect frame() const;
    void present_frame(const std::optional<CursorMark>& cursor);
    SDL_Texture* prescaled(Size size);

    SDL_Renderer* renderer_;
    Aspect aspect_;
    SDL_Texture* raster_ = nullptr;     // the picture as it is, one texel a pixel
    Size raster_size_;
    Picture uploaded_;                  // what raster_ holds
    SDL_Texture* prescaled_ = nullptr;  // the picture enlarged by whole factors
    Size prescaled_size_;
    bool targets_ = false;               // the renderer can draw into textures
    bool enlarged_ = false;              // the last picture is in prescaled_
};

// Only the rows that differ from the picture shown last go to the texture:
// an animation changes a few rows of the picture at a time.
RowBand RendererPainter::upload(const Picture& picture) {
    const Size size{picture.width, picture.height};
    if (!raster_ || size != raster_size_) {
        if (raster_) SDL_DestroyTexture(raster_);
        raster_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, size.w, size.h);
        raster_size_ = size;
        uploaded_ = Picture{};
        if (!raster_) return {};
        SDL_SetTextureScaleMode(raster_, SDL_ScaleModeNearest);
    }
    const RowBand band = changed_picture_rows(uploaded_, picture);
    if (band.empty()) return band;
    const std::vector<std::uint8_t> rgba =
        rgba_pixels(picture, PixelRegion{0, band.top, size.w, band.bottom - band.top});
    const SDL_Rect rows{0, band.top, size.w, band.bottom - band.top};
    SDL_UpdateTexture(raster_, &rows, rgba.data(), size.w * 4);
    uploaded_ = picture;
    return band;
}

SDL_Texture* RendererPainter::prescaled(Size size) {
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

Rect RendererPainter::frame() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return frame_rect(Size{ow, oh}, raster_size_, aspect_);
}

// The enlarged copy is brought up to date in the rows that changed, unless
// it is new (a resize), when it is made whole.
void RendererPainter::enlarge(RowBand band) {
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

void RendererPainter::present_frame(const std::optional<CursorMark>& cursor) {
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

}  // namespace

std::unique_ptr<Painter> renderer_painter(SDL_Renderer* renderer, Aspect aspect) {
    return std::make_unique<RendererPainter>(renderer, aspect);
}

}  // namespace pc::window
