// The screen as a picture: what every screenshot and window frame shows.
#include "picture.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "font8x8.h"

namespace pc {
namespace {

// Pixels are stored row by row, so (x, y) sits at y * width + x. Nothing checks the range: callers
// keep x below width and y below height.
std::uint8_t index_at(const Picture& p, int x, int y) {
    return p.index[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

TEST(Picture, TextScreenShowsGlyphsInForegroundOnBackground) {
    Machine m;
    m.text_background(2);
    // Cells count from 1 and are 8 by 8 pixels, so column 2, row 3 starts at pixel (8, 16), the
    // offset used in the loop below.
    m.goto_xy(2, 3);
    m.write_char('A');  // yellow (14) on green (2)
    const Picture p = render_picture(m);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 200);
    ASSERT_EQ(p.index.size(), 640u * 200u);
    ASSERT_EQ(p.palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(p.palette[i], kTextColours[i]);

    const Glyph& a = glyph('A');
    for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
            // Bit 7 of a glyph row is its leftmost pixel: b = 0 shifts by 7, b = 7 by 0.
            const bool on = ((a[r] >> (7 - b)) & 1) != 0;
            ASSERT_EQ(index_at(p, 8 + b, 16 + r), on ? 14 : 2) << b << "," << r;
        }
    }
    // A power-on cell (blank, 0x07) is all background black; no cursor.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(index_at(p, x, y), 0);
    }
}

TEST(Picture, TextScreenBackgroundIsTheAttributesBits4To6) {
    Machine m;
    m.text_background(7);
    // Clearing after the colour is set gives the blank cells background 7, the largest value that
    // three bits hold.
    m.clr_scr();
    const Picture p = render_picture(m);
    EXPECT_EQ(index_at(p, 0, 0), 7);
    EXPECT_EQ(index_at(p, 639, 199), 7);
}

TEST(Picture, GraphicsScreensAreTheirRasterAndPalette) {
    Machine m;
    m.hires();
    m.plot(639, 199, 1);
    Picture p = render_picture(m);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.palette.size(), 2u);
    EXPECT_EQ(p.palette[1], (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(index_at(p, 639, 199), 1);
    EXPECT_EQ(index_at(p, 0, 0), 0);

    m.graph_color_mode();
    m.palette(4);
    m.plot(319, 0, 3);
    m.plot(0, 199, 2);
    p = render_picture(m);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    ASSERT_EQ(p.index.size(), 320u * 200u);
    ASSERT_EQ(p.palette.size(), 4u);
    EXPECT_EQ(p.palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(p.palette[3], (Rgb{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(index_at(p, 319, 0), 3);
    EXPECT_EQ(index_at(p, 0, 199), 2);
    // The two plots must be the only lit pixels, so the one plotted at (639, 199) in the earlier
    // mode has left no trace.
    std::size_t lit = 0;
    for (std::uint8_t v : p.index) lit += v != 0 ? 1 : 0;
    EXPECT_EQ(lit, 2u);
}

}  // namespace
}  // namespace pc
