// What the window host computes on its own: the monitor's frame in a window
// of any size, the sizes it opens and saves at, the sharp scaling of saved
// pictures, the cursor, the keys of a desktop keyboard and typed text as the
// machine's codes, the speed steps and the title. The window itself is
// tested end to end under a virtual X server (window_e2e.sh).
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixels.h"
#include "window_frame.h"
#include "window_keys.h"
#include "window_files.h"
#include "window_title.h"
#include "support/program_run.h"

namespace {

using namespace pc::window;
using pc::Aspect;
using pc::Key;
using pc::Picture;
using pc::Rgb;

// In the monitor's aspect both rasters fill the same 4:3 frame. In square pixels they differ:
// 640x200 is 3.2 times as wide as high, 320x200 is 1.6 times.
constexpr Size kHiRes{640, 200};
constexpr Size kColour{320, 200};

// --- The frame ---------------------------------------------------------------

TEST(WindowFrame, LetterboxesInTheMonitorsFrameOrInSquarePixels) {
    struct Case {
        Size output, picture;
        Aspect aspect;
        Rect expected;
    };
    // The tighter direction sets the scale and the rest is split into two bars. For 1920x1080 the
    // height decides: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on the left. For a
    // square 320x200 in 960x720 the width decides: factor 3 gives 600 rows and 60 above.
    const std::vector<Case> cases = {
        {{960, 720}, kColour, Aspect::Monitor, {0, 0, 960, 720}},
        {{960, 720}, kHiRes, Aspect::Monitor, {0, 0, 960, 720}},        // every mode in the same frame
        {{1920, 1080}, kHiRes, Aspect::Monitor, {240, 0, 1440, 1080}},  // bars left and right
        {{1000, 1000}, kColour, Aspect::Monitor, {0, 125, 1000, 750}},  // bars above and below
        {{1001, 700}, kColour, Aspect::Monitor, {34, 0, 933, 700}},     // 933.33 rounds down, centred
        {{1280, 400}, kHiRes, Aspect::Square, {0, 0, 1280, 400}},
        {{1280, 800}, kHiRes, Aspect::Square, {0, 200, 1280, 400}},
        {{1280, 800}, kColour, Aspect::Square, {0, 0, 1280, 800}},
        {{960, 720}, kColour, Aspect::Square, {0, 60, 960, 600}},
        {{0, 0}, kHiRes, Aspect::Monitor, {0, 0, 0, 0}},  // a minimised window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_rect(c.output, c.picture, c.aspect), c.expected)
            << c.output.w << "x" << c.output.h << " picture " << c.picture.w << "x" << c.picture.h
            << (c.aspect == Aspect::Monitor ? " monitor" : " square");
    }
}

// A 640x200 pixel is 2.4 times as tall as wide in the monitor's frame, a
// 320x200 pixel 1.2 times, whatever the window's size (to a pixel's rounding).
TEST(WindowFrame, MonitorPixelsHaveTheOldProportions) {
    for (const Size output : {Size{800, 600}, Size{1366, 768}, Size{777, 1234}, Size{3840, 2160}}) {
        // Rounding one side down by less than a pixel moves 3 r.w - 4 r.h by at most 3. A window
        // 777 wide asks for 582.75 rows; with 582 the difference is 2331 - 2328 = 3.
        const Rect r = frame_rect(output, kHiRes, Aspect::Monitor);
        // pixel height / width = (r.h / 200) / (r.w / 640) = 2.4 <=> 3 r.w = 4 r.h
        EXPECT_LE(std::abs(3 * r.w - 4 * r.h), 3) << output.w << "x" << output.h;
        // The frame must stay inside the window and still touch two opposite edges, so a frame
        // that is merely small enough does not pass.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= output.w && r.y + r.h <= output.h);
        EXPECT_TRUE(r.w == output.w || r.h == output.h) << "the frame fills one direction";
    }
}

TEST(WindowFrame, OpensAtAWholeMultipleThatFitsTheDesktop) {
    struct Case {
        Size desktop, picture;
        Aspect aspect;
        Size expected;
    };
    // The sizes agree with the largest whole multiple that fits in 90% of the desktop, where the
    // monitor's unit is 320x240 and the square one is the raster itself. For 1280x1024 that leaves
    // 1152x921: three units, 960x720, fit, and a fourth would be 1280 wide.
    const std::vector<Case> cases = {
        {{1280, 1024}, kHiRes, Aspect::Monitor, {960, 720}},
        {{1920, 1080}, kHiRes, Aspect::Monitor, {1280, 960}},
        {{800, 600}, kHiRes, Aspect::Monitor, {640, 480}},
        {{3840, 2160}, kHiRes, Aspect::Monitor, {2560, 1920}},
        {{320, 240}, kHiRes, Aspect::Monitor, {288, 216}},  // smaller than one unit: the frame of 90%
        {{1920, 1080}, kHiRes, Aspect::Square, {1280, 400}},
        {{1280, 1024}, kHiRes, Aspect::Square, {640, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initial_window_size(c.desktop, c.picture, c.aspect), c.expected) << c.desktop.w << "x" << c.desktop.h;
    }
}

// Each axis has its own factor, rounded up: 720 / 200 = 3.6 becomes 4, which makes 800 rows. The
// filtering that follows then shrinks the picture instead of blurring it by enlargement. A factor
// does not fall below 1, so a frame smaller than the raster leaves the raster's size.
TEST(WindowFrame, PrescalesByWholeFactorsToAtLeastTheFrame) {
    EXPECT_EQ(prescale_size(kColour, Rect{0, 0, 960, 720}), (Size{960, 800}));   // 3 x 4
    EXPECT_EQ(prescale_size(kHiRes, Rect{0, 0, 960, 720}), (Size{1280, 800}));   // 2 x 4
    EXPECT_EQ(prescale_size(kHiRes, Rect{0, 0, 1280, 400}), (Size{1280, 400}));  // exact: nothing to filter
    EXPECT_EQ(prescale_size(kHiRes, Rect{0, 0, 300, 150}), kHiRes);              // smaller than the raster
}

// --- Saved pictures ----------------------------------------------------------

Picture picture_of(int width, int height, std::vector<std::uint8_t> index, std::vector<Rgb> palette) {
    // Nothing is checked here: index must hold width * height bytes, row after row. The vectors
    // come by value and are moved on, so a caller that passes a named vector keeps its own.
    Picture p;
    p.width = width;
    p.height = height;
    p.index = std::move(index);
    p.palette = std::move(palette);
    return p;
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Pictures of four rows of two bytes; the band is what goes to the texture.
TEST(WindowFrame, UploadsTheRowsFromTheFirstChangedToTheLastChanged) {
    const std::vector<std::uint8_t> before = {1, 1, 2, 2, 3, 3, 4, 4};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> before, now;
        // Half open: top is the first changed row, bottom the one after the last, so {1, 2} is row
        // 1 alone.
        RowBand band;
    };
    // The band is a single run, so changes in rows 1 and 3 take the unchanged row 2 along. Where
    // the old bytes differ in number from the new ones, rows can't be compared and the band is the
    // whole picture.
    const Case cases[] = {
        {"nothing changed", before, before, RowBand{}},
        {"one byte of one row", before, {1, 1, 2, 9, 3, 3, 4, 4}, RowBand{1, 2}},
        {"the first row", before, {0, 1, 2, 2, 3, 3, 4, 4}, RowBand{0, 1}},
        {"the last row", before, {1, 1, 2, 2, 3, 3, 4, 0}, RowBand{3, 4}},
        {"two rows apart, and the one between", before, {1, 1, 0, 2, 3, 3, 0, 4}, RowBand{1, 4}},
        {"nothing shown before", {}, before, RowBand{0, 4}},
        {"a picture of another size", {1, 1}, before, RowBand{0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 is the number of bytes in a row, which makes four rows of the eight bytes.
        EXPECT_EQ(changed_rows(c.before, c.now, 2), c.band);
    }
}

// The enlarged rows, against the picture scaled by nearest neighbour: a
// pattern of every palette entry, and a value the palette does not have.
TEST(WindowFrame, EnlargesTheRowsAskedForAsTheirNearestPixels) {
    std::vector<std::uint8_t> index(5 * 4);
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<std::uint8_t>((i * 3 + i / 5) % 4);
    // Index 7 is row 1, column 2, so the first two cases below, with rows 0..4 and 1..3, meet the
    // missing entry.
    index[7] = 200;  // no such entry: black
    const Picture p = picture_of(5, 4, index, {kBlack, kWhite, Rgb{255, 85, 85}, Rgb{1, 2, 3}});
    struct Case {
        Size factor;
        RowBand rows;
    };
    // One vector serves all the cases, so each call meets the words of the call before and must
    // replace them, in number as well as in value.
    std::vector<std::uint32_t> out{1, 2, 3};  // what was there before goes
    for (const Case& c : {Case{{1, 1}, {0, 4}}, Case{{3, 2}, {1, 3}}, Case{{2, 5}, {3, 4}}, Case{{4, 1}, {0, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.factor.w << "x" << c.factor.h << " rows " << c.rows.top << ".." << c.rows.bottom);
        enlarged_rows(p, c.factor, c.rows, out);
        const int w = 5 * c.factor.w, h = 4 * c.factor.h;
        const Picture big = pc::scaled_picture(p, w, h);
        // The band counts source rows, while out holds enlarged rows starting at the band's top.
        // With factor 3x2 and rows 1..3, w is 15, first is 2 and count is 4: out has 60 words, and
        // its row 0 is row 2 of the big picture.
        const int first = c.rows.top * c.factor.h, count = (c.rows.bottom - c.rows.top) * c.factor.h;
        ASSERT_EQ(out.size(), static_cast<std::size_t>(w * count));
        for (int y = 0; y < count; ++y) {
            for (int x = 0; x < w; ++x) {
                // This c hides the Case of the outer loop. The factor and rows of the case have
                // gone into w, first and count by now.
                const Rgb c = pc::pixel_colour(big, big.index[static_cast<std::size_t>((first + y) * w + x)]);
                // An opaque ARGB word: alpha in the top byte, then red, green and blue. Rgb{255,
                // 85, 85} becomes 0xFFFF5555.
                const std::uint32_t expected = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
                ASSERT_EQ(out[static_cast<std::size_t>(y * w + x)], expected) << x << "," << y;
            }
        }
    }
    // An empty band empties the vector; the words of the last case must not survive.
    enlarged_rows(p, Size{2, 2}, RowBand{2, 2}, out);
    EXPECT_TRUE(out.empty());
}

// Every row of the frame whose bilinear taps touch a changed texture row is
// among the rows drawn anew, with a texel to spare each way, and no more than
// a few rows beyond: enlarging, shrinking, equal sizes, the edges.
TEST(WindowFrame, RedrawsTheFrameRowsThatShowTheChangedTexels) {
    struct Case {
        // The changed band counts rows of the texture, the result rows of the frame; the two
        // heights convert one into the other.
        int texture_h, frame_h;
        RowBand changed;
    };
    const std::vector<Case> cases = {
        {800, 720, {0, 4}},    {800, 720, {396, 400}}, {800, 720, {796, 800}}, {400, 401, {200, 202}},
        {600, 563, {1, 2}},    {1200, 1080, {0, 1200}}, {200, 101, {50, 51}},  {200, 900, {199, 200}},
        {720, 720, {100, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture_h << " -> " << c.frame_h << ", rows " << c.changed.top << ".."
                                        << c.changed.bottom);
        const RowBand drawn = frame_rows_showing(c.changed, c.texture_h, c.frame_h);
        ASSERT_GE(drawn.top, 0);
        ASSERT_LE(drawn.bottom, c.frame_h);
        for (int y = 0; y < c.frame_h; ++y) {
            // The centre of frame row y, in texels: (2y + 1) * T / 2F - 1/2,
            // here times 2F.
            const std::int64_t centre = (2 * y + 1) * std::int64_t{c.texture_h} - c.frame_h;
            // The texel row at or above the centre, rounded down. Division in C++ cuts towards
            // zero, which would turn a negative centre into 0 instead of -1. From 200 to 900 rows,
            // frame row 0 has the centre 200 - 900 = -700, so near is -1; a centre stays above
            // -frame_h, so it can't be lower.
            const std::int64_t near = centre >= 0 ? centre / (2 * c.frame_h) : -1;
            // The filter reads the texel rows near and near + 1; the test takes one more on each
            // side. From 800 to 720 with rows 0..4 changed, frame row 4 has near = 6480 / 1440 =
            // 4, and 3 < 4 says it shows the change. Row 5 has near 5, and 4 < 4 leaves it free.
            const bool shows = near + 2 >= c.changed.top && near - 1 < c.changed.bottom;
            if (shows) {
                EXPECT_TRUE(y >= drawn.top && y < drawn.bottom) << "row " << y << " left out";
            }
        }
        // The upper bound, without which redrawing the whole frame would pass. Adding texture_h -
        // 1 rounds the scaled height up: 4 rows at 720 / 800 are 3.6, so exact is 4, and the limit
        // is 4 + 4 + 3 + 2 = 13 rows.
        const std::int64_t exact = (std::int64_t{c.changed.bottom - c.changed.top} * c.frame_h + c.texture_h - 1) / c.texture_h;
        EXPECT_LE(drawn.bottom - drawn.top, exact + 4 + 4 * c.frame_h / c.texture_h + 2);
    }
    // No change asks for no drawing: the margins must not be added to an empty band.
    EXPECT_TRUE(frame_rows_showing(RowBand{}, 800, 720).empty());
}

// An output pixel spans from / out source pixels. Counted in units of 1 / out of a source pixel
// that is the whole number from, so the weights need no rounding: from 7 to 3, each output pixel's
// weights add up to 7.
TEST(WindowScaling, CoverageOfEveryOutputPixelAddsUpToOneSourcePixel) {
    for (const auto& [from, out] : std::vector<std::pair<int, int>>{{640, 1600}, {200, 1200}, {320, 1600}, {7, 3}, {3, 7}}) {
        const std::vector<Coverage> axis = axis_coverage(from, out);
        ASSERT_EQ(axis.size(), static_cast<std::size_t>(out));
        // The end, exclusive, of the source pixels that the output pixels so far have reached.
        int covered_last = 0;
        for (const Coverage& c : axis) {
            int sum = 0;
            for (const int w : c.weights) sum += w;
            EXPECT_EQ(sum, from) << from << "->" << out;
            // Two neighbours may share the source pixel on their common edge, so first may be one
            // less than the end before it, but no lower.
            EXPECT_GE(c.first + 1, covered_last) << "output pixels follow the source in order";
            covered_last = c.first + static_cast<int>(c.weights.size());
        }
        EXPECT_EQ(covered_last, from) << "the last output pixel reaches the end of the source";
    }
}

TEST(WindowScaling, WholeFactorsCopyPixelsAndFractionsBlendOnlyTheEdge) {
    // Black, white side by side, three times as wide: exact blocks.
    const Picture two = picture_of(2, 1, {0, 1}, {kBlack, kWhite});
    const std::vector<Rgb> exact = scale_picture(two, Size{6, 2});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(exact[static_cast<std::size_t>(y * 6 + x)], x < 3 ? kBlack : kWhite);
    }
    // 1.5 times as wide: the middle pixel is half of each, 127.5 rounded up.
    const std::vector<Rgb> blended = scale_picture(two, Size{3, 1});
    // The middle pixel spans source positions 2/3 to 4/3, a third of a pixel on each side of the
    // edge, hence equal parts. The outer two lie within one source pixel and stay pure.
    EXPECT_EQ(blended, (std::vector<Rgb>{kBlack, Rgb{128, 128, 128}, kWhite}));
}

TEST(WindowScaling, TheMonitorsPictureOfTheFourColourScreenIsExact) {
    std::vector<std::uint8_t> index(320 * 200);
    // The next column moves the colour on by 3 modulo 4 and the next row by 1 (320 * 7 is a
    // multiple of 4), so a scaler that reads a neighbouring pixel shows a wrong colour.
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 4);
    const std::vector<Rgb> palette = {kBlack, Rgb{85, 255, 85}, Rgb{255, 85, 85}, Rgb{255, 255, 85}};
    const Picture p = picture_of(320, 200, index, palette);
    const Size size = screenshot_size(Size{320, 200}, Aspect::Monitor);
    ASSERT_EQ(size, (Size{1600, 1200}));
    const std::vector<Rgb> rgb = scale_picture(p, size);
    // Steps of 7 and 3 have no common factor with the blocks' 6 rows and 5 columns, so the samples
    // fall on every position inside a block without visiting every pixel.
    for (int y = 0; y < size.h; y += 7) {
        for (int x = 0; x < size.w; x += 3) {
            const std::size_t source = static_cast<std::size_t>(y / 6) * 320 + static_cast<std::size_t>(x / 5);
            ASSERT_EQ(rgb[static_cast<std::size_t>(y) * 1600 + static_cast<std::size_t>(x)], palette[index[source]])
                << x << "," << y;
        }
    }
}

// In square pixels 640x200 is doubled and 320x200 taken four times, both 1280 wide. The monitor's
// 1600x1200 is 2.5 by 6 for 640x200, so there columns are blended and rows are not.
TEST(WindowScaling, SquarePicturesAreWholeMultiples) {
    EXPECT_EQ(screenshot_size(kHiRes, Aspect::Square), (Size{1280, 400}));
    EXPECT_EQ(screenshot_size(kColour, Aspect::Square), (Size{1280, 800}));
    EXPECT_EQ(screenshot_size(kHiRes, Aspect::Monitor), (Size{1600, 1200}));
}

// --- The cursor --------------------------------------------------------------

TEST(WindowCursor, AnUnderlineOnTheCellsTwoBottomLines) {
    // Whole factors: 640x200 in 1280x400, every scan line two pixels.
    EXPECT_EQ(cursor_rect(Rect{0, 0, 1280, 400}, kHiRes, 1, 1), (Rect{0, 12, 16, 4}));
    EXPECT_EQ(cursor_rect(Rect{0, 0, 1280, 400}, kHiRes, 80, 25), (Rect{1264, 396, 16, 4}));
    // The monitor's frame between bars: 3.6 pixels a scan line, 1.5 a column.
    EXPECT_EQ(cursor_rect(Rect{240, 0, 1440, 1080}, kHiRes, 80, 25), (Rect{240 + 1422, 1069, 18, 11}));
    EXPECT_EQ(cursor_rect(Rect{0, 0, 960, 720}, kHiRes, 2, 1), (Rect{12, 21, 12, 7}));
}

TEST(WindowCursor, BlinksAtOneSixteenthOfTheFrameRate) {
    EXPECT_TRUE(cursor_phase_shown(0));
    EXPECT_TRUE(cursor_phase_shown(132));
    EXPECT_FALSE(cursor_phase_shown(133));
    EXPECT_FALSE(cursor_phase_shown(265));
    EXPECT_TRUE(cursor_phase_shown(266));
    // The result is a point in time, not a length: from 140, in the hidden half of 133 to 265, the
    // next change is at 266.
    EXPECT_EQ(next_cursor_change(0), 133);
    EXPECT_EQ(next_cursor_change(140), 266);
}

// --- Keys ------------------------------------------------------------------

KeyPress named(NamedKey k) { return KeyPress{k, 0, false, false, false, false}; }
KeyPress letter(char32_t c) { return KeyPress{NamedKey::None, c, false, false, false, false}; }
// The press is taken by value and handed back changed, so these nest, as in
// ctrl(shift(letter(U'b'))), and leave their argument as it was.
KeyPress ctrl(KeyPress k) { k.ctrl = true; return k; }
KeyPress shift(KeyPress k) { k.shift = true; return k; }
KeyPress alt(KeyPress k) { k.alt = true; return k; }
KeyPress held(KeyPress k) { k.repeat = true; return k; }

// Writes an action as text, so that one table can hold every kind of result and a failure is
// readable. The prefix matters: extended 72 is the Up arrow, code 72 the letter H.
std::string describe(const KeyAction& a) {
    switch (a.kind) {
        case KeyAction::Kind::None: return "none";
        case KeyAction::Kind::Break: return "break";
        case KeyAction::Kind::Command: return "command " + std::to_string(static_cast<int>(a.command));
        case KeyAction::Kind::Key:
            return a.key.extended ? "extended " + std::to_string(a.key.scan) : "code " + std::to_string(a.key.code);
    }
    // Reached just when kind holds none of the enumerators; it keeps a return on every path.
    return "?";
}

// These three spell the expected results and must keep the wording of describe, or the whole table
// fails.
std::string code(int c) { return "code " + std::to_string(c); }
std::string extended(int scan) { return "extended " + std::to_string(scan); }
std::string command(WindowCommand c) { return "command " + std::to_string(static_cast<int>(c)); }

TEST(WindowKeys, TheKeyTable) {
    struct Case {
        const char* what;
        KeyPress press;
        std::string expected;
    };
    // Ctrl with a letter gives its place in the alphabet, 1 to 26, with or without Shift, except
    // that Ctrl+Shift+B is a break. Plain and AltGr characters give none because they arrive as
    // text; a code here as well would type them twice. Function keys count up from 59, so F5 is 59
    // + 4 = 63. Repeats are kept for the program's keys but dropped for the window's, since a held
    // F11 would otherwise flip the screen back and forth.
    const std::vector<Case> cases = {
        {"Enter", named(NamedKey::Enter), code(13)},
        {"Ctrl+Enter is a line feed", ctrl(named(NamedKey::Enter)), code(10)},
        {"Backspace", named(NamedKey::Backspace), code(8)},
        {"Ctrl+Backspace is a delete", ctrl(named(NamedKey::Backspace)), code(127)},
        {"Esc", named(NamedKey::Escape), code(27)},
        {"Tab", named(NamedKey::Tab), code(9)},
        {"Shift+Tab", shift(named(NamedKey::Tab)), code(9)},
        {"Ctrl+A", ctrl(letter(U'a')), code(1)},
        {"Ctrl+C is an ordinary key", ctrl(letter(U'c')), code(3)},
        {"Ctrl+Z", ctrl(letter(U'z')), code(26)},
        {"Ctrl+Shift+A", ctrl(shift(letter(U'a'))), code(1)},
        {"Ctrl+B", ctrl(letter(U'b')), code(2)},
        {"a letter comes as text", letter(U'a'), "none"},
        {"a shifted letter comes as text", shift(letter(U'a')), "none"},
        {"AltGr (Ctrl+Alt) types as text", ctrl(alt(letter(U'e'))), "none"},
        {"Ctrl with a digit", ctrl(letter(U'1')), "none"},
        {"Up", named(NamedKey::Up), extended(72)},
        {"Down", named(NamedKey::Down), extended(80)},
        {"Left", named(NamedKey::Left), extended(75)},
        {"Right", named(NamedKey::Right), extended(77)},
        {"Home", named(NamedKey::Home), extended(71)},
        {"End", named(NamedKey::End), extended(79)},
        {"Ctrl+Up is still an arrow", ctrl(named(NamedKey::Up)), extended(72)},
        {"F1", named(NamedKey::F1), extended(59)},
        {"F5", named(NamedKey::F5), extended(63)},
        {"F10", named(NamedKey::F10), extended(68)},
        {"Ctrl+Pause", ctrl(named(NamedKey::Pause)), "break"},
        {"Ctrl+Cancel", ctrl(named(NamedKey::Cancel)), "break"},
        {"Pause alone", named(NamedKey::Pause), "none"},
        {"Ctrl+Shift+B", ctrl(shift(letter(U'b'))), "break"},
        {"F11", named(NamedKey::F11), command(WindowCommand::ToggleFullScreen)},
        {"Alt+Enter", alt(named(NamedKey::Enter)), command(WindowCommand::ToggleFullScreen)},
        {"F12", named(NamedKey::F12), command(WindowCommand::SaveScreenshot)},
        {"Ctrl+Shift+Up", ctrl(shift(named(NamedKey::Up))), command(WindowCommand::SpeedUp)},
        {"Ctrl+Shift+Down", ctrl(shift(named(NamedKey::Down))), command(WindowCommand::SpeedDown)},
        {"a held window key acts once", held(named(NamedKey::F11)), "none"},
        {"a held Enter repeats", held(named(NamedKey::Enter)), code(13)},
        {"a modifier alone", named(NamedKey::Modifier), "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(key_action(c.press)), c.expected) << c.what;
}

TEST(WindowKeys, AfterTheEndAnyKeyButTheWindowsOwnCloses) {
    EXPECT_TRUE(closes_ended_window(letter(U'a')));
    EXPECT_TRUE(closes_ended_window(named(NamedKey::Enter)));
    EXPECT_TRUE(closes_ended_window(ctrl(named(NamedKey::Pause))));
    EXPECT_FALSE(closes_ended_window(named(NamedKey::Modifier)));
    // A repeat does not count, so a key still held down when the program ends leaves the last
    // picture standing.
    EXPECT_FALSE(closes_ended_window(held(letter(U'a'))));
    EXPECT_FALSE(closes_ended_window(named(NamedKey::F11)));
    EXPECT_FALSE(closes_ended_window(named(NamedKey::F12)));
    // Enter closes the window, but with Alt it switches the full screen, which goes on working
    // after the end, as F11 and F12 do.
    EXPECT_FALSE(closes_ended_window(alt(named(NamedKey::Enter))));
}

std::vector<int> codes_of(const std::string& utf8) {
    std::vector<int> codes;
    for (const Key k : keys_from_text(utf8)) codes.push_back(k.code);
    return codes;
}

TEST(WindowText, TypedTextAsTheMachinesCharacterCodes) {
    struct Case {
        // UTF-8 bytes. A hex escape takes in all the hex digits after it, so the characters that
        // follow one directly here are x, y and a parenthesis, not a letter from a to f.
        const char* text;
        std::vector<int> codes;
    };
    // The codes above 127 are those of code page 437. A bad sequence is dropped and reading goes
    // on behind it. C0 B1 would decode to 0x31, the digit 1, in a longer form than UTF-8 allows;
    // ED A0 80 would be U+D800, a surrogate.
    const std::vector<Case> cases = {
        {"3", {51}},
        {"n. 12?", {'n', '.', ' ', '1', '2', '?'}},
        {"àèéìòù", {133, 138, 130, 141, 149, 151}},  // an Italian keyboard's own keys
        {"Éç£°", {144, 135, 156, 248}},
        {"a€b", {'a', 'b'}},       // no code for the euro sign: dropped
        {"😀", {}},                // four bytes, no code
        {"\t\x7f", {}},            // control codes come from key presses
        {"\xC3", {}},              // cut short
        {"\xC3(", {'('}},          // a lead byte without its follower
        {"\xA9x", {'x'}},          // a stray follower
        {"\xC0\xB1x", {'x'}},      // an overlong '1' is no character
        {"\xED\xA0\x80y", {'y'}},  // nor is a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(codes_of(c.text), c.codes) << c.text;
}

// --- Speed, title, names ---------------------------------------------------

TEST(WindowKeyToScreen, MedianAndLongestOfTheKeysShown) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> us;
        Latencies summary;
    };
    // A summary holds the median, the longest and the count. An even count has no middle, so the
    // lower of the two is taken: 100, 200, 300, 400 gives 200, a time that was measured and not an
    // average.
    const Case cases[] = {
        {"no key", {}, Latencies{}},
        {"one key", {700}, Latencies{700, 700, 1}},
        {"an odd count, unsorted", {9000, 100, 4000}, Latencies{4000, 9000, 3}},
        {"an even count: the lower middle", {300, 100, 400, 200}, Latencies{200, 400, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summarize_latencies(c.us), c.summary);
    }
}

TEST(WindowSpeed, StepsByPowersOfTwoWithinTheLimits) {
    std::vector<double> up;
    // The loop counts entries instead of testing for the limit, because a step at the limit
    // returns the limit: the doubled 100 at the end shows it. The doubles are compared exactly,
    // which works as powers of two have no rounding and the ends equal the literals 0.1 and 100.
    for (double s = 0.1; up.size() < 13; s = next_speed(s, true)) up.push_back(s);
    EXPECT_EQ(up, (std::vector<double>{0.1, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 100, 100}));
    std::vector<double> down;
    for (double s = 100; down.size() < 13; s = next_speed(s, false)) down.push_back(s);
    EXPECT_EQ(down, (std::vector<double>{100, 64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.125, 0.1, 0.1}));
    // A speed given on the command line between the steps goes to its neighbours.
    EXPECT_EQ(next_speed(3, true), 4);
    EXPECT_EQ(next_speed(3, false), 2);
    EXPECT_EQ(next_speed(0.3, false), 0.25);
}

TEST(WindowTitle, SaysSpeedEndAndNotices) {
    struct Case {
        TitleState state;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"galton", 1.0, false, 0, "", ""}, "galton"},
        {{"galton", 2.0, false, 0, "", ""}, "galton - speed 2x"},
        {{"hats", 0.125, false, 0, "", ""}, "hats - speed 0.125x"},
        {{"galton", 1.0, true, 0, "", ""}, "galton - program ended"},
        {{"hats", 4.0, true, 255, "", ""}, "hats - program ended, exit code 255"},
        {{"galton", 1.0, false, 0, "saved galton-20261222-101502.png", ""}, "galton - saved galton-20261222-101502.png"},
        {{"dice", 1.0, true, 106, "saved x.png", ""}, "dice - program ended, exit code 106 - saved x.png"},
        // The lesson's name before the program's, in every state.
        {{"hats", 1.0, false, 0, "", "Il problema dei cappelli"}, "Il problema dei cappelli \u2014 hats"},
        {{"galton - seed 5", 2.0, false, 0, "", "Piano di Galton"}, "Piano di Galton \u2014 galton - seed 5 - speed 2x"},
        {{"hats - seed 5", 1.0, true, 255, "", "Il problema dei cappelli"},
         "Il problema dei cappelli \u2014 hats - seed 5 - program ended, exit code 255"},
        {{"dice", 1.0, false, 0, "saved /tmp/dice.png", "Lancio simultaneo di due dadi"},
         "Lancio simultaneo di due dadi \u2014 dice - saved /tmp/dice.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(window_title(c.state), c.expected);
}

// The pictures folder that user-dirs.dirs names: $HOME/... or an absolute
// path, in double quotes with shell escapes; anything else names none, and
// the last line for it counts.
TEST(WindowFiles, ThePicturesFolderFromUserDirs) {
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\nXDG_PICTURES_DIR=\"$HOME/Immagini\"\n", "/home/anna/Immagini"},
        {"# a comment\nXDG_PICTURES_DIR=\"/srv/foto di classe\"", "/srv/foto di classe"},
        {"XDG_PICTURES_DIR=\"$HOME/Le \\\"mie\\\" foto\"", "/home/anna/Le \"mie\" foto"},
        {"XDG_PICTURES_DIR=\"$HOME\"", "/home/anna"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"", "/home/anna/b"},
        {"XDG_PICTURES_DIR=\"Immagini\"", ""},           // relative: not a form the file may hold
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"", ""},
        {"XDG_PICTURES_DIR=$HOME/Immagini", ""},           // unquoted
        {"  XDG_PICTURES_DIR=\"$HOME/x\"", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Musica\"", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pictures_folder_named(c.text, "/home/anna"), c.folder) << c.text;
}

// The folder F12 saves in, as its message names it: an absolute path even
// where no pictures folder is named (a window started from the menu runs in
// a folder nobody chose, and "./hats-....png" would not say which), and the
// configuration's file read only where it is a regular file (a FIFO there
// held the window still at F12).
TEST(WindowFiles, ThePicturesFolderIsAFolderThatSaysWhere) {
    namespace fs = std::filesystem;
    const testing_support::TempFolder made("pc_window_config_");
    const fs::path config = made.path();
    fs::create_directories(config / "Immagini");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    EXPECT_EQ(pictures_folder(), fs::current_path().string()) << "no user-dirs.dirs";
    ASSERT_EQ(mkfifo((config / "user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(pictures_folder(), fs::current_path().string()) << "user-dirs.dirs a FIFO";
    fs::remove(config / "user-dirs.dirs");
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (config / "Immagini").string() << "\"\n";
    EXPECT_EQ(pictures_folder(), (config / "Immagini").string());

    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

// The window's icon: a PNG that is a regular file of an icon's size; a FIFO
// under its name is not waited on (it held the window still, deaf to
// signals), and a picture far larger than an icon is none.
TEST(WindowFiles, TheIconIsReadOnlyFromARegularFileOfAnIconsSize) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("pc_window_icon_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto write_png = [&](const char* name, int width, int height) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0x55);
        EXPECT_TRUE(png_image_write_to_file(&image, (folder / name).c_str(), 0, pixels.data(), 0, nullptr));
    };
    write_png("icon.png", 48, 48);
    write_png("huge.png", 4096, 1);
    std::ofstream(folder / "garbage.png") << "not a picture";
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);

    const std::optional<Icon> icon = read_icon((folder / "icon.png").string());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size, (Size{48, 48}));
    EXPECT_EQ(icon->rgba.size(), 48u * 48 * 4);
    for (const char* name : {"huge.png", "garbage.png", "fifo.png", "missing.png"}) {
        EXPECT_FALSE(read_icon((folder / name).string())) << name;
    }
    fs::remove_all(folder);
}

// F12's pictures: a new file each time, never over one that is there, and
// whole under its name.
TEST(WindowFiles, ASavedPictureNeverReplacesAFile) {
    namespace fs = std::filesystem;
    const testing_support::TempFolder made("pc_window_files_");
    const fs::path folder = made.path();
    std::ofstream(folder / "hats-1.png") << "the teacher's own";
    std::ofstream(folder / "hats-1-3.png") << "another";
    std::string error;
    std::vector<std::string> saved;
    for (const char* bytes : {"one", "two", "three"}) saved.push_back(save_new_file(folder.string(), "hats-1.png", bytes, error));
    EXPECT_EQ(saved, (std::vector<std::string>{(folder / "hats-1-2.png").string(), (folder / "hats-1-4.png").string(),
                                               (folder / "hats-1-5.png").string()}))
        << error;
    const auto content = [&](const char* name) {
        std::ifstream in(folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(content("hats-1.png"), "the teacher's own");
    EXPECT_EQ(content("hats-1-3.png"), "another");
    EXPECT_EQ(content("hats-1-2.png"), "one");
    EXPECT_EQ(content("hats-1-5.png"), "three");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 5) << "no temporary left";
    EXPECT_EQ(save_new_file((folder / "no such folder").string(), "x.png", "x", error), "");
    EXPECT_FALSE(error.empty());
}

TEST(WindowTitle, PicturesAreNamedAfterTheProgramAndTheTime) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 11 is December. The single-digit second
    // checks the padding: 2 is written 02.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 10;
    t.tm_min = 15;
    t.tm_sec = 2;
    EXPECT_EQ(screenshot_name("galton", t), "galton-20261222-101502.png");
}

// --- Refused without a display ----------------------------------------------

TEST(WindowHost, AskedForWithoutADisplayIsRefusedInOneLine) {
    // The variables are removed for the child process alone, so the test gives the same result on
    // a desktop. SDL_VIDEODRIVER goes too, since a value such as dummy would let SDL start without
    // a display.
    const auto r = testing_support::run_command({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                                 "SDL_VIDEODRIVER", testing_support::bin_path("galton"), "--window"});
    EXPECT_EQ(r.exit_code, 2);
    // Must come before the next check. For an empty text find returns npos and size() - 1 wraps
    // round to that same value, so the comparison would hold.
    ASSERT_FALSE(r.stderr_text.empty());
    // The first line end is also the last character: one line, and a finished one.
    EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << r.stderr_text;
    // Searching backwards from position 0 can match just at the start, so this tests the prefix.
    EXPECT_EQ(r.stderr_text.rfind("galton: ", 0), 0u) << r.stderr_text;
}

}  // namespace
