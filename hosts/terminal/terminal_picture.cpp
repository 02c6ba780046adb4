#include "terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "messages.h"
#include "frame.h"
#include "pixels.h"


extern char** environ;

namespace pc {
namespace {

ChafaTermInfo* detect_term_info() { return chafa_term_db_detect(chafa_term_db_get_default(), environ); }

TerminalAbilities abilities_of(ChafaTermInfo* info) {
    TerminalAbilities a;
    // chafa prints no colour at all on a truecolor canvas for a terminal
    // without the direct-colour sequence: such a terminal gets indexed colours.
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) a.depth = ColourDepth::Direct;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) a.depth = ColourDepth::Indexed256;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) a.pixels = PixelProtocol::Kitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) a.pixels = PixelProtocol::Sixel;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) a.pixels = PixelProtocol::Iterm2;
    return a;
}

ChafaCanvasMode canvas_mode(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
        // The first 16 of the 256 colours are whatever the terminal makes them.
        case ColourDepth::Indexed256: return CHAFA_CANVAS_MODE_INDEXED_240;
        case ColourDepth::Ansi16: break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

ChafaPixelMode chafa_pixel_mode(PixelProtocol p) {
    switch (p) {
        case PixelProtocol::Kitty: return CHAFA_PIXEL_MODE_KITTY;
        case PixelProtocol::Iterm2: return CHAFA_PIXEL_MODE_ITERM2;
        case PixelProtocol::Sixel: return CHAFA_PIXEL_MODE_SIXELS;
        case PixelProtocol::None: break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// A colour of a symbol cell as chafa gives it: packed RGB on a truecolor
// canvas, a palette index on an indexed one; negative for none.
TermColour cell_colour(gint raw, ColourDepth depth) {
    if (raw < 0) raw = 0;
    switch (depth) {
        case ColourDepth::Direct: return TermColour{TermColour::Kind::Rgb, static_cast<std::uint32_t>(raw) & 0xFFFFFF};
        case ColourDepth::Indexed256: return TermColour{TermColour::Kind::Indexed, static_cast<std::uint32_t>(raw) & 0xFF};
        case ColourDepth::Ansi16: break;
    }
    return TermColour{TermColour::Kind::Ansi, static_cast<std::uint32_t>(raw) & 0x0F};
}

}  // namespace

TerminalAbilities detect_terminal_abilities() {
    ChafaTermInfo* info = detect_term_info();
    const TerminalAbilities a = abilities_of(info);
    chafa_term_info_unref(info);
    return a;
}

bool environment_draws_sextants() {
    const char* term = std::getenv("TERM");
    return std::getenv("KITTY_WINDOW_ID") != nullptr || (term != nullptr && std::strcmp(term, "xterm-kitty") == 0);
}

bool environment_fills_image_cells() {
    const char* term = std::getenv("TERM");
    return std::getenv("MLTERM") != nullptr || (term != nullptr && std::strncmp(term, "mlterm", 6) == 0);
}

const char* protocol_name(PixelProtocol p) {
    switch (p) {
        case PixelProtocol::Kitty: return "kitty";
        case PixelProtocol::Sixel: return "sixel";
        case PixelProtocol::Iterm2: return "iterm";
        case PixelProtocol::None: break;
    }
    return "symbols";
}

namespace {

PixelProtocol protocol_asked(TerminalGraphics asked) {
    switch (asked) {
        case TerminalGraphics::Kitty: return PixelProtocol::Kitty;
        case TerminalGraphics::Sixel: return PixelProtocol::Sixel;
        case TerminalGraphics::Iterm: return PixelProtocol::Iterm2;
        case TerminalGraphics::Symbols:
        case TerminalGraphics::Auto: break;
    }
    return PixelProtocol::None;
}

// Why the terminal was not asked: its TERM (terminal_worth_asking).
std::string not_asked_reason() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return _("from the environment (TERM is unset, so the terminal is not asked)");
    return formatted(_("from the environment (the terminal is not asked where TERM is %s)"), term);
}

// What the terminal said, where it answered; the environment otherwise.
std::pair<PixelProtocol, std::string> protocol_found(const TerminalReplies* replies, PixelProtocol from_environment) {
    // Sixel first where both are offered: the same exact pictures cost it
    // fewer bytes on the whole: a whole screen of hats or dice about 16 and
    // 20 KB against kitty's 26 and 31 KB; galton's animation 18 KB a second
    // of program time against kitty's 12 KB (scripts/terminal_wire.py).
    if (replies && replies->sixel) return {PixelProtocol::Sixel, _("the terminal's device attributes include sixel")};
    if (replies && replies->kitty) return {PixelProtocol::Kitty, _("the terminal answered the kitty graphics query")};
    if (replies && replies->answered) {
        // iTerm2 has no query of its own: its name in the environment says it.
        if (from_environment == PixelProtocol::Iterm2) return {PixelProtocol::Iterm2, _("TERM_PROGRAM names iTerm2")};
        return {PixelProtocol::None, _("the terminal answered without kitty or sixel graphics")};
    }
    return {from_environment, replies ? _("no answer from the terminal, so from the environment") : not_asked_reason()};
}

}  // namespace

bool terminal_worth_asking(TerminalGraphics chosen, const char* term, bool cell_size_known) {
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0 || std::strcmp(term, "linux") == 0) {
        return false;
    }
    switch (chosen) {
        case TerminalGraphics::Auto:
        case TerminalGraphics::Sixel: return true;
        case TerminalGraphics::Kitty: return !cell_size_known;
        case TerminalGraphics::Symbols:
        case TerminalGraphics::Iterm: break;
    }
    return false;
}

GraphicsChoice choose_graphics(TerminalGraphics asked, TerminalSymbols symbols, const TerminalReplies* replies,
                               const TerminalAbilities& from_environment, bool terminal_draws_sextants) {
    GraphicsChoice c;
    c.abilities.depth = from_environment.depth;
    c.abilities.sextants = symbols == TerminalSymbols::Wide || terminal_draws_sextants;
    if (asked == TerminalGraphics::Auto) {
        auto [protocol, reason] = protocol_found(replies, from_environment.pixels);
        c.abilities.pixels = protocol;
        c.reason = std::move(reason);
    } else {
        c.abilities.pixels = protocol_asked(asked);
        c.reason = std::string("--terminal-graphics ") + protocol_name(c.abilities.pixels);
    }
    return c;
}

struct ChafaPainter::Impl {
    TerminalAbilities abilities;
    ChafaTermInfo* term_info = nullptr;
    ChafaSymbolMap* symbol_map = nullptr;
    std::map<std::pair<int, int>, ChafaCanvas*> canvases;  // symbol canvases by cols x rows
    // The last picture and its symbols: cells whose pixels stay the same
    // keep their symbols, so that a ball falling through the picture sends
    // only a few cells through chafa.
    Picture last_cells;
    TermFrame last_frame;

    ~Impl() {
        drop_canvases();
        if (symbol_map) chafa_symbol_map_unref(symbol_map);
        if (term_info) chafa_term_info_unref(term_info);
    }

    void drop_canvases() {
        for (auto& [geometry, canvas] : canvases) chafa_canvas_unref(canvas);
        canvases.clear();
    }

    ChafaCanvas* symbol_canvas(int cols, int rows) {
        ChafaCanvas*& canvas = canvases[{cols, rows}];
        if (canvas) return canvas;
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, cols, rows);
        chafa_canvas_config_set_canvas_mode(config, canvas_mode(abilities.depth));
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_symbol_map(config, symbol_map);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        // The screen has two or four flat colours: nothing to enhance.
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa_canvas_config_set_work_factor(config, 0.5f);
        canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        return canvas;
    }

    // Symbols for the cells from (col0, row0), cols x rows of them.
    void draw_cells(const Picture& p, int col0, int row0, int cols, int rows) {
        const int size = kSymbolCellPixels;
        const TermColour cell_background = terminal_colour(pixel_colour(p, 0), abilities.depth);
        ChafaCanvas* canvas = symbol_canvas(cols, rows);
        const PixelRegion region{col0 * size, row0 * size, cols * size, rows * size};
        const std::vector<std::uint8_t> rgba = rgba_pixels(p, region);
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), cols * size, rows * size,
                                     cols * size * 4);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                gint fg = 0, bg = 0;
                chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
                const TermColour cell_bg = cell_colour(bg, abilities.depth);
                const gunichar ch = chafa_canvas_get_char_at(canvas, x, y);
                const char32_t symbol = ch != 0 ? static_cast<char32_t>(ch) : U' ';
                // A blank's foreground is whatever chafa had at hand: give it the
                // background, so that equal cells compare equal.
                TermCell& cell = last_frame.at(col0 + x, row0 + y);
                cell = TermCell{symbol, symbol == U' ' ? cell_bg : cell_colour(fg, abilities.depth), cell_bg};
                // No hairlines where the font's blocks stop short; letters and
                // signs of ASCII fill their cell whatever its colours.
                if (!abilities.ascii) uninvert(cell, cell_background);
            }
        }
    }

    bool cell_unchanged(const Picture& p, int col, int row) const {
        const int size = kSymbolCellPixels;
        for (int y = row * size; y < (row + 1) * size; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(col) * size;
            if (!std::equal(&p.index[at], &p.index[at] + size, &last_cells.index[at])) return false;
        }
        return true;
    }
};

ChafaPainter::ChafaPainter(const TerminalAbilities& abilities) : impl_(std::make_unique<Impl>()) {
    // One thread: a frame's few changed cells are done sooner than a pool of
    // threads is woken for them, and a waiting program's host stays idle.
    chafa_set_n_threads(1);
    impl_->abilities = abilities;
    impl_->term_info = detect_term_info();
    // A protocol the terminal announced, or one asked for, may be missing
    // from chafa's entry for the terminal's name: the general sequences fill in.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    chafa_term_info_supplement(impl_->term_info, fallback);
    chafa_term_info_unref(fallback);
    impl_->symbol_map = chafa_symbol_map_new();
    // Blocks (full, halves, quadrants, eighths) and the thin lines of the box-drawing
    // set: what DejaVu Sans Mono, Debian's monospace font, and the other usual
    // terminal fonts draw one cell wide. The sextants only where asked for or
    // where the terminal draws them itself: a font without them leaves their
    // cells blank.
    ChafaSymbolTags tags = static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_BLOCK |
                                                        CHAFA_SYMBOL_TAG_BORDER);
    if (abilities.sextants) tags = static_cast<ChafaSymbolTags>(tags | CHAFA_SYMBOL_TAG_SEXTANT);
    if (abilities.ascii) tags = CHAFA_SYMBOL_TAG_ASCII;
    chafa_symbol_map_add_by_tags(impl_->symbol_map, tags);
    chafa_symbol_map_remove_by_tags(impl_->symbol_map,
                                    static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD |
                                                                 (abilities.sextants ? 0 : CHAFA_SYMBOL_TAG_LEGACY)));
}

ChafaPainter::~ChafaPainter() = default;

const TermFrame& ChafaPainter::symbols(const Picture& cells, int cols, int rows) {
    Impl& i = *impl_;
    const bool comparable = i.last_frame.cols == cols && i.last_frame.rows == rows &&
                            i.last_cells.width == cells.width && i.last_cells.height == cells.height &&
                            i.last_cells.palette == cells.palette;
    if (!comparable) {
        i.last_frame = TermFrame(cols, rows);
        i.draw_cells(cells, 0, 0, cols, rows);
    } else {
        // Row by row, the span from the first to the last cell that changed.
        for (int row = 0; row < rows; ++row) {
            int first = 0, last = cols - 1;
            while (first < cols && i.cell_unchanged(cells, first, row)) ++first;
            if (first == cols) continue;
            while (i.cell_unchanged(cells, last, row)) --last;
            i.draw_cells(cells, first, row, last - first + 1, 1);
        }
    }
    i.last_cells = cells;
    return i.last_frame;
}

std::string ChafaPainter::image(const Picture& picture, int cols, int rows, int cell_width, int cell_height) {
    const int width = cols * cell_width, height = rows * cell_height;
    // Scaled here by the nearest pixel: chafa's own smooth scaling would blur
    // the screen's flat colours into many shades, which a sixel image has to
    // carry as colours of its own.
    return exact_image(rgba_pixels(scaled_picture(picture, width, height)), cols, rows, cell_width, cell_height);
}

std::string ChafaPainter::exact_image(const std::vector<std::uint8_t>& rgba, int cols, int rows, int cell_width,
                                      int cell_height) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cols, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(config, chafa_pixel_mode(impl_->abilities.pixels));
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    const int width = cols * cell_width, height = rows * cell_height;
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height, width * 4);
    GString* printed = chafa_canvas_print(canvas, impl_->term_info);
    std::string bytes(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_canvas_unref(canvas);
    return bytes;
}

}  // namespace pc
