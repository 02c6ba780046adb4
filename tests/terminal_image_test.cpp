// Pictures for image terminals: the whole-number scales and where the
// picture goes, and the kitty commands (chunks, keys, base64, zlib) and
// sixel images (libsixel's decoder) read back into the pixels they carry.
#include <gtest/gtest.h>
#include <glib.h>
#include <sixel.h>
#include <zlib.h>

#include <cstdlib>

#include <map>
#include <string>
#include <vector>

#include "machine.h"
#include "picture.h"
#include "pixels.h"
#include "terminal_image.h"

namespace {

TEST(TerminalImage, WholeScalesThatFit) {
    struct Case {
        const char* what;
        int picture_width;
        pc::ImageRoom room;
        pc::ImageGeometry want;
    };
    const std::vector<Case> cases = {
        // xterm 80x25, DejaVu Sans Mono 11 pt (9x17): every column once,
        // the rows twice (2.4 would be 4:3), centred in the 24 rows above the last.
        {"xterm 80x25", 640, {80, 25, 9, 17, 0, 0}, {1, 2, 640, 400, 72, 24, 4, 0}},
        // The four-colour screen's 320 columns twice.
        {"xterm 80x25, 320 wide", 320, {80, 25, 9, 17, 0, 0}, {2, 2, 640, 400, 72, 24, 4, 0}},
        // 100x32 of 10x20: still scale 1; rows: 2 (2.4 rounds to 2).
        {"kitty 100x32", 640, {100, 32, 10, 20, 0, 0}, {1, 2, 640, 400, 64, 20, 18, 5}},
        // 160x50 of 9x17 with xterm's largest graphic 1000x1000: scale 1 by width;
        // without the limit, 2 and 5 (4.8 rounds to 5, 833 pixels of 833).
        {"xterm 160x50, limited", 640, {160, 50, 9, 17, 1000, 1000}, {1, 2, 640, 400, 72, 24, 44, 12}},
        {"xterm 160x50", 640, {160, 50, 9, 17, 0, 0}, {2, 4, 1280, 800, 143, 48, 8, 0}},
        // Rows too few for the 4:3 scale: as many as fit.
        {"a wide, low terminal", 640, {200, 30, 8, 16, 0, 0}, {2, 2, 1280, 400, 160, 25, 20, 2}},
        // Columns too narrow for scale 1: none.
        {"too narrow", 640, {80, 25, 7, 14, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"cell size unknown", 640, {80, 25, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
        // Sizes no terminal has, said wrongly: no picture larger than 4096
        // pixels either way (scale 6 by width; 4:3 would be 14, 20 fit).
        {"65535x65535 cells", 640, {65535, 65535, 10, 20, 0, 0}, {6, 14, 3840, 2800, 384, 140, 32575, 32697}},
        {"cells of 65535 pixels", 640, {80, 25, 65535, 65535, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
        // A largest graphic of less than a pixel a cell is said wrongly: no limit.
        {"largest graphic 1x1", 640, {160, 50, 9, 17, 1, 1}, {2, 4, 1280, 800, 143, 48, 8, 0}},
        {"largest graphic 1000x1", 640, {160, 50, 9, 17, 1000, 1}, {2, 4, 1280, 800, 143, 48, 8, 0}},
        // A side of 0 is no limit on that side.
        {"largest graphic 1000 wide", 640, {160, 50, 9, 17, 1000, 0}, {1, 2, 640, 400, 72, 24, 44, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::image_geometry(c.picture_width, 200, c.room), c.want) << c.what;
}

TEST(TerminalImage, TheCellFromTheWindowSizeOrTheAnswer) {
    struct Case {
        const char* what;
        int winsize_w, winsize_h, answered_w, answered_h;
        pc::CellSize want;
    };
    const std::vector<Case> cases = {
        {"both said: TIOCGWINSZ's", 9, 17, 10, 20, {9, 17}},
        {"only the answer", 0, 0, 9, 17, {9, 17}},
        {"TIOCGWINSZ with one side", 9, 0, 10, 20, {10, 20}},
        // 65535 pixels over 80x25 cells, a terminal that set its pixel fields wrongly.
        {"TIOCGWINSZ of 819x2621 cells", 819, 2621, 9, 17, {9, 17}},
        {"the largest cell believed", 256, 256, 9, 17, {256, 256}},
        {"neither believable", 257, 17, 10000, 10000, {0, 0}},
        {"nothing said", 0, 0, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::terminal_cell(c.winsize_w, c.winsize_h, c.answered_w, c.answered_h), c.want) << c.what;
    }
}

TEST(TerminalImage, ASixelPictureScaledByTheHostKeepsWithinTheLargestGraphic) {
    struct Case {
        const char* what;
        pc::ImageRoom room;
        int cols, rows;
        pc::CellSize want;
    };
    const std::vector<Case> cases = {
        {"cells known, no limit", {80, 25, 7, 14, 0, 0}, 76, 23, {7, 14}},
        {"cell size not known", {80, 25, 0, 0, 0, 0}, 76, 23, {10, 20}},
        {"cells of 10000 pixels, said wrongly", {80, 25, 10000, 10000, 0, 0}, 76, 23, {10, 20}},
        // 600 / 76 and 400 / 23: 532x391 of the 600x400 the terminal takes.
        {"largest graphic 600x400", {80, 25, 10, 20, 600, 400}, 76, 23, {7, 17}},
        {"largest graphic 300x200", {80, 25, 9, 17, 300, 200}, 76, 23, {3, 8}},
        {"largest graphic 1000 wide", {80, 25, 20, 40, 1000, 0}, 76, 23, {13, 40}},
        {"largest graphic 1x1, said wrongly", {80, 25, 10, 20, 1, 1}, 76, 23, {10, 20}},
        {"a large terminal: 2560 pixels", {300, 100, 20, 40, 0, 0}, 300, 99, {8, 25}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::scaled_sixel_cell(c.room, c.cols, c.rows), c.want) << c.what;
}

// One kitty command read back: its keys and its payload, inflated.
struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::vector<std::uint8_t> pixels;
};

std::vector<KittyCommand> read_kitty(const std::string& stream) {
    std::vector<KittyCommand> commands;
    std::string payload;
    KittyCommand current;
    std::size_t at = 0;
    while ((at = stream.find("\x1b_G", at)) != std::string::npos) {
        const std::size_t end = stream.find("\x1b\\", at);
        EXPECT_NE(end, std::string::npos);
        const std::string body = stream.substr(at + 3, end - at - 3);
        const std::size_t semicolon = body.find(';');
        const std::string control = body.substr(0, semicolon), data = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
        EXPECT_LE(data.size(), 4096u);
        std::map<std::string, std::string> keys;
        for (std::size_t k = 0; k < control.size();) {
            const std::size_t comma = control.find(',', k);
            const std::string kv = control.substr(k, comma == std::string::npos ? std::string::npos : comma - k);
            keys[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
            k = comma == std::string::npos ? control.size() : comma + 1;
        }
        if (payload.empty() && current.keys.empty()) current.keys = keys;
        payload += data;
        if (keys["m"] != "1") {
            gsize n = 0;
            guchar* raw = g_base64_decode(payload.c_str(), &n);
            if (n > 0) {
                uLongf size = 1 << 24;
                current.pixels.resize(size);
                EXPECT_EQ(uncompress(current.pixels.data(), &size, raw, n), Z_OK);
                current.pixels.resize(size);
            }
            g_free(raw);
            commands.push_back(current);
            current = KittyCommand{};
            payload.clear();
        }
        at = end + 2;
    }
    return commands;
}

// The picture scaled by whole numbers, as RGB: what the terminal must show.
std::vector<std::uint8_t> expected_rgb(const pc::Picture& p, int sx, int sy, pc::PixelRect r) {
    std::vector<std::uint8_t> rgb;
    for (int y = r.y * sy; y < (r.y + r.height) * sy; ++y) {
        for (int x = r.x * sx; x < (r.x + r.width) * sx; ++x) {
            const pc::Rgb c = pc::pixel_colour(p, p.index[static_cast<std::size_t>(y / sy) * p.width + x / sx]);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

pc::Picture galton_like() {
    pc::Machine m;
    m.graph_color_mode();
    for (int k = 0; k < 9; ++k) m.circle(40 + 30 * k, 60, 3, 1 + k % 3);
    m.draw(0, 199, 319, 199, 2);
    return pc::render_picture(m);
}

TEST(TerminalImage, AKittyPictureCarriesTheScaledPixels) {
    const pc::Picture p = galton_like();
    const pc::ImageGeometry g = pc::image_geometry(p.width, p.height, pc::ImageRoom{80, 25, 9, 17, 0, 0});
    ASSERT_EQ(g.scale_x, 2);
    const std::string bytes = pc::kitty_picture(p, g, 7);
    const std::vector<KittyCommand> commands = read_kitty(bytes);
    ASSERT_EQ(commands.size(), 1u);
    const KittyCommand& c = commands[0];
    EXPECT_EQ(c.keys.at("a"), "T");
    EXPECT_EQ(c.keys.at("i"), "7");
    EXPECT_EQ(c.keys.at("q"), "2");  // no answer may reach the program's input
    EXPECT_EQ(c.keys.at("C"), "1");  // the cursor stays: no scrolling
    EXPECT_EQ(c.keys.at("o"), "z");
    EXPECT_EQ(c.keys.count("c") + c.keys.count("r"), 0u) << "the terminal must not scale it";
    EXPECT_EQ(c.keys.at("s"), std::to_string(g.width));
    EXPECT_EQ(c.keys.at("v"), std::to_string(g.height));
    EXPECT_EQ(c.pixels, expected_rgb(p, g.scale_x, g.scale_y, pc::PixelRect{0, 0, p.width, p.height}));
    // Compressed: the flat colours take a small part of the raw pixels.
    EXPECT_LT(bytes.size(), static_cast<std::size_t>(g.width) * g.height * 3 / 20);
}

TEST(TerminalImage, OnlyTheChangedRectangleIsSentAgain) {
    pc::Machine m;
    m.graph_color_mode();
    m.draw(0, 199, 319, 199, 2);
    const pc::Picture before = pc::render_picture(m);
    m.draw(100, 50, 104, 50, 1);
    m.draw(120, 58, 120, 60, 3);
    const pc::Picture after = pc::render_picture(m);
    const pc::PixelRect r = pc::changed_rect(before, after);
    EXPECT_EQ(r, (pc::PixelRect{100, 50, 21, 11}));
    EXPECT_TRUE(pc::changed_rect(after, after).empty());
    // Within bands of rows: each change in its own.
    EXPECT_EQ(pc::changed_rect(before, after, 0, 55), (pc::PixelRect{100, 50, 5, 1}));
    EXPECT_EQ(pc::changed_rect(before, after, 55, 200), (pc::PixelRect{120, 58, 1, 3}));
    EXPECT_TRUE(pc::changed_rect(before, after, 51, 58).empty());
    const pc::ImageGeometry g = pc::image_geometry(after.width, after.height, pc::ImageRoom{80, 25, 9, 17, 0, 0});
    const std::vector<KittyCommand> commands = read_kitty(pc::kitty_region(after, g, r, 7));
    ASSERT_EQ(commands.size(), 1u);
    const KittyCommand& c = commands[0];
    EXPECT_EQ(c.keys.at("a"), "f");  // written into the image's own frame
    EXPECT_EQ(c.keys.at("r"), "1");
    EXPECT_EQ(c.keys.at("x"), std::to_string(100 * g.scale_x));
    EXPECT_EQ(c.keys.at("y"), std::to_string(50 * g.scale_y));
    EXPECT_EQ(c.keys.at("s"), std::to_string(21 * g.scale_x));
    EXPECT_EQ(c.keys.at("v"), std::to_string(11 * g.scale_y));
    EXPECT_EQ(c.pixels, expected_rgb(after, g.scale_x, g.scale_y, r));
}

TEST(TerminalImage, APictureOnWholeCellsHasTheBorderAroundIt) {
    const pc::Picture p = galton_like();
    const pc::ImageGeometry g = pc::image_geometry(p.width, p.height, pc::ImageRoom{80, 25, 9, 17, 0, 0});
    const pc::Picture cells = pc::cell_picture(p, g, 9, 17);
    ASSERT_EQ(cells.width, g.cols * 9);
    ASSERT_EQ(cells.height, g.rows * 17);
    EXPECT_EQ(cells.palette, p.palette);
    for (int y = 0; y < cells.height; ++y) {
        for (int x = 0; x < cells.width; ++x) {
            const std::uint8_t got = cells.index[static_cast<std::size_t>(y) * cells.width + x];
            const bool inside = x < g.width && y < g.height;
            const std::uint8_t want =
                inside ? p.index[static_cast<std::size_t>(y / g.scale_y) * p.width + x / g.scale_x] : 0;
            ASSERT_EQ(got, want) << x << "," << y << (inside ? " in the picture" : " in the border");
        }
    }
}

// A picture of distinct rows: row y holds colour y % 4 with a mark of colour
// (y + 1) % 4 at column y % width, so that every row and column is told apart.
pc::Picture striped(int width, int height) {
    pc::Picture p;
    p.width = width;
    p.height = height;
    p.palette = {{0, 0, 0}, {85, 255, 85}, {255, 85, 85}, {255, 255, 85}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) p.index.push_back(static_cast<std::uint8_t>((x == y % width ? y + 1 : y) % 4));
    }
    return p;
}

TEST(TerminalImage, ASixelBlockIsWholeBandsWithThePictureBelowIt) {
    const pc::Picture whole = striped(30, 40);
    struct Case {
        const char* what;
        int x, y, width, height, want_height;
    };
    const std::vector<Case> cases = {
        {"already whole bands", 3, 0, 10, 12, 12},
        {"19 rows of cells take 24, the picture's own below", 3, 5, 10, 19, 24},
        {"past the picture's end: the border", 0, 30, 30, 10, 12},
        {"one row", 29, 39, 1, 1, 6},
    };
    for (const Case& c : cases) {
        const pc::Picture b = pc::sixel_block(whole, c.x, c.y, c.width, c.height);
        ASSERT_EQ(b.width, c.width) << c.what;
        ASSERT_EQ(b.height, c.want_height) << c.what;
        EXPECT_EQ(b.palette, whole.palette) << c.what;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                const int wy = c.y + y;
                const std::uint8_t want = wy < whole.height ? whole.index[static_cast<std::size_t>(wy) * whole.width + c.x + x] : 0;
                ASSERT_EQ(b.index[static_cast<std::size_t>(y) * b.width + x], want) << c.what << ": " << x << "," << y;
            }
        }
    }
}

TEST(TerminalImage, ASixelImageCarriesEachPixelInItsOwnColour) {
    for (const int height : {6, 24, 200}) {
        const pc::Picture p = striped(77, height);
        const std::string bytes = pc::sixel_image(p);
        ASSERT_EQ(bytes.rfind("\x1bP", 0), 0u) << "a sixel image starts with DCS";
        unsigned char* pixels = nullptr;
        unsigned char* palette = nullptr;
        int width = 0, got_height = 0, colours = 0;
        ASSERT_TRUE(SIXEL_SUCCEEDED(sixel_decode_raw(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                                                     static_cast<int>(bytes.size()), &pixels, &width, &got_height,
                                                     &palette, &colours, nullptr)));
        EXPECT_EQ(width, p.width);
        EXPECT_EQ(got_height, p.height);
        // Each of the screen's colours is one register, as near as the
        // sixel percentages come (85 is sent as 33 %); every pixel names
        // the register of its own colour.
        for (int y = 0; y < std::min(got_height, p.height); ++y) {
            for (int x = 0; x < std::min(width, p.width); ++x) {
                const std::uint8_t want = p.index[static_cast<std::size_t>(y) * p.width + x];
                const unsigned char got = pixels[static_cast<std::size_t>(y) * width + x];
                ASSERT_LT(got, colours);
                const unsigned char* rgb = &palette[got * 3];
                const pc::Rgb c = p.palette[want];
                ASSERT_TRUE(std::abs(rgb[0] - c.r) <= 1 && std::abs(rgb[1] - c.g) <= 1 && std::abs(rgb[2] - c.b) <= 1)
                    << x << "," << y << ": colour " << int(want) << " came back as " << int(rgb[0]) << ","
                    << int(rgb[1]) << "," << int(rgb[2]);
            }
        }
        free(pixels);
        free(palette);
    }
}

TEST(TerminalImage, ALargeChangeGoesInBandsOfOneEscapeSequenceEach) {
    // Rows too varied to pack into one sequence of 4096 bytes.
    pc::Picture p = striped(320, 200);
    for (std::size_t i = 0; i < p.index.size(); ++i) p.index[i] = static_cast<std::uint8_t>((i * 2654435761u >> 13) % 4);
    const pc::ImageGeometry g = pc::image_geometry(p.width, p.height, pc::ImageRoom{80, 25, 9, 17, 0, 0});
    const pc::PixelRect r{10, 20, 300, 150};
    const std::string bytes = pc::kitty_region(p, g, r, 7);
    EXPECT_EQ(bytes.find("m=1"), std::string::npos) << "no edit in chunks";
    const std::vector<KittyCommand> commands = read_kitty(bytes);
    ASSERT_GT(commands.size(), 1u);
    int y = r.y * g.scale_y;
    std::vector<std::uint8_t> pixels;
    for (const KittyCommand& c : commands) {
        EXPECT_EQ(c.keys.at("a"), "f");
        EXPECT_EQ(c.keys.at("x"), std::to_string(r.x * g.scale_x));
        EXPECT_EQ(c.keys.at("y"), std::to_string(y)) << "the bands follow each other";
        EXPECT_EQ(c.keys.at("s"), std::to_string(r.width * g.scale_x));
        y += std::stoi(c.keys.at("v"));
        pixels.insert(pixels.end(), c.pixels.begin(), c.pixels.end());
    }
    EXPECT_EQ(y, (r.y + r.height) * g.scale_y);
    EXPECT_EQ(pixels, expected_rgb(p, g.scale_x, g.scale_y, r));
}

}  // namespace
