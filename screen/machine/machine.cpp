// The emulated PC: text screen, graphics screens, drawing and keyboard.
//
// The raster is stored 640 pixels to a row on both graphics screens; the
// four-colour screen uses the left 320 of each row. Text cells are stored
// row by row, 80 to a row, indexed from 0.
#include "machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font8x8.h"

namespace pc {

const std::array<Rgb, 16> kTextColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr std::array<Rgb, 2> kTwoColours = {{{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}}};

// Colours 1, 2 and 3 of the four-colour screen's palettes; colour 0 is
// always black.
constexpr std::array<std::array<Rgb, 3>, 4> kFourColourSets = {{
    {{{0x00, 0xAA, 0x00}, {0xAA, 0x00, 0x00}, {0xAA, 0x55, 0x00}}},  // green, red, brown
    {{{0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0xAA}, {0xAA, 0xAA, 0xAA}}},  // cyan, magenta, light grey
    {{{0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}}},  // light green, light red, yellow
    {{{0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}}},  // light cyan, light magenta, white
}};

// Palettes 0 and 1 are the two plain sets; from 2 on, the lowest bit of n - 2
// picks the light version of one of them. GraphColorMode's own colours (-1)
// are those of palette 0.
int four_colour_set(int palette_number) {
    if (palette_number <= 0) return 0;
    if (palette_number == 1) return 1;
    return 2 + ((palette_number - 2) & 1);
}

constexpr std::uint8_t kBlank = ' ';

// n / d rounded to the nearest integer, exact halves downwards; d > 0.
std::int64_t divide_rounding_halves_down(std::int64_t n, std::int64_t d) {
    // ceil(n/d - 1/2) = floor((2n + d - 1) / 2d)
    const std::int64_t num = 2 * n + d - 1;
    const std::int64_t den = 2 * d;
    std::int64_t q = num / den;
    if (num % den != 0 && num < 0) --q;
    return q;
}

std::size_t cell_index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * Machine::kColumns + (column - 1));
}

bool cell_in_window(int column, int row) {
    return column >= 1 && column <= Machine::kColumns && row >= 1 && row <= Machine::kRows;
}

// A run of fillable pixels to be filled, found beside a filled span.
struct FillSeed {
    std::int16_t x;
    std::int16_t y;
};

}  // namespace

Machine::Machine() { reset(); }

void Machine::reset() {
    mode_ = VideoMode::Text80;
    text_.fill(Cell{});
    grid_.fill(kBlank);
    ++drawings_;
    raster_.fill(0);
    cursor_col_ = 1;
    cursor_row_ = 1;
    attr_ = kStartAttribute;
    palette_number_ = -1;
    keys_.clear();
    break_pending_ = false;
    // bells_ and version_ only ever grow, so that a host comparing them with
    // what it saw last never misses a change.
    ++version_;
}

// --- Text output -------------------------------------------------------

void Machine::write_char(std::uint8_t c) {
    switch (c) {
        case 13:  // carriage return
            cursor_col_ = 1;
            if (cursor_visible()) ++version_;
            return;
        case 10:  // line feed
            line_feed();
            return;
        case 8:  // backspace, never past column 1
            if (cursor_col_ > 1) {
                --cursor_col_;
                if (cursor_visible()) ++version_;
            }
            return;
        case 7:  // bell: sounds, writes nothing
            ++bells_;
            return;
        default:
            put_glyph(cursor_col_, cursor_row_, c);
            advance_cursor();
    }
}

void Machine::write_text(std::string_view text) {
    for (const char c : text) write_char(static_cast<std::uint8_t>(c));
}

// Past column 80 the cursor goes at once to column 1 of the next row, so a
// character in the bottom right cell scrolls the window.
void Machine::advance_cursor() {
    if (cursor_col_ < kColumns) {
        ++cursor_col_;
        return;
    }
    cursor_col_ = 1;
    line_feed();
}

// Moving the cursor is a change only where the cursor is shown.
void Machine::line_feed() {
    if (cursor_row_ < kRows) {
        ++cursor_row_;
        if (cursor_visible()) ++version_;
    } else {
        scroll_up();
        ++version_;
    }
}

// The window moves up one row and the new bottom row is blank: on the text
// screen in the text attribute, on a graphics screen as pixels 0 (the
// picture moves up eight pixel rows) and blanks in the grid.
void Machine::scroll_up() {
    if (mode_ == VideoMode::Text80) {
        std::copy(text_.begin() + kColumns, text_.end(), text_.begin());
        std::fill(text_.end() - kColumns, text_.end(), Cell{kBlank, attr_});
        return;
    }
    constexpr std::size_t kCellRowBytes = std::size_t{8} * kMaxWidth;
    std::memmove(raster_.data(), raster_.data() + kCellRowBytes, raster_.size() - kCellRowBytes);
    std::fill(raster_.end() - kCellRowBytes, raster_.end(), std::uint8_t{0});
    std::copy(grid_.begin() + kColumns, grid_.end(), grid_.begin());
    std::fill(grid_.end() - kColumns, grid_.end(), kBlank);
    ++drawings_;
}

// On the text screen the cursor moves on and is shown, so every character
// is a change. On a graphics screen the cursor is not shown: a cell that
// already shows the character changes nothing at all.
void Machine::put_glyph(int column, int row, std::uint8_t c) {
    const std::size_t i = cell_index(column, row);
    if (mode_ == VideoMode::Text80) {
        text_[i] = Cell{c, attr_};
        ++version_;
        return;
    }
    // The four-colour screen shows 40 columns; the text window stays 80
    // wide, and the cells beyond the raster live on in the grid only.
    if (column * 8 > width()) {
        if (grid_[i] == c) return;
        grid_[i] = c;
        ++version_;
        return;
    }
    const std::uint64_t wanted = glyph_record(c, text_colour());
    if (glyph_shown_[i] == wanted) return;  // the grid holds c as well
    grid_[i] = c;
    draw_glyph(column, row, c);
    glyph_shown_[i] = wanted;
    ++version_;
}

namespace {

// Each glyph row spread out to eight pixel bytes of 0 or 1, leftmost first,
// so that a row of a cell is one multiply and one copy.
constexpr std::array<std::array<std::uint8_t, 8>, 256> make_row_spread() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned b = 0; b < 8; ++b) table[bits][b] = static_cast<std::uint8_t>((bits >> (7 - b)) & 1u);
    return table;
}
constexpr auto kRowSpread = make_row_spread();

}  // namespace

// All 64 pixels of the cell: the glyph's in the text colour, the others 0.
void Machine::draw_glyph(int column, int row, std::uint8_t c) {
    const Glyph& g = glyph(c);
    const std::uint64_t colour = text_colour();
    std::uint8_t* cell = raster_.data() + static_cast<std::size_t>((row - 1) * 8) * kMaxWidth +
                         static_cast<std::size_t>((column - 1) * 8);
    for (int r = 0; r < 8; ++r) {
        std::uint64_t pixels;
        std::memcpy(&pixels, kRowSpread[g[r]].data(), sizeof pixels);
        pixels *= colour;  // every byte is 0 or 1 and colour at most 3: no carries
        std::memcpy(cell + static_cast<std::size_t>(r) * kMaxWidth, &pixels, sizeof pixels);
    }
}

// White on the two-colour screen whatever the attribute; on the
// four-colour screen the attribute's low two bits (2 for yellow, 0x0E).
std::uint8_t Machine::text_colour() const {
    return mode_ == VideoMode::ColorGraph ? static_cast<std::uint8_t>(attr_ & 3) : std::uint8_t{1};
}

// On a graphics screen the raster and the grid are cleared (the programs
// clear only the text screen, but the result is the same either way).
void Machine::clr_scr() {
    if (mode_ != VideoMode::Text80) {
        clear_graphics();
        return;
    }
    text_.fill(Cell{kBlank, attr_});
    forget_cells_and_home();
}

void Machine::goto_xy(int column, int row) {
    if (!cell_in_window(column, row)) return;
    cursor_col_ = column;
    cursor_row_ = row;
    if (cursor_visible()) ++version_;
}

// Bit 7 (blink) and the foreground stay as they are.
void Machine::text_background(int colour) {
    attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4));
}

// --- Graphics ----------------------------------------------------------

void Machine::clear_graphics() {
    raster_.fill(0);
    forget_cells_and_home();
}

// After a clear: no character stands in any cell, the next ones written
// over the old cells draw in full, and the cursor is home.
void Machine::forget_cells_and_home() {
    grid_.fill(kBlank);
    ++drawings_;
    cursor_col_ = 1;
    cursor_row_ = 1;
    ++version_;
}

void Machine::hires() {
    mode_ = VideoMode::HiRes;
    clear_graphics();
}

void Machine::graph_color_mode() {
    mode_ = VideoMode::ColorGraph;
    palette_number_ = -1;
    clear_graphics();
}

// A negative n is ignored, like any Palette call off the four-colour screen.
void Machine::palette(int n) {
    if (mode_ != VideoMode::ColorGraph || n < 0) return;
    palette_number_ = n;
    ++version_;
}

// A pixel holds one bit on the two-colour screen and two on the four-colour
// one: a colour outside 0..1 or 0..3 keeps only those low bits.
std::uint8_t Machine::pixel_value(int colour) const {
    return static_cast<std::uint8_t>(colour & (mode_ == VideoMode::ColorGraph ? 3 : 1));
}

bool Machine::on_screen(std::int64_t x, std::int64_t y) const {
    return mode_ != VideoMode::Text80 && x >= 0 && x < width() && y >= 0 && y < kHeight;
}

// Pixels outside the screen are left out one by one.
void Machine::set_pixel(std::int64_t x, std::int64_t y, std::uint8_t value) {
    if (!on_screen(x, y)) return;
    raster_[static_cast<std::size_t>(y * kMaxWidth + x)] = value;
}

void Machine::plot(int x, int y, int colour) {
    if (mode_ == VideoMode::Text80) return;
    set_pixel(x, y, pixel_value(colour));
    ++drawings_;
    ++version_;
}

// The line steps one pixel at a time along its longer axis (x when the
// extents are equal). After k steps the other coordinate has moved k*m/M
// pixels towards the end, rounded to nearest with exact halves towards the
// start. That offset is kept as quotient and remainder of k*m by M, which
// stays exact for any int coordinates. Only the steps whose long-axis
// coordinate lies on the screen are walked, so a far-off line costs nothing.
void Machine::draw(int x1, int y1, int x2, int y2, int colour) {
    if (mode_ == VideoMode::Text80) return;
    const std::uint8_t value = pixel_value(colour);
    ++version_;
    ++drawings_;
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major_start = x_major ? x1 : y1;
    const std::int64_t minor_start = x_major ? y1 : x1;
    const std::int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
    const auto longer = static_cast<std::uint64_t>(std::max(std::llabs(dx), std::llabs(dy)));
    const auto shorter = static_cast<std::uint64_t>(std::min(std::llabs(dx), std::llabs(dy)));
    if (longer == 0) {
        set_pixel(x1, y1, value);
        return;
    }
    // Steps k in [first, last] keep the long-axis coordinate on the screen.
    const std::int64_t limit = x_major ? width() : kHeight;
    std::int64_t first = major_step > 0 ? -major_start : major_start - (limit - 1);
    std::int64_t last = major_step > 0 ? limit - 1 - major_start : major_start;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(longer));
    if (first > last) return;

    const auto k0 = static_cast<std::uint64_t>(first);
    std::uint64_t quotient = k0 * shorter / longer;  // k*m < 2^64: both below 2^32
    std::uint64_t remainder = k0 * shorter % longer;
    for (std::int64_t k = first; k <= last; ++k) {
        const std::uint64_t offset = quotient + (2 * remainder > longer ? 1 : 0);
        const std::int64_t major = major_start + major_step * k;
        const std::int64_t minor = minor_start + minor_step * static_cast<std::int64_t>(offset);
        if (x_major) {
            set_pixel(major, minor, value);
        } else {
            set_pixel(minor, major, value);
        }
        remainder += shorter;
        if (remainder >= longer) {
            remainder -= longer;
            ++quotient;
        }
    }
}

void Machine::set_circle_points(int x, int y, std::int64_t a, std::int64_t b, std::uint8_t value) {
    set_pixel(x + a, y + b, value);
    set_pixel(x - a, y + b, value);
    set_pixel(x + a, y - b, value);
    set_pixel(x - a, y - b, value);
    set_pixel(x + b, y + a, value);
    set_pixel(x - b, y + a, value);
    set_pixel(x + b, y - a, value);
    set_pixel(x - b, y - a, value);
}

// a starts at r and follows sqrt(r^2 - b^2) by one Newton step per row b.
// The division is by the previous a, which is at least the previous b and
// so never 0 once r > 0. Radius 0 sets the centre only; a negative radius
// draws nothing.
void Machine::circle(int x, int y, int r, int colour) {
    if (mode_ == VideoMode::Text80 || r < 0) return;
    const std::uint8_t value = pixel_value(colour);
    ++version_;
    ++drawings_;
    if (r == 0) {
        set_pixel(x, y, value);
        return;
    }
    const std::int64_t r_squared = std::int64_t{r} * r;
    const std::int64_t last_row = last_circle_row_on_screen(x, y);
    std::int64_t a = r;
    std::int64_t b = 0;
    do {
        set_circle_points(x, y, a, b, value);
        ++b;
        const std::int64_t q = divide_rounding_halves_down(r_squared - b * b, a);
        a = (a + q) / 2;  // div: truncates toward zero
    } while (a >= b && b <= last_row);
}

// Every point of row b has x + b, x - b, y + b or y - b as one coordinate,
// and b only grows: past the row where all four have left the screen, no
// point of any later row can touch it. Stopping there draws the same pixels
// and keeps a huge radius from costing a division per row of its octant.
std::int64_t Machine::last_circle_row_on_screen(int x, int y) const {
    const std::int64_t right = width() - 1, bottom = kHeight - 1;
    return std::max({std::int64_t{x}, right - x, std::int64_t{y}, bottom - y});
}

// Scanline flood fill with an explicit stack: each popped seed grows into
// the whole horizontal span of fillable pixels around it, which is filled;
// then the start of every fillable run just above and just below the span
// is pushed. Filled pixels take the fill colour and so are never taken
// again. The stack is kept between calls to spare an allocation per fill.
void Machine::fill_shape(int x, int y, int fill, int border) {
    if (!on_screen(x, y)) return;
    const std::uint8_t fill_value = pixel_value(fill);
    const std::uint8_t border_value = pixel_value(border);
    const auto fillable = [&](std::uint8_t v) { return v != fill_value && v != border_value; };
    std::uint8_t* raster = raster_.data();
    const int w = width();
    if (!fillable(raster[y * kMaxWidth + x])) return;

    thread_local std::vector<FillSeed> seeds;
    seeds.clear();
    seeds.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    const auto push_runs = [&](int row, int left, int right) {
        const std::uint8_t* line = raster + row * kMaxWidth;
        for (int px = left; px <= right; ++px) {
            if (fillable(line[px]) && (px == left || !fillable(line[px - 1]))) {
                seeds.push_back({static_cast<std::int16_t>(px), static_cast<std::int16_t>(row)});
            }
        }
    };
    while (!seeds.empty()) {
        const FillSeed seed = seeds.back();
        seeds.pop_back();
        std::uint8_t* line = raster + seed.y * kMaxWidth;
        if (!fillable(line[seed.x])) continue;
        int left = seed.x;
        while (left > 0 && fillable(line[left - 1])) --left;
        int right = seed.x;
        while (right < w - 1 && fillable(line[right + 1])) ++right;
        std::fill(line + left, line + right + 1, fill_value);
        if (seed.y > 0) push_runs(seed.y - 1, left, right);
        if (seed.y < kHeight - 1) push_runs(seed.y + 1, left, right);
    }
    ++drawings_;
    ++version_;
}

// --- Keyboard ----------------------------------------------------------

void Machine::push_key(Key k) { keys_.push_back(k); }

Key Machine::pop_key() {
    if (keys_.empty()) return Key{};
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
}

// --- What hosts read ---------------------------------------------------

std::uint8_t Machine::pixel(int x, int y) const {
    if (!on_screen(x, y)) return 0;
    return raster_[static_cast<std::size_t>(y * kMaxWidth + x)];
}

Cell Machine::cell(int column, int row) const {
    if (!cell_in_window(column, row)) return Cell{};
    return text_[cell_index(column, row)];
}

std::uint8_t Machine::grid_char(int column, int row) const {
    if (!cell_in_window(column, row)) return kBlank;
    if (mode_ == VideoMode::Text80) return text_[cell_index(column, row)].ch;
    return grid_[cell_index(column, row)];
}

int Machine::palette_size() const {
    switch (mode_) {
        case VideoMode::HiRes: return 2;
        case VideoMode::ColorGraph: return 4;
        case VideoMode::Text80: break;
    }
    return 16;
}

// An index outside the mode's palette reads as black.
Rgb Machine::palette_colour(int index) const {
    if (index < 0 || index >= palette_size()) return kBlack;
    switch (mode_) {
        case VideoMode::HiRes: return kTwoColours[static_cast<std::size_t>(index)];
        case VideoMode::ColorGraph:
            if (index == 0) return kBlack;
            return kFourColourSets[static_cast<std::size_t>(four_colour_set(palette_number_))]
                                  [static_cast<std::size_t>(index - 1)];
        case VideoMode::Text80: break;
    }
    return kTextColours[static_cast<std::size_t>(index)];
}

}  // namespace pc
