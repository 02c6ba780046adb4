// The terminal's painters, each on a canvas of its own: what a run of
// pictures written as changes leaves on the terminal is what one whole
// picture of the last screen shows, the layout is cleared and bordered once,
// and each leaves the prompt below its picture.
#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine.h"
#include "terminal_painter.h"

namespace {

void write_at(pc::Machine& m, int column, int row, const std::string& text) {
    m.goto_xy(column, row);
    for (char c : text) m.write_char(static_cast<std::uint8_t>(c));
}

pc::TerminalCanvas canvas_of(int cols, int rows, int cell_width, int cell_height, pc::PixelProtocol pixels) {
    pc::TerminalCanvas canvas;
    canvas.cols = cols;
    canvas.rows = rows;
    canvas.room = pc::ImageRoom{cols, rows, cell_width, cell_height, 0, 0};
    canvas.pixels = pixels;
    return canvas;
}

// Paints as the host does: the canvas then remembers the size it was drawn for.
std::string paint(pc::TerminalPainter& painter, const pc::Machine& m, pc::TerminalCanvas& canvas) {
    std::string out;
    painter.paint(m, canvas, out);
    canvas.shown.cols = canvas.cols;
    canvas.shown.rows = canvas.rows;
    return out;
}

bool clears(const std::string& bytes) { return bytes.find("\x1b[2J") != std::string::npos; }

pc::TerminalAbilities abilities(pc::PixelProtocol pixels) { return {pc::ColourDepth::Direct, pixels}; }

// A falling ball and a growing count, as galton draws them.
void galton_step(pc::Machine& m, int step) {
    m.circle(60 + 7 * step, 20 + 9 * step, 3, 1 + step % 3);
    m.fill_shape(60 + 7 * step, 20 + 9 * step, 1 + step % 3, 1 + step % 3);
    m.draw(200, 199 - step, 230, 199 - step, 2);
    write_at(m, 30, 23, std::to_string(step * 7));
}

pc::Machine galton_board() {
    pc::Machine m;
    m.graph_color_mode();
    for (int k = 0; k < 9; ++k) m.circle(40 + 30 * k, 60, 3, 1 + k % 3);
    m.draw(0, 190, 319, 190, 2);
    write_at(m, 2, 2, "Piano di Galton");
    return m;
}

TEST(TerminalPainters, TheTextScreenWritesOnlyItsChangesAndKeepsTheCursor) {
    pc::Machine m;
    write_at(m, 1, 1, "Quanti cappelli?");
    pc::TerminalCharset charset{"UTF-8"};
    auto painter = pc::text_painter(abilities(pc::PixelProtocol::None), charset);
    pc::TerminalCanvas canvas = canvas_of(100, 30, 9, 17, pc::PixelProtocol::None);
    const std::string first = paint(*painter, m, canvas);
    EXPECT_TRUE(clears(first));
    EXPECT_NE(first.find("Quanti cappelli?"), std::string::npos);
    // Centred in 100x30: the prompt goes below the 25 rows from row 3.
    EXPECT_TRUE(canvas.exit_sequence_changed);
    EXPECT_NE(canvas.exit_sequence.find(pc::cursor_to(1, 27) + "\r\n"), std::string::npos);
    write_at(m, 20, 5, "7");
    const std::string second = paint(*painter, m, canvas);
    EXPECT_FALSE(clears(second));
    EXPECT_LT(second.size(), 80u) << "one cell and the cursor";
    // From cell (11, 3) of the terminal, counted from 1.
    EXPECT_NE(second.find(pc::cursor_to(10 + 20, 2 + 5)), std::string::npos) << "the cell, where it lies";
    const std::string cursor = pc::cursor_to(10 + 21, 2 + 5) + "\x1b[?25h";
    EXPECT_EQ(second.substr(second.size() - cursor.size()), cursor)
        << "the cursor after the 7, shown";
    EXPECT_EQ(canvas.shown.frame, pc::text_screen_frame(m, pc::ColourDepth::Direct));
}

TEST(TerminalPainters, TheRoomLineIsWrittenOncePerSize) {
    pc::Machine m;
    auto painter = pc::room_line_painter();
    pc::TerminalCanvas canvas = canvas_of(30, 10, 9, 17, pc::PixelProtocol::None);
    const std::string first = paint(*painter, m, canvas);
    EXPECT_TRUE(clears(first));
    EXPECT_NE(first.find("Please make this terminal at "), std::string::npos);
    EXPECT_EQ(first.find("least"), std::string::npos) << "cut to the 30 columns";
    EXPECT_EQ(paint(*painter, m, canvas), "");
    canvas.cols = 60;
    EXPECT_NE(paint(*painter, m, canvas).find("least 80x24 (it is 60x10)"), std::string::npos);
    // What a picture needs, where the screen is drawn as one.
    canvas.needs = pc::terminal_needs(pc::VideoMode::HiRes, true);
    canvas.cols = 12;
    canvas.rows = 4;
    EXPECT_NE(paint(*painter, m, canvas).find("Please make"), std::string::npos);
    canvas.cols = 60;
    EXPECT_NE(paint(*painter, m, canvas).find("least 16x6 (it is 60x4)"), std::string::npos);
}

// In 80x24 the text screen shows rows 1 to 24, rows 2 to 25 while the
// cursor is on row 25; the terminal's cursor where the PC's is.
TEST(TerminalPainters, TheTextScreenIn24Rows) {
    pc::Machine m;
    write_at(m, 1, 1, "top");
    write_at(m, 1, 25, "bottom");
    pc::TerminalCharset charset{"UTF-8"};
    auto painter = pc::text_painter(abilities(pc::PixelProtocol::None), charset);
    pc::TerminalCanvas canvas = canvas_of(80, 24, 9, 17, pc::PixelProtocol::None);
    // The cursor after "bottom", on row 25: rows 2 to 25.
    std::string out = paint(*painter, m, canvas);
    EXPECT_EQ(canvas.shown.frame.rows, 24);
    EXPECT_EQ(canvas.shown.frame.at(0, 23).ch, U'b');
    EXPECT_NE(out.find(pc::cursor_to(7, 24)), std::string::npos);
    m.goto_xy(10, 3);
    out = paint(*painter, m, canvas);
    EXPECT_EQ(canvas.shown.frame.at(0, 23).ch, U'b') << "a cursor in view moves nothing";
    EXPECT_NE(out.find(pc::cursor_to(10, 2)), std::string::npos);
    write_at(m, 1, 1, "TOP");
    out = paint(*painter, m, canvas);
    EXPECT_EQ(canvas.shown.frame.at(0, 0).ch, U'T') << "row 1 changed: in view";
    EXPECT_EQ(canvas.exit_sequence.find(pc::cursor_to(1, 25)), std::string::npos) << "no row 25 in 24";
}

// The symbols kept from earlier pictures, with the text over them, are the
// frame a fresh painter makes of the last screen; the layout is set up once.
TEST(TerminalPainters, SymbolsWrittenAsChangesAreTheWholeLastScreen) {
    pc::TerminalCharset charset{"UTF-8"};
    auto kept = pc::symbols_painter(abilities(pc::PixelProtocol::None), charset);
    pc::TerminalCanvas canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::None);
    pc::Machine m = galton_board();
    EXPECT_TRUE(clears(paint(*kept, m, canvas)));
    for (int step = 0; step < 6; ++step) {
        galton_step(m, step);
        EXPECT_FALSE(clears(paint(*kept, m, canvas))) << step;
    }
    auto fresh = pc::symbols_painter(abilities(pc::PixelProtocol::None), charset);
    pc::TerminalCanvas other = canvas_of(80, 25, 9, 17, pc::PixelProtocol::None);
    paint(*fresh, m, other);
    EXPECT_EQ(canvas.shown.frame, other.shown.frame);
    EXPECT_NE(canvas.exit_sequence.find(pc::cursor_to(1, 25) + "\r\n"), std::string::npos);
}

// A terminal that shows sixel images where the cursor is, over what is
// there, in pixels: what a stream of pictures leaves on it.
struct SixelScreen {
    int cell_width, cell_height, width, height;
    std::vector<std::uint32_t> rgb;

    SixelScreen(int cols, int rows, int cw, int ch)
        : cell_width(cw), cell_height(ch), width(cols * cw), height(rows * ch),
          rgb(static_cast<std::size_t>(width) * height, 0xffffff) {}

    void show(const std::string& stream) {
        int col = 1, row = 1;
        for (std::size_t at = 0; at < stream.size();) {
            if (stream.compare(at, 2, "\x1bP") == 0) {
                const std::size_t end = stream.find("\x1b\\", at);
                ASSERT_NE(end, std::string::npos);
                paste(stream.substr(at, end + 2 - at), (col - 1) * cell_width, (row - 1) * cell_height);
                at = end + 2;
            } else if (stream.compare(at, 2, "\x1b[") == 0) {
                const std::size_t end = stream.find_first_of("HJlhm", at + 2);
                const std::string params = stream.substr(at + 2, end - at - 2);
                if (stream[end] == 'H') {
                    row = std::atoi(params.c_str());
                    col = std::atoi(params.c_str() + params.find(';') + 1);
                } else if (stream[end] == 'J') {
                    std::fill(rgb.begin(), rgb.end(), 0);  // in the border's black
                }
                at = end + 1;
            } else {
                ++at;
            }
        }
    }

    void paste(const std::string& image, int x0, int y0) {
        unsigned char *pixels = nullptr, *palette = nullptr;
        int w = 0, h = 0, colours = 0;
        ASSERT_TRUE(SIXEL_SUCCEEDED(sixel_decode_raw(reinterpret_cast<unsigned char*>(const_cast<char*>(image.data())),
                                                     static_cast<int>(image.size()), &pixels, &w, &h, &palette,
                                                     &colours, nullptr)));
        for (int y = 0; y < h && y0 + y < height; ++y) {
            for (int x = 0; x < w && x0 + x < width; ++x) {
                const unsigned char* c = &palette[pixels[static_cast<std::size_t>(y) * w + x] * 3];
                rgb[static_cast<std::size_t>(y0 + y) * width + x0 + x] = c[0] << 16 | c[1] << 8 | c[2];
            }
        }
        free(pixels);
        free(palette);
    }
};

TEST(TerminalPainters, SixelsWrittenAsChangesAreTheWholeLastPicture) {
    auto kept = pc::sixel_painter(abilities(pc::PixelProtocol::Sixel));
    pc::TerminalCanvas canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::Sixel);
    SixelScreen screen(80, 25, 9, 17);
    pc::Machine m = galton_board();
    const std::string first = paint(*kept, m, canvas);
    screen.show(first);
    for (int step = 0; step < 8; ++step) {
        galton_step(m, step);
        const std::string update = paint(*kept, m, canvas);
        EXPECT_FALSE(clears(update)) << step;
        EXPECT_LT(update.size(), first.size() / 3) << step << ": only the cells that changed";
        screen.show(update);
    }
    auto fresh = pc::sixel_painter(abilities(pc::PixelProtocol::Sixel));
    pc::TerminalCanvas other = canvas_of(80, 25, 9, 17, pc::PixelProtocol::Sixel);
    SixelScreen whole(80, 25, 9, 17);
    whole.show(paint(*fresh, m, other));
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * screen.width + x;
            ASSERT_EQ(screen.rgb[at], whole.rgb[at]) << "pixel " << x << "," << y;
        }
    }
    // The picture: 72x24 cells from column 5; the prompt below it.
    EXPECT_NE(canvas.exit_sequence.find(pc::cursor_to(1, 25)), std::string::npos);
    EXPECT_EQ(canvas.exit_sequence.find("\r\n"), std::string::npos) << "no line feed that would scroll";
}

// A terminal that fills the rest of a cell an image covers in part
// (mlterm, cells of 10x19): every image ends at a cell's edge (its bands of
// six rows whole) or in the free row below the picture, in the black
// background; what it leaves is still the whole last picture.
TEST(TerminalPainters, SixelsEndAtACellsEdgeWhereTheTerminalFillsCells) {
    pc::TerminalAbilities fills = abilities(pc::PixelProtocol::Sixel);
    fills.images_fill_cells = true;
    auto kept = pc::sixel_painter(fills);
    pc::TerminalCanvas canvas = canvas_of(80, 25, 10, 19, pc::PixelProtocol::Sixel);
    SixelScreen screen(80, 25, 10, 19);
    pc::Machine m = galton_board();
    screen.show(paint(*kept, m, canvas));
    const pc::ImageGeometry g = pc::image_geometry(320, 200, canvas.room);
    int images = 0;
    for (int step = 0; step < 8; ++step) {
        galton_step(m, step);
        const std::string update = paint(*kept, m, canvas);
        screen.show(update);
        for (std::size_t at = update.find("\x1bP"); at != std::string::npos; at = update.find("\x1bP", at + 1)) {
            ++images;
            // The row it starts on, from the cursor's move before it, and its height.
            ASSERT_EQ(update.compare(at - 5, 5, "\x1b[40m"), 0) << "not in black";
            const std::size_t csi = update.rfind("\x1b[", at - 6);
            const int row = std::atoi(update.c_str() + csi + 2) - 1;
            const std::size_t raster = update.find('"', at);
            std::size_t semicolon = raster;
            for (int k = 0; k < 3; ++k) semicolon = update.find(';', semicolon + 1);  // "Pan;Pad;Ph;Pv
            const int height = std::atoi(update.c_str() + semicolon + 1);
            const int end = row * 19 + height;
            EXPECT_TRUE(end % 19 == 0 || end > (g.top + g.rows) * 19) << "an image from row " << row << " of " << height;
        }
    }
    EXPECT_GT(images, 8);
    auto fresh = pc::sixel_painter(fills);
    pc::TerminalCanvas other = canvas_of(80, 25, 10, 19, pc::PixelProtocol::Sixel);
    SixelScreen whole(80, 25, 10, 19);
    whole.show(paint(*fresh, m, other));
    EXPECT_EQ(screen.rgb, whole.rgb);
}

// Kitty: the picture once, then only the rectangle that changed written into
// the same image; a new geometry sends it whole again.
TEST(TerminalPainters, KittyWritesTheChangedRectangleIntoItsImage) {
    auto painter = pc::kitty_painter(abilities(pc::PixelProtocol::Kitty));
    pc::TerminalCanvas canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::Kitty);
    pc::Machine m = galton_board();
    const std::string first = paint(*painter, m, canvas);
    EXPECT_NE(first.find("a=T"), std::string::npos);
    galton_step(m, 1);
    const std::string update = paint(*painter, m, canvas);
    EXPECT_EQ(update.find("a=T"), std::string::npos);
    // The ball and the count far below it: a rectangle each, not one that holds both.
    std::size_t regions = 0;
    for (std::size_t at = update.find("a=f"); at != std::string::npos; at = update.find("a=f", at + 1)) ++regions;
    EXPECT_GE(regions, 2u);
    EXPECT_LT(update.size(), first.size() / 4);
    EXPECT_FALSE(clears(update));
    EXPECT_EQ(paint(*painter, m, canvas).find("\x1b_G"), std::string::npos) << "nothing changed, nothing sent";
    canvas.cols = canvas.room.cols = 160;
    canvas.rows = canvas.room.rows = 50;
    const std::string larger = paint(*painter, m, canvas);
    EXPECT_TRUE(clears(larger));
    EXPECT_NE(larger.find("a=T"), std::string::npos);
    EXPECT_NE(canvas.exit_sequence.find("\x1b_Gq=2,m=0;\x1b\\"), std::string::npos) << "a cut chunk ended";
}

// Where no whole scale fits (cells of 7 pixels: 80 of them are 560 of the
// screen's 640), sixel and kitty scale the picture to the cells, as the
// scaled painter does; kitty deletes the earlier frames each time.
TEST(TerminalPainters, TooNarrowForAWholeScaleTheImageIsScaled) {
    pc::Machine m;
    m.hires();
    m.draw(0, 0, 639, 199, 1);
    for (const pc::PixelProtocol pixels : {pc::PixelProtocol::Sixel, pc::PixelProtocol::Kitty}) {
        auto exact = pixels == pc::PixelProtocol::Sixel ? pc::sixel_painter(abilities(pixels))
                                                         : pc::kitty_painter(abilities(pixels));
        auto scaled = pc::scaled_image_painter(abilities(pixels));
        pc::TerminalCanvas a = canvas_of(80, 25, 7, 14, pixels), b = canvas_of(80, 25, 7, 14, pixels);
        const std::string from_exact = paint(*exact, m, a);
        EXPECT_EQ(from_exact, paint(*scaled, m, b));
        EXPECT_EQ(from_exact.find("a=f"), std::string::npos);
        if (pixels == pc::PixelProtocol::Kitty) {
            EXPECT_NE(paint(*exact, m, a).find("\x1b_Ga=d,d=A,q=2\x1b\\"), std::string::npos);
        } else {
            // 76x23 cells (80:25 above the free bottom row) of 7x14: 532x318 pixels, whole bands.
            const std::size_t dcs = from_exact.find("\x1bP");
            ASSERT_NE(dcs, std::string::npos);
            const std::string image = from_exact.substr(dcs, from_exact.find("\x1b\\", dcs) + 2 - dcs);
            unsigned char *pixels_out = nullptr, *palette = nullptr;
            int w = 0, h = 0, colours = 0;
            ASSERT_TRUE(SIXEL_SUCCEEDED(sixel_decode_raw(
                reinterpret_cast<unsigned char*>(const_cast<char*>(image.data())), static_cast<int>(image.size()),
                &pixels_out, &w, &h, &palette, &colours, nullptr)));
            EXPECT_EQ(w, 76 * 7);
            EXPECT_EQ(h, 23 * 14 - 23 * 14 % 6);
            free(pixels_out);
            free(palette);
        }
        EXPECT_NE(a.exit_sequence.find("\r\n"), std::string::npos);
    }
}

TEST(TerminalPainters, EachProtocolItsPainter) {
    pc::Machine m;
    m.hires();
    pc::TerminalCharset charset{"UTF-8"};
    pc::TerminalCanvas canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::None);
    auto symbols = pc::graphics_painter(abilities(pc::PixelProtocol::None), charset);
    const std::string as_symbols = paint(*symbols, m, canvas);
    EXPECT_EQ(as_symbols.find("\x1bP"), std::string::npos);
    canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::Sixel);
    EXPECT_NE(paint(*pc::graphics_painter(abilities(pc::PixelProtocol::Sixel), charset), m, canvas).find("\x1bP"),
              std::string::npos);
    canvas = canvas_of(80, 25, 9, 17, pc::PixelProtocol::Kitty);
    EXPECT_NE(paint(*pc::graphics_painter(abilities(pc::PixelProtocol::Kitty), charset), m, canvas).find("a=T"),
              std::string::npos);
}

}  // namespace
