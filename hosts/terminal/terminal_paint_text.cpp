// The text screen as text: one terminal cell per cell, in the colours of its
// attributes, the terminal's own cursor at the PC's.
#include <algorithm>
#include <utility>

#include "terminal_paint_common.h"

namespace pc {
namespace {

class TextPainter final : public TerminalPainter {
public:
    TextPainter(const TerminalAbilities& abilities, TerminalCharset& charset)
        : abilities_(abilities), charset_(charset) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) override {
        const PictureLayout layout = screen_layout(VideoMode::Text80, canvas.cols, canvas.rows);
        const CellOffset at = centred_offset(layout.cols, layout.rows, canvas.cols, canvas.rows);
        const TermFrame* shown = canvas.prepare(ShownScreen::Kind::Cells, VideoMode::Text80, layout, at, out);
        if (!shown) out += paint::border_around(canvas, layout, at, text_screen_depth(abilities_.depth));
        TermFrame frame = text_screen_frame(m, abilities_.depth);
        append_frame_update(shown, frame, at.left + 1, at.top + 1, out, &charset_);
        const int col = std::clamp(m.cursor_column(), 1, Machine::kColumns);
        const int row = std::clamp(m.cursor_row(), 1, Machine::kRows);
        out += cursor_to(at.left + col, at.top + row);
        out += paint::kShowCursor;
        canvas.shown.frame = std::move(frame);
    }

private:
    TerminalAbilities abilities_;
    TerminalCharset& charset_;
};

}  // namespace

std::unique_ptr<TerminalPainter> text_painter(const TerminalAbilities& abilities, TerminalCharset& charset) {
    return std::make_unique<TextPainter>(abilities, charset);
}

}  // namespace pc
