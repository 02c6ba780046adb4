// The emulated PC: colour graphics adapter, text screen and keyboard buffer.
//
// Models, exactly: the 80x25 colour text screen with attributes and cursor;
// character output with its control codes (CR, LF, BS, BEL), wrap past column
// 80 and scrolling below row 25; the 640x200 two-colour and 320x200
// four-colour graphics screens with their palettes; text written on a
// graphics screen (a character replaces all 64 pixels of its cell); the
// drawing rules of Draw, Plot, Circle and FillShape with clipping; the grid of
// characters last written into each cell; the type-ahead keyboard buffer and
// the Ctrl-Break flag.
//
// Leaves out: I/O, clocks and sound. The machine only counts bells and
// changes; hosts read it through its const accessors and decide what to show.
// Coordinates in this interface are those of the programs: text cells
// (column, row) from (1, 1), pixels (x, y) from (0, 0).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace pc {

enum class VideoMode : std::uint8_t {
    Text80,      // 80x25 colour text
    HiRes,       // 640x200, two colours
    ColorGraph,  // 320x200, four colours
};

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(Cell, Cell) = default;
};

// A key as the old keyboard delivered it: a character code, or an extended
// key (arrows, Home, End, function keys) identified by its scan code.
struct Key {
    std::uint8_t code = 0;
    bool extended = false;
    std::uint8_t scan = 0;
    friend bool operator==(Key, Key) = default;

    static constexpr Key character(std::uint8_t c) { return Key{c, false, 0}; }
    static constexpr Key extended_key(std::uint8_t scan_code) { return Key{0, true, scan_code}; }
};

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
}  // namespace scan

// The 16 colours of the text attributes.
extern const std::array<Rgb, 16> kTextColours;

class Machine {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kMaxWidth = 640;
    static constexpr int kHeight = 200;
    static constexpr std::uint8_t kStartAttribute = 0x0E;  // yellow on black

    Machine();
    // Power-on state: 80x25 colour text, blank cells (attribute 0x07), cursor
    // at (1, 1), text attribute 0x0E, empty keyboard buffer, no Break.
    void reset();

    // --- Text output -----------------------------------------------------
    // Writes one character at the cursor, acting on CR, LF, BS and BEL.
    void write_char(std::uint8_t c);
    // Writes each character of `text` as write_char does, in one call.
    void write_text(std::string_view text);
    // Fills the text window with blanks in the text attribute, cursor to (1, 1).
    void clr_scr();
    // Moves the cursor; a cell outside the 80x25 window is ignored.
    void goto_xy(int column, int row);
    // Replaces the attribute's background bits with colour AND 7.
    void text_background(int colour);

    // --- Graphics --------------------------------------------------------
    // Drawing does nothing on the text screen and leaves out, one by one,
    // pixels off the graphics screen. A colour keeps the bits a pixel holds:
    // colour AND 1 on the two-colour screen, colour AND 3 on the four-colour.
    void hires();            // 640x200 two-colour screen, cleared, cursor (1, 1)
    void graph_color_mode(); // 320x200 four-colour screen, cleared, cursor (1, 1)
    void palette(int n);     // four-colour screen only; a negative n is ignored
    void draw(int x1, int y1, int x2, int y2, int colour);
    void plot(int x, int y, int colour);
    // Radius 0 sets the centre only; a negative radius draws nothing.
    void circle(int x, int y, int r, int colour);
    void fill_shape(int x, int y, int fill, int border);

    // --- Keyboard --------------------------------------------------------
    void push_key(Key k);
    bool key_waiting() const { return !keys_.empty(); }
    Key pop_key();              // precondition: key_waiting()
    std::size_t keys_waiting() const { return keys_.size(); }
    void press_break() { break_pending_ = true; }
    bool break_pending() const { return break_pending_; }
    void clear_break() { break_pending_ = false; }

    // --- What hosts read -------------------------------------------------
    VideoMode mode() const { return mode_; }
    int width() const { return mode_ == VideoMode::ColorGraph ? 320 : 640; }
    int height() const { return kHeight; }
    // Pixel value of a graphics screen (0 outside it or in text mode).
    std::uint8_t pixel(int x, int y) const;
    // The width() pixels of raster row y (0..199), for copying whole frames;
    // meaningful on a graphics screen.
    const std::uint8_t* raster_row(int y) const { return raster_.data() + static_cast<std::size_t>(y) * kMaxWidth; }
    // Text cell (column 1..80, row 1..25); meaningful in text mode.
    Cell cell(int column, int row) const;
    // The character last written into a cell since the last mode switch or
    // ClrScr, a blank where none was; in text mode, the character shown.
    std::uint8_t grid_char(int column, int row) const;
    // Number of palette entries of the mode (16, 2 or 4) and their colours.
    int palette_size() const;
    Rgb palette_colour(int index) const;
    int cursor_column() const { return cursor_col_; }
    int cursor_row() const { return cursor_row_; }
    // The cursor is shown only on the text screen.
    bool cursor_visible() const { return mode_ == VideoMode::Text80; }
    std::uint8_t text_attribute() const { return attr_; }
    int palette_number() const { return palette_number_; }
    // Bells written so far; a host sounds one for each increase.
    std::uint64_t bells() const { return bells_; }
    // Increases with every change of what is shown, and only then: on a
    // graphics screen, where the cursor is not shown, moving it is none, and
    // neither is a character written over itself. Hosts repaint on change.
    std::uint64_t version() const { return version_; }

private:
    void advance_cursor();
    void line_feed();
    void scroll_up();
    void put_glyph(int column, int row, std::uint8_t c);
    void draw_glyph(int column, int row, std::uint8_t c);
    std::uint8_t text_colour() const;
    std::uint8_t pixel_value(int colour) const;
    bool on_screen(std::int64_t x, std::int64_t y) const;
    void set_pixel(std::int64_t x, std::int64_t y, std::uint8_t value);
    void set_circle_points(int x, int y, std::int64_t a, std::int64_t b, std::uint8_t value);
    std::int64_t last_circle_row_on_screen(int x, int y) const;
    void clear_graphics();
    void forget_cells_and_home();

    // What each cell of a graphics screen shows, as far as it is known: the
    // character and pixel value of the glyph written there last, with the
    // count of drawings made before it. Every drawing, scroll or clearing
    // counts one, so a record only matches while no pixel anywhere has been
    // drawn since the glyph; writing the same character in the same colour
    // again then costs one comparison and changes nothing.
    std::uint64_t glyph_record(std::uint8_t c, std::uint8_t value) const {
        return drawings_ << 16 | std::uint64_t{value} << 8 | c;
    }

    VideoMode mode_ = VideoMode::Text80;
    std::array<Cell, kColumns * kRows> text_{};
    std::array<std::uint8_t, kColumns * kRows> grid_{};
    std::array<std::uint64_t, kColumns * kRows> glyph_shown_{};
    std::uint64_t drawings_ = 1;  // above every record's count in glyph_shown_{}
    std::array<std::uint8_t, kMaxWidth * kHeight> raster_{};
    int cursor_col_ = 1;
    int cursor_row_ = 1;
    std::uint8_t attr_ = kStartAttribute;
    int palette_number_ = -1;  // -1: GraphColorMode's own colours
    std::deque<Key> keys_;
    bool break_pending_ = false;
    std::uint64_t bells_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace pc
