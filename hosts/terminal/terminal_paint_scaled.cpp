// A graphics screen as an image scaled to the terminal's cells, where the
// cell size is not known, the terminal is too narrow for the screen's
// columns, or the terminal (iTerm2) scales images itself.
#include <algorithm>

#include "terminal_paint_common.h"

namespace pc {
namespace {

class ScaledImagePainter final : public TerminalPainter {
public:
    explicit ScaledImagePainter(const TerminalAbilities& abilities) : abilities_(abilities), chafa_(abilities) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) override {
        const Picture picture = render_picture(m);
        const PictureLayout layout = pixel_layout(canvas.cols, canvas.rows);
        // Centred above the bottom row, which the picture leaves free.
        const CellOffset at = centred_offset(layout.cols, layout.rows, canvas.cols, std::max(1, canvas.rows - 1));
        if (!canvas.prepare(ShownScreen::Kind::Image, m.mode(), layout, at, out)) out += paint::kBorderFill;
        int cell_width = 0, cell_height = 0;
        if (abilities_.pixels == PixelProtocol::Sixel) {
            // Sixels are drawn pixel for pixel: the image must be as large as its cells.
            const CellSize cell = scaled_sixel_cell(canvas.room, layout.cols, layout.rows);
            cell_width = cell.width;
            cell_height = cell.height;
        } else {
            // The terminal scales the image to its cells: send the screen's own pixels.
            cell_width = (picture.width + layout.cols - 1) / layout.cols;
            cell_height = (picture.height + layout.rows - 1) / layout.rows;
        }
        out += paint::kHideCursor;
        // Earlier frames would stay in the terminal's memory under the new one.
        if (abilities_.pixels == PixelProtocol::Kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        out += cursor_to(at.left + 1, at.top + 1);
        if (abilities_.pixels == PixelProtocol::Sixel) {
            // Whole bands of six rows within the cells.
            const int height = layout.rows * cell_height;
            // In the border's black, where a terminal fills the rest of the last cells (mlterm).
            out += "\x1b[40m";
            out += sixel_image(scaled_picture(picture, layout.cols * cell_width, std::max(6, height - height % 6)));
            out += "\x1b[0m";
        } else {
            out += chafa_.image(picture, layout.cols, layout.rows, cell_width, cell_height);
        }
    }

private:
    TerminalAbilities abilities_;
    ChafaPainter chafa_;
};

}  // namespace

std::unique_ptr<TerminalPainter> scaled_image_painter(const TerminalAbilities& abilities) {
    return std::make_unique<ScaledImagePainter>(abilities);
}

}  // namespace pc
