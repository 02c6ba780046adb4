// The emulated PC: text output, the graphics screens, drawing, keyboard.
#include "machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "font8x8.h"

namespace pc {
namespace {

// Coordinates are signed, so the same type holds screen positions, offsets from a centre and
// places off the screen. The equality lets whole vectors of points be compared with EXPECT_EQ, and
// the stream operator makes a failure, or SCOPED_TRACE(p), print as (x,y).
struct Point {
    int x;
    int y;
    friend bool operator==(Point, Point) = default;
    friend std::ostream& operator<<(std::ostream& os, Point p) { return os << '(' << p.x << ',' << p.y << ')'; }
};

// Every pixel of the screen that is not 0, row by row.
std::vector<Point> lit_pixels(const Machine& m) {
    // The loop order is part of the result. Tests compare this vector element by element, so an
    // expected list must also run by y and then by x, either written that way or sorted by
    // around().
    std::vector<Point> lit;
    for (int y = 0; y < m.height(); ++y) {
        for (int x = 0; x < m.width(); ++x) {
            // The pixel's value is dropped here and only "not 0" survives. A test that also cares
            // which colour was drawn has to add count_pixels or pixel.
            if (m.pixel(x, y) != 0) lit.push_back({x, y});
        }
    }
    return lit;
}

// Counts an exact value, so 0 counts the unlit pixels and a colour counts only itself. The value
// must be the one a pixel holds after masking, not the colour passed to a drawing call: colour 3
// on the two-colour screen is stored as 1.
int count_pixels(const Machine& m, std::uint8_t value) {
    int n = 0;
    for (int y = 0; y < m.height(); ++y) {
        for (int x = 0; x < m.width(); ++x) n += m.pixel(x, y) == value ? 1 : 0;
    }
    return n;
}

// Points given relative to a centre, listed row by row as lit_pixels does.
std::vector<Point> around(Point centre, std::vector<Point> offsets) {
    std::vector<Point> points;
    for (Point o : offsets) points.push_back({centre.x + o.x, centre.y + o.y});
    // Sorting by y and then x gives the order of lit_pixels. It has to come before the unique
    // below, which removes only equal neighbours. Duplicates are normal input here, since
    // mirrored() repeats points on the axes and the diagonals.
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The points of an octant (a, b) mirrored into all eight octants.
std::vector<Point> mirrored(std::vector<Point> octant) {
    // Each input point gives eight entries, with repeats where mirror images coincide: (1, 0)
    // gives eight entries but four different points, and (2, 2) does the same. The result is
    // neither sorted nor free of duplicates, so it goes through around() before it is compared.
    std::vector<Point> all;
    for (Point p : octant) {
        for (int sx : {-1, 1}) {
            for (int sy : {-1, 1}) {
                all.push_back({sx * p.x, sy * p.y});
                all.push_back({sx * p.y, sy * p.x});
            }
        }
    }
    return all;
}

// Pixels drawn as text art: 'X' lit, '.' not, the top left at `origin`.
std::vector<Point> from_art(Point origin, const std::vector<std::string>& rows) {
    // Walking the art by row and then by column already yields the order of lit_pixels, so one
    // drawing can be compared without sorting. The string index is added to x and the row index to
    // y.
    std::vector<Point> points;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c] == 'X') points.push_back({origin.x + static_cast<int>(c), origin.y + static_cast<int>(r)});
        }
    }
    return points;
}

// Sends the text byte by byte, so control codes in it act as they do for write_char. The cast
// keeps codes above 127 in 0..255 where char is signed.
void write(Machine& m, const std::string& text) {
    for (char c : text) m.write_char(static_cast<std::uint8_t>(c));
}

// --- Power-on and text output --------------------------------------------

TEST(MachineStart, IsAColourTextScreenWithBlankCellsAndYellowOnBlack) {
    Machine m;
    EXPECT_EQ(m.mode(), VideoMode::Text80);
    EXPECT_EQ(m.text_attribute(), 0x0E);
    EXPECT_EQ(m.cursor_column(), 1);
    EXPECT_EQ(m.cursor_row(), 1);
    EXPECT_TRUE(m.cursor_visible());
    EXPECT_EQ(m.palette_size(), 16);
    for (int row = 1; row <= 25; ++row) {
        // The blank cells hold attribute 0x07 while new characters are written in 0x0E, so a cell
        // never written can be told from a blank written later. Other tests compare with Cell{},
        // which is this same power-on cell.
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(m.cell(column, row), (Cell{' ', 0x07}));
    }
    EXPECT_FALSE(m.key_waiting());
    EXPECT_FALSE(m.break_pending());
}

TEST(MachineText, CharacterTakesTheAttributeAndMovesTheCursor) {
    Machine m;
    // Text positions count from 1 and take the column first. Two characters from column 10 fill
    // columns 10 and 11 and leave the cursor at 12.
    m.goto_xy(10, 5);
    write(m, "Ab");
    EXPECT_EQ(m.cell(10, 5), (Cell{'A', 0x0E}));
    EXPECT_EQ(m.cell(11, 5), (Cell{'b', 0x0E}));
    EXPECT_EQ(m.grid_char(11, 5), 'b');
    EXPECT_EQ(m.cursor_column(), 12);
    EXPECT_EQ(m.cursor_row(), 5);
}

TEST(MachineText, WrapsPastColumn80ToColumn1OfTheNextRow) {
    Machine m;
    m.goto_xy(79, 3);
    // The y lands in column 80 and the cursor moves at once to column 1 of row 4, where the z
    // goes. That leaves the cursor in column 2.
    write(m, "xyz");
    EXPECT_EQ(m.cell(79, 3).ch, 'x');
    EXPECT_EQ(m.cell(80, 3).ch, 'y');
    EXPECT_EQ(m.cell(1, 4).ch, 'z');
    EXPECT_EQ(m.cursor_column(), 2);
    EXPECT_EQ(m.cursor_row(), 4);
}

TEST(MachineText, CarriageReturnLineFeedAndBackspace) {
    struct Case {
        const char* name;
        std::string text;
        int column, row;  // cursor afterwards, starting from (5, 3)
    };
    // Each case starts on a fresh machine at (5, 3), so the expected cursor is the effect of that
    // text alone. In the case that stops at column 1 the carriage return comes first, so both
    // backspaces are tried at the left edge.
    const Case cases[] = {
        {"carriage return", "\r", 1, 3},
        {"line feed keeps the column", "\n", 5, 4},
        {"line end", "\r\n", 1, 4},
        {"backspace", "\b", 4, 3},
        {"backspace stops at column 1", "\r\b\b", 1, 3},
        {"bell does not move", "\a", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.goto_xy(5, 3);
        write(m, c.text);
        EXPECT_EQ(m.cursor_column(), c.column);
        EXPECT_EQ(m.cursor_row(), c.row);
    }
}

TEST(MachineText, ControlCodesWriteNothing) {
    Machine m;
    write(m, "abc");
    m.goto_xy(2, 1);
    // From (2, 1) the backspace steps onto the a, the carriage return stays in column 1, the line
    // feed goes to row 2 and the bell stays there. The backspace must not erase the a, and row 2
    // must keep its power-on cells, attribute included.
    write(m, "\b\r\n\a");
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(m.cell(column, 1).ch, "abc"[column - 1]);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(m.cell(column, 2), Cell{});
}

TEST(MachineText, BellCountsWithoutChangingTheScreen) {
    Machine m;
    const std::uint64_t version = m.version();
    write(m, "\a\a\a");
    EXPECT_EQ(m.bells(), 3u);
    EXPECT_EQ(m.version(), version);
    EXPECT_EQ(m.cell(1, 1), Cell{});
}

TEST(MachineText, OtherControlCodesAreWrittenAsGlyphs) {
    // Only 7, 8, 10 and 13 act as controls. Everything else, Tab (9), form feed (12) and escape
    // (27) included, fills a cell and advances the cursor by one.
    for (int code : {0, 1, 9, 11, 12, 26, 27, 31, 127, 255}) {
        SCOPED_TRACE(code);
        Machine m;
        m.write_char(static_cast<std::uint8_t>(code));
        EXPECT_EQ(m.cell(1, 1), (Cell{static_cast<std::uint8_t>(code), 0x0E}));
        EXPECT_EQ(m.cursor_column(), 2);
        EXPECT_EQ(m.bells(), 0u);
    }
}

TEST(MachineText, LineFeedOnRow25ScrollsTheWindowUp) {
    Machine m;
    m.goto_xy(1, 1);
    write(m, "top");
    m.goto_xy(1, 2);
    write(m, "second");
    m.goto_xy(1, 25);
    write(m, "bottom");
    // The background changes only after the three words are written. The row that scrolls in then
    // shows 0x2E while the moved rows keep 0x0E, which tells a freshly blanked row from one that
    // was copied.
    m.text_background(2);
    write(m, "\n");
    EXPECT_EQ(m.cell(1, 1).ch, 's');  // row 2 moved to row 1, row 1 gone
    EXPECT_EQ(m.cell(1, 24).ch, 'b');
    EXPECT_EQ(m.cell(1, 24).attr, 0x0E);
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(m.cell(column, 25), (Cell{' ', 0x2E}));
    // The six letters of "bottom" left the cursor in column 7, and a line feed keeps the column
    // even when it scrolls.
    EXPECT_EQ(m.cursor_column(), 7);
    EXPECT_EQ(m.cursor_row(), 25);
}

TEST(MachineText, CharacterInTheLastCellScrollsAtOnce) {
    Machine m;
    m.goto_xy(1, 2);
    write(m, "k");
    m.goto_xy(80, 25);
    // Writing to (80, 25) advances the cursor past the last cell, and the scroll happens within
    // that same call rather than at the next character. So the z is already on row 24 and the k on
    // row 1 before anything else is written.
    write(m, "z");
    EXPECT_EQ(m.cell(1, 1).ch, 'k');
    EXPECT_EQ(m.cell(80, 24).ch, 'z');
    EXPECT_EQ(m.cursor_column(), 1);
    EXPECT_EQ(m.cursor_row(), 25);
}

TEST(MachineText, ClrScrFillsWithBlanksInTheTextAttribute) {
    Machine m;
    write(m, "hello");
    // Attribute 0x2E is background 2 in the high digit with the yellow 0x0E left below it. The
    // clear must use this current attribute, not the 0x07 of the power-on cells.
    m.text_background(2);
    m.goto_xy(40, 12);
    m.clr_scr();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(m.cell(column, row), (Cell{' ', 0x2E}));
    }
    EXPECT_EQ(m.cursor_column(), 1);
    EXPECT_EQ(m.cursor_row(), 1);
}

TEST(MachineText, GotoXYOutsideTheWindowIsIgnored) {
    // One bad coordinate is enough to drop the whole move: {0, 1} has a valid row, yet the row
    // must not change either. The last pair holds the extremes of int, which must be refused like
    // any other value outside the window.
    const Point outside[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}, {INT_MAX, INT_MIN}};
    for (Point p : outside) {
        SCOPED_TRACE(p);
        Machine m;
        m.goto_xy(7, 8);
        m.goto_xy(p.x, p.y);
        EXPECT_EQ(m.cursor_column(), 7);
        EXPECT_EQ(m.cursor_row(), 8);
    }
    Machine m;
    m.goto_xy(80, 25);
    EXPECT_EQ(m.cursor_column(), 80);
    EXPECT_EQ(m.cursor_row(), 25);
}

TEST(MachineText, TextBackgroundReplacesBits4To6WithColourAnd7) {
    struct Case {
        int colour;
        std::uint8_t attribute;
    };
    // The colour is cut to its low three bits before it is placed: 10 becomes 2 and gives 0x2E, 8
    // becomes 0 and gives 0x0E, and -1 becomes 7 and gives 0x7E.
    const Case cases[] = {{0, 0x0E}, {2, 0x2E}, {7, 0x7E}, {8, 0x0E}, {10, 0x2E}, {-1, 0x7E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        Machine m;
        // Starting from background 5 shows that the old bits are replaced. If the new colour were
        // merely or-ed in, colour 0 would leave 0x5E instead of 0x0E.
        m.text_background(5);
        m.text_background(c.colour);
        EXPECT_EQ(m.text_attribute(), c.attribute);
    }
}

// --- Graphics screens ----------------------------------------------------

TEST(MachineGraphics, ModeSwitchClearsScreenAndGridAndHomesTheCursor) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "four-colour" : "two-colour");
        Machine m;
        // The machine is already on the two-colour screen when the switch comes, so the second
        // hires() checks that choosing the current mode again clears just as a change of mode
        // does.
        m.hires();
        m.draw(0, 0, 300, 199, 1);
        write(m, "abc");
        m.goto_xy(30, 20);
        if (colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        EXPECT_EQ(m.mode(), colour ? VideoMode::ColorGraph : VideoMode::HiRes);
        EXPECT_EQ(m.width(), colour ? 320 : 640);
        EXPECT_EQ(m.height(), 200);
        EXPECT_TRUE(lit_pixels(m).empty());
        EXPECT_EQ(m.grid_char(1, 1), ' ');
        EXPECT_EQ(m.cursor_column(), 1);
        EXPECT_EQ(m.cursor_row(), 1);
        EXPECT_FALSE(m.cursor_visible());
        EXPECT_EQ(m.text_attribute(), 0x0E);
    }
}

TEST(MachineGraphics, TwoAndSixteenColourPalettes) {
    Machine m;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.palette_colour(i), kTextColours[static_cast<std::size_t>(i)]);
    EXPECT_EQ(kTextColours[6], (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
    EXPECT_EQ(kTextColours[14], (Rgb{0xFF, 0xFF, 0x55}));
    m.hires();
    ASSERT_EQ(m.palette_size(), 2);
    EXPECT_EQ(m.palette_colour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(m.palette_colour(1), (Rgb{0xFF, 0xFF, 0xFF}));
    // The call is ignored outside the four-colour screen: colour 1 stays white, and
    // palette_number() stays at -1, its value while no palette has been chosen.
    m.palette(1);  // four-colour screen only
    EXPECT_EQ(m.palette_colour(1), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(m.palette_number(), -1);
}

TEST(MachineGraphics, FourColourPalettes) {
    constexpr Rgb kGreen{0x00, 0xAA, 0x00}, kRed{0xAA, 0x00, 0x00}, kBrown{0xAA, 0x55, 0x00};
    constexpr Rgb kCyan{0x00, 0xAA, 0xAA}, kMagenta{0xAA, 0x00, 0xAA}, kGrey{0xAA, 0xAA, 0xAA};
    constexpr Rgb kLightGreen{0x55, 0xFF, 0x55}, kLightRed{0xFF, 0x55, 0x55}, kYellow{0xFF, 0xFF, 0x55};
    constexpr Rgb kLightCyan{0x55, 0xFF, 0xFF}, kLightMagenta{0xFF, 0x55, 0xFF}, kWhite{0xFF, 0xFF, 0xFF};
    struct Case {
        int n;
        Rgb one, two, three;
    };
    // Numbers 0 to 3 name four different palettes. Above 3 only odd or even counts: 4 and 100 look
    // like 2, and 5 and 7 look like 3. The number itself is kept as given, so palette_number()
    // returns 100, not 2.
    const Case cases[] = {
        {0, kGreen, kRed, kBrown},
        {1, kCyan, kMagenta, kGrey},
        {2, kLightGreen, kLightRed, kYellow},
        {3, kLightCyan, kLightMagenta, kWhite},
        {4, kLightGreen, kLightRed, kYellow},
        {5, kLightCyan, kLightMagenta, kWhite},
        {7, kLightCyan, kLightMagenta, kWhite},
        {100, kLightGreen, kLightRed, kYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Machine m;
        m.graph_color_mode();
        m.palette(c.n);
        ASSERT_EQ(m.palette_size(), 4);
        EXPECT_EQ(m.palette_number(), c.n);
        EXPECT_EQ(m.palette_colour(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(m.palette_colour(1), c.one);
        EXPECT_EQ(m.palette_colour(2), c.two);
        EXPECT_EQ(m.palette_colour(3), c.three);
    }
}

TEST(MachineGraphics, GraphColorModeHasItsOwnColoursAndANegativePaletteIsIgnored) {
    Machine m;
    m.graph_color_mode();
    EXPECT_EQ(m.palette_colour(1), (Rgb{0x00, 0xAA, 0x00}));
    EXPECT_EQ(m.palette_colour(3), (Rgb{0xAA, 0x55, 0x00}));
    m.palette(4);
    // A negative number is dropped, not reduced to a valid palette, so the 4 set just before stays
    // in force.
    m.palette(-2);
    EXPECT_EQ(m.palette_number(), 4);
    EXPECT_EQ(m.palette_colour(3), (Rgb{0xFF, 0xFF, 0x55}));
    m.graph_color_mode();  // back to its own colours
    EXPECT_EQ(m.palette_colour(3), (Rgb{0xAA, 0x55, 0x00}));
}

TEST(MachineGraphics, ColourKeepsTheBitsAPixelHolds) {
    struct Case {
        bool four_colour;
        int colour;
        std::uint8_t value;
    };
    // A pixel holds one bit on the two-colour screen and two bits on the other, and the colour is
    // cut to fit. So 2 draws as 0 and 3 as 1 on the first, while 5 draws as 1 and 6 as 2 on the
    // second. -1 has every bit set and gives the highest value of either screen.
    const Case cases[] = {{false, 1, 1}, {false, 2, 0}, {false, 3, 1}, {false, -1, 1},
                          {true, 3, 3},  {true, 5, 1},  {true, 6, 2},  {true, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        Machine m;
        if (c.four_colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        m.plot(10, 10, c.colour);
        m.draw(0, 20, 5, 20, c.colour);
        EXPECT_EQ(m.pixel(10, 10), c.value);
        EXPECT_EQ(m.pixel(5, 20), c.value);
    }
}

TEST(MachineGraphics, DrawingOnTheTextScreenDoesNothing) {
    Machine m;
    write(m, "x");
    // Taken after the character is written, so the checks below see only what the four drawing
    // calls do. They must change neither the version nor a cell, and pixel() reads 0 on the text
    // screen.
    const std::uint64_t version = m.version();
    m.plot(1, 1, 1);
    m.draw(0, 0, 100, 100, 1);
    m.circle(50, 50, 3, 1);
    m.fill_shape(50, 50, 1, 3);
    EXPECT_EQ(m.version(), version);
    EXPECT_EQ(m.pixel(1, 1), 0);
    EXPECT_EQ(m.cell(1, 1), (Cell{'x', 0x0E}));
    EXPECT_EQ(m.cell(2, 1), Cell{});
}

// --- Draw ----------------------------------------------------------------

TEST(MachineDraw, StepsAlongTheLongerAxisWithHalvesTowardsTheStart) {
    struct Case {
        const char* name;
        Point from, to;
        std::vector<Point> pixels;  // row by row
    };
    // From (0,0) to (4,2) the exact y values are 0, 0.5, 1, 1.5 and 2, and a half goes towards the
    // start, giving 0, 0, 1, 1, 2. Drawn from (4,2) the halves at x = 3 and x = 1 go up to 2 and
    // 1, so the two directions set different pixels. In the (6,1) cases only x = 3 is an exact
    // half, and only that pixel depends on the direction.
    const Case cases[] = {
        {"shallow: 0.5 and 1.5 round towards the start", {0, 0}, {4, 2},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"shallow reversed: halves go the other way", {4, 2}, {0, 0},
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep", {0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"steep reversed", {2, 4}, {0, 0}, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"one half among thirds", {0, 0}, {6, 1},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}}},
        {"one half among thirds, reversed", {6, 1}, {0, 0},
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {"equal extents step along x", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"equal extents, rising", {3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"a point", {2, 2}, {2, 2}, {{2, 2}}},
        {"horizontal, right to left", {4, 1}, {1, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"vertical, upwards", {0, 3}, {0, 1}, {{0, 1}, {0, 2}, {0, 3}}},
    };
    // Far enough from the edges that no case is clipped, so a difference can only come from the
    // stepping and rounding.
    const Point origin{100, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.hires();
        m.draw(origin.x + c.from.x, origin.y + c.from.y, origin.x + c.to.x, origin.y + c.to.y, 1);
        EXPECT_EQ(lit_pixels(m), around(origin, c.pixels));
    }
}

TEST(MachineDraw, LeavesOutPixelsOffTheScreenAtEveryEdge) {
    struct Case {
        const char* name;
        bool four_colour;
        Point from, to;
        std::vector<Point> pixels;
    };
    // Both ends of a visible run are tested inclusively: 639 or 319 is still drawn and the next
    // column is not. In the diagonal case x = 1 is five steps from the start, a rise of 2.5 that
    // rounds to 2, so y = -2 + 2 = 0.
    const Case cases[] = {
        {"left", false, {-3, 5}, {2, 5}, {{0, 5}, {1, 5}, {2, 5}}},
        {"top", false, {7, -3}, {7, 1}, {{7, 0}, {7, 1}}},
        {"right, 640 wide", false, {637, 9}, {642, 9}, {{637, 9}, {638, 9}, {639, 9}}},
        {"right, 320 wide", true, {317, 9}, {322, 9}, {{317, 9}, {318, 9}, {319, 9}}},
        {"bottom", true, {3, 197}, {3, 203}, {{3, 197}, {3, 198}, {3, 199}}},
        // The clipped part keeps the rounding of the whole line.
        {"diagonal from off the top left", false, {-4, -2}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"entirely off the screen", true, {320, 0}, {400, 199}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        if (c.four_colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        // Colour 3 lights a pixel on either screen, as 3 with four colours and as 1 with two.
        m.draw(c.from.x, c.from.y, c.to.x, c.to.y, 3);
        EXPECT_EQ(lit_pixels(m), c.pixels);
    }
}

TEST(MachineDraw, ExtremeCoordinatesDrawOnlyWhatIsOnTheScreen) {
    Machine m;
    m.hires();
    // The distance between the ends is 2^32 - 1, which does not fit in an int, so the extents need
    // wider arithmetic. Exactly the 640 pixels of row 0 may be lit.
    m.draw(INT_MIN, 0, INT_MAX, 0, 1);
    EXPECT_EQ(count_pixels(m, 1), 640);
    m.hires();
    m.draw(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);  // x = y all the way
    // The screen is 200 rows high, so the line x = y leaves it at the bottom after (199, 199),
    // long before the right edge.
    EXPECT_EQ(count_pixels(m, 1), 200);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(m.pixel(i, i), 1) << i;
}

TEST(MachinePlot, SetsOnePixelAndLeavesOutOffScreenOnes) {
    Machine m;
    m.graph_color_mode();
    m.plot(319, 199, 2);
    // An off-screen point must be dropped, not wrapped into a neighbouring row. These are drawn in
    // colour 1 and the corner pixel in 2, so a stray write adds a point to the list or changes the
    // corner's value.
    for (Point p : std::vector<Point>{{-1, 0}, {0, -1}, {320, 0}, {0, 200}, {INT_MIN, INT_MAX}}) m.plot(p.x, p.y, 1);
    EXPECT_EQ(lit_pixels(m), (std::vector<Point>{{319, 199}}));
    EXPECT_EQ(m.pixel(319, 199), 2);
}

// --- Circle --------------------------------------------------------------

TEST(MachineCircle, RadiusThreeGivesExactlySixteenPoints) {
    Machine m;
    m.graph_color_mode();
    m.circle(100, 100, 3, 2);
    // The rule starts at (3,0). For b = 1, 8/3 rounds to 3 and a = (3 + 3) div 2 = 3; for b = 2,
    // 5/3 rounds to 2 and a = (3 + 2) div 2 = 2; for b = 3, a falls to 1 and the octant ends.
    // Mirrored, (3,0) gives 4 points, (3,1) gives 8 and (2,2) gives 4, which makes 16.
    const std::vector<Point> expected = around(
        {100, 100}, {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 1}, {3, -1}, {-3, 1}, {-3, -1},
                     {1, 3}, {-1, 3}, {1, -3}, {-1, -3}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2}});
    ASSERT_EQ(expected.size(), 16u);
    EXPECT_EQ(lit_pixels(m), expected);
    EXPECT_EQ(count_pixels(m, 2), 16);
}

TEST(MachineCircle, FollowsTheNewtonStepForOtherRadii) {
    struct Case {
        int r;
        std::vector<Point> octant;  // (a, b) pairs set, mirrored eight ways
    };
    // For r = 5 the quotients for b = 1, 2 and 3 are 4.8, 4.2 and 4, rounded to 5, 4 and 4, so a
    // runs 5, 5, 4, 4. At b = 4 the quotient 2.25 gives 2 and a = (4 + 2) div 2 = 3, which is
    // below b, so no further pair is set.
    const Case cases[] = {
        {1, {{1, 0}}},
        // b = 1: q = 3/2 = 1.5 rounds down to 1, a = (2 + 1) div 2 = 1.
        {2, {{2, 0}, {1, 1}}},
        {5, {{5, 0}, {5, 1}, {4, 2}, {4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        Machine m;
        m.hires();
        m.circle(50, 60, c.r, 1);
        EXPECT_EQ(lit_pixels(m), around({50, 60}, mirrored(c.octant)));
    }
}

TEST(MachineCircle, RadiusZeroSetsTheCentreAndANegativeOneNothing) {
    Machine m;
    m.hires();
    m.circle(20, 30, 0, 1);
    EXPECT_EQ(lit_pixels(m), (std::vector<Point>{{20, 30}}));
    // Switching to the same mode clears the picture, so the centre pixel of the first circle
    // cannot hide a pixel drawn by the second.
    m.hires();
    m.circle(20, 30, -3, 1);
    EXPECT_TRUE(lit_pixels(m).empty());
}

TEST(MachineCircle, LeavesOutPointsOffTheScreen) {
    Machine m;
    m.hires();
    // With its centre in a corner, only the quarter that points into the screen remains: 5 of the
    // 16 points, counting those on the two edges. The second circle checks the opposite corner at
    // the narrower width.
    m.circle(0, 0, 3, 1);
    EXPECT_EQ(lit_pixels(m), around({0, 0}, {{3, 0}, {0, 3}, {3, 1}, {1, 3}, {2, 2}}));
    m.graph_color_mode();
    m.circle(319, 199, 3, 1);
    EXPECT_EQ(lit_pixels(m), around({319, 199}, {{-3, 0}, {0, -3}, {-3, -1}, {-1, -3}, {-2, -2}}));
}

// The whole octant by the rule, row by row until a < b, with no shortcut:
// every point that lands on the screen.
std::vector<Point> circle_by_the_rule(int x, int y, int r, int width) {
    // A second, plain calculation to compare Machine::circle with. The width is a parameter, while
    // the height of 200 is common to both graphics screens. The radius must be at least 1, because
    // a starts at r and is used as a divisor.
    std::vector<Point> points;
    // The clipping comes after the 64-bit sum, so mirror images far off the screen are discarded
    // as single points and never cut the walk short.
    const auto keep = [&](std::int64_t px, std::int64_t py) {
        if (px >= 0 && px < width && py >= 0 && py < 200) points.push_back({static_cast<int>(px), static_cast<int>(py)});
    };
    const std::int64_t rr = std::int64_t{r} * r;
    std::int64_t a = r, b = 0;
    // The pair is kept before the step, so (r, 0) is always included, and the octant ends at the
    // first row where a falls below b. While the loop runs a is at least 1, so the division below
    // is defined.
    while (a >= b) {
        for (const std::int64_t sa : {a, -a}) {
            for (const std::int64_t sb : {b, -b}) {
                keep(x + sa, y + sb);
                keep(x + sb, y + sa);
            }
        }
        ++b;
        // q = (r^2 - b^2) / a, exact halves down: the least q with 2qa >= 2(r^2 - b^2) - a.
        const std::int64_t n = 2 * (rr - b * b) - a, d = 2 * a;
        // This is n / d rounded up. For r = 2 and b = 1, n = 4 and d = 4 give (4 + 3) / 4 = 1, so
        // 1.5 went down. A negative n needs its own branch because C++ division truncates towards
        // zero: for -4 / 2 the first form would give -3 / 2 = -1 instead of -2, while plain
        // truncation already rounds up.
        const std::int64_t q = n >= 0 ? (n + d - 1) / d : -((-n) / d);
        // The new a is the mean of the old a and the quotient with any half dropped, as in (5 + 4)
        // / 2 = 4 for r = 5 at b = 2. Each row starts from the previous row's a, so the rows have
        // to be computed in order.
        a = (a + q) / 2;
    }
    std::sort(points.begin(), points.end(), [](Point p, Point q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;  // row by row, as lit_pixels lists them
}

// Rows that can no longer reach the screen are not computed; what is drawn
// stays what the whole octant would draw, for centres on, near and far off
// the screen.
TEST(MachineCircle, LargeRadiiDrawWhatTheWholeOctantWould) {
    struct Case {
        int x, y, r;
    };
    // The radii around (320, 100) sit at the turning points: 99 fits entirely, 100 puts its lowest
    // row at y = 200, just off the screen, 330 leaves the screen on all four sides but is shorter
    // than the distance of about 335 to the corners, and 400 is longer than that. The other
    // centres lie in corners or outside, so the arcs come in from different sides.
    const Case cases[] = {
        {320, 100, 99},   {320, 100, 100},  {320, 100, 101},  {320, 100, 330},  {320, 100, 400},
        {0, 0, 639},      {0, 0, 700},      {639, 199, 660},  {-500, 100, 700}, {100, -400, 450},
        {1200, 50, 900},  {-3000, -3000, 4300}, {320, 5000, 5050}, {-100, 100, 3000}, {700, 250, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.r);
        Machine m;
        m.hires();
        m.circle(c.x, c.y, c.r, 1);
        const std::vector<Point> expected = circle_by_the_rule(c.x, c.y, c.r, 640);
        EXPECT_EQ(lit_pixels(m), expected);
    }
}

// --- FillShape -----------------------------------------------------------

const std::vector<std::string> kDisc = {
    "..XXX..",
    ".XXXXX.",
    "XXXXXXX",
    "XXXXXXX",
    "XXXXXXX",
    ".XXXXX.",
    "..XXX..",
};

TEST(MachineFill, PinOfGaltonIsASolidDisc) {
    Machine m;
    m.graph_color_mode();
    m.circle(40, 30, 3, 1);
    // The border colour 3 is nowhere on the screen, so only the outline in the fill's own colour
    // holds the fill. The disc has 3 + 5 + 7 + 7 + 7 + 5 + 3 = 37 pixels.
    m.fill_shape(40, 30, 1, 3);  // stops at its own fill colour, the outline
    EXPECT_EQ(lit_pixels(m), from_art({37, 27}, kDisc));
    EXPECT_EQ(count_pixels(m, 1), 37);
}

TEST(MachineFill, BallFlashLeavesNothingBehindAndSparesItsNeighbours) {
    Machine m;
    m.graph_color_mode();
    m.palette(4);
    m.circle(150, 26, 3, 1);  // a pin, 10 pixels from the ball
    m.fill_shape(150, 26, 1, 3);
    // The picture with the pin alone is kept as the reference. It must come back exactly once the
    // ball is erased.
    const std::vector<Point> pin = lit_pixels(m);

    m.circle(160, 26, 3, 1);
    m.fill_shape(160, 26, 1, 1);
    std::vector<Point> with_ball = pin;
    for (Point p : from_art({157, 23}, kDisc)) with_ball.push_back(p);
    // The ball's points were appended after the pin's, although the two share rows 23 to 29.
    // Passing the list through around() with a centre of (0, 0) moves nothing and only restores
    // the order of lit_pixels.
    with_ball = around({0, 0}, with_ball);
    EXPECT_EQ(lit_pixels(m), with_ball);

    // The ball is erased with the calls that drew it, in colour 0. The outline becomes background,
    // and the fill from the centre then turns the inside to 0 and stops at the 0 around it,
    // without reaching the pin.
    m.circle(160, 26, 3, 0);
    m.fill_shape(160, 26, 0, 0);
    EXPECT_EQ(lit_pixels(m), pin);
}

// A frame of colour `border` from (10, 10) to (20, 16) on the four-colour screen.
Machine framed(int border) {
    // The frame is 11 pixels wide and 7 high with its corners shared by two lines, so it has 2 *
    // 11 + 2 * 5 = 32 pixels around an inside of 9 * 5 = 45. The counts in the tests below rest on
    // these numbers.
    Machine m;
    m.graph_color_mode();
    m.draw(10, 10, 20, 10, border);
    m.draw(20, 10, 20, 16, border);
    m.draw(20, 16, 10, 16, border);
    m.draw(10, 16, 10, 10, border);
    return m;
}

TEST(MachineFill, StopsAtTheBorderColourAndAtTheFillColour) {
    for (int frame_colour : {3, 1}) {
        SCOPED_TRACE(frame_colour);
        Machine m = framed(frame_colour);
        m.fill_shape(15, 13, 1, 3);
        // With a frame of colour 1 the count takes in the frame as well, 45 + 32 = 77, because
        // frame and filling have the same value. With a frame of colour 3 the 45 inside pixels
        // change and the 32 of the frame stay.
        EXPECT_EQ(count_pixels(m, 1), frame_colour == 1 ? 11 * 7 : 9 * 5);
        EXPECT_EQ(count_pixels(m, 3), frame_colour == 3 ? 32 : 0);
        // One pixel just outside each of the four sides, to catch a fill that crosses the frame.
        EXPECT_EQ(m.pixel(9, 13), 0);
        EXPECT_EQ(m.pixel(21, 13), 0);
        EXPECT_EQ(m.pixel(15, 9), 0);
        EXPECT_EQ(m.pixel(15, 17), 0);
    }
}

TEST(MachineFill, RecoloursPixelsOfAnyOtherColour) {
    Machine m = framed(3);
    // Colour 2 is neither the fill colour nor the border, so it does not stop the fill and is
    // painted over with the rest. Only those two colours act as walls.
    m.plot(12, 12, 2);
    m.fill_shape(15, 13, 1, 3);
    EXPECT_EQ(m.pixel(12, 12), 1);
    EXPECT_EQ(count_pixels(m, 1), 9 * 5);
}

TEST(MachineFill, DoesNothingWhenStartedOnTheFillOrTheBorderColour) {
    struct Case {
        const char* name;
        Point start;
        int fill, border;
    };
    // The start is tested before anything is painted: a pixel already in the fill or the border
    // colour ends the call, and so does a start off the screen. The x of 320 would be valid on the
    // two-colour screen, so the limit has to follow the current width.
    const Case cases[] = {
        {"on the border colour", {10, 10}, 1, 3},
        {"on the fill colour", {10, 10}, 3, 2},
        {"inside, on the fill colour", {15, 13}, 0, 3},
        {"off the screen", {-1, 13}, 1, 3},
        {"beyond 320 on the four-colour screen", {320, 13}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = framed(3);
        const std::vector<Point> before = lit_pixels(m);
        const std::uint64_t version = m.version();
        m.fill_shape(c.start.x, c.start.y, c.fill, c.border);
        EXPECT_EQ(lit_pixels(m), before);
        EXPECT_EQ(count_pixels(m, 3), 32);
        // A fill that paints nothing must not count as a change of the screen either.
        EXPECT_EQ(m.version(), version);
    }
}

TEST(MachineFill, IsFourConnectedAndDoesNotLeakThroughADiagonal) {
    Machine m;
    m.hires();
    // The pixels of this line touch only at their corners. A fill that also stepped diagonally
    // would slip from (1, 0) to (0, 1) and flood the lower left side.
    m.draw(0, 0, 199, 199, 1);
    m.fill_shape(100, 0, 1, 1);
    // Every pixel right of the diagonal (x > y) and the diagonal itself.
    int expected = 200;
    // Row y has the columns y + 1 to 639 to the right of the diagonal, which is 639 - y pixels.
    // The starting value of 200 stands for the diagonal itself.
    for (int y = 0; y < 200; ++y) expected += 639 - y;
    EXPECT_EQ(count_pixels(m, 1), expected);
    EXPECT_EQ(m.pixel(0, 1), 0);
    EXPECT_EQ(m.pixel(198, 199), 0);
}

TEST(MachineFill, FillsAWholeScreenUpToItsEdges) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "four-colour" : "two-colour");
        Machine m;
        if (colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        // Starting in the bottom right corner, the fill has to travel the full width and height,
        // with the screen's edges as its only limits.
        m.fill_shape(m.width() - 1, 199, 1, 1);
        EXPECT_EQ(count_pixels(m, 1), m.width() * 200);
    }
}

// A comb of 320 walls at the odd columns, each with a one-pixel gap at the
// bottom or the top in turn: the only way from the left edge to the right
// edge winds up and down through every gap.
Machine comb() {
    Machine m;
    m.hires();
    for (int x = 1; x < 640; x += 2) {
        // Columns 1, 5, 9 and so on leave row 199 open, and columns 3, 7, 11 and so on leave row 0
        // open. The corridors are the 320 even columns, so each has to be walked from end to end
        // to reach the next gap.
        if (x % 4 == 1) {
            m.draw(x, 0, x, 198, 1);
        } else {
            m.draw(x, 1, x, 199, 1);
        }
    }
    return m;
}

TEST(MachineFill, FollowsAWindingCorridorToItsEnd) {
    Machine m = comb();
    m.fill_shape(0, 0, 1, 1);
    // The corridors and gaps make one path of 320 * 200 + 320 = 64,320 pixels, so a fill that gave
    // up at some depth would leave zeros. The walls already hold 1, so the whole screen counts.
    EXPECT_EQ(count_pixels(m, 1), 640 * 200);
}

TEST(MachineFill, StopsWhereTheCorridorIsClosed) {
    Machine m = comb();
    // 321 leaves the remainder 1 when divided by 4, so this wall has its gap at the bottom and a
    // single pixel there shuts the way on.
    m.plot(321, 199, 1);  // closes the gap of wall 321
    m.fill_shape(0, 0, 1, 1);
    // Left unfilled: the 159 even columns from 322 to 638 and the gaps of
    // the 159 walls from 323 to 639.
    EXPECT_EQ(count_pixels(m, 0), 159 * 200 + 159);
    EXPECT_EQ(m.pixel(320, 0), 1);
    EXPECT_EQ(m.pixel(322, 199), 0);
}

// --- Text on the graphics screens ----------------------------------------

// The cell (column, row) as 0/colour pixels, compared with the glyph.
void expect_cell_shows(const Machine& m, int column, int row, std::uint8_t code, std::uint8_t colour) {
    // A glyph is eight bytes, one for each pixel row, with the leftmost pixel in bit 7. Cells
    // count from 1, so cell (3, 2) covers x 16 to 23 and y 8 to 15. Pixels that are off must read
    // 0, which proves the old contents were replaced. The cell must lie on the picture, so columns
    // stop at 40 on the four-colour screen. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    const Glyph& g = glyph(code);
    for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
            const bool on = ((g[r] >> (7 - b)) & 1) != 0;
            ASSERT_EQ(m.pixel((column - 1) * 8 + b, (row - 1) * 8 + r), on ? colour : 0)
                << "code " << int{code} << " pixel " << b << "," << r;
        }
    }
}

TEST(MachineGraphicsText, CharacterReplacesAllPixelsOfItsCell) {
    struct Case {
        bool four_colour;
        std::uint8_t colour;
    };
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.four_colour ? "four-colour" : "two-colour");
        Machine m;
        m.text_background(2);  // no part in the text colour
        if (c.four_colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        // The fill lights every pixel, as 3 or, cut to one bit, as 1. Without it a glyph that set
        // only its own lit pixels would pass, since the rest would already be 0.
        m.fill_shape(0, 0, 3, 3);  // everything lit
        m.goto_xy(3, 2);
        write(m, "A");
        expect_cell_shows(m, 3, 2, 'A', c.colour);
        EXPECT_EQ(m.grid_char(3, 2), 'A');
        // These three pixels lie just left of, right of and above the cell, so a glyph drawn one
        // pixel out of place in those directions would show.
        EXPECT_EQ(m.pixel(15, 8), c.four_colour ? 3 : 1);  // the neighbours are untouched
        EXPECT_EQ(m.pixel(24, 15), c.four_colour ? 3 : 1);
        EXPECT_EQ(m.pixel(16, 7), c.four_colour ? 3 : 1);
        m.goto_xy(3, 2);
        write(m, " ");  // a blank erases the cell
        for (int y = 8; y < 16; ++y) {
            for (int x = 16; x < 24; ++x) ASSERT_EQ(m.pixel(x, y), 0);
        }
    }
}

TEST(MachineGraphicsText, ShorterTextLeavesTheRestOfALongerOneStanding) {
    Machine m;
    m.hires();
    m.goto_xy(66, 4);
    write(m, "1000");
    m.goto_xy(66, 4);
    write(m, "99");
    // The second text replaces columns 66 and 67 only, so the picture reads 9900. The last two
    // zeros belong to the first text, and a program has to write blanks itself to get rid of them.
    for (int column = 66; column <= 69; ++column) expect_cell_shows(m, column, 4, "9900"[column - 66], 1);
    EXPECT_EQ(m.grid_char(68, 4), '0');
}

TEST(MachineGraphicsText, FourColourScreenKeepsEightyColumnsButShowsForty) {
    Machine m;
    m.graph_color_mode();
    m.goto_xy(39, 4);
    // Thirteen characters from column 39 bring the cursor to 52 without wrapping. Only columns 39
    // and 40 have pixels; from 41 on the characters exist in the grid alone.
    write(m, "n. 500       ");
    expect_cell_shows(m, 39, 4, 'n', 2);
    expect_cell_shows(m, 40, 4, '.', 2);
    EXPECT_EQ(m.grid_char(41, 4), ' ');
    EXPECT_EQ(m.grid_char(42, 4), '5');
    EXPECT_EQ(m.grid_char(44, 4), '0');
    EXPECT_EQ(m.cursor_column(), 52);
    EXPECT_EQ(m.cursor_row(), 4);
    // The equality means every lit pixel has the value 2, the text colour of this screen.
    EXPECT_EQ(lit_pixels(m).size(), static_cast<std::size_t>(count_pixels(m, 2)));
    for (Point p : lit_pixels(m)) ASSERT_LT(p.x, 320);
}

TEST(MachineGraphicsText, WrapsAtColumn80OnBothScreens) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "four-colour" : "two-colour");
        Machine m;
        if (colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        // On the four-colour screen column 80 is far beyond the 40 columns shown, so the a leaves
        // no pixels there. The wrap still happens at 80, and the b becomes visible in column 1 of
        // row 2.
        m.goto_xy(80, 1);
        write(m, "ab");
        EXPECT_EQ(m.grid_char(80, 1), 'a');
        EXPECT_EQ(m.grid_char(1, 2), 'b');
        expect_cell_shows(m, 1, 2, 'b', colour ? 2 : 1);
        EXPECT_EQ(m.cursor_column(), 2);
        EXPECT_EQ(m.cursor_row(), 2);
    }
}

TEST(MachineGraphicsText, ScrollMovesPictureUpEightRowsAndGridUpOneRow) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "four-colour" : "two-colour");
        Machine m;
        if (colour) {
            m.graph_color_mode();
        } else {
            m.hires();
        }
        // The markers show which way the picture moved. The pixel in y = 3 is pushed off the top,
        // and (100, 199) must reappear at y = 199 - 8 = 191. The Q in cell (2, 2) covers x 8 to
        // 15, so after the scroll nothing else can light (5, 3).
        m.plot(5, 3, 1);  // row 1: scrolled away
        m.goto_xy(2, 2);
        write(m, "Q");
        m.plot(100, 199, 1);  // row 25, clear of the Z
        m.goto_xy(1, 25);
        write(m, "Z\r\n");
        expect_cell_shows(m, 2, 1, 'Q', colour ? 2 : 1);
        expect_cell_shows(m, 1, 24, 'Z', colour ? 2 : 1);
        EXPECT_EQ(m.grid_char(2, 1), 'Q');
        EXPECT_EQ(m.grid_char(1, 24), 'Z');
        EXPECT_EQ(m.grid_char(1, 25), ' ');
        EXPECT_EQ(m.pixel(100, 191), 1);
        EXPECT_EQ(m.pixel(5, 3), 0);
        // The eight rows uncovered at the bottom must be blank over the whole width, not just
        // under the text.
        for (int y = 192; y < 200; ++y) {
            for (int x = 0; x < m.width(); ++x) ASSERT_EQ(m.pixel(x, y), 0);
        }
    }
}

TEST(MachineGraphicsText, ClrScrOnAGraphicsScreenClearsPictureAndGrid) {
    Machine m;
    m.hires();
    write(m, "abc");
    // The line lies on cells that hold no character, so a clear that only blanked written cells
    // would leave it standing.
    m.draw(0, 100, 639, 100, 1);
    m.clr_scr();
    EXPECT_TRUE(lit_pixels(m).empty());
    EXPECT_EQ(m.grid_char(1, 1), ' ');
    EXPECT_EQ(m.mode(), VideoMode::HiRes);
}

// A character written again over itself is skipped; anything drawn over its
// cell since, or anything that moved or cleared the pixels, makes it drawn in
// full. Each case writes `code` at (3, 2) = pixels 16..23 x 8..15, acts, and
// writes `code` there again.
TEST(MachineGraphicsText, DrawingOverACellMakesTheNextCharacterThereDrawInFull) {
    struct Case {
        const char* name;
        std::uint8_t code;
        void (*act)(Machine&);
    };
    // Each action leaves the cell with pixels that do not match the code, so a second write that
    // was wrongly skipped fails the comparison with the glyph. The circle, for one, has its centre
    // in column 4 at x = 30 and reaches x = 22 in this cell.
    const Case cases[] = {
        {"a pixel", ' ', [](Machine& m) { m.plot(19, 11, 3); }},
        {"a pixel of the glyph's own value", 'A', [](Machine& m) { m.plot(16, 8, 0); m.plot(23, 15, 3); }},
        {"a line across", ' ', [](Machine& m) { m.draw(0, 12, 639, 12, 3); }},
        {"a line down the cell's last column", ' ', [](Machine& m) { m.draw(23, 0, 23, 199, 3); }},
        {"a circle from a neighbouring cell", ' ', [](Machine& m) { m.circle(30, 11, 8, 3); }},
        {"a fill of the whole screen", ' ', [](Machine& m) { m.fill_shape(300, 150, 3, 3); }},
        {"a fill that only reaches the cell's first column", ' ',
         [](Machine& m) {
             m.draw(17, 0, 17, 199, 1);  // the fill stops left of x = 17
             m.fill_shape(0, 100, 3, 1);
         }},
        {"a scroll that brings another character up", ' ',
         [](Machine& m) {
             // The W goes directly below the tested cell, so a scroll by one row puts it at (3,
             // 2). The blank written next must be compared with the W now there, not with the
             // blank that stood there before.
             m.goto_xy(3, 3);
             write(m, "W");
             m.goto_xy(1, 25);
             write(m, "\n");
         }},
        {"a scroll that brings a blank row up", 'A',
         [](Machine& m) {
             // The A leaves the cursor on row 2, and 23 line feeds bring it to row 25. The one
             // after the loop scrolls: the A moves up to row 1 and a blank row takes its place.
             for (int row = 2; row < 25; ++row) m.write_char('\n');
             write(m, "\n");
         }},
        {"ClrScr", 'A', [](Machine& m) { m.clr_scr(); }},
        {"the same mode again", 'A',
         [](Machine& m) { m.mode() == VideoMode::ColorGraph ? m.graph_color_mode() : m.hires(); }},
    };
    for (const bool four_colour : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(four_colour ? "four-colour, " : "two-colour, ") + c.name);
            Machine m;
            if (four_colour) {
                m.graph_color_mode();
            } else {
                m.hires();
            }
            m.goto_xy(3, 2);
            m.write_char(c.code);
            c.act(m);
            m.goto_xy(3, 2);
            m.write_char(c.code);
            expect_cell_shows(m, 3, 2, c.code, four_colour ? 2 : 1);
            EXPECT_EQ(m.grid_char(3, 2), c.code);
        }
    }
}

TEST(MachineGraphicsText, GridCharOnTheTextScreenIsTheCharacterShown) {
    Machine m;
    write(m, "w");
    EXPECT_EQ(m.grid_char(1, 1), 'w');
    EXPECT_EQ(m.grid_char(2, 1), ' ');
    // Columns outside 1 to 80 read as a blank, so a caller can ask for them without checking the
    // range first.
    EXPECT_EQ(m.grid_char(0, 1), ' ');
    EXPECT_EQ(m.grid_char(81, 1), ' ');
    m.hires();
    EXPECT_EQ(m.grid_char(1, 1), ' ');
}

// --- Keyboard and change tracking ----------------------------------------

TEST(MachineKeyboard, KeysComeOutInTheOrderTheyWentIn) {
    Machine m;
    // The digits repeat every ten keys, so a lost or swapped key shows up as the wrong digit. The
    // count of 5001 shows that no key is refused or dropped however far the typing runs ahead.
    for (int i = 0; i < 5000; ++i) m.push_key(Key::character(static_cast<std::uint8_t>('0' + i % 10)));
    m.push_key(Key::extended_key(scan::kUp));
    EXPECT_EQ(m.keys_waiting(), 5001u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(m.pop_key(), Key::character(static_cast<std::uint8_t>('0' + i % 10)));
    ASSERT_TRUE(m.key_waiting());
    const Key up = m.pop_key();
    EXPECT_TRUE(up.extended);
    EXPECT_EQ(up.scan, scan::kUp);
    EXPECT_FALSE(m.key_waiting());
}

// Ctrl-Break is no key: it stands beside the buffer, which keeps its keys,
// and pressing it again before it is acted on is still one Break.
TEST(MachineKeyboard, ABreakStandsBesideTheTypedKeys) {
    Machine m;
    m.push_key(Key::character('a'));
    m.press_break();
    m.press_break();
    EXPECT_EQ(m.keys_waiting(), 1u);
    EXPECT_TRUE(m.break_pending());
    m.clear_break();
    EXPECT_FALSE(m.break_pending());
    EXPECT_EQ(m.pop_key(), Key::character('a'));
}

TEST(MachineStart, ResetRestoresPowerOnState) {
    Machine m;
    m.graph_color_mode();
    m.palette(4);
    m.text_background(3);
    m.push_key(Key::character('a'));
    m.press_break();
    write(m, "\a");
    // Read after everything that could raise it, so the larger version at the end can only come
    // from the reset. The bell rung before it still counts as 1 afterwards.
    const std::uint64_t version = m.version();
    m.reset();
    EXPECT_EQ(m.mode(), VideoMode::Text80);
    EXPECT_EQ(m.text_attribute(), 0x0E);
    EXPECT_EQ(m.palette_number(), -1);
    EXPECT_FALSE(m.key_waiting());
    EXPECT_FALSE(m.break_pending());
    EXPECT_EQ(m.cell(1, 1), Cell{});
    EXPECT_GT(m.version(), version);  // counters keep growing for the hosts
    EXPECT_EQ(m.bells(), 1u);
}

TEST(MachineVersion, GrowsWithEveryVisibleChangeOnly) {
    struct Case {
        const char* name;
        void (*act)(Machine&);
        bool changes;
    };
    // The cases run on the four-colour screen with the cursor at (1, 1). No cursor is shown there,
    // so moving it is no visible change, and a line feed counts only when it scrolls. The palette
    // case changes the colours shown without touching a pixel and still has to count.
    const Case cases[] = {
        {"character", [](Machine& m) { m.write_char('a'); }, true},
        {"line feed", [](Machine& m) { m.write_char('\n'); }, false},
        {"line feed that scrolls", [](Machine& m) { m.goto_xy(1, 25); m.write_char('\n'); }, true},
        {"cursor move", [](Machine& m) { m.goto_xy(3, 3); }, false},
        {"carriage return", [](Machine& m) { m.goto_xy(3, 3); m.write_char('\r'); }, false},
        {"pixel", [](Machine& m) { m.plot(1, 1, 1); }, true},
        {"line", [](Machine& m) { m.draw(1, 1, 9, 9, 1); }, true},
        {"circle", [](Machine& m) { m.circle(50, 50, 3, 1); }, true},
        {"fill", [](Machine& m) { m.fill_shape(50, 50, 1, 3); }, true},
        {"mode", [](Machine& m) { m.hires(); }, true},
        {"palette", [](Machine& m) { m.palette(4); }, true},
        {"bell", [](Machine& m) { m.write_char('\a'); }, false},
        {"text background", [](Machine& m) { m.text_background(2); }, false},
        {"goto outside", [](Machine& m) { m.goto_xy(0, 0); }, false},
        {"key", [](Machine& m) { m.push_key(Key::character('k')); }, false},
        {"break", [](Machine& m) { m.press_break(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.graph_color_mode();
        const std::uint64_t version = m.version();
        c.act(m);
        EXPECT_EQ(m.version() > version, c.changes);
    }
}

// On a graphics screen a character written over itself changes nothing;
// another character in its place does.
TEST(MachineVersion, KeepsStillForACharacterWrittenOverItselfOnAGraphicsScreen) {
    for (const bool four_colour : {false, true}) {
        SCOPED_TRACE(four_colour ? "four-colour" : "two-colour");
        Machine m;
        four_colour ? m.graph_color_mode() : m.hires();
        write(m, "A");
        m.goto_xy(1, 1);
        // Taken after the cursor is back on the A, so the second A is the only thing measured.
        // That write must leave the version alone, and the B that follows must raise it and be
        // drawn in full.
        const std::uint64_t version = m.version();
        write(m, "A");
        EXPECT_EQ(m.version(), version);
        m.goto_xy(1, 1);
        write(m, "B");
        EXPECT_GT(m.version(), version);
        expect_cell_shows(m, 1, 1, 'B', four_colour ? 2 : 1);
    }
}

// The text screen shows its cursor: every move of it is a change there. Each
// case starts with the cursor at (3, 3).
TEST(MachineVersion, GrowsWithEveryCursorMoveOnTheTextScreen) {
    // The start at (3, 3) leaves room in each direction. In column 1 a carriage return or a
    // backspace would not move the cursor, and there would be no change to see.
    const std::pair<const char*, void (*)(Machine&)> moves[] = {
        {"character over itself", [](Machine& m) { m.write_char(' '); }},
        {"line feed", [](Machine& m) { m.write_char('\n'); }},
        {"cursor move", [](Machine& m) { m.goto_xy(4, 3); }},
        {"carriage return", [](Machine& m) { m.write_char('\r'); }},
        {"backspace", [](Machine& m) { m.write_char('\b'); }},
    };
    for (const auto& [name, act] : moves) {
        SCOPED_TRACE(name);
        Machine m;
        m.goto_xy(3, 3);
        const std::uint64_t version = m.version();
        act(m);
        EXPECT_GT(m.version(), version);
    }
}

}  // namespace
}  // namespace pc
