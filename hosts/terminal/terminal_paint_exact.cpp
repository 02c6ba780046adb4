// Graphics screens pixel for pixel at a whole scale, as sixels or as a kitty
// image: the whole picture once, then only what changed. Where no whole
// scale fits the terminal, the picture is scaled to its cells instead.
#include <algorithm>

#include "terminal_paint_common.h"

namespace pc {
namespace {

// What sixel and kitty pictures share: where the picture goes, when it is
// sent whole, and the prompt below it at the end.
class ExactImagePainter : public TerminalPainter {
public:
    explicit ExactImagePainter(const TerminalAbilities& abilities) : scaled_(scaled_image_painter(abilities)) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) final {
        const Picture picture = render_picture(m);
        const ImageGeometry g = image_geometry(picture.width, picture.height, canvas.room);
        if (g.scale_x == 0) {
            scaled_->paint(m, canvas, out);
            return;
        }
        const PictureLayout layout{g.cols, g.rows, 1, 1, Machine::kColumns};
        const bool fresh = !canvas.prepare(ShownScreen::Kind::Image, m.mode(), layout, CellOffset{g.left, g.top}, out) ||
                           !(shown_geometry_ == g) || sent_picture_.palette != picture.palette;
        if (fresh) out += paint::kBorderFill;
        out += paint::kHideCursor;
        out += cursor_to(g.left + 1, g.top + 1);
        append_picture(picture, g, canvas.room, fresh, out);
        shown_geometry_ = g;
        sent_picture_ = picture;
        // The prompt at the start of the row below the picture (text written
        // there covers the sixel band that reaches into it); a line feed
        // more scrolled the picture's top row away where it takes every row
        // but the bottom one (80x25 cells of 17 pixels).
        canvas.set_exit_sequence(end_of_frame_for_exit(canvas.pixels) + cursor_to(1, g.top + g.rows + 1));
    }

protected:
    // Appends the picture from the cursor: whole where `fresh`, else what
    // changed since sent_picture().
    virtual void append_picture(const Picture& picture, const ImageGeometry& g, const ImageRoom& room, bool fresh,
                                std::string& out) = 0;
    const Picture& sent_picture() const { return sent_picture_; }

private:
    std::unique_ptr<TerminalPainter> scaled_;
    ImageGeometry shown_geometry_;  // of the picture on the terminal
    Picture sent_picture_;          // the last picture sent, for the changed rectangle
};

class KittyPainter final : public ExactImagePainter {
public:
    using ExactImagePainter::ExactImagePainter;

private:
    static constexpr int kImageId = 1;

    void append_picture(const Picture& picture, const ImageGeometry& g, const ImageRoom&, bool fresh,
                        std::string& out) override {
        if (fresh) {
            out += kitty_picture(picture, g, kImageId);
            return;
        }
        // Each run of bands with changes on its own, as for sixels: a ball
        // falling and a count far below it are two small rectangles.
        PixelRect run;
        for (int y = 0; y <= picture.height; y += kBand) {
            const PixelRect in_band = y < picture.height ? changed_rect(sent_picture(), picture, y, y + kBand) : PixelRect{};
            if (!in_band.empty()) {
                run = run.empty() ? in_band : united(run, in_band);
                continue;
            }
            if (!run.empty()) out += kitty_region(picture, g, run, kImageId);
            run = PixelRect{};
        }
    }

    static constexpr int kBand = 8;  // screen rows: a character's height

    static PixelRect united(const PixelRect& a, const PixelRect& b) {
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
        return PixelRect{x0, y0, x1 - x0, y1 - y0};
    }
};

// Sixel: the whole picture when fresh, else the cells that changed. Each
// image is whole bands of six rows (sixel_block): the last band reaches into
// the row below with the pixels already there.
class SixelPainter final : public ExactImagePainter {
public:
    explicit SixelPainter(const TerminalAbilities& abilities)
        : ExactImagePainter(abilities), whole_cells_(abilities.images_fill_cells) {}

private:
    // Each image in the border's black: a terminal that fills the rest of
    // its last cells (mlterm) fills them in the black of the free row below.
    static constexpr const char* kBlackBackground = "\x1b[40m";
    static constexpr const char* kColoursReset = "\x1b[0m";
    const bool whole_cells_;

    void append_picture(const Picture& picture, const ImageGeometry& g, const ImageRoom& room, bool fresh,
                        std::string& out) override {
        const int cw = room.cell_width, ch = room.cell_height;
        const Picture whole = cell_picture(picture, g, cw, ch);
        if (fresh) {
            out += kBlackBackground;
            out += sixel_image(sixel_block(whole, 0, 0, whole.width, whole.height));
            out += kColoursReset;
            return;
        }
        // Each run of cell rows with changes on its own: a ball falling and a
        // count far below it are two small pictures, not one large one.
        int run_start = -1;
        PixelRect run;
        for (int r = 0; r <= g.rows; ++r) {
            const PixelRect in_row = r < g.rows ? changed_rect(sent_picture(), picture, r * ch / g.scale_y,
                                                               ((r + 1) * ch + g.scale_y - 1) / g.scale_y)
                                                : PixelRect{};
            if (!in_row.empty()) {
                if (run_start < 0) {
                    run_start = r;
                    run = in_row;
                } else {
                    const int x1 = std::max(run.x + run.width, in_row.x + in_row.width);
                    run.x = std::min(run.x, in_row.x);
                    run.width = x1 - run.x;
                }
                continue;
            }
            if (run_start >= 0) append_cells(whole, g, room, run, run_start, r - 1, out);
            run_start = -1;
        }
    }

    // The cells of rows r0..r1 that hold the screen columns of `changed`.
    // Where the terminal fills the cells an image covers in part, the image
    // takes as many rows more (of what is shown there) as make its whole
    // bands end at a cell's edge, or it reaches the picture's last row,
    // whose band ends in the free row below.
    void append_cells(const Picture& whole, const ImageGeometry& g, const ImageRoom& room, const PixelRect& changed,
                      int r0, int r1, std::string& out) const {
        const int cw = room.cell_width, ch = room.cell_height;
        if (whole_cells_) {
            while ((r1 - r0 + 1) * ch % 6 != 0 && r1 < g.rows - 1) ++r1;
        }
        const int c0 = changed.x * g.scale_x / cw;
        const int c1 = std::min(g.cols - 1, ((changed.x + changed.width) * g.scale_x - 1) / cw);
        out += cursor_to(g.left + c0 + 1, g.top + r0 + 1);
        out += kBlackBackground;
        out += sixel_image(sixel_block(whole, c0 * cw, r0 * ch, (c1 - c0 + 1) * cw, (r1 - r0 + 1) * ch));
        out += kColoursReset;
    }
};

}  // namespace

std::unique_ptr<TerminalPainter> sixel_painter(const TerminalAbilities& abilities) {
    return std::make_unique<SixelPainter>(abilities);
}

std::unique_ptr<TerminalPainter> kitty_painter(const TerminalAbilities& abilities) {
    return std::make_unique<KittyPainter>(abilities);
}

}  // namespace pc
