// The PC's screen as a grid of terminal cells: where the picture goes, which
// cells carry the characters of the text grid, the colours a terminal can
// show, and the escape sequences that bring the terminal from the frame it
// shows to the next one, touching only the cells that changed.
//
// The text screen is drawn as real text, one terminal cell per cell. On a
// graphics screen the picture is drawn with symbols, and every character of
// the 80x25 grid is taken off the picture and written over it as a real
// character, so that labels and numbers read as text in an 80-column
// terminal. A larger terminal gives the picture a whole multiple of the
// cells; on the four-colour screen, whose 40 columns are twice as wide, a
// grid cell takes twice as many terminal columns. A terminal larger than the
// picture shows it in its middle, the cells around it in the PC's border
// colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "picture.h"
#include "frame.h"
#include "pixels.h"

namespace pc {

// The colours a terminal shows: the 16 ANSI colours, the 256 indexed ones,
// or any 24-bit colour.
enum class ColourDepth { Ansi16, Indexed256, Direct };

struct TermColour {
    enum class Kind : std::uint8_t { Ansi, Indexed, Rgb };
    Kind kind = Kind::Ansi;
    std::uint32_t value = 0;  // 0..15, 0..255 or 0xRRGGBB
    friend bool operator==(const TermColour&, const TermColour&) = default;
};

// A colour as a terminal of `depth` shows it. The 16 colours of the text
// attributes map onto the 16 ANSI colours one to one; other colours go to
// the nearest one.
TermColour terminal_colour(Rgb c, ColourDepth depth);

struct TermCell {
    char32_t ch = U' ';
    TermColour fg, bg;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

struct TermFrame {
    int cols = 0, rows = 0;
    std::vector<TermCell> cells;  // row by row

    TermFrame() = default;
    TermFrame(int c, int r) : cols(c), rows(r), cells(static_cast<std::size_t>(c) * r) {}
    TermCell& at(int col, int row) { return cells[static_cast<std::size_t>(row) * cols + col]; }
    const TermCell& at(int col, int row) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
    friend bool operator==(const TermFrame&, const TermFrame&) = default;
};

// The smallest terminal for the screen as text or symbols: its 80 columns
// and all its rows but one (row_window chooses which rows are shown); and
// the smallest for a picture, which the host scales to whatever cells there are.
inline constexpr int kMinTerminalCols = Machine::kColumns;
inline constexpr int kMinTerminalRows = Machine::kRows - 1;
inline constexpr int kMinPictureCols = 16, kMinPictureRows = 6;
struct TerminalNeeds {
    int cols = kMinTerminalCols, rows = kMinTerminalRows;
};
// What a screen of `mode` needs, drawn as a picture (`pixels`) or as cells.
TerminalNeeds terminal_needs(VideoMode mode, bool pixels);
bool terminal_fits(const TerminalNeeds& needs, int term_cols, int term_rows);

// Which rows of a frame a terminal with fewer rows shows (from 0): `visible`
// of them, holding the cursor's row; where a row out of view changed, moved
// the least that brings it into view (the lowest such row first), the
// cursor's row kept in view. A change is so never hidden for longer than
// until the next picture, and the rows shown move only for the cursor or a
// change. In 80x24 that is rows 1 to 24, or 2 to 25 while the cursor is on
// row 25 or row 25 changed last.
class RowWindow {
public:
    int first(const TermFrame& frame, int cursor_row, int visible);
    void forget() { last_ = TermFrame{}; }

private:
    TermFrame last_;
    int first_ = 0;
};

// The rows first..first+rows-1 of a frame.
TermFrame frame_rows(const TermFrame& frame, int first, int rows);

// How the screen lies on the terminal: from its top-left cell, `cols` x
// `rows` terminal cells, each grid cell `cell_cols` x `cell_rows` of them.
struct PictureLayout {
    int cols = 0, rows = 0;
    int cell_cols = 1, cell_rows = 1;
    int grid_columns = Machine::kColumns;  // grid columns that lie on the picture
    friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The layout for a screen of `mode` on a terminal that fits it: the text
// screen cell for cell, a graphics screen as large as a whole multiple allows.
PictureLayout screen_layout(VideoMode mode, int term_cols, int term_rows);

// Where a picture of cols x rows cells lies on a terminal of term_cols x
// term_rows, from 0: in the middle, as a monitor shows its screen, with the
// PC's border around it; at the top left where the terminal is smaller.
struct CellOffset {
    int left = 0, top = 0;
    friend bool operator==(const CellOffset&, const CellOffset&) = default;
};
CellOffset centred_offset(int cols, int rows, int term_cols, int term_rows);

// The bytes that paint every cell of a term_cols x term_rows terminal
// outside the picture (cols x rows cells at `at`) in `colour`: the PC's
// border, as a monitor shows it around the screen. Spaces, not an erase,
// which a terminal may do in its own background. Written once for each
// size: the frame updates never touch these cells. Leaves the colours reset.
std::string border_cells(const TermColour& colour, CellOffset at, int cols, int rows, int term_cols, int term_rows);

// In pixel modes the picture takes any number of cells in the 80:25 shape
// of the screen; it leaves the bottom row free, since a terminal may scroll
// after an image that ends on it.
PictureLayout pixel_layout(int term_cols, int term_rows);

// A character of the text grid, to be written over the picture.
struct OverlayChar {
    int col = 0, row = 0;        // terminal cell within the picture, from 0
    char32_t ch = U' ';
    std::uint8_t fg = 1, bg = 0;  // palette indices
    friend bool operator==(const OverlayChar&, const OverlayChar&) = default;
};

// Takes every visible character of the grid off `picture` (the pixels of
// its glyph become the cell's background) and says where it goes: in the
// middle row of its cell; where a cell is k terminal columns wide, a run of
// characters on one row (words parted by single blanks) starts at the
// terminal column of its first cell, k(c-1) + (k-1)/2 for grid column c
// (the middle one of the cell's columns), and takes one terminal column for
// each character, blanks included. Blanks, characters
// without a Unicode form and glyphs drawn in the background colour stay in
// the picture.
std::vector<OverlayChar> lift_text_overlay(const Machine& m, const PictureLayout& layout, Picture& picture);

// The picture goes to the symbols scaled (scaled_picture, nearest pixel) to
// the size at which a symbol cell is 8x8 pixels, so that nothing blurs the
// screen's flat colours on the way.
inline constexpr int kSymbolCellPixels = 8;

// Thickens the picture's lines for symbols on cols x rows cells: every
// background pixel (index 0) next to a coloured one of the same cell, also
// diagonally, takes that one's colour. A symbol cell covers up to 8x8
// pixels, and a line one pixel thin covers too little of it for any symbol
// to be nearer than a blank; three pixels show. Lines do not spread into
// the next cell, where they would draw a second line.
void thicken_lines(Picture& picture, int cols, int rows);

// A symbol cell with the background colour in its foreground over a
// coloured cell (an inverted block) turned into one with the colour in its
// foreground over the background: the same block's complement (▀ for ▄, ▜
// for ▖), or the nearest block where the set has no complement (the top
// quarter that an inverted ▆ shows becomes ▔... ▀ by the nearest eighth).
// An inverted block leaves a hairline of the colour where the font's block
// stops short of the cell's edge, a line across the screen over a row of
// cells. Other cells are left as they are.
void uninvert(TermCell& cell, const TermColour& background);

// Vertical lines drawn with box-drawing characters: a cell of a left or
// right block (a wall, ▍ or ▐) that has the same block above or below it
// becomes ┃, which the usual fonts (DejaVu Sans Mono) draw to the cell's
// top and bottom edges, so that the cells of a wall join; their blocks
// stop short of the edges and leave a gap between rows.
void join_vertical_lines(TermFrame& frame);

// Writes the characters over a frame drawn from the picture.
void apply_overlay(const std::vector<OverlayChar>& overlay, const std::vector<Rgb>& palette, ColourDepth depth,
                   TermFrame& frame);

// The text screen, cell for cell: its characters and the colours of their
// attributes, in text_screen_depth(depth).
TermFrame text_screen_frame(const Machine& m, ColourDepth depth);
// The colours of the text screen on a terminal of `depth`: 24-bit where it
// has them, the 16 ANSI colours else.
ColourDepth text_screen_depth(ColourDepth depth);

// The bytes of "select these colours" (SGR).
std::string sgr_colours(const TermColour& fg, const TermColour& bg);
// Appends a character as UTF-8.
void append_utf8(char32_t ch, std::string& out);

// Appends what turns the terminal from showing `shown` into showing
// `wanted`, both with their top-left cell at terminal cell (left, top), from
// 1. With no frame shown (null, or one of another size) every cell is
// written. Leaves the colours reset; the cursor goes where it ends.
// The characters go in `charset`; without one, in UTF-8.
class TerminalCharset;
void append_frame_update(const TermFrame* shown, const TermFrame& wanted, int left, int top, std::string& out,
                         TerminalCharset* charset = nullptr);

// Moves the terminal's cursor to (col, row), both from 1.
std::string cursor_to(int col, int row);

}  // namespace pc
