// The pixels every painting host sends out: colours from the palette in force,
// and nearest-pixel scaling that invents no colour.
#include "frame.h"
#include "pixels.h"

#include <gtest/gtest.h>

namespace {

// 3x2 pixels of four values; value 3 lies beyond a three-colour palette.
pc::Picture small_picture() {
    pc::Picture p;
    p.width = 3;
    p.height = 2;
    p.index = {0, 1, 2, 3, 0, 1};
    p.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    return p;
}

TEST(Pixels, ColoursComeFromThePaletteAndBlackBeyondIt) {
    const pc::Picture p = small_picture();
    EXPECT_EQ(pc::pixel_colour(p, 2), (pc::Rgb{70, 80, 90}));
    EXPECT_EQ(pc::pixel_colour(p, 3), (pc::Rgb{0, 0, 0}));
    EXPECT_EQ(pc::pixel_colour(p, 255), (pc::Rgb{0, 0, 0}));
}

TEST(Pixels, RgbaIsRowByRowWithOpaqueAlpha) {
    EXPECT_EQ(pc::rgba_pixels(small_picture()),
              (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,  //
                                         0, 0, 0, 255, 10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(Pixels, ARegionTakesOnlyItsOwnPixels) {
    EXPECT_EQ(pc::rgba_pixels(small_picture(), pc::PixelRegion{1, 1, 2, 1}),
              (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_TRUE(pc::rgba_pixels(small_picture(), pc::PixelRegion{0, 0, 0, 2}).empty());
}

TEST(Pixels, PicturesScaleByTheNearestPixel) {
    const pc::Picture p = small_picture();
    const pc::Picture up = pc::scaled_picture(p, 6, 4);
    EXPECT_EQ(up.index, (std::vector<std::uint8_t>{0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2,  //
                                                   3, 3, 0, 0, 1, 1, 3, 3, 0, 0, 1, 1}));
    EXPECT_EQ(up.palette, p.palette);
    const pc::Picture down = pc::scaled_picture(up, 3, 2);
    EXPECT_EQ(down.index, p.index) << "no colour that the picture does not have";
}

// A ratio that is not whole: each output pixel takes the source pixel its
// left/top edge falls in, so rows and columns are dropped evenly.
TEST(Pixels, UnevenScalingTakesThePixelUnderEachLeftEdge) {
    pc::Picture p;
    p.width = 5;
    p.height = 1;
    p.index = {0, 1, 2, 3, 4};
    p.palette.resize(5);
    EXPECT_EQ(pc::scaled_picture(p, 3, 1).index, (std::vector<std::uint8_t>{0, 1, 3}));
    EXPECT_EQ(pc::scaled_picture(p, 7, 2).index,
              (std::vector<std::uint8_t>{0, 0, 1, 2, 2, 3, 4, 0, 0, 1, 2, 2, 3, 4}));
}

}  // namespace
