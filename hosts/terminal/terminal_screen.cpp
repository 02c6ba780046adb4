#include "terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "font8x8.h"
#include "terminal_charset.h"
#include "utf8.h"

namespace pc {
namespace {

constexpr int kGlyphSize = 8;

int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The colours of the text attributes run blue, green, cyan, red, magenta,
// brown, grey; the ANSI ones red, green, yellow, blue, magenta, cyan, white.
// The bright halves match the same way.
constexpr std::array<std::uint8_t, 8> kAttributeToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint32_t nearest_attribute_colour_as_ansi(Rgb c) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (distance(c, kTextColours[i]) < distance(c, kTextColours[best])) best = i;
    }
    return kAttributeToAnsi[best & 7] + static_cast<std::uint32_t>(best & 8);
}

// The 256-colour palette beyond its first 16 entries (which terminals set
// as they like): a 6x6x6 cube with these levels, then 24 greys.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearest_cube_level(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
    }
    return best;
}

std::uint32_t nearest_indexed_colour(Rgb c) {
    const int r = nearest_cube_level(c.r), g = nearest_cube_level(c.g), b = nearest_cube_level(c.b);
    const Rgb cube{static_cast<std::uint8_t>(kCubeLevels[r]), static_cast<std::uint8_t>(kCubeLevels[g]),
                   static_cast<std::uint8_t>(kCubeLevels[b])};
    const int grey_step = std::clamp(((c.r + c.g + c.b) / 3 - 8 + 5) / 10, 0, 23);
    const std::uint8_t level = static_cast<std::uint8_t>(8 + 10 * grey_step);
    const Rgb grey{level, level, level};
    if (distance(c, grey) < distance(c, cube)) return static_cast<std::uint32_t>(232 + grey_step);
    return static_cast<std::uint32_t>(16 + 36 * r + 6 * g + b);
}

void append_colour(const TermColour& c, bool background, std::string& out) {
    switch (c.kind) {
        case TermColour::Kind::Ansi: {
            const std::uint32_t base = c.value < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
            out += std::to_string(base + (c.value & 7));
            break;
        }
        case TermColour::Kind::Indexed:
            out += background ? "48;5;" : "38;5;";
            out += std::to_string(c.value);
            break;
        case TermColour::Kind::Rgb:
            out += background ? "48;2;" : "38;2;";
            out += std::to_string((c.value >> 16) & 0xFF) + ';' + std::to_string((c.value >> 8) & 0xFF) + ';' +
                   std::to_string(c.value & 0xFF);
            break;
    }
}

// The most frequent value in a count table (the lowest on a tie), or -1 if
// it counted nothing.
int most_frequent(const std::array<int, 256>& counts) {
    int best = -1;
    for (int v = 0; v < 256; ++v) {
        if (counts[v] > 0 && (best < 0 || counts[v] > counts[best])) best = v;
    }
    return best;
}

// The colours of a character on the graphics screen, from the pixels of
// its cell: the glyph's pixels carry the text colour, the others the
// background. False when the character does not show.
bool cell_text_colours(const Picture& p, int x0, int y0, const Glyph& g, std::uint8_t& fg, std::uint8_t& bg) {
    std::array<int, 256> on{}, off{};
    for (int dy = 0; dy < kGlyphSize; ++dy) {
        for (int dx = 0; dx < kGlyphSize; ++dx) {
            const std::uint8_t v = p.index[static_cast<std::size_t>(y0 + dy) * p.width + x0 + dx];
            (((g[dy] >> (7 - dx)) & 1) ? on : off)[v]++;
        }
    }
    const int text = most_frequent(on), back = most_frequent(off);
    if (text < 0 || text == std::max(back, 0)) return false;
    fg = static_cast<std::uint8_t>(text);
    bg = static_cast<std::uint8_t>(std::max(back, 0));
    return true;
}

void blank_glyph(Picture& p, int x0, int y0, const Glyph& g, std::uint8_t bg) {
    for (int dy = 0; dy < kGlyphSize; ++dy) {
        for (int dx = 0; dx < kGlyphSize; ++dx) {
            if ((g[dy] >> (7 - dx)) & 1) p.index[static_cast<std::size_t>(y0 + dy) * p.width + x0 + dx] = bg;
        }
    }
}

}  // namespace

TermColour terminal_colour(Rgb c, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Direct:
            return TermColour{TermColour::Kind::Rgb, (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b};
        case ColourDepth::Indexed256: return TermColour{TermColour::Kind::Indexed, nearest_indexed_colour(c)};
        case ColourDepth::Ansi16: break;
    }
    return TermColour{TermColour::Kind::Ansi, nearest_attribute_colour_as_ansi(c)};
}

TerminalNeeds terminal_needs(VideoMode mode, bool pixels) {
    if (mode != VideoMode::Text80 && pixels) return TerminalNeeds{kMinPictureCols, kMinPictureRows};
    return TerminalNeeds{};
}

bool terminal_fits(const TerminalNeeds& needs, int term_cols, int term_rows) {
    return term_cols >= needs.cols && term_rows >= needs.rows;
}

int RowWindow::first(const TermFrame& frame, int cursor_row, int visible) {
    const int rows = frame.rows;
    if (visible >= rows) {
        last_ = frame;
        first_ = 0;
        return 0;
    }
    const auto bring_in = [&](int row) { first_ = std::clamp(first_, row - visible + 1, row); };
    first_ = std::clamp(first_, 0, rows - visible);
    if (last_.cols == frame.cols && last_.rows == rows) {
        const auto changed = [&](int row) {
            for (int c = 0; c < frame.cols; ++c) {
                if (!(frame.at(c, row) == last_.at(c, row))) return true;
            }
            return false;
        };
        int lowest = -1, highest = -1;
        for (int row = 0; row < rows; ++row) {
            if ((row < first_ || row >= first_ + visible) && changed(row)) {
                if (highest < 0) highest = row;
                lowest = row;
            }
        }
        if (lowest >= first_ + visible) bring_in(lowest);
        else if (highest >= 0) bring_in(highest);
    }
    bring_in(std::clamp(cursor_row, 0, rows - 1));
    last_ = frame;
    return first_;
}

TermFrame frame_rows(const TermFrame& frame, int first, int rows) {
    TermFrame part(frame.cols, rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < frame.cols; ++c) part.at(c, r) = frame.at(c, first + r);
    }
    return part;
}

PictureLayout screen_layout(VideoMode mode, int term_cols, int term_rows) {
    PictureLayout l;
    if (mode == VideoMode::Text80) {
        l.cols = Machine::kColumns;
        l.rows = Machine::kRows;
        return l;
    }
    // At kSymbolCellPixels a cell already shows one screen pixel: a larger
    // terminal would only cost time and memory (and run out of it).
    const int scale = std::clamp(std::min(term_cols / Machine::kColumns, term_rows / Machine::kRows), 1, kSymbolCellPixels);
    l.cols = Machine::kColumns * scale;
    l.rows = Machine::kRows * scale;
    l.cell_rows = scale;
    if (mode == VideoMode::ColorGraph) {
        l.grid_columns = Machine::kColumns / 2;
        l.cell_cols = 2 * scale;
    } else {
        l.cell_cols = scale;
    }
    return l;
}

CellOffset centred_offset(int cols, int rows, int term_cols, int term_rows) {
    return CellOffset{std::max(0, (term_cols - cols) / 2), std::max(0, (term_rows - rows) / 2)};
}

std::string border_cells(const TermColour& colour, CellOffset at, int cols, int rows, int term_cols, int term_rows) {
    std::string out;
    // Each run of border cells on a row from its first cell, with a cursor
    // move of its own: a run that ends in the last column leaves the cursor
    // waiting to wrap, and the next character would scroll the terminal.
    const auto run = [&](int row, int from, int to) {
        if (to <= from) return;
        out += cursor_to(from + 1, row + 1);
        out.append(static_cast<std::size_t>(to - from), ' ');
    };
    for (int row = 0; row < term_rows; ++row) {
        if (row < at.top || row >= at.top + rows) {
            run(row, 0, term_cols);
        } else {
            run(row, 0, std::min(at.left, term_cols));
            run(row, std::max(0, at.left + cols), term_cols);
        }
    }
    if (out.empty()) return out;
    return sgr_colours(colour, colour) + out + "\x1b[0m";
}

PictureLayout pixel_layout(int term_cols, int term_rows) {
    PictureLayout l;
    const int usable_rows = std::max(1, term_rows - 1);
    // The largest cols x rows with cols:rows = 80:25 that fits, and no more
    // cells than the screen has pixels, which would show nothing finer.
    l.cols = std::clamp(std::min(term_cols, usable_rows * Machine::kColumns / Machine::kRows), 1,
                        Machine::kColumns * kSymbolCellPixels);
    l.rows = std::max(1, l.cols * Machine::kRows / Machine::kColumns);
    return l;
}

namespace {

// Where a grid cell is wider than a terminal column, a run of characters
// stays one run, as it was written: from the terminal column of its first
// cell (the middle one of its columns, where it has more than two), one
// terminal column for each character, a single blank between words
// included. "Piano di" reads as one phrase, "13" as 13, not "1 3"; two
// blanks or more end a run.
void keep_runs_together(std::vector<OverlayChar>& overlay, int cell_cols) {
    if (cell_cols <= 1) return;
    const int word_gap = 2 * cell_cols;  // the next character after a single blank
    std::size_t i = 0;
    while (i < overlay.size()) {
        std::size_t j = i + 1;
        while (j < overlay.size() && overlay[j].row == overlay[i].row &&
               overlay[j].col - overlay[j - 1].col <= word_gap) {
            ++j;
        }
        const int first = overlay[i].col, start = first + (cell_cols - 1) / 2;
        for (std::size_t k = i; k < j; ++k) overlay[k].col = start + (overlay[k].col - first) / cell_cols;
        i = j;
    }
}

}  // namespace

std::vector<OverlayChar> lift_text_overlay(const Machine& m, const PictureLayout& layout, Picture& picture) {
    std::vector<OverlayChar> overlay;
    for (int row = 1; row <= Machine::kRows; ++row) {
        for (int column = 1; column <= layout.grid_columns; ++column) {
            const std::uint8_t code = m.grid_char(column, row);
            const char32_t ch = code_to_unicode(code);
            if (ch == 0 || ch == U' ') continue;
            const int x0 = kGlyphSize * (column - 1), y0 = kGlyphSize * (row - 1);
            if (x0 + kGlyphSize > picture.width || y0 + kGlyphSize > picture.height) continue;
            std::uint8_t fg = 0, bg = 0;
            if (!cell_text_colours(picture, x0, y0, glyph(code), fg, bg)) continue;
            blank_glyph(picture, x0, y0, glyph(code), bg);
            overlay.push_back(OverlayChar{(column - 1) * layout.cell_cols,
                                          (row - 1) * layout.cell_rows + (layout.cell_rows - 1) / 2, ch, fg, bg});
        }
    }
    keep_runs_together(overlay, layout.cell_cols);
    return overlay;
}

void thicken_lines(Picture& picture, int cols, int rows) {
    const int w = picture.width, h = picture.height;
    if (cols <= 0 || rows <= 0 || w <= 0 || h <= 0) return;
    // Which neighbours of a pixel column or row lie in the same cell.
    std::vector<std::uint8_t> left(w), right(w), up(h), down(h);
    for (int x = 0; x < w; ++x) {
        left[x] = x > 0 && (x - 1) * cols / w == x * cols / w;
        right[x] = x + 1 < w && (x + 1) * cols / w == x * cols / w;
    }
    for (int y = 0; y < h; ++y) {
        up[y] = y > 0 && (y - 1) * rows / h == y * rows / h;
        down[y] = y + 1 < h && (y + 1) * rows / h == y * rows / h;
    }
    const std::vector<std::uint8_t> before = picture.index;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* rows3[3] = {up[y] ? &before[static_cast<std::size_t>(y - 1) * w] : nullptr,
                                        &before[static_cast<std::size_t>(y) * w],
                                        down[y] ? &before[static_cast<std::size_t>(y + 1) * w] : nullptr};
        std::uint8_t* out = &picture.index[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            if (out[x] != 0) continue;
            for (const std::uint8_t* r : rows3) {
                if (!r) continue;
                if (left[x] && r[x - 1]) out[x] = r[x - 1];
                else if (r[x]) out[x] = r[x];
                else if (right[x] && r[x + 1]) out[x] = r[x + 1];
                if (out[x] != 0) break;
            }
        }
    }
}

namespace {

// Blocks of the symbol set and their exact complements.
constexpr std::pair<char32_t, char32_t> kComplements[] = {
    {U' ', U'█'}, {U'▀', U'▄'}, {U'▌', U'▐'}, {U'▖', U'▜'}, {U'▗', U'▛'}, {U'▘', U'▟'},
    {U'▝', U'▙'}, {U'▚', U'▞'}, {U'▇', U'▔'}, {U'▉', U'▕'},
};

// The block of the set nearest to the complement of a lower (▁..▆) or left
// (▏..▊) block of n eighths: 8 - n eighths at the top or the right.
char32_t nearest_complement(char32_t ch) {
    int eighths = 0;
    bool lower = true;
    if (ch >= U'▁' && ch <= U'▆') eighths = static_cast<int>(ch - U'▁') + 1;
    else if (ch >= U'▊' && ch <= U'▏') {
        eighths = static_cast<int>(U'▏' - ch) + 1;
        lower = false;
    } else return 0;
    const int left = 8 - eighths;  // of the colour, at the top or the right
    if (left <= 2) return lower ? U'▔' : U'▕';
    if (left <= 5) return lower ? U'▀' : U'▐';
    return U'█';
}

}  // namespace

namespace {

// The blocks of the left or right edge of a cell that a thin wall gives.
bool side_block(char32_t ch) { return (ch >= U'\u258C' && ch <= U'\u258F') || ch == U'\u2590' || ch == U'\u2595'; }

}  // namespace

void join_vertical_lines(TermFrame& frame) {
    const TermFrame before = frame;
    for (int row = 0; row < frame.rows; ++row) {
        for (int col = 0; col < frame.cols; ++col) {
            const TermCell& cell = before.at(col, row);
            if (!side_block(cell.ch)) continue;
            const auto same = [&](int r) { return r >= 0 && r < frame.rows && before.at(col, r) == cell; };
            if (same(row - 1) || same(row + 1)) frame.at(col, row).ch = U'\u2503';
        }
    }
}

void uninvert(TermCell& cell, const TermColour& background) {
    if (!(cell.fg == background) || cell.bg == background || cell.ch == U' ') return;
    char32_t complement = 0;
    for (const auto& [a, b] : kComplements) {
        if (cell.ch == a) complement = b;
        else if (cell.ch == b) complement = a;
    }
    if (complement == 0) complement = nearest_complement(cell.ch);
    if (complement == 0) complement = U'█';  // a thin line of background in the colour: the colour
    cell = TermCell{complement, cell.bg, background};
    if (complement == U' ') cell.fg = background;
}

void apply_overlay(const std::vector<OverlayChar>& overlay, const std::vector<Rgb>& palette, ColourDepth depth,
                   TermFrame& frame) {
    for (const OverlayChar& o : overlay) {
        if (o.col >= frame.cols || o.row >= frame.rows || o.fg >= palette.size() || o.bg >= palette.size()) continue;
        frame.at(o.col, o.row) = TermCell{o.ch, terminal_colour(palette[o.fg], depth), terminal_colour(palette[o.bg], depth)};
    }
}

ColourDepth text_screen_depth(ColourDepth depth) {
    return depth == ColourDepth::Direct ? ColourDepth::Direct : ColourDepth::Ansi16;
}

TermFrame text_screen_frame(const Machine& m, ColourDepth depth) {
    const ColourDepth text_depth = text_screen_depth(depth);
    TermFrame frame(Machine::kColumns, Machine::kRows);
    for (int row = 1; row <= Machine::kRows; ++row) {
        for (int column = 1; column <= Machine::kColumns; ++column) {
            const Cell c = m.cell(column, row);
            const char32_t ch = code_to_unicode(c.ch);
            frame.at(column - 1, row - 1) =
                TermCell{ch != 0 ? ch : U'\uFFFD', terminal_colour(kTextColours[c.attr & 0x0F], text_depth),
                         terminal_colour(kTextColours[(c.attr >> 4) & 0x07], text_depth)};
        }
    }
    return frame;
}

std::string sgr_colours(const TermColour& fg, const TermColour& bg) {
    std::string s = "\x1b[0;";
    append_colour(fg, false, s);
    s += ';';
    append_colour(bg, true, s);
    s += 'm';
    return s;
}

void append_utf8(char32_t ch, std::string& out) { utf8::append(out, ch); }

std::string cursor_to(int col, int row) { return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H'; }

void append_frame_update(const TermFrame* shown, const TermFrame& wanted, int left, int top, std::string& out,
                         TerminalCharset* charset) {
    const bool known = shown && shown->cols == wanted.cols && shown->rows == wanted.rows;
    bool colours_set = false;
    TermColour fg, bg;
    for (int row = 0; row < wanted.rows; ++row) {
        int cursor_col = -1;  // where the terminal's cursor stands in this row; -1: elsewhere
        for (int col = 0; col < wanted.cols; ++col) {
            const TermCell& cell = wanted.at(col, row);
            if (known && shown->at(col, row) == cell) continue;
            if (cursor_col != col) out += cursor_to(left + col, top + row);
            // A blank shows only its background: it can keep any foreground.
            const bool fg_matters = cell.ch != U' ';
            if (!colours_set || cell.bg != bg || (fg_matters && cell.fg != fg)) {
                out += sgr_colours(cell.fg, cell.bg);
                fg = cell.fg;
                bg = cell.bg;
                colours_set = true;
            }
            if (charset) {
                charset->append(cell.ch, out);
            } else {
                append_utf8(cell.ch, out);
            }
            cursor_col = col + 1;
        }
    }
    if (colours_set) out += "\x1b[0m";
}

}  // namespace pc
