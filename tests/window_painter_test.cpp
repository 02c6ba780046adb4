// The window's painters in SDL's dummy video driver, which gives a window a
// surface in memory: an animation painted row by row ends in each frame as
// the same picture painted whole, at window sizes of whole, fractional and
// odd factors, with the cursor moving and blinking and the window resized;
// and the renderer's painter, which enlarges by whole factors itself, draws
// what SDL draws by enlarging into a target texture and filtering from it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "window_painter.h"

namespace {

using namespace pc::window;
using pc::Aspect;
using pc::Picture;
using pc::Rgb;

const std::vector<Size> kWindows = {{960, 720}, {641, 401}, {1001, 703}, {800, 1000}, {300, 250}, {161, 101}, {1280, 400}};

class DummyVideo : public testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    SDL_Window* window(Size size) {
        SDL_Window* w = SDL_CreateWindow("painter", 0, 0, size.w, size.h, SDL_WINDOW_RESIZABLE);
        EXPECT_NE(w, nullptr) << SDL_GetError();
        windows_.push_back(w);
        return w;
    }
    void TearDown() override {
        for (SDL_Window* w : windows_) SDL_DestroyWindow(w);
    }

private:
    std::vector<SDL_Window*> windows_;
};

// A graphics screen of sixteen colours, and a few rows of it changed at a
// time as balls and text would.
class Animation {
public:
    Animation() {
        picture_.width = 320;
        picture_.height = 200;
        picture_.index.resize(320 * 200);
        for (int i = 0; i < 16; ++i) {
            picture_.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 13),
                                           static_cast<std::uint8_t>((i * 91) % 256)});
        }
        for (std::uint8_t& v : picture_.index) v = static_cast<std::uint8_t>(next() % 16);
    }
    const Picture& picture() const { return picture_; }
    // Changes a band of 1 to 12 rows, sometimes at the top or the bottom.
    void step() {
        const int height = 1 + static_cast<int>(next() % 12);
        int top = static_cast<int>(next() % 200);
        if (next() % 8 == 0) top = 0;
        if (next() % 8 == 0) top = 200 - height;
        for (int y = top; y < std::min(top + height, 200); ++y) {
            for (int x = static_cast<int>(next() % 300); x < 320; x += 1 + static_cast<int>(next() % 40)) {
                picture_.index[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(next() % 16);
            }
        }
    }
    std::optional<CursorMark> cursor() {
        if (next() % 3 == 0) return std::nullopt;
        return CursorMark{1 + static_cast<int>(next() % 40), 1 + static_cast<int>(next() % 25), Rgb{255, 255, 85}};
    }

private:
    std::uint32_t next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return seed_ >> 8;
    }
    Picture picture_;
    std::uint32_t seed_ = 2024;
};

std::vector<std::uint32_t> pixels_of(SDL_Surface* s) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
        SDL_memcpy(p.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w),
                   static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                   static_cast<std::size_t>(s->w) * 4);
    }
    return p;
}

// The picture painted whole by a painter that has shown nothing before.
std::vector<std::uint32_t> painted_whole(SDL_Window* w, const Picture& picture, const std::optional<CursorMark>& cursor) {
    const std::unique_ptr<Painter> fresh = surface_painter(w, Aspect::Monitor);
    fresh->show(picture, cursor, true);
    return pixels_of(SDL_GetWindowSurface(w));
}

TEST_F(DummyVideo, TheSurfaceRowByRowIsThePicturePaintedWhole) {
    for (const Size size : kWindows) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        SDL_Window* shown = window(size);
        SDL_Window* reference = window(size);
        const std::unique_ptr<Painter> painter = surface_painter(shown, Aspect::Monitor);
        ASSERT_NE(painter, nullptr) << "the dummy driver gives a surface of 32-bit pixels";
        Animation a;
        std::optional<CursorMark> cursor;
        for (int frame = 0; frame < 40; ++frame) {
            if (frame % 4 == 3) {
                cursor = a.cursor();
                painter->show_again(cursor);  // a blink, or the cursor moved
            } else {
                a.step();
                painter->show(a.picture(), cursor, false);
            }
            ASSERT_EQ(pixels_of(SDL_GetWindowSurface(shown)), painted_whole(reference, a.picture(), cursor))
                << "frame " << frame;
        }
    }
}

TEST_F(DummyVideo, TheSurfaceAfterAResizeIsThePicturePaintedWhole) {
    SDL_Window* shown = window(kWindows.front());
    const std::unique_ptr<Painter> painter = surface_painter(shown, Aspect::Monitor);
    ASSERT_NE(painter, nullptr);
    Animation a;
    painter->show(a.picture(), std::nullopt, true);
    for (const Size size : kWindows) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        SDL_SetWindowSize(shown, size.w, size.h);
        a.step();
        painter->show(a.picture(), std::nullopt, false);
        ASSERT_EQ(SDL_GetWindowSurface(shown)->w, size.w);
        a.step();
        painter->show(a.picture(), std::nullopt, false);
        EXPECT_EQ(pixels_of(SDL_GetWindowSurface(shown)), painted_whole(window(size), a.picture(), std::nullopt));
    }
}

// What the window drew before it enlarged the picture itself: the raster a
// texture, enlarged by whole factors into a target texture with nearest
// neighbour, filtered from there to the frame.
std::vector<std::uint32_t> drawn_through_a_target(SDL_Renderer* r, const Picture& picture, Size out) {
    const Rect frame = frame_rect(out, Size{picture.width, picture.height}, Aspect::Monitor);
    const Size enlarged = prescale_size(Size{picture.width, picture.height}, frame);
    SDL_Texture* raster = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    std::vector<std::uint32_t> words;
    enlarged_rows(picture, Size{1, 1}, RowBand{0, picture.height}, words);
    SDL_UpdateTexture(raster, nullptr, words.data(), picture.width * 4);
    SDL_SetTextureScaleMode(raster, SDL_ScaleModeNearest);
    SDL_Texture* big = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, enlarged.w, enlarged.h);
    SDL_SetTextureScaleMode(big, SDL_ScaleModeLinear);
    SDL_SetRenderTarget(r, big);
    SDL_RenderCopy(r, raster, nullptr, nullptr);
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect target{frame.x, frame.y, frame.w, frame.h};
    const bool filtered = enlarged != Size{frame.w, frame.h} && enlarged != Size{picture.width, picture.height};
    SDL_RenderCopy(r, filtered ? big : raster, nullptr, &target);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, p.data(), out.w * 4);
    SDL_DestroyTexture(big);
    SDL_DestroyTexture(raster);
    return p;
}

TEST_F(DummyVideo, TheRendererDrawsWhatATargetTextureWould) {
    for (const Size size : kWindows) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        SDL_Renderer* reference = SDL_CreateRenderer(window(size), -1, SDL_RENDERER_SOFTWARE);
        SDL_Renderer* shown = SDL_CreateRenderer(window(size), -1, SDL_RENDERER_SOFTWARE);
        ASSERT_TRUE(reference && shown) << SDL_GetError();
        const std::unique_ptr<Painter> painter = renderer_painter(shown, Aspect::Monitor);  // owns `shown`
        Animation a;
        for (int frame = 0; frame < 6; ++frame) {
            a.step();
            painter->show(a.picture(), std::nullopt, false);
            // The software renderer draws into the window's surface, which
            // keeps the picture after the present.
            std::vector<std::uint32_t> p(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h));
            SDL_RenderReadPixels(shown, nullptr, SDL_PIXELFORMAT_ARGB8888, p.data(), size.w * 4);
            ASSERT_EQ(p, drawn_through_a_target(reference, a.picture(), size)) << "frame " << frame;
        }
        SDL_DestroyRenderer(reference);
    }
}

}  // namespace
