// The text screen as text: one terminal cell per cell, in the colours of its
// attributes, the terminal's own cursor at the PC's.
#include <algorithm>
#include <utility>

#include "terminal_paint_common.h"

namespace pc {
namespace {

// Draws the text screen by rewriting what differs from the frame the canvas holds. Each paint fits
// the layout to the terminal, lets the canvas choose between an update and a fresh start, takes
// the rows that fit, and leaves the new frame in the canvas for the next paint.
class TextPainter final : public TerminalPainter {
public:
    TextPainter(const TerminalAbilities& abilities, TerminalCharset& charset)
        : abilities_(abilities), charset_(charset) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) override {
        PictureLayout layout = screen_layout(VideoMode::Text80, canvas.cols, canvas.rows);
        layout.rows = std::min(layout.rows, canvas.rows);  // a row fewer: the rows row_ shows
        const CellOffset at = centred_offset(layout.cols, layout.rows, canvas.cols, canvas.rows);
        const TermFrame* shown = canvas.prepare(ShownScreen::Kind::Cells, VideoMode::Text80, layout, at, out);
        if (!shown) out += paint::border_around(canvas, layout, at, text_screen_depth(abilities_.depth));
        const TermFrame whole = text_screen_frame(m, abilities_.depth);
        const int col = std::clamp(m.cursor_column(), 1, Machine::kColumns);
        const int row = std::clamp(m.cursor_row(), 1, Machine::kRows);
        const int first = rows_.first(whole, row - 1, layout.rows);
        TermFrame frame = layout.rows < whole.rows ? frame_rows(whole, first, layout.rows) : whole;
        append_frame_update(shown, frame, at.left + 1, at.top + 1, out, &charset_);
        // The row counts from 1 and first from 0: with row 25, first 1 and at.top 0, the cursor
        // goes to terminal row 24.
        out += cursor_to(at.left + col, at.top + row - first);
        out += paint::kShowCursor;
        // Where shown is not null it points at this very frame, so the frame is replaced only
        // after the update has used it.
        canvas.shown.frame = std::move(frame);
    }

private:
    TerminalAbilities abilities_;
    TerminalCharset& charset_;
    RowWindow rows_;
};

}  // namespace

std::unique_ptr<TerminalPainter> text_painter(const TerminalAbilities& abilities, TerminalCharset& charset) {
    return std::make_unique<TextPainter>(abilities, charset);
}

}  // namespace pc
