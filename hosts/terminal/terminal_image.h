// Pictures for terminals that show images (kitty, sixel): at a whole-number
// scale of the screen's pixels, on whole cells, so that the terminal shows
// them pixel for pixel and never scales them again; and the kitty graphics
// protocol, which the host writes itself: the picture sent once, compressed,
// under one image id, then only the rectangle that changed, written into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace pc {

// Where the picture goes and how large: each screen pixel scale_x x scale_y
// terminal pixels; the picture's pixels width x height, on cols x rows cells
// from cell (left, top), from 0.
struct ImageGeometry {
    int scale_x = 1, scale_y = 1;
    int width = 0, height = 0;
    int cols = 0, rows = 0;
    int left = 0, top = 0;
    friend bool operator==(const ImageGeometry&, const ImageGeometry&) = default;
};

// The terminal: its cells, their size in pixels, and the largest picture it
// takes (0: no limit said; less than a pixel a cell is said wrongly and no
// limit either).
struct ImageRoom {
    int cols = 0, rows = 0;
    int cell_width = 0, cell_height = 0;
    int max_width = 0, max_height = 0;
};

// A cell size to believe: each side from 1 to 256 pixels. A terminal that
// says more has said it wrongly (TIOCGWINSZ's pixel fields are set by
// whatever resized the terminal last).
bool believable_cell(int cell_width, int cell_height);

struct CellSize {
    int width = 0, height = 0;
    friend bool operator==(const CellSize&, const CellSize&) = default;
};

// The terminal's cell in pixels: TIOCGWINSZ's where believable, else the
// answer to the cell size query where believable, else 0x0 (not known).
CellSize terminal_cell(int winsize_width, int winsize_height, int answered_width, int answered_height);

// The cell of a sixel picture that the host scales itself onto cols x rows
// cells (where no whole scale fits, or the cell size is not known): the
// room's cell (10x20 where not known), made smaller where the picture would
// pass the terminal's largest graphic or 2560 pixels either way.
CellSize scaled_sixel_cell(const ImageRoom& room, int cols, int rows);

// In this order: every screen column shown (the widest whole scale that the
// terminal's columns take), every screen row repeated a whole number of
// times, as near the old monitor's 4:3 as the rows and the largest picture
// allow; the bottom row stays free (a terminal may scroll after an image
// that ends on it); centred. scale_x is 0 where not even scale 1 fits.
ImageGeometry image_geometry(int picture_width, int picture_height, const ImageRoom& room);

// The picture at the geometry's scale on its whole cells (cols x rows of
// cell_width x cell_height); the rest of the last cells in the screen's
// background colour (index 0), as the border around the picture.
Picture cell_picture(const Picture& picture, const ImageGeometry& g, int cell_width, int cell_height);

// The height a sixel image takes whole: a sixel band is six rows high.
int sixel_height(int height);

// Sixel: width x height pixels from (x, y) of `whole` (the picture on its
// cells), made sixel_height(height) high with the rows below: the picture's
// own where it goes on, the border past its end. Of an image of any other
// height the last band would be cut short or run on in the background; the
// rows below are shown with what is there anyway.
Picture sixel_block(const Picture& whole, int x, int y, int width, int height);

// The picture as one sixel image, from the cursor: each colour of its
// palette one colour register, each pixel its own (libsixel, no dithering,
// no colours of its own).
std::string sixel_image(const Picture& picture);

// A rectangle of screen pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding every pixel in which the two pictures (of
// one size and palette) differ; empty where none does.
PixelRect changed_rect(const Picture& before, const Picture& after);
// The same within the rows from `first_row` up to `end_row`.
PixelRect changed_rect(const Picture& before, const Picture& after, int first_row, int end_row);

// Kitty: the whole picture as image `id`, replacing any image of that id,
// shown from the cursor without moving it, quietly (no answers). Zlib
// compressed, base64 in chunks of at most 4096 bytes.
std::string kitty_picture(const Picture& picture, const ImageGeometry& g, int id);
// Kitty: `rect` (in screen pixels) of the picture written into image `id`,
// which the terminal shows where it was placed: in bands of rows, each one
// escape sequence (as long as one row of the picture fits in one).
std::string kitty_region(const Picture& picture, const ImageGeometry& g, const PixelRect& rect, int id);
// Kitty: the image and its placements deleted, its memory freed.
std::string kitty_delete(int id);

}  // namespace pc
