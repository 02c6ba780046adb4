// Graphics screens drawn by libchafa: what the terminal can show (found from
// its environment in chafa's database of terminals), and the picture as
// symbol cells or as one of the pixel protocols (kitty, sixel, iTerm2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "picture.h"
#include "terminal_query.h"
#include "terminal_screen.h"

namespace pc {

enum class PixelProtocol { None, Kitty, Iterm2, Sixel };

struct TerminalAbilities {
    ColourDepth depth = ColourDepth::Ansi16;
    PixelProtocol pixels = PixelProtocol::None;
    bool sextants = false;  // symbols mode may use the legacy-computing sextants
    bool ascii = false;     // the terminal's character set is not UTF-8: symbols from ASCII alone
    // The terminal fills the rest of a cell that an image covers in part
    // with its background colour (mlterm), where others keep what was there.
    bool images_fill_cells = false;
};

// From the environment (TERM, COLORTERM, TERM_PROGRAM and the like).
TerminalAbilities detect_terminal_abilities();

struct GraphicsChoice {
    TerminalAbilities abilities;
    std::string reason;  // for --stats: how the protocol was chosen
};

// The protocol for graphics screens: the one asked for; else what the
// terminal said of itself (`replies`, null where it was not asked), sixel
// before kitty (fewer bytes for the same pictures); else, where it did not answer, what the environment says.
// The colours always come from the environment. Sextants where asked for
// or where the terminal (kitty) draws them itself.
GraphicsChoice choose_graphics(TerminalGraphics asked, TerminalSymbols symbols, const TerminalReplies* replies,
                               const TerminalAbilities& from_environment, bool terminal_draws_sextants);

// Whether the start asks the terminal (the queries of terminal_query.h), as
// `chosen` and TERM say: to choose the protocol under auto; for a sixel
// picture, also by option, to keep within the terminal's largest graphic;
// for a kitty picture by option, only where TIOCGWINSZ gave no cell size.
// Never for symbols or iTerm2 (which scales the picture itself), nor where
// TERM is unset, dumb or the Linux console, which need no waiting for an
// answer that never comes.
bool terminal_worth_asking(TerminalGraphics chosen, const char* term, bool cell_size_known);

// The environment names a terminal that draws the sextants itself (kitty).
bool environment_draws_sextants();
// The environment names a terminal that fills the cells an image covers in
// part (mlterm: TERM mlterm, or MLTERM set).
bool environment_fills_image_cells();

const char* protocol_name(PixelProtocol p);

class ChafaPainter {
public:
    explicit ChafaPainter(const TerminalAbilities& abilities);
    ~ChafaPainter();
    ChafaPainter(const ChafaPainter&) = delete;
    ChafaPainter& operator=(const ChafaPainter&) = delete;

    // The picture as symbols on cols x rows cells of 8x8 of its pixels
    // (kSymbolCellPixels). Only cells whose pixels changed since the last
    // call are worked out again.
    const TermFrame& symbols(const Picture& cells, int cols, int rows);
    // The bytes that show the picture as an image on cols x rows cells of
    // cell_width x cell_height pixels, from the cursor.
    std::string image(const Picture& picture, int cols, int rows, int cell_width, int cell_height);
    // The same for pixels that are already the image's: RGBA of exactly
    // cols * cell_width x rows * cell_height, which chafa does not scale.
    std::string exact_image(const std::vector<std::uint8_t>& rgba, int cols, int rows, int cell_width, int cell_height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
