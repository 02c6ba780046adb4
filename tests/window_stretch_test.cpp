// The window's filtered step computed for a band of rows: where each pixel
// of the result reads, that a band of rows comes out as those rows of the
// whole stretch, that a change in the source reaches no row outside the rows
// said to read it, and (where the window host is built) that the result is
// SDL's software stretch to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window_stretch.h"

#ifdef PC_TEST_WITH_SDL
#include <SDL.h>
#endif

namespace {

using namespace pc::window;
using Tap = LinearStretch::Tap;

// Sizes the window meets: a 320x200 or 640x200 raster enlarged by whole
// factors, brought to frames of whole, fractional and odd sizes.
const std::vector<std::pair<Size, Size>> kStretches = {
    {{960, 800}, {960, 720}},   {{1280, 800}, {960, 720}}, {{1280, 600}, {1001, 563}},
    {{640, 400}, {641, 401}},   {{1920, 1400}, {1800, 1350}}, {{320, 200}, {161, 101}},
    {{7, 5}, {13, 11}},
};

std::vector<std::uint8_t> noise(Size size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h) * 4);
    for (std::uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

std::vector<std::uint8_t> stretched(const LinearStretch& s, const std::vector<std::uint8_t>& from, RowBand rows) {
    std::vector<std::uint8_t> to(static_cast<std::size_t>(s.to().w) * static_cast<std::size_t>(s.to().h) * 4);
    s.stretch(from.data(), s.from().w * 4, to.data(), s.to().w * 4, rows);
    return to;
}

bool row_differs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int row, int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4, start = static_cast<std::size_t>(row) * bytes;
    return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(start),
                       a.begin() + static_cast<std::ptrdiff_t>(start + bytes), b.begin() + static_cast<std::ptrdiff_t>(start));
}

TEST(WindowStretch, EachPixelReadsTheTwoSourcePixelsAroundItsCentre) {
    // Equal sizes copy; doubling puts the centres a quarter and three
    // quarters of the way between source pixels, the edges taken alone.
    EXPECT_EQ(LinearStretch::taps(3, 3), (std::vector<Tap>{{0, 1, 0}, {1, 2, 0}, {2, 2, 0}}));
    EXPECT_EQ(LinearStretch::taps(2, 4), (std::vector<Tap>{{0, 0, 0}, {0, 1, 32}, {0, 1, 96}, {1, 1, 0}}));
    // Ten rows to nine: the centres drift by a ninth of a pixel each, the
    // middle one halfway between source rows 4 and 5 (63/128, not 64: the
    // step is cut to 16 fraction bits), the last 17/18 of the way to row 9.
    const std::vector<Tap> t = LinearStretch::taps(10, 9);
    EXPECT_EQ(t.front(), (Tap{0, 1, 7}));
    EXPECT_EQ(t[4], (Tap{4, 5, 63}));
    EXPECT_EQ(t.back(), (Tap{8, 9, 120}));
}

TEST(WindowStretch, ABandOfRowsIsThoseRowsOfTheWholeStretch) {
    for (const auto& [from, to] : kStretches) {
        const LinearStretch s(from, to);
        const std::vector<std::uint8_t> source = noise(from, 7);
        const std::vector<std::uint8_t> whole = stretched(s, source, RowBand{0, to.h});
        std::vector<std::uint8_t> banded(whole.size());
        for (int top = 0; top < to.h; top += 5) {
            const RowBand band{top, std::min(top + 5, to.h)};
            s.stretch(source.data(), from.w * 4, banded.data(), to.w * 4, band);
        }
        EXPECT_EQ(banded, whole) << from.w << "x" << from.h << " -> " << to.w << "x" << to.h;
    }
}

TEST(WindowStretch, AChangeReachesOnlyTheRowsThatReadIt) {
    for (const auto& [from, to] : kStretches) {
        const LinearStretch s(from, to);
        const std::vector<std::uint8_t> before = noise(from, 1);
        for (const RowBand band : {RowBand{0, 1}, RowBand{from.h / 2, from.h / 2 + 2}, RowBand{from.h - 1, from.h}}) {
            std::vector<std::uint8_t> after = before;
            const std::vector<std::uint8_t> changed = noise(Size{from.w, band.bottom - band.top}, 99);
            std::copy(changed.begin(), changed.end(), after.begin() + static_cast<std::ptrdiff_t>(band.top) * from.w * 4);
            const std::vector<std::uint8_t> a = stretched(s, before, RowBand{0, to.h});
            const std::vector<std::uint8_t> b = stretched(s, after, RowBand{0, to.h});
            const RowBand reading = s.rows_reading(band);
            EXPECT_FALSE(reading.empty());
            for (int row = 0; row < to.h; ++row) {
                if (row_differs(a, b, row, to.w)) {
                    EXPECT_TRUE(row >= reading.top && row < reading.bottom)
                        << "row " << row << " of " << to.w << "x" << to.h << " changed outside " << reading.top << ".."
                        << reading.bottom;
                }
            }
        }
    }
}

#ifdef PC_TEST_WITH_SDL
TEST(WindowStretch, IsSdlsSoftwareStretchToTheBit) {
    for (const auto& [from, to] : kStretches) {
        const LinearStretch s(from, to);
        std::vector<std::uint8_t> source = noise(from, 3);
        std::vector<std::uint8_t> by_sdl(static_cast<std::size_t>(to.w) * static_cast<std::size_t>(to.h) * 4);
        SDL_Surface* a = SDL_CreateRGBSurfaceWithFormatFrom(source.data(), from.w, from.h, 32, from.w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* b = SDL_CreateRGBSurfaceWithFormatFrom(by_sdl.data(), to.w, to.h, 32, to.w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(SDL_SoftStretchLinear(a, nullptr, b, nullptr), 0) << SDL_GetError();
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        EXPECT_EQ(stretched(s, source, RowBand{0, to.h}), by_sdl) << from.w << "x" << from.h << " -> " << to.w << "x" << to.h;
    }
}
#endif

}  // namespace
