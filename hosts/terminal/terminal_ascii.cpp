#include "terminal_ascii.h"

#include <algorithm>
#include <array>
#include <bit>

#include "pixels.h"

namespace pc {
namespace {

constexpr int kSide = kSymbolCellPixels;
static_assert(kSide == 8, "a cell's pixels are the 64 bits of a word");

bool lit_at(std::uint64_t lit, int x, int y) { return (lit >> (y * kSide + x)) & 1U; }

struct Shape {
    int count = 0;
    int x0 = kSide, x1 = -1, y0 = kSide, y1 = -1;  // the lit pixels' extent
    bool full_row = false, full_column = false;    // a row or column lit (nearly) across the cell
    double mean_y = 0;
    double slope = 0;  // the covariance of x and y: > 0 falling to the right
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// Nearly across: a line may stop a pixel short of the cell's edge.
constexpr int kAcross = kSide - 2;

Shape shape_of(std::uint64_t lit) {
    Shape s;
    std::array<int, kSide> in_row{}, in_column{};
    double sx = 0, sy = 0, sxy = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (!lit_at(lit, x, y)) continue;
            ++s.count;
            ++in_row[static_cast<std::size_t>(y)];
            ++in_column[static_cast<std::size_t>(x)];
            s.x0 = std::min(s.x0, x);
            s.x1 = std::max(s.x1, x);
            s.y0 = std::min(s.y0, y);
            s.y1 = std::max(s.y1, y);
            sx += x;
            sy += y;
            sxy += x * y;
        }
    }
    if (s.count == 0) return s;
    s.full_row = *std::max_element(in_row.begin(), in_row.end()) >= kAcross;
    s.full_column = *std::max_element(in_column.begin(), in_column.end()) >= kAcross;
    s.mean_y = sy / s.count;
    s.slope = sxy / s.count - (sx / s.count) * (sy / s.count);
    return s;
}

// An L, a T or a cross: a run of pixels along one edge of the lit extent
// and one down another, the extent mostly empty.
bool is_corner(std::uint64_t lit, const Shape& s) {
    if (s.width() < 3 || s.height() < 3 || 100 * s.count > 85 * s.width() * s.height()) return false;
    const auto run_in_row = [&](int y) {
        int n = 0;
        for (int x = s.x0; x <= s.x1; ++x) n += lit_at(lit, x, y);
        return n;
    };
    const auto run_in_column = [&](int x) {
        int n = 0;
        for (int y = s.y0; y <= s.y1; ++y) n += lit_at(lit, x, y);
        return n;
    };
    int most_in_row = 0, most_in_column = 0;
    for (int y = s.y0; y <= s.y1; ++y) most_in_row = std::max(most_in_row, run_in_row(y));
    for (int x = s.x0; x <= s.x1; ++x) most_in_column = std::max(most_in_column, run_in_column(x));
    return most_in_row >= s.width() - 1 && most_in_column >= s.height() - 1;
}

}  // namespace

char ascii_sign(std::uint64_t lit) {
    const Shape s = shape_of(lit);
    if (s.count == 0) return ' ';
    if (s.count >= kSide * kSide - 4) return 0;
    if (s.count >= 40 && 4 * s.count >= 3 * s.width() * s.height()) return '#';
    // Lines: thin and long one way; both ways, where they meet.
    if ((s.full_row && s.full_column) || is_corner(lit, s)) return '+';
    // A line across the cell with more beside it: a line meets it.
    if ((s.full_column && s.width() >= 5) || (s.full_row && s.height() >= 5)) return '+';
    const bool vertical = s.full_column || (s.width() <= 4 && s.height() > s.width());
    const bool horizontal = s.full_row || (s.height() <= 3 && s.width() > s.height());
    if (vertical && horizontal) return '+';
    if (vertical) return '|';
    if (horizontal) return s.mean_y >= kSide / 2.0 ? '_' : '-';
    if (s.count <= 6) return '.';
    // A slope across the cell.
    if (s.count <= 28 && s.slope > 1.5) return '\\';
    if (s.count <= 28 && s.slope < -1.5) return '/';
    return s.count >= 40 ? '#' : '*';
}

namespace {

// A spot of the picture: a pin or a ball, small and round, which would be
// cut into pieces of lines by the cells it lies across.
struct Spot {
    int centre_x = 0, centre_y = 0;
    int count = 0;
    std::uint8_t colour = 0;
};

// The largest spot: about two cells either way, filled at least half.
constexpr int kSpotMostWidth = 2 * kSide + 4, kSpotMostHeight = 2 * kSide;

// Finds the spots and takes them off `picture` (their pixels become the
// background), so that the cells show the lines alone.
std::vector<Spot> take_spots(Picture& picture) {
    std::vector<Spot> spots;
    std::vector<std::uint8_t> seen(picture.index.size(), 0);
    std::vector<std::size_t> stack, members;
    const int w = picture.width, h = picture.height;
    for (std::size_t start = 0; start < picture.index.size(); ++start) {
        const std::uint8_t colour = picture.index[start];
        if (colour == 0 || seen[start]) continue;
        // The pixels of this colour joined to it, side by side.
        members.clear();
        stack.assign(1, start);
        seen[start] = 1;
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        bool small = true;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            members.push_back(at);
            const int x = static_cast<int>(at % static_cast<std::size_t>(w)), y = static_cast<int>(at / static_cast<std::size_t>(w));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            small = small && x1 - x0 < kSpotMostWidth && y1 - y0 < kSpotMostHeight;
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const std::size_t n = static_cast<std::size_t>(ny) * w + nx;
                if (seen[n] || picture.index[n] != colour) continue;
                seen[n] = 1;
                stack.push_back(n);
            }
        }
        const int width = x1 - x0 + 1, height = y1 - y0 + 1;
        const bool round = small && width >= 4 && height >= 4 && 2 * static_cast<int>(members.size()) >= width * height &&
                           width <= 3 * height && height <= 3 * width;
        if (!round) continue;
        spots.push_back(Spot{(x0 + x1) / 2, (y0 + y1) / 2, static_cast<int>(members.size()), colour});
        for (const std::size_t at : members) picture.index[at] = 0;
    }
    return spots;
}

}  // namespace

TermFrame ascii_frame(const Picture& picture, int cols, int rows, ColourDepth depth) {
    Picture cells = picture;
    const std::vector<Spot> spots = take_spots(cells);
    TermFrame frame(cols, rows);
    const TermColour background = terminal_colour(pixel_colour(cells, 0), depth);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            std::uint64_t lit = 0;
            std::array<int, 256> of_colour{};
            for (int y = 0; y < kSide; ++y) {
                const std::size_t at = static_cast<std::size_t>(row * kSide + y) * cells.width + col * kSide;
                for (int x = 0; x < kSide; ++x) {
                    const std::uint8_t v = cells.index[at + static_cast<std::size_t>(x)];
                    if (v == 0) continue;
                    lit |= std::uint64_t{1} << (y * kSide + x);
                    ++of_colour[v];
                }
            }
            const auto colour = static_cast<std::uint8_t>(std::max_element(of_colour.begin(), of_colour.end()) -
                                                          of_colour.begin());
            const TermColour fg = terminal_colour(pixel_colour(cells, colour), depth);
            const char sign = ascii_sign(lit);
            frame.at(col, row) = sign == 0 ? TermCell{U' ', fg, fg}
                                           : TermCell{static_cast<char32_t>(sign), sign == ' ' ? background : fg, background};
        }
    }
    // Each spot one sign at its middle: a pin or a ball `o`, a few pixels `.`.
    for (const Spot& spot : spots) {
        const int col = spot.centre_x / kSide, row = spot.centre_y / kSide;
        if (col >= cols || row >= rows) continue;
        TermCell& cell = frame.at(col, row);
        if (cell.ch != U' ') continue;  // a line there reads on
        cell = TermCell{spot.count >= 12 ? U'o' : U'.', terminal_colour(pixel_colour(cells, spot.colour), depth), cell.bg};
    }
    return frame;
}

}  // namespace pc
