// A graphics screen as symbols: the picture scaled to 8x8 pixels a cell,
// its thin lines thickened, each cell a block or line symbol by chafa, and
// the characters of the text grid written over it as text.
#include <utility>
#include <vector>

#include "terminal_paint_common.h"

namespace pc {
namespace {

class SymbolsPainter final : public TerminalPainter {
public:
    SymbolsPainter(const TerminalAbilities& abilities, TerminalCharset& charset)
        : abilities_(abilities), charset_(charset), chafa_(abilities) {}

    void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) override {
        const PictureLayout layout = screen_layout(m.mode(), canvas.cols, canvas.rows);
        const CellOffset at = centred_offset(layout.cols, layout.rows, canvas.cols, canvas.rows);
        const TermFrame* shown = canvas.prepare(ShownScreen::Kind::Cells, m.mode(), layout, at, out);
        if (!shown) out += paint::border_around(canvas, layout, at, abilities_.depth);
        Picture picture = render_picture(m);
        const std::vector<OverlayChar> overlay = lift_text_overlay(m, layout, picture);
        Picture cells = scaled_picture(picture, layout.cols * kSymbolCellPixels, layout.rows * kSymbolCellPixels);
        thicken_lines(cells, layout.cols, layout.rows);
        TermFrame frame = chafa_.symbols(cells, layout.cols, layout.rows);  // a copy, to write the text over
        apply_overlay(overlay, picture.palette, abilities_.depth, frame);
        out += paint::kHideCursor;
        append_frame_update(shown, frame, at.left + 1, at.top + 1, out, &charset_);
        canvas.shown.frame = std::move(frame);
    }

private:
    TerminalAbilities abilities_;
    TerminalCharset& charset_;
    ChafaPainter chafa_;
};

}  // namespace

std::unique_ptr<TerminalPainter> symbols_painter(const TerminalAbilities& abilities, TerminalCharset& charset) {
    return std::make_unique<SymbolsPainter>(abilities, charset);
}

}  // namespace pc
