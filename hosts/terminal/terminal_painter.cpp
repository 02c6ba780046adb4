// The canvas the painters share, and the line that asks for room.
#include "terminal_painter.h"

#include <utility>

#include "messages.h"
#include "terminal_paint_common.h"
#include "utf8.h"

namespace pc {

// Keeps the record of what the terminal shows, so that a painter writes over an unchanged layout
// and otherwise starts on a cleared screen. Clearing also replaces the exit sequence, which ends a
// cut-off image before it restores the terminal. A terminal too small gets one line through the
// same canvas, and the pixel protocol chooses the painter for graphics.
const TermFrame* TerminalCanvas::prepare(ShownScreen::Kind kind, VideoMode mode, const PictureLayout& layout,
                                         CellOffset at, std::string& out) {
    const bool same = shown.kind == kind && shown.mode == mode && shown.layout == layout && shown.cols == cols &&
                      shown.rows == rows;
    if (same) return &shown.frame;
    out += paint::kClear;
    shown.kind = kind;
    shown.mode = mode;
    shown.layout = layout;
    // The old cells are gone from the screen, so the frame stays empty until the calling painter
    // stores its own.
    shown.frame = TermFrame{};
    // A fatal signal leaves the prompt below the picture too.
    set_exit_sequence(end_of_frame_for_exit(pixels) + cursor_to(1, at.top + layout.rows) + "\r\n");
    return nullptr;
}

// The flag is raised on each call, even where the bytes are the same as before.
void TerminalCanvas::set_exit_sequence(std::string bytes) {
    exit_sequence = std::move(bytes);
    exit_sequence_changed = true;
}

std::string end_of_any_image(PixelProtocol pixels) {
    std::string bytes = "\x18\x1b\\";
    if (pixels == PixelProtocol::Kitty) bytes += "\x1b_Gq=2,m=0;\x1b\\";
    return bytes;
}

std::string end_of_frame_for_exit(PixelProtocol pixels) {
    // The image must end first: inside an unfinished one the terminal would take the later
    // sequences as image data.
    return end_of_any_image(pixels) + paint::kEndUpdate + "\x1b[0m" + paint::kShowCursor;
}

namespace {

class RoomLinePainter final : public TerminalPainter {
public:
    void paint(const Machine&, TerminalCanvas& canvas, std::string& out) override {
        const ShownScreen& shown = canvas.shown;
        if (shown.kind == ShownScreen::Kind::TooSmall && shown.cols == canvas.cols && shown.rows == canvas.rows) return;
        canvas.prepare(ShownScreen::Kind::TooSmall, VideoMode::Text80, PictureLayout{canvas.cols, 1, 1, 1, 0},
                       CellOffset{}, out);
        std::string message = formatted(_("Please make this terminal at least %dx%d (it is %dx%d)"), canvas.needs.cols,
                                        canvas.needs.rows, canvas.cols, canvas.rows);
        // Cut by characters, not bytes, so that the line does not wrap: at 20 columns the English
        // text ends at "Please make this ter".
        if (canvas.cols > 0) {
            message = std::string(utf8::first_characters(message, static_cast<std::size_t>(canvas.cols)));
        }
        out += paint::kHideCursor;
        // Needs no cursor move, as the clearing in prepare() has put the cursor at the top left.
        out += message;
    }
};

}  // namespace

std::unique_ptr<TerminalPainter> room_line_painter() { return std::make_unique<RoomLinePainter>(); }

std::unique_ptr<TerminalPainter> graphics_painter(const TerminalAbilities& abilities, TerminalCharset& charset) {
    switch (abilities.pixels) {
        case PixelProtocol::None: return symbols_painter(abilities, charset);
        case PixelProtocol::Sixel: return sixel_painter(abilities);
        case PixelProtocol::Kitty: return kitty_painter(abilities);
        case PixelProtocol::Iterm2: return scaled_image_painter(abilities);
    }
    // Reached only by a value that no case names.
    return symbols_painter(abilities, charset);
}

}  // namespace pc
