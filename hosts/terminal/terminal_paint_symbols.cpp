// A graphics screen as symbols: the picture scaled to 8x8 pixels a cell,
// its thin lines thickened, each cell a block or line symbol by chafa (or an
// ASCII sign where the terminal has no others), and the characters of the
// text grid written over it as text.
#include <algorithm>
#include <utility>
#include <vector>

#include "terminal_ascii.h"
#include "terminal_paint_common.h"

namespace pc {
namespace {

class SymbolsPainter final : public TerminalPainter {
public:
    SymbolsPainter(const TerminalAbilities& abilities, TerminalCharset& charset)
        : abilities_(abilities), charset_(charset), chafa_(abilities) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) override {
        const PictureLayout layout = screen_layout(m.mode(), canvas.cols, canvas.rows);
        // A row fewer than the screen's: the rows that rows_ shows.
        PictureLayout on_terminal = layout;
        on_terminal.rows = std::min(layout.rows, canvas.rows);
        const CellOffset at = centred_offset(layout.cols, on_terminal.rows, canvas.cols, canvas.rows);
        const TermFrame* shown = canvas.prepare(ShownScreen::Kind::Cells, m.mode(), on_terminal, at, out);
        if (!shown) out += paint::border_around(canvas, on_terminal, at, abilities_.depth);
        Picture picture = render_picture(m);
        const std::vector<OverlayChar> overlay = lift_text_overlay(m, layout, picture);
        Picture cells = scaled_picture(picture, layout.cols * kSymbolCellPixels, layout.rows * kSymbolCellPixels);
        thicken_lines(cells, layout.cols, layout.rows);
        // A copy, to write the text over; without the block elements, signs
        // of ASCII chosen to be read.
        TermFrame frame = abilities_.ascii ? ascii_frame(cells, layout.cols, layout.rows, abilities_.depth)
                                           : chafa_.symbols(cells, layout.cols, layout.rows);
        if (!abilities_.ascii) join_vertical_lines(frame);
        apply_overlay(overlay, picture.palette, abilities_.depth, frame);
        if (on_terminal.rows < layout.rows) {
            const int cursor_row = (std::clamp(m.cursor_row(), 1, Machine::kRows) - 1) * layout.cell_rows;
            frame = frame_rows(frame, rows_.first(frame, cursor_row, on_terminal.rows), on_terminal.rows);
        }
        out += paint::kHideCursor;
        append_frame_update(shown, frame, at.left + 1, at.top + 1, out, &charset_);
        canvas.shown.frame = std::move(frame);
    }

private:
    TerminalAbilities abilities_;
    TerminalCharset& charset_;
    ChafaPainter chafa_;
    RowWindow rows_;
};

}  // namespace

std::unique_ptr<TerminalPainter> symbols_painter(const TerminalAbilities& abilities, TerminalCharset& charset) {
    return std::make_unique<SymbolsPainter>(abilities, charset);
}

}  // namespace pc
