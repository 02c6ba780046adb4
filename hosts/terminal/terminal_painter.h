// What draws the PC's screen on the terminal, one painter for each way of
// drawing: the text screen as text, a graphics screen as symbols, as a sixel
// or kitty picture pixel for pixel, or as an image scaled to the cells; and
// the line that asks for a larger terminal. Each appends to a frame of bytes
// what brings the terminal from what it shows (the canvas, which they share)
// to the machine's screen, writing only what changed where it can.
#pragma once

#include <memory>
#include <string>

#include "machine.h"
#include "terminal_charset.h"
#include "terminal_image.h"
#include "terminal_picture.h"
#include "terminal_screen.h"

namespace pc {

// What the terminal shows now, so that the next picture writes only changes.
struct ShownScreen {
    enum class Kind { Unknown, TooSmall, Cells, Image };
    Kind kind = Kind::Unknown;
    PictureLayout layout;
    VideoMode mode = VideoMode::Text80;
    TermFrame frame;
    int cols = 0, rows = 0;  // terminal size it was drawn for
};

// The terminal as the painters see it: its size, the room for a picture,
// what it shows, and what leaves the prompt below the picture at the end.
struct TerminalCanvas {
    int cols = 0, rows = 0;
    TerminalNeeds needs;  // for what is shown now: what the room line asks for
    ImageRoom room;  // the cells, their pixels, the largest sixel picture
    PixelProtocol pixels = PixelProtocol::None;
    ShownScreen shown;
    // The bytes that end the run's picture (set_exit_sequence); changed
    // tells the host to hand them on.
    std::string exit_sequence;
    bool exit_sequence_changed = false;

    // Starts a fresh screen when the layout differs from what is shown;
    // returns the frame shown, if the new one can be written over it. The
    // picture lies at `at`, the prompt goes below it at the end.
    const TermFrame* prepare(ShownScreen::Kind kind, VideoMode mode, const PictureLayout& layout, CellOffset at,
                             std::string& out);
    void set_exit_sequence(std::string bytes);
};

// Ends whatever a signal may have cut short: CAN cancels a control
// sequence, the string terminator ends a sixel or kitty command, and a kitty
// image sent in chunks needs its last chunk (quiet: no answer may reach the
// shell's input).
std::string end_of_any_image(PixelProtocol pixels);

// The bytes that leave the frame's synchronized update, reset the colours
// and show the cursor: the start of every exit sequence.
std::string end_of_frame_for_exit(PixelProtocol pixels);

class TerminalPainter {
public:
    virtual ~TerminalPainter() = default;
    // Appends to `out` what brings `canvas` to the screen of `m`.
    virtual void paint(const Machine& m, TerminalCanvas& canvas, std::string& out) = 0;
};

// "Please make this terminal at least ...": the line in a terminal too small.
std::unique_ptr<TerminalPainter> room_line_painter();
// The text screen cell for cell, with the terminal's cursor at the PC's.
std::unique_ptr<TerminalPainter> text_painter(const TerminalAbilities& abilities, TerminalCharset& charset);
// A graphics screen as chafa's symbols, the grid's characters over them.
std::unique_ptr<TerminalPainter> symbols_painter(const TerminalAbilities& abilities, TerminalCharset& charset);
// A graphics screen as an image scaled to the cells (the terminal's cell
// size not known, a terminal too narrow for scale 1, iTerm2).
std::unique_ptr<TerminalPainter> scaled_image_painter(const TerminalAbilities& abilities);
// A graphics screen as sixels at a whole scale, then only the cells that
// changed; the scaled image where no whole scale fits.
std::unique_ptr<TerminalPainter> sixel_painter(const TerminalAbilities& abilities);
// A graphics screen as a kitty image at a whole scale, then only the
// rectangle that changed; the scaled image where no whole scale fits.
std::unique_ptr<TerminalPainter> kitty_painter(const TerminalAbilities& abilities);
// The painter for graphics screens that `abilities` choose.
std::unique_ptr<TerminalPainter> graphics_painter(const TerminalAbilities& abilities, TerminalCharset& charset);

}  // namespace pc
