// The terminal host's own logic, without a terminal: the decoding of the
// bytes a terminal sends into keys, the layout of the screen on the
// terminal, the characters lifted off a graphics picture and written over
// it, the colours, and the frame updates that write only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "font8x8.h"
#include "terminal_ascii.h"
#include "terminal_charset.h"
#include "terminal_keys.h"
#include "terminal_pace.h"
#include "terminal_query.h"
#ifdef PC_TEST_CHAFA
#include "terminal_picture.h"
#endif
#include "terminal_screen.h"
#include "utf8.h"
#include "machine.h"
#include "picture.h"

namespace {

using pc::Key;
using pc::TermInput;
namespace scan = pc::scan;

TermInput ch(std::uint8_t c) { return TermInput{false, false, Key::character(c)}; }
TermInput ext(std::uint8_t s) { return TermInput{false, false, Key::extended_key(s)}; }
const TermInput kBreak{true, false, Key{}};
const TermInput kSuspend{false, true, Key{}};
const TermInput kAnswer{false, false, Key{}, true};

std::string describe(const std::vector<TermInput>& keys) {
    std::string s;
    for (const TermInput& k : keys) {
        if (k.is_answer) s += "[answer]";
        else if (k.is_break) s += "[break]";
        else if (k.is_suspend) s += "[suspend]";
        else if (k.key.extended) s += "[ext " + std::to_string(k.key.scan) + "]";
        else s += "[" + std::to_string(k.key.code) + "]";
    }
    return s;
}

// --- key decoding -------------------------------------------------------------

TEST(TerminalKeys, BytesOfOneKey) {
    // One key's bytes as a C string, which ends at the first zero byte. A sequence containing a
    // NUL therefore cannot go in this table.
    struct Case {
        const char* bytes;
        TermInput key;
    };
    // Several byte forms may stand for one key, so DEL and backspace both give 8, and a modifier
    // such as the 5 in "1;5A" is dropped. A lone "\x1b" is expected to give character 27 at once:
    // decoding a whole string settles a trailing Esc, which the byte-by-byte decoder further down
    // holds back until its timeout.
    const std::vector<Case> cases = {
        {"a", ch('a')},        {"Z", ch('Z')},        {"~", ch('~')},        {" ", ch(' ')},
        {"\r", ch(13)},        {"\x7f", ch(8)},       {"\x08", ch(8)},       {"\t", ch(9)},
        {"\x01", ch(1)},       {"\x04", ch(4)},       {"\x06", ch(6)},       {"\x13", ch(19)},
        {"\x1a", kSuspend},      {"\x1b", ch(27)},      {"\x03", kBreak},
        // Cursor keys, normal and application mode, and with modifiers.
        {"\x1b[A", ext(scan::kUp)},     {"\x1b[B", ext(scan::kDown)},   {"\x1b[C", ext(scan::kRight)},
        {"\x1b[D", ext(scan::kLeft)},   {"\x1bOA", ext(scan::kUp)},     {"\x1bOD", ext(scan::kLeft)},
        {"\x1b[1;5A", ext(scan::kUp)},  {"\x1b[1;2D", ext(scan::kLeft)},
        // Home and End in their xterm, application and VT220 forms.
        {"\x1b[H", ext(scan::kHome)},   {"\x1b[F", ext(scan::kEnd)},    {"\x1bOH", ext(scan::kHome)},
        {"\x1bOF", ext(scan::kEnd)},    {"\x1b[1~", ext(scan::kHome)},  {"\x1b[4~", ext(scan::kEnd)},
        {"\x1b[7~", ext(scan::kHome)},  {"\x1b[8~", ext(scan::kEnd)},
        // F1..F4 as SS3, F1..F10 as CSI n ~ (16 skipped), the Linux console's F1..F5.
        {"\x1bOP", ext(59)},  {"\x1bOQ", ext(60)},  {"\x1bOR", ext(61)},  {"\x1bOS", ext(62)},
        {"\x1b[1;2P", ext(59)},
        {"\x1b[11~", ext(59)}, {"\x1b[12~", ext(60)}, {"\x1b[13~", ext(61)}, {"\x1b[14~", ext(62)},
        {"\x1b[15~", ext(63)}, {"\x1b[17~", ext(64)}, {"\x1b[18~", ext(65)}, {"\x1b[19~", ext(66)},
        {"\x1b[20~", ext(67)}, {"\x1b[21~", ext(68)}, {"\x1b[15;5~", ext(63)},
        {"\x1b[[A", ext(59)},  {"\x1b[[E", ext(63)},
        // UTF-8 letters of the machine's character set.
        {"\xc3\xa8", ch(pc::charset::kEGrave)},  {"\xc3\xa0", ch(pc::charset::kAGrave)}, {"\xc3\xa9", ch(pc::charset::kEAcute)},
        {"\xc3\xac", ch(pc::charset::kIGrave)},  {"\xc3\xb2", ch(pc::charset::kOGrave)}, {"\xc3\xb9", ch(pc::charset::kUGrave)},
        {"\xc3\x89", ch(pc::charset::kCapitalEAcute)}, {"\xc3\xa7", ch(pc::charset::kCCedilla)},
        {"\xc2\xa3", ch(pc::charset::kPound)},   {"\xc2\xb0", ch(pc::charset::kDegree)},
    };
    for (const Case& c : cases) {
        const auto keys = pc::decode_terminal_bytes(c.bytes);
        // Comparing whole vectors demands exactly one key. A decoder that found the right key but
        // also let the tail of a sequence through as typed characters would fail.
        EXPECT_EQ(keys, std::vector<TermInput>{c.key}) << "bytes of " << describe({c.key}) << " gave " << describe(keys);
    }
}

TEST(TerminalKeys, BytesThatAreNoKeyOfTheOldKeyboard) {
    const std::vector<std::string> dropped = {
        "\x1b[2~",  "\x1b[3~",  "\x1b[5~",  "\x1b[6~",  "\x1b[16~", "\x1b[22~", "\x1b[24~",  // Insert, Delete, pages, F11, F12
        "\x1b[Z",   "\x1b[<0;3;4M", "\x1bOM",  "\x1b[[F",                                   // back-tab, a mouse report, keypad
        std::string(1, '\0'),                                                                 // Ctrl+Space
        "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3",                                          // euro, emoji, cut-off character
        "\xc0\xaf", "\xed\xa0\x80", "\xf5\x80\x80\x80", "\x80", "\xff",                      // malformed UTF-8
        // The answers to the start's queries, come too late to be taken as answers.
        "\x1b_Gi=31;OK\x1b\\", "\x1b_Gi=31;EINVAL:bad\x1b\\", "\x1b[?2;0;1000;1000S", "\x1b[?2;3;0S",
        "\x1b[6;20;10t", "\x1b[>1;10;0c",
        // Status reports that answer no query of ours.
        "\x1b[1n", "\x1b[?0n",
    };
    for (const std::string& bytes : dropped) {
        EXPECT_TRUE(pc::decode_terminal_bytes(bytes).empty()) << describe(pc::decode_terminal_bytes(bytes));
    }
}

TEST(TerminalKeys, MixedStreams) {
    struct Case {
        std::string bytes;
        std::vector<TermInput> keys;
    };
    const std::vector<Case> cases = {
        {"ab\x1b[Ac\r", {ch('a'), ch('b'), ext(scan::kUp), ch('c'), ch(13)}},
        // Esc before something that starts no sequence is an Esc of its own.
        {"\x1bx", {ch(27), ch('x')}},
        {"\x1b\x1b[B", {ch(27), ext(scan::kDown)}},
        {"\x1b\r", {ch(27), ch(13)}},
        // A control inside a sequence breaks it off and counts by itself.
        {"\x1b[1\x03", {kBreak}},
        {"\x1bO\r", {ch(13)}},
        // A character broken off by another byte: the byte still counts.
        {"\xc3" "a", {ch('a')}},
        {"\xe2\x82" "\x1b[C", {ext(scan::kRight)}},
        {"1\xc3\xa8\x7f" "50\r", {ch('1'), ch(pc::charset::kEGrave), ch(8), ch('5'), ch('0'), ch(13)}},
        // A late answer among keys: the keys only. An Esc inside the answer's
        // string that is no string terminator starts what follows it.
        {"5\x1b_Gi=31;OK\x1b\\\x1b[?62;c\r", {ch('5'), kAnswer, ch(13)}},
        // The answers that pace the pictures, between keys and cut by none.
        {"\x1b[0n", {kAnswer}},
        {"\x1b[3n", {kAnswer}},
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", {kAnswer}},
        {"a\x1b[0nb\x1b[0n\x1b[0n\r", {ch('a'), kAnswer, ch('b'), kAnswer, kAnswer, ch(13)}},
        {"\x1b_Gi=31\x1b[A", {ext(scan::kUp)}},
        {"\x1b_G\x1bx", {ch(27), ch('x')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::decode_terminal_bytes(c.bytes), c.keys) << describe(pc::decode_terminal_bytes(c.bytes));
    }
}

// An Esc byte may be the key itself or the start of a sequence, and the byte alone does not tell
// which. The decoder holds it back and reports pending, and timeout decides that it was the key.
TEST(TerminalKeys, ALoneEscWaitsForTheTimeout) {
    pc::TerminalKeyDecoder d;
    std::vector<TermInput> out;
    d.feed(0x1b, out);
    EXPECT_TRUE(out.empty());
    // While nothing has come out, pending is the caller's sign that a timeout call is still owed.
    // Without it a single press of Esc would stay unseen until the next byte.
    EXPECT_TRUE(d.pending());
    d.timeout(out);
    EXPECT_EQ(out, std::vector<TermInput>{ch(27)});
    EXPECT_FALSE(d.pending());
}

// A read from a terminal can end anywhere, so the decoder's state has to survive between calls to
// feed. The breaks here fall inside the parameter of an F5 sequence and between the two bytes of a
// letter.
TEST(TerminalKeys, SequencesAndCharactersMaySpanReads) {
    pc::TerminalKeyDecoder d;
    std::vector<TermInput> out;
    // The cast keeps the byte's value where char is signed; a byte such as 0xc3 would otherwise be
    // negative.
    for (char b : std::string("\x1b[15")) d.feed(static_cast<std::uint8_t>(b), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.feed('~', out);
    d.feed(0xc3, out);
    // The '~' has completed F5, so what is pending now is the first byte of the UTF-8 letter. The
    // final comparison then checks that F5 comes out before it.
    EXPECT_TRUE(d.pending());
    d.feed(0xb9, out);
    EXPECT_EQ(out, (std::vector<TermInput>{ext(63), ch(pc::charset::kUGrave)}));
    EXPECT_FALSE(d.pending());
}

// Differs from the lone Esc: once a second byte has shown that a sequence or a character was under
// way, a timeout gives no key at all. That includes an answer's string whose closing Esc has
// arrived without its backslash.
TEST(TerminalKeys, ATimeoutDropsAnUnfinishedSequence) {
    for (const std::string& bytes : {std::string("\x1b["), std::string("\x1b[1;"), std::string("\x1bO"),
                                     std::string("\xe2\x82"), std::string("\x1b_Gi=31;O"), std::string("\x1b_G\x1b")}) {
        pc::TerminalKeyDecoder d;
        std::vector<TermInput> out;
        for (char b : bytes) d.feed(static_cast<std::uint8_t>(b), out);
        d.timeout(out);
        EXPECT_TRUE(out.empty()) << describe(out);
        // A plain 'q' shows whether state was left behind. If "\x1b[" were still remembered, the
        // 'q' would be taken as that sequence's final letter and would be lost.
        d.feed('q', out);
        EXPECT_EQ(out, std::vector<TermInput>{ch('q')}) << "the decoder starts afresh";
    }
}

// --- layout -------------------------------------------------------------------

TEST(TerminalLayout, WholeMultiplesOfTheGrid) {
    using pc::PictureLayout;
    using pc::VideoMode;
    // The terminal size goes in and the whole layout comes out. The layout's first two numbers are
    // the picture's columns and rows on the terminal.
    struct Case {
        VideoMode mode;
        int cols, rows;
        PictureLayout layout;
    };
    // In each layout the columns are the third number times the fifth, and the rows are the fourth
    // times 25. On 170x60 the four-colour screen doubles: 4 times 40 is 160 columns and 2 times 25
    // is 50 rows. Graphics take the largest factor that fits both ways, so 250x49 stays single
    // although its columns would allow three.
    const std::vector<Case> cases = {
        {VideoMode::Text80, 80, 25, {80, 25, 1, 1, 80}},
        {VideoMode::Text80, 200, 80, {80, 25, 1, 1, 80}},  // text stays cell for cell
        {VideoMode::HiRes, 80, 25, {80, 25, 1, 1, 80}},
        {VideoMode::HiRes, 100, 30, {80, 25, 1, 1, 80}},
        {VideoMode::HiRes, 160, 50, {160, 50, 2, 2, 80}},
        {VideoMode::HiRes, 250, 49, {80, 25, 1, 1, 80}},   // the rows decide
        {VideoMode::HiRes, 240, 80, {240, 75, 3, 3, 80}},
        {VideoMode::ColorGraph, 80, 25, {80, 25, 2, 1, 40}},
        {VideoMode::ColorGraph, 170, 60, {160, 50, 4, 2, 40}},
        // Past one cell a screen pixel the picture grows no finer.
        {VideoMode::HiRes, 1000, 1000, {640, 200, 8, 8, 80}},
        {VideoMode::ColorGraph, 65535, 65535, {640, 200, 16, 8, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::screen_layout(c.mode, c.cols, c.rows), c.layout) << c.cols << "x" << c.rows;
    }
}

// Text and symbols in 80 columns and 24 rows; a picture in far less.
TEST(TerminalLayout, TheSmallestTerminal) {
    using pc::VideoMode;
    struct Case {
        VideoMode mode;
        bool pixels;
        int cols, rows;
        bool fits;
    };
    const std::vector<Case> cases = {
        {VideoMode::Text80, false, 80, 25, true},   {VideoMode::Text80, false, 80, 24, true},
        {VideoMode::Text80, false, 80, 23, false},  {VideoMode::Text80, false, 79, 25, false},
        {VideoMode::Text80, true, 80, 24, true},    {VideoMode::Text80, true, 60, 20, false},  // text is text
        {VideoMode::HiRes, false, 80, 24, true},    {VideoMode::ColorGraph, false, 79, 40, false},
        {VideoMode::HiRes, true, 80, 24, true},     {VideoMode::ColorGraph, true, 40, 12, true},
        {VideoMode::HiRes, true, 16, 6, true},      {VideoMode::HiRes, true, 15, 6, false},
        {VideoMode::HiRes, true, 16, 5, false},     {VideoMode::HiRes, false, 0, 0, false},
        {VideoMode::HiRes, false, 300, 100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::terminal_fits(pc::terminal_needs(c.mode, c.pixels), c.cols, c.rows), c.fits)
            << static_cast<int>(c.mode) << (c.pixels ? " as a picture " : " as cells ") << c.cols << "x" << c.rows;
    }
}

// In a terminal of a row fewer than the screen: the rows around the cursor,
// and a row out of view that changed brought into view.
TEST(TerminalLayout, TheRowsShownOfAScreenTooTall) {
    pc::TermFrame frame(80, 25);
    pc::RowWindow window;
    EXPECT_EQ(window.first(frame, 0, 24), 0) << "rows 1 to 24";
    EXPECT_EQ(window.first(frame, 23, 24), 0);
    EXPECT_EQ(window.first(frame, 24, 24), 1) << "the cursor on row 25";
    EXPECT_EQ(window.first(frame, 10, 24), 1) << "moved only by the cursor or a change";
    frame.at(5, 0).ch = U'x';
    EXPECT_EQ(window.first(frame, 10, 24), 0) << "row 1 changed";
    frame.at(5, 24).ch = U'y';
    EXPECT_EQ(window.first(frame, 10, 24), 1) << "row 25 changed";
    frame.at(6, 0).ch = U'z';
    EXPECT_EQ(window.first(frame, 24, 24), 1) << "the cursor's row before a change";
    frame.at(7, 0).ch = U'w';
    frame.at(7, 24).ch = U'v';
    EXPECT_EQ(window.first(frame, 3, 24), 0) << "the row out of view that changed";
    EXPECT_EQ(window.first(frame, 3, 25), 0) << "room for all";
    // Fewer rows still: the window holds the cursor and moves the least.
    pc::RowWindow small;
    pc::TermFrame tall(80, 25);
    EXPECT_EQ(small.first(tall, 15, 10), 6);
    EXPECT_EQ(small.first(tall, 8, 10), 6);
    EXPECT_EQ(small.first(tall, 2, 10), 2);
    const pc::TermFrame part = pc::frame_rows(frame, 1, 24);
    EXPECT_EQ(part.rows, 24);
    EXPECT_EQ(part.at(7, 23).ch, U'v');
}

// The picture in the middle of a larger terminal, as a monitor shows its
// screen; a terminal too small for it keeps it at the top left.
TEST(TerminalLayout, ThePictureIsCentred) {
    // The picture's size, the terminal's size and the wanted offset of the picture's top left
    // cell, counted from 0.
    struct Case {
        int cols, rows, term_cols, term_rows;
        pc::CellOffset at;
    };
    // Each axis takes half of the spare cells, rounded down: 83 columns leave 3 over and give 1.
    // An axis with no room gives 0 without affecting the other, so 90x10 still moves the picture 5
    // columns to the right while its top stays at 0.
    const std::vector<Case> cases = {
        {80, 25, 80, 25, {0, 0}},   {80, 25, 100, 40, {10, 7}}, {80, 25, 81, 26, {0, 0}},
        {80, 25, 83, 28, {1, 1}},   {80, 25, 70, 20, {0, 0}},   {80, 25, 90, 10, {5, 0}},
        {160, 50, 170, 61, {5, 5}}, {80, 25, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::centred_offset(c.cols, c.rows, c.term_cols, c.term_rows), c.at)
            << c.cols << "x" << c.rows << " on " << c.term_cols << "x" << c.term_rows;
    }
}

// Pixel images must keep the proportions of the 80 by 25 grid and leave at least one row of the
// terminal unused below them.
TEST(TerminalLayout, ImagesKeepTheScreenShapeAndTheBottomRowFree) {
    struct Case {
        int cols, rows, want_cols, want_rows;
    };
    // With 25 rows, 24 may be used: 24 times 80/25 is 76.8, so 76 columns, and 76 times 25/80 is
    // 23.75, so 23 rows. One more terminal row allows the full 80x25. On 100x60 the width decides,
    // as 100 times 25/80 is 31.25. The largest terminal stops at 640x200, one cell for each screen
    // pixel.
    const std::vector<Case> cases = {{80, 25, 76, 23}, {80, 26, 80, 25}, {200, 26, 80, 25}, {100, 60, 100, 31}, {65535, 65535, 640, 200}};
    for (const Case& c : cases) {
        const pc::PictureLayout l = pc::pixel_layout(c.cols, c.rows);
        EXPECT_EQ(l.cols, c.want_cols) << c.cols << "x" << c.rows;
        EXPECT_EQ(l.rows, c.want_rows) << c.cols << "x" << c.rows;
        // The comparison is strict, so a picture filling the terminal's full height fails even if
        // its proportions are right.
        EXPECT_LT(l.rows, c.rows);
    }
}

// --- text over a graphics picture ---------------------------------------------

void write_at(pc::Machine& m, int column, int row, const std::string& text) {
    // Columns and rows count from 1 here, while the overlay's positions count from 0. Expected
    // overlay values in the tests below are therefore one less than the numbers passed in, before
    // any scaling.
    m.goto_xy(column, row);
    // The text is taken byte by byte as the machine's own character codes and not as UTF-8. The
    // cast keeps codes above 127 positive, such as 0x85.
    for (char c : text) m.write_char(static_cast<std::uint8_t>(c));
}

// Counts the pixels that are not colour 0 in one 8x8 character cell, given by column and row from
// 1. Column 45 covers x 352 to 359. The result runs from 0 for an empty cell to 64 for a solid
// one.
int lit_pixels_in_cell(const pc::Picture& p, int column, int row) {
    int n = 0;
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) n += p.index[static_cast<std::size_t>(y) * p.width + x] != 0;
    }
    return n;
}

// Lifting has two effects that must agree: it returns the characters with their cells and clears
// their pixels from the picture. If either were missing, a character would show twice or be lost.
TEST(TerminalOverlay, TextOnTheTwoColourScreenBecomesCharactersAtItsCells) {
    pc::Machine m;
    m.hires();
    write_at(m, 45, 4, "Esperimenti n.");
    write_at(m, 66, 4, "150");
    m.draw(0, 100, 639, 100, 1);  // a line through row 13, where no text is
    // The picture is rendered before lifting because lift_text_overlay changes it in place. The
    // machine itself still holds the text, so a new rendering brings the glyphs back.
    pc::Picture p = pc::render_picture(m);
    // A 100x30 terminal has no room to double the picture, so grid and terminal cells match one to
    // one and the columns below can be read straight off the text.
    const auto layout = pc::screen_layout(pc::VideoMode::HiRes, 100, 30);
    const auto overlay = pc::lift_text_overlay(m, layout, p);

    std::string text;
    for (const pc::OverlayChar& o : overlay) {
        EXPECT_EQ(o.row, 3);
        EXPECT_EQ(o.fg, 1);
        EXPECT_EQ(o.bg, 0);
        text += static_cast<char>(o.ch);
    }
    EXPECT_EQ(text, "Esperimentin.150") << "blanks stay in the picture";
    EXPECT_EQ(overlay.front().col, 44);
    // Blanks take no entry but still take a cell. The 'n' is the twelfth visible character, hence
    // index 11, and the thirteenth of the text: 44 + 12 is 56.
    EXPECT_EQ(overlay[11].col, 56) << "'n' after the blank";
    EXPECT_EQ(overlay[13].col, 65);
    // Columns 45 to 68 span both texts and the gap between them, so the check also shows that
    // lifting left no stray pixels around the glyphs.
    for (int column = 45; column <= 68; ++column) EXPECT_EQ(lit_pixels_in_cell(p, column, 4), 0) << column;
    // Row 13 covers y 96 to 103, and the line at y 100 crosses the cell once, lighting 8 pixels.
    // Clearing must keep to the cells of lifted characters.
    EXPECT_EQ(lit_pixels_in_cell(p, 10, 13), 8) << "the line stays in the picture";
}

TEST(TerminalOverlay, FourColourScreenCellsAreTwoColumnsWideAndStopAtColumn40) {
    pc::Machine m;
    m.graph_color_mode();
    m.palette(4);
    write_at(m, 2, 2, "Piano di");
    write_at(m, 39, 20, "1234");  // columns 41 and 42 lie off the raster
    pc::Picture p = pc::render_picture(m);
    const auto overlay = pc::lift_text_overlay(m, pc::screen_layout(pc::VideoMode::ColorGraph, 80, 25), p);
    ASSERT_EQ(overlay.size(), 9u);
    // "Piano di" from grid column 2, terminal column 2: one phrase, a
    // column for each character, the blank included.
    EXPECT_EQ(overlay[0], (pc::OverlayChar{2, 1, U'P', 2, 0})) << "text colour 2 from the attribute 0x0E";
    EXPECT_EQ(overlay[4].col, 6) << "the 'o' right after 'Pian'";
    EXPECT_EQ(overlay[5].col, 8) << "\"di\" after one blank";
    EXPECT_EQ(overlay[6].col, 9);
    EXPECT_EQ(overlay[7], (pc::OverlayChar{76, 19, U'1', 2, 0})) << "the run \"12\" that lies on the raster";
    EXPECT_EQ(overlay[8], (pc::OverlayChar{77, 19, U'2', 2, 0}));
}

// A character of the terminal is one cell large, so on a magnified picture it has to be put
// somewhere within the block of cells that its glyph covered.
TEST(TerminalOverlay, LargerCellsTakeTheCharacterInTheirMiddle) {
    pc::Machine m;
    m.hires();
    write_at(m, 3, 2, "A");
    // Counted from 0, the 'A' sits at grid cell (2, 1). Doubled, it covers columns 4 and 5 and
    // rows 2 and 3, and takes the upper left cell because two have no middle. Tripled, it covers
    // columns 6 to 8 and rows 3 to 5, and takes the true middle, (7, 4).
    for (const auto& [cols, rows, col, row] : std::vector<std::array<int, 4>>{{160, 50, 4, 2}, {240, 75, 7, 4}}) {
        // Rendered anew for each size, since the lifting in the previous round has already removed
        // the glyph from its picture.
        pc::Picture p = pc::render_picture(m);
        const auto overlay = pc::lift_text_overlay(m, pc::screen_layout(pc::VideoMode::HiRes, cols, rows), p);
        ASSERT_EQ(overlay.size(), 1u);
        EXPECT_EQ(overlay[0].col, col) << cols;
        EXPECT_EQ(overlay[0].row, row) << cols;
    }
}

// Runs of characters on wide cells: together from their first cell's
// column, single blanks inside them; two blanks part them.
TEST(TerminalOverlay, CharactersSideBySideStayTogether) {
    struct Case {
        int column;
        const char* text;
        std::vector<int> cols;  // of the non-blank characters, in order
    };
    const std::vector<Case> cases = {
        {10, "13", {18, 19}},              // from 2*9
        {10, "7", {18}},                   // a lone digit keeps its cell's first column
        {1, "n. 1499", {0, 1, 3, 4, 5, 6}},  // one run, its blank a column of its own
        {1, "n.  1499", {0, 1, 8, 9, 10, 11}},  // two blanks: "1499" from its own cell, 2*4
        {35, "123", {68, 69, 70}},         // from 2*34
    };
    for (const Case& c : cases) {
        pc::Machine m;
        m.graph_color_mode();
        write_at(m, c.column, 5, c.text);
        pc::Picture p = pc::render_picture(m);
        const auto overlay = pc::lift_text_overlay(m, pc::screen_layout(pc::VideoMode::ColorGraph, 80, 25), p);
        std::vector<int> cols;
        for (const pc::OverlayChar& o : overlay) cols.push_back(o.col);
        EXPECT_EQ(cols, c.cols) << c.text;
    }
}

// Whether a character is lifted depends on the pixels as well as on what was written. Text that
// has since been drawn over must not reappear on top of the drawing.
TEST(TerminalOverlay, CharactersThatDoNotShowStayInThePicture) {
    pc::Machine m;
    m.hires();
    write_at(m, 1, 1, "X");
    // Eight lines of eight pixels fill the cell of the 'X' completely, which is why 64 lit pixels
    // are expected afterwards.
    for (int y = 0; y < 8; ++y) m.draw(0, y, 7, y, 1);  // painted over: the cell is all white
    m.goto_xy(3, 1);
    m.write_char(1);  // a code without a Unicode form: its glyph is the picture's
    pc::Picture p = pc::render_picture(m);
    const auto overlay = pc::lift_text_overlay(m, pc::screen_layout(pc::VideoMode::HiRes, 80, 25), p);
    EXPECT_TRUE(overlay.empty());
    // A character that is not lifted must also not be cleared: its cell keeps every pixel, and the
    // glyph of code 1 stays visible in the picture.
    EXPECT_EQ(lit_pixels_in_cell(p, 1, 1), 64);
    EXPECT_GT(lit_pixels_in_cell(p, 3, 1), 0);
}

TEST(TerminalOverlay, TheCharactersGoOverTheFrame) {
    pc::TermFrame frame(4, 2);
    const std::vector<pc::Rgb> palette = {{0, 0, 0}, {0x55, 0xFF, 0x55}};
    // The overlay holds palette numbers, and this step turns them into terminal colours at the
    // given depth: entry 1 becomes 0x55FF55. The second character lies at (9, 9) on a frame of 4
    // by 2, so it checks that a position outside is skipped and not written.
    pc::apply_overlay({{1, 1, U'\u00E8', 1, 0}, {9, 9, U'x', 1, 0}}, palette, pc::ColourDepth::Direct, frame);
    EXPECT_EQ(frame.at(1, 1).ch, U'\u00E8');
    EXPECT_EQ(frame.at(1, 1).fg, (pc::TermColour{pc::TermColour::Kind::Rgb, 0x55FF55}));
    EXPECT_EQ(frame.at(1, 1).bg, (pc::TermColour{pc::TermColour::Kind::Rgb, 0}));
    EXPECT_EQ(frame.at(0, 0).ch, U' ') << "the rest is untouched, the cell off the frame ignored";
}

// The picture is 16 pixels square and split into 2 by 2 cells, so each cell is 8 pixels wide and
// high. Thickening spreads a pixel to its neighbours but must stop at the edge of its cell.
TEST(TerminalOverlay, ThinLinesThickenWithinTheirCell) {
    pc::Picture p;
    p.width = 16;
    p.height = 16;
    p.index.assign(256, 0);
    p.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // Row 7 borders on the lower cells, which start at row 8. The line can therefore grow upwards
    // into row 6 but not downwards, where it would colour a second row of cells.
    for (int x = 0; x < 16; ++x) p.index[7 * 16 + x] = 3;  // the last pixel row of the upper cells
    p.index[12 * 16 + 12] = 2;                             // a dot inside the lower right cell
    pc::thicken_lines(p, 2, 2);
    auto at = [&](int x, int y) { return p.index[static_cast<std::size_t>(y) * 16 + x]; };
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(at(x, 6), 3) << x;
        EXPECT_EQ(at(x, 8), 0) << x << ": no second line in the cell below";
    }
    // The dot at (12, 12) grows into a square of 3 by 3, from 11 to 13 both ways. Two pixels away,
    // at (10, 12) and (12, 14), the picture must still be empty.
    EXPECT_EQ(at(11, 11), 2);
    EXPECT_EQ(at(13, 13), 2);
    EXPECT_EQ(at(10, 12), 0);
    EXPECT_EQ(at(12, 14), 0);
}

#ifdef PC_TEST_CHAFA
// chafa picks a cell's symbol from that cell's pixels alone, so the frame
// kept from earlier pictures, with only the changed cells worked out again,
// is the one a whole new drawing gives.
TEST(TerminalSymbols, ChangedCellsGiveTheFrameOfAWholeDrawing) {
    pc::Machine m;
    m.hires();
    write_at(m, 3, 3, "prob.");
    m.draw(10, 10, 320, 80, 1);
    const auto layout = pc::screen_layout(pc::VideoMode::HiRes, 80, 25);
    // Makes the painter's input in the order it needs. Text is lifted first so that no symbol is
    // made of glyph pixels, then the picture is scaled to a fixed number of pixels per cell, then
    // lines are thickened within those cells. The returned characters are dropped, as only symbols
    // are compared here.
    auto cells_of = [&](const pc::Machine& machine) {
        pc::Picture p = pc::render_picture(machine);
        pc::lift_text_overlay(machine, layout, p);
        pc::Picture cells = pc::scaled_picture(p, 80 * pc::kSymbolCellPixels, 25 * pc::kSymbolCellPixels);
        pc::thicken_lines(cells, 80, 25);
        return cells;
    };
    pc::ChafaPainter kept(pc::TerminalAbilities{pc::ColourDepth::Indexed256, pc::PixelProtocol::None});
    // The first picture gives this painter something to keep. The five steps that follow then go
    // through its path for changed cells.
    kept.symbols(cells_of(m), 80, 25);
    for (int step = 0; step < 5; ++step) {
        m.circle(100 + 90 * step, 120, 3, 1);
        m.fill_shape(100 + 90 * step, 120, 1, 1);
        // The colour alternates between 0 and 1, so some steps erase along the line. A kept cell
        // has to be renewed when pixels vanish as well as when they appear.
        m.draw(0, 150 + step, 639, 199 - step, step % 2);
        const pc::Picture cells = cells_of(m);
        // This painter has seen no earlier picture and has to work out every cell, which makes its
        // frame the reference. Both painters need the same abilities, or their symbols and colours
        // could differ for that reason alone.
        pc::ChafaPainter fresh(pc::TerminalAbilities{pc::ColourDepth::Indexed256, pc::PixelProtocol::None});
        const pc::TermFrame a = kept.symbols(cells, 80, 25), b = fresh.symbols(cells, 80, 25);
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                EXPECT_EQ(a.at(c, r), b.at(c, r)) << "step " << step << ", cell " << c << "," << r;
            }
        }
    }
}
#endif

#ifdef PC_TEST_CHAFA
// The code points of DejaVu Sans Mono, Debian's monospace font, from the
// table kept in the tests (taken once with fc-query).
std::vector<std::pair<char32_t, char32_t>> dejavu_sans_mono_ranges() {
    // If the file cannot be opened, the loop reads nothing and the list comes back empty. The
    // caller has to check for that.
    std::ifstream in(PC_SOURCE_DIR "/tests/data/dejavu_sans_mono_charset.txt");
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line holds either one code point or a first and a last joined by a dash, all in
        // hexadecimal. Without a dash, find gives npos, substr(0, npos) takes the whole line, and
        // the range starts and ends at the same character.
        const std::size_t dash = line.find('-');
        const auto first = static_cast<char32_t>(std::stoul(line.substr(0, dash), nullptr, 16));
        const auto last = dash == std::string::npos ? first : static_cast<char32_t>(std::stoul(line.substr(dash + 1), nullptr, 16));
        ranges.emplace_back(first, last);
    }
    return ranges;
}

// Both ends of a range belong to it, as a single character is stored as a range with equal ends.
// The ranges need not be sorted.
bool in_ranges(const std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// Lines at every slope, circles, filled shapes and text on both graphics
// screens: what the programs draw, in more shapes than any one of them.
std::vector<pc::Machine> busy_screens() {
    std::vector<pc::Machine> screens(2);
    screens[0].hires();
    screens[1].graph_color_mode();
    for (int i = 0; i < 2; ++i) {
        pc::Machine& m = screens[static_cast<std::size_t>(i)];
        // The two-colour screen is 640 pixels wide and has one drawing colour, the other is 320
        // wide and has three. In the loop, 1 + k % colours therefore gives 1 throughout on the
        // first and cycles through 1, 2 and 3 on the second, never the background's 0.
        const int width = i == 0 ? 640 : 320, colours = i == 0 ? 1 : 3;
        for (int k = 0; k < 24; ++k) {
            // The lines fan out from the middle of the screen, to the top edge for even k and to
            // the bottom edge for odd k, which gives the many slopes.
            m.draw(width / 2, 100, k * width / 24, k % 2 == 0 ? 0 : 199, 1 + k % colours);
            // Centres move across the screen, from x 20 to 595 on the wide one, with radii from 2
            // to 10. The circles so meet the cell borders in many different ways.
            m.circle(20 + k * (width - 40) / 24, 30 + 7 * (k % 5), 2 + k % 9, 1 + (k + 1) % colours);
        }
        m.draw(0, 190, width - 1, 190, 1);
        m.circle(width / 4, 150, 20, colours);
        m.fill_shape(width / 4, 150, colours, colours);
        write_at(m, 2, 2, "Piano di Galton: 0.08");
    }
    return screens;
}

// Runs the whole path from machine to finished frame on an 80x25 terminal. Text is taken out
// before the symbols are made and put back as characters at the end, so the frame has both symbols
// and plain letters in it.
pc::TermFrame symbol_frame(const pc::Machine& m, bool sextants) {
    const auto layout = pc::screen_layout(m.mode(), 80, 25);
    pc::Picture p = pc::render_picture(m);
    const auto overlay = pc::lift_text_overlay(m, layout, p);
    pc::Picture cells = pc::scaled_picture(p, 80 * pc::kSymbolCellPixels, 25 * pc::kSymbolCellPixels);
    pc::thicken_lines(cells, 80, 25);
    pc::TerminalAbilities abilities{pc::ColourDepth::Direct, pc::PixelProtocol::None};
    // The sextants flag is what tells the narrow symbol set from the wide one here; all else is
    // the same for both.
    abilities.sextants = sextants;
    pc::ChafaPainter painter(abilities);
    pc::TermFrame frame = painter.symbols(cells, 80, 25);
    // Has to follow the painter, since symbols returns a complete frame and the characters replace
    // the cells it made at their positions.
    pc::apply_overlay(overlay, p.palette, abilities.depth, frame);
    return frame;
}

// Every symbol is one the usual font has; with the wide set the same
// pictures need characters it lacks (so the table does tell them apart).
TEST(TerminalSymbols, NarrowSymbolsAreAllInDejaVuSansMono) {
    const auto dejavu = dejavu_sans_mono_ranges();
    // An assertion, so that a table that could not be read stops the test with one clear message
    // and does not fail once for each cell.
    ASSERT_GT(dejavu.size(), 100u) << "the table of DejaVu Sans Mono was not read";
    bool wide_needs_more = false;
    for (const pc::Machine& m : busy_screens()) {
        // The loop binds to a member of the returned temporary, which keeps the whole frame alive
        // until the loop ends. Going through a function that returns a reference would not extend
        // its life in the same way before C++23.
        for (const pc::TermCell& cell : symbol_frame(m, false).cells) {
            EXPECT_TRUE(in_ranges(dejavu, cell.ch)) << "U+" << std::hex << static_cast<std::uint32_t>(cell.ch);
        }
        // One character outside the font in either picture is enough. This guards the check above:
        // if the table accepted everything, the narrow set would pass without proof.
        for (const pc::TermCell& cell : symbol_frame(m, true).cells) wide_needs_more |= !in_ranges(dejavu, cell.ch);
    }
    EXPECT_TRUE(wide_needs_more) << "the wide set drew nothing outside the font";
}

// A symbol never stands in the screen's background colour over a coloured
// cell: such an inverted block (a dark lower three quarters on a light cell)
// leaves a light hairline where the font's block stops short of the cell's
// edge, a line across the screen over a row of them. A cell all in one
// colour is that colour, as a full block or as a blank on it.
TEST(TerminalSymbols, NoCellIsInverted) {
    for (pc::Machine& m : busy_screens()) {
        // Rows 168 to 199 are the terminal's rows 21 to 24. The 64 pixels are 8 columns on the
        // wide screen and 16 on the narrow one, so columns below 8 are solid on both. Drawn last,
        // the block covers whatever the busy screen had there.
        for (int y = 168; y < 200; ++y) m.draw(0, y, 63, y, 1);  // whole cells of colour
        // This rendering serves for its palette alone; symbol_frame makes its own picture from the
        // same machine.
        const pc::Picture p = pc::render_picture(m);
        const pc::TermColour background = pc::terminal_colour(p.palette[0], pc::ColourDepth::Direct);
        const pc::TermColour ink = pc::terminal_colour(p.palette[1], pc::ColourDepth::Direct);
        const pc::TermFrame frame = symbol_frame(m, false);
        int symbols = 0;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const pc::TermCell& cell = frame.at(c, r);
                if (cell.ch != U' ') {
                    ++symbols;
                    // Inverted means that the symbol is in the background colour while the cell
                    // behind it is not. A symbol with both colours equal to the background shows
                    // nothing and is allowed.
                    EXPECT_FALSE(cell.fg == background && !(cell.bg == background)) << "cell " << c << "," << r;
                }
                if (r >= 21 && c < 8) {
                    const bool full = (cell.ch == U'\u2588' && cell.fg == ink) || (cell.ch == U' ' && cell.bg == ink);
                    EXPECT_TRUE(full) << "cell " << c << "," << r;
                }
            }
        }
        // Makes sure that the frame had symbols to judge; an empty one would pass the check for
        // inversion without testing it.
        EXPECT_GT(symbols, 100);
    }
}
#endif

// --- inverted blocks --------------------------------------------------------------

TEST(TerminalSymbols, AnInvertedBlockBecomesItsComplement) {
    using K = pc::TermColour::Kind;
    // Black plays the screen's background in every case, and is passed to uninvert as such. White
    // and red stand for drawn colours.
    const pc::TermColour black{K::Rgb, 0}, white{K::Rgb, 0xFFFFFF}, red{K::Rgb, 0xAA0000};
    struct Case {
        pc::TermCell in;
        pc::TermCell out;
    };
    // A black lower half on white looks the same as a white upper half on black, so the block is
    // exchanged and the colours swap. With no exact partner the nearest is taken: black in the
    // lower five eighths leaves three eighths white, which becomes the upper half. A full black
    // block turns into a blank with both colours black, since no white was showing.
    const std::vector<Case> cases = {
        // Exact complements, both ways.
        {{U'▄', black, white}, {U'▀', white, black}},   {{U'▀', black, white}, {U'▄', white, black}},
        {{U'▐', black, red}, {U'▌', red, black}},       {{U'▖', black, white}, {U'▜', white, black}},
        {{U'▟', black, white}, {U'▘', white, black}},   {{U'▚', black, white}, {U'▞', white, black}},
        {{U'█', black, white}, {U' ', black, black}},   {{U'▇', black, white}, {U'▔', white, black}},
        // The nearest block where the set has no complement.
        {{U'▆', black, white}, {U'▔', white, black}},   {{U'▅', black, white}, {U'▀', white, black}},
        {{U'▁', black, white}, {U'█', white, black}},   {{U'▊', black, white}, {U'▕', white, black}},
        {{U'▎', black, white}, {U'█', white, black}},
        {{U'▍', black, white}, {U'▐', white, black}},   {{U'━', black, white}, {U'█', white, black}},
        // Not inverted: as they are.
        {{U'▆', white, black}, {U'▆', white, black}},   {{U'▆', red, white}, {U'▆', red, white}},
        {{U' ', black, white}, {U' ', black, white}},   {{U'▄', black, black}, {U'▄', black, black}},
    };
    for (const Case& c : cases) {
        pc::TermCell cell = c.in;
        pc::uninvert(cell, black);
        std::string in, got, want;
        // The symbols are written out as UTF-8 so that a failure shows the blocks themselves.
        pc::append_utf8(c.in.ch, in);
        pc::append_utf8(cell.ch, got);
        pc::append_utf8(c.out.ch, want);
        EXPECT_EQ(cell, c.out) << in << " became " << got << ", expected " << want;
    }
}

// --- what the terminal says of itself ------------------------------------------------

TEST(TerminalQueries, TheAnswersAndWhatTheyMean) {
    // The bytes as they arrive and everything that should be read from them. Sizes of 0 mean not
    // known, and typed holds the bytes that belong to no answer and must still reach the keyboard
    // decoder.
    struct Case {
        const char* what;
        std::string bytes;
        bool answered, sixel, kitty;
        int max_w, max_h, cell_w, cell_h;
        std::string typed;
    };
    // In the first case the S answer gives the largest sixel picture, 1000 by 1000. The t answer
    // names the height before the width, so "6;17;9" is a cell 9 wide and 17 high. The c answer
    // has a 4 among its attributes, which means sixel; its first number is the terminal's class
    // and does not count.
    const std::vector<Case> cases = {
        {"xterm -ti vt340", "\x1b[?2;0;1000;1000S\x1b[6;17;9t\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false, 1000,
         1000, 9, 17, ""},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c", true, false, true, 0, 0, 10, 20, ""},
        {"kitty refusing the image", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", true, false, false, 0, 0, 0, 0, ""},
        {"plain xterm", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0, ""},
        {"4 as the class, not an attribute", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0, ""},
        {"keys typed around the answers", "ab\x1b[?62;4cc", true, true, false, 0, 0, 0, 0, "abc"},
        {"sixel geometry refused", "\x1b[?2;3;0S\x1b[?62;4c", true, true, false, 0, 0, 0, 0, ""},
        // xterm's current value is its largest graphic capped at its window.
        {"xterm's current value, then its maximum", "\x1b[?2;0;900;608S\x1b[?2;0;1000;1000S\x1b[?63;4c", true, true,
         false, 1000, 1000, 0, 0, ""},
        {"the maximum refused", "\x1b[?2;0;900;608S\x1b[?2;3;0S\x1b[?63;4c", true, true, false, 900, 608, 0, 0, ""},
        {"no DA1 answer yet", "\x1b[6;20;10t", false, false, false, 0, 0, 10, 20, ""},
        {"a cursor key is kept", "\x1b[A\x1b[?1;2c", true, false, false, 0, 0, 0, 0, "\x1b[A"},
        {"an unfinished answer is kept", "\x1b[?1;2", false, false, false, 0, 0, 0, 0, "\x1b[?1;2"},
        // Sizes said wrongly are no answer: a sign, a number past 65535, a side of 0.
        {"negative sizes", "\x1b[?2;0;-300;-200S\x1b[6;-17;-9t\x1b[?62;4c", true, true, false, 0, 0, 0, 0, ""},
        {"overlong numbers", "\x1b[?2;0;99999999999999999999;1000S\x1b[6;17;65536t\x1b[?62;4c", true, true, false, 0, 0,
         0, 0, ""},
        {"the largest numbers", "\x1b[?2;0;65535;65535S\x1b[?62;4c", true, true, false, 65535, 65535, 0, 0, ""},
        {"a cell with no height", "\x1b[6;0;9t\x1b[?62;c", true, false, false, 0, 0, 0, 0, ""},
        {"sub-parameters", "\x1b[6;17:1;9t\x1b[?62;c", true, false, false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const pc::TerminalReplies r = pc::parse_terminal_replies(c.bytes);
        EXPECT_EQ(r.answered, c.answered) << c.what;
        // The device attributes answer marks the end, so the two functions must agree on it: a
        // caller that stops reading when replies_complete says so must get a parse that counts as
        // answered.
        EXPECT_EQ(pc::replies_complete(c.bytes), c.answered) << c.what;
        EXPECT_EQ(r.sixel, c.sixel) << c.what;
        EXPECT_EQ(r.kitty, c.kitty) << c.what;
        EXPECT_EQ(r.sixel_max_width, c.max_w) << c.what;
        EXPECT_EQ(r.sixel_max_height, c.max_h) << c.what;
        EXPECT_EQ(r.cell_width, c.cell_w) << c.what;
        EXPECT_EQ(r.cell_height, c.cell_h) << c.what;
        // Keys pressed while the program was starting must not be swallowed. Unfinished sequences
        // are passed on too, as their end may still be on its way.
        EXPECT_EQ(r.typed, c.typed) << c.what;
    }
}

// A terminal answers in the order it was asked, and the device attributes request is one that
// terminals commonly answer. Placed last, its answer shows that nothing more will come, even from
// a terminal that ignores the other queries.
TEST(TerminalQueries, DeviceAttributesGoLast) {
    for (const bool kitty_query : {true, false}) {
        const std::string q = pc::terminal_queries(kitty_query);
        // Without this the subtraction on the next line would wrap around on a shorter string.
        ASSERT_GE(q.size(), 3u);
        EXPECT_EQ(q.substr(q.size() - 3), "\x1b[c");
        EXPECT_EQ(q.find("\x1b_G") != std::string::npos, kitty_query);
        // Two requests for the sixel size, 1 for the current value and 4 for the maximum. A
        // terminal may refuse the maximum, and the current value then remains as the limit.
        EXPECT_NE(q.find("\x1b[?2;1;0S"), std::string::npos);
        EXPECT_NE(q.find("\x1b[?2;4;0S"), std::string::npos);
    }
}

TEST(TerminalQueries, AMultiplexerInBetween) {
    // The values of TERM, TMUX and STY as a program finds them in its environment. A null pointer
    // is a variable that is not set.
    struct Case {
        const char* term;
        const char* tmux;
        const char* sty;
        bool in_between;
    };
    // TERM counts when it is "tmux" or "screen", alone or followed by a dash or a dot and more.
    // "scr" and "xtmux" show that neither a shortened name nor one with something in front will
    // do. A non-empty TMUX or STY decides by itself, whatever TERM says.
    const std::vector<Case> cases = {
        {"xterm-256color", nullptr, nullptr, false},
        {"xterm-kitty", "", "", false},  // set but empty: not inside
        {nullptr, nullptr, nullptr, false},
        {"tmux-256color", nullptr, nullptr, true},
        {"tmux", nullptr, nullptr, true},
        {"screen", nullptr, nullptr, true},
        {"screen.xterm-256color", nullptr, nullptr, true},
        {"xterm-256color", "/tmp/tmux-1000/default,4242,0", nullptr, true},  // TERM set to the outer terminal's
        {"xterm-256color", nullptr, "4242.pts-0.host", true},
        {"scr", nullptr, nullptr, false},
        {"xtmux", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::multiplexer_in_between(c.term, c.tmux, c.sty), c.in_between)
            << (c.term ? c.term : "(unset)") << " TMUX " << (c.tmux ? c.tmux : "(unset)");
    }
}

// --- colours and frames ---------------------------------------------------------

TEST(TerminalColours, TheAttributeColoursAreTheSixteenAnsiColours) {
    // The two numberings have red and blue exchanged: in an attribute blue is 1 and red is 4, in
    // ANSI red is 1 and blue is 4. Green is 2 and bright adds 8 in both. Yellow, 14 as an
    // attribute, is 8 + 4 + 2 and becomes 8 + 1 + 2, which is 11.
    const std::array<std::uint32_t, 16> ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pc::terminal_colour(pc::kTextColours[i], pc::ColourDepth::Ansi16),
                  (pc::TermColour{pc::TermColour::Kind::Ansi, ansi[i]}))
            << i;
    }
}

TEST(TerminalColours, IndexedAndDirectColours) {
    using K = pc::TermColour::Kind;
    struct Case {
        pc::Rgb rgb;
        std::uint32_t indexed;
    };
    // The colour cube starts at 16 and adds 36 for each step of red, 6 of green and 1 of blue.
    // Green 170 is nearest to the level 175, step 3, so 16 + 18 is 34. The grey 85 is closer to
    // the ramp's 88, entry 240, than to the cube's 95.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 16}, {{255, 255, 255}, 231}, {{255, 0, 0}, 196}, {{0x55, 0x55, 0x55}, 240}, {{0, 0xAA, 0}, 34},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::terminal_colour(c.rgb, pc::ColourDepth::Indexed256), (pc::TermColour{K::Indexed, c.indexed}));
    }
    EXPECT_EQ(pc::terminal_colour({0x12, 0x34, 0x56}, pc::ColourDepth::Direct), (pc::TermColour{K::Rgb, 0x123456}));
    // Bright colours use the codes from 90, so 11 becomes 93, and the plain background 2 becomes
    // 42. The leading 0 clears earlier attributes, which makes each selection complete in itself.
    EXPECT_EQ(pc::sgr_colours({K::Ansi, 11}, {K::Ansi, 2}), "\x1b[0;93;42m");
    EXPECT_EQ(pc::sgr_colours({K::Indexed, 196}, {K::Rgb, 0x0A0B0C}), "\x1b[0;38;5;196;48;2;10;11;12m");
}

TEST(TerminalFrames, TheTextScreenCellForCell) {
    pc::Machine m;
    // The background is chosen before the screen is cleared because clearing fills it with the
    // current colour. The last check depends on that: the corner cell was never written and must
    // still be green.
    m.text_background(2);
    m.clr_scr();
    write_at(m, 3, 2, "\x85!");  // à, in yellow on green
    const pc::TermFrame f16 = pc::text_screen_frame(m, pc::ColourDepth::Indexed256);
    EXPECT_EQ(f16.at(2, 1).ch, U'\u00E0');
    EXPECT_EQ(f16.at(3, 1).ch, U'!');
    // With 256 colours available, text still uses the sixteen ANSI ones. Direct colour is
    // different and gives the exact value, as the check of f24 shows.
    EXPECT_EQ(f16.at(2, 1).fg, (pc::TermColour{pc::TermColour::Kind::Ansi, 11})) << "no 256 colours for text";
    EXPECT_EQ(f16.at(2, 1).bg, (pc::TermColour{pc::TermColour::Kind::Ansi, 2}));
    const pc::TermFrame f24 = pc::text_screen_frame(m, pc::ColourDepth::Direct);
    EXPECT_EQ(f24.at(79, 24).bg, (pc::TermColour{pc::TermColour::Kind::Rgb, 0x00AA00}));
}

// A small terminal: cursor moves, colour selections and UTF-8 text, enough
// to replay what append_frame_update writes.
class ScreenModel {
public:
    // Cells start as empty strings, which no written cell can be. The border test uses this to
    // tell a cell left alone from one painted blank.
    ScreenModel(int cols, int rows) : cols_(cols), cells_(static_cast<std::size_t>(cols) * rows) {}

    void play(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                const std::size_t end = bytes.find_first_of("Hm", i);
                ASSERT_NE(end, std::string::npos);
                const std::string body = bytes.substr(i + 2, end - i - 2);
                if (bytes[end] == 'H') {
                    row_ = std::stoi(body) - 1;
                    col_ = std::stoi(body.substr(body.find(';') + 1)) - 1;
                } else {
                    colours_ = body;
                }
                i = end + 1;
                continue;
            }
            const std::size_t length = pc::utf8::decode_one(std::string_view(bytes).substr(i)).length;
            ASSERT_GT(length, 0u) << "malformed UTF-8 at byte " << i;
            ASSERT_LT(col_, cols_) << "written past the frame";
            cells_[static_cast<std::size_t>(row_) * cols_ + col_] = bytes.substr(i, length) + "|" + colours_;
            ++col_;
            i += length;
        }
    }

    const std::string& cell(int col, int row) const { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }

private:
    int cols_;
    std::vector<std::string> cells_;
    int col_ = 0, row_ = 0;
    std::string colours_;
};

// Gives a frame's cell in the form in which ScreenModel stores it, such as "a|0;31;40". The colour
// sequence loses its first two characters and its final m, three in all.
std::string expected_cell(const pc::TermCell& c) {
    std::string s;
    pc::append_utf8(c.ch, s);
    const std::string sgr = pc::sgr_colours(c.fg, c.bg);
    return s + "|" + sgr.substr(2, sgr.size() - 3);
}

pc::TermFrame random_frame(std::mt19937& rng, int cols, int rows) {
    // One character for each UTF-8 length from one to four bytes, with the blank as a case of its
    // own. The few colours make it likely that neighbouring cells share theirs and that a replaced
    // cell comes out unchanged.
    const char32_t chars[] = {U' ', U'a', U'\u00E8', U'\u2580', U'\U0001FB00'};
    pc::TermFrame f(cols, rows);
    for (pc::TermCell& c : f.cells) {
        c.ch = chars[rng() % 5];
        c.fg = pc::TermColour{pc::TermColour::Kind::Ansi, static_cast<std::uint32_t>(rng() % 3)};
        c.bg = pc::TermColour{pc::TermColour::Kind::Ansi, static_cast<std::uint32_t>(rng() % 2)};
    }
    return f;
}

TEST(TerminalFrames, AnUpdateBringsTheScreenToTheNewFrame) {
    // A fixed seed, with plain remainders in place of library distributions, gives the same frames
    // with every standard library, so a failing round can be repeated.
    std::mt19937 rng(7);
    // The frame is placed with its top left cell at column 3, row 2, counted from 1. The screen is
    // larger on all sides, which shows whether the offset is applied.
    constexpr int kCols = 9, kRows = 4, kLeft = 3, kTop = 2;
    ScreenModel screen(kCols + kLeft, kRows + kTop);
    pc::TermFrame shown = random_frame(rng, kCols, kRows);
    std::string out;
    // With no earlier frame nothing can be assumed about the screen, so every cell is written.
    // Later rounds build on this state.
    pc::append_frame_update(nullptr, shown, kLeft, kTop, out);
    screen.play(out);
    for (int round = 0; round < 50; ++round) {
        pc::TermFrame next = shown;
        // Up to six cells change in each round; the same one may be picked twice, or receive what
        // it already held.
        for (int n = 0; n < 6; ++n) next.cells[rng() % next.cells.size()] = random_frame(rng, 1, 1).cells[0];
        out.clear();
        pc::append_frame_update(&shown, next, kLeft, kTop, out);
        // The model still holds the previous rounds, so a change that the update left out shows up
        // as an old cell.
        screen.play(out);
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col) {
                const pc::TermCell& want = next.at(col, row);
                const std::string got = screen.cell(kLeft - 1 + col, kTop - 1 + row);
                // A blank may be written in whatever foreground is current, since that cannot be
                // seen and saves a colour selection. Only the background is compared: the part
                // after the last semicolon, which works because ANSI colours are a single number.
                if (want.ch == U' ') {
                    // A blank shows only its background.
                    const std::string bg = expected_cell(want).substr(expected_cell(want).rfind(';'));
                    EXPECT_EQ(got.substr(0, 1), " ");
                    EXPECT_EQ(got.substr(got.rfind(';')), bg) << round << " " << col << "," << row;
                } else {
                    EXPECT_EQ(got, expected_cell(want)) << round << " " << col << "," << row;
                }
            }
        }
        shown = next;
    }
}

TEST(TerminalFrames, OnlyChangedCellsAreWritten) {
    pc::TermFrame a(5, 3);
    std::string out;
    // Comparing a frame with itself must not even give a cursor move or a closing reset.
    pc::append_frame_update(&a, a, 1, 1, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing written";

    pc::TermFrame b = a;
    b.at(2, 1).ch = U'x';
    b.at(3, 1).ch = U'y';
    pc::append_frame_update(&a, b, 10, 5, out);
    // The frame starts at column 10, row 5, and its cell (2, 1) is counted from 0, so the cursor
    // goes to 12 and 6. Both cells have the same colours, so one selection serves the two letters,
    // and a reset closes the update.
    EXPECT_EQ(out, pc::cursor_to(12, 6) + pc::sgr_colours(b.at(2, 1).fg, b.at(2, 1).bg) + "xy\x1b[0m")
        << "one cursor move for a run of cells";

    // append_frame_update adds to the string it is given, so the earlier output has to be removed
    // before the blanks are counted.
    out.clear();
    pc::TermFrame other_size(6, 3);
    pc::append_frame_update(&a, other_size, 1, 1, out);
    // Cells of a frame of another size cannot be matched with the old ones. All 6 times 3 blanks
    // are written, and the sequences between them contain no spaces of their own.
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 18) << "a frame of another size is written whole";
}

// The border: every cell around the picture a blank in the border colour,
// none of the picture's cells touched, nothing where the picture fills the
// terminal.
TEST(TerminalFrames, TheBorderPaintsEveryCellAroundThePicture) {
    const pc::TermColour black{pc::TermColour::Kind::Rgb, 0};
    const std::string sgr = pc::sgr_colours(black, black);
    const std::string painted = " |" + sgr.substr(2, sgr.size() - 3);
    // The offset counts from 0 here, unlike the column and row that append_frame_update takes.
    struct Case {
        int term_cols, term_rows;
        pc::CellOffset at;
    };
    constexpr int kCols = 4, kRows = 3;
    // The picture of 4 by 3 is placed with a border on all four sides, on the left only, above
    // only, and on the right and below. The last check after the loop covers the picture without
    // any border.
    for (const Case& c : std::vector<Case>{{12, 7, {3, 2}}, {5, 3, {1, 0}}, {4, 6, {0, 3}}, {9, 9, {0, 0}}}) {
        ScreenModel screen(c.term_cols, c.term_rows);
        screen.play(pc::border_cells(black, c.at, kCols, kRows, c.term_cols, c.term_rows));
        for (int row = 0; row < c.term_rows; ++row) {
            for (int col = 0; col < c.term_cols; ++col) {
                const bool on_picture =
                    col >= c.at.left && col < c.at.left + kCols && row >= c.at.top && row < c.at.top + kRows;
                // An empty string means that the model's cell was never written, so painting over
                // the picture fails even when the colour would match.
                EXPECT_EQ(screen.cell(col, row), on_picture ? "" : painted)
                    << c.term_cols << "x" << c.term_rows << " at " << col << "," << row;
            }
        }
    }
    EXPECT_EQ(pc::border_cells(black, {0, 0}, kCols, kRows, kCols, kRows), "") << "no border around a picture that fills it";
}

#ifdef PC_TEST_CHAFA
// The start waits for the terminal's answers only where they decide
// something: the protocol, the sixel picture's largest size, a kitty
// picture's cells where TIOCGWINSZ has no pixels.
TEST(TerminalGraphics, WhenTheTerminalIsAsked) {
    using G = pc::TerminalGraphics;
    struct Case {
        G chosen;
        const char* term;
        bool cell_size_known, asked;
    };
    // Automatic choice and sixel ask even when the cell size is known, kitty asks only when it is
    // not, and symbols and iTerm2 images do not ask. A TERM that is unset, empty, "dumb" or
    // "linux" rules the question out, even for a protocol chosen by hand.
    const std::vector<Case> cases = {
        {G::Auto, "xterm-256color", true, true},
        {G::Auto, "xterm-256color", false, true},
        {G::Sixel, "xterm-256color", true, true},
        {G::Kitty, "xterm-kitty", false, true},
        {G::Kitty, "xterm-kitty", true, false},
        {G::Symbols, "xterm-256color", false, false},
        {G::Iterm, "xterm-256color", false, false},
        {G::Auto, nullptr, false, false},
        {G::Sixel, "", false, false},
        {G::Auto, "dumb", false, false},
        {G::Sixel, "linux", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::terminal_worth_asking(c.chosen, c.term, c.cell_size_known), c.asked)
            << static_cast<int>(c.chosen) << " TERM=" << (c.term ? c.term : "(unset)") << " cells known "
            << c.cell_size_known;
    }
}

TEST(TerminalGraphics, TheChoiceAndItsReason) {
    using G = pc::TerminalGraphics;
    using P = pc::PixelProtocol;
    pc::TerminalReplies none, sixel, kitty, both, plain;
    sixel.answered = sixel.sixel = true;
    kitty.answered = kitty.kitty = true;
    both.answered = both.kitty = both.sixel = true;
    plain.answered = true;
    struct Case {
        G asked;
        const pc::TerminalReplies* replies;
        P environment, chosen;
        const char* reason_has;
    };
    const std::vector<Case> cases = {
        {G::Auto, &sixel, P::None, P::Sixel, "device attributes"},
        {G::Auto, &kitty, P::Sixel, P::Kitty, "kitty graphics query"},
        {G::Auto, &both, P::Kitty, P::Sixel, "device attributes"},  // the fewer bytes
        {G::Auto, &plain, P::Kitty, P::None, "without kitty or sixel"},
        {G::Auto, &plain, P::Iterm2, P::Iterm2, "iTerm2"},
        {G::Auto, &none, P::Sixel, P::Sixel, "no answer"},
        {G::Auto, nullptr, P::Kitty, P::Kitty, "not asked"},
        {G::Symbols, &kitty, P::Kitty, P::None, "--terminal-graphics symbols"},
        {G::Sixel, &plain, P::None, P::Sixel, "--terminal-graphics sixel"},
        {G::Kitty, nullptr, P::None, P::Kitty, "--terminal-graphics kitty"},
        {G::Iterm, &sixel, P::None, P::Iterm2, "--terminal-graphics iterm"},
    };
    for (const Case& c : cases) {
        pc::TerminalAbilities environment{pc::ColourDepth::Indexed256, c.environment};
        const pc::GraphicsChoice choice =
            pc::choose_graphics(c.asked, pc::TerminalSymbols::Narrow, c.replies, environment, false);
        EXPECT_EQ(choice.abilities.pixels, c.chosen) << choice.reason;
        EXPECT_EQ(choice.abilities.depth, pc::ColourDepth::Indexed256);
        EXPECT_NE(choice.reason.find(c.reason_has), std::string::npos) << choice.reason;
        EXPECT_FALSE(choice.abilities.sextants);
    }
    // Not asked: the reason names the TERM that decided it (it said "unset
    // or dumb" under TERM=linux).
    const char* term = std::getenv("TERM");
    const std::string saved_term = term ? term : "";
    for (const char* value : {"linux", "dumb", ""}) {
        setenv("TERM", value, 1);
        const std::string reason = pc::choose_graphics(G::Auto, pc::TerminalSymbols::Narrow, nullptr, {}, false).reason;
        const std::string says = *value ? std::string("where TERM is ") + value : "TERM is unset";
        EXPECT_NE(reason.find(says), std::string::npos) << reason;
    }
    if (term) setenv("TERM", saved_term.c_str(), 1);
    else unsetenv("TERM");
    const pc::TerminalAbilities env{};
    EXPECT_TRUE(pc::choose_graphics(G::Auto, pc::TerminalSymbols::Wide, &plain, env, false).abilities.sextants);
    EXPECT_TRUE(pc::choose_graphics(G::Auto, pc::TerminalSymbols::Narrow, &plain, env, true).abilities.sextants);
}
#endif

}  // namespace

// The screen's characters in the terminal's own character set: UTF-8 as it
// is, another set through iconv, and '?' for what that set lacks.
TEST(TerminalCharsetTest, CharactersInTheLocalesSet) {
    struct Case {
        const char* codeset;
        char32_t ch;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"UTF-8", U'A', "A"},
        {"UTF-8", U'\u00E0', "\xC3\xA0"},
        {"UTF-8", U'\u2584', "\xE2\x96\x84"},
        {"ISO-8859-1", U'\u00E0', "\xE0"},
        {"ISO-8859-1", U'\u00F9', "\xF9"},
        {"ISO-8859-1", U'\u2584', "#"},
        {"ISO-8859-15", U'\u20AC', "\xA4"},
        {"ANSI_X3.4-1968", U'A', "A"},
        {"ANSI_X3.4-1968", U'\u00E0', "?"},
        // The box-drawing set by its ASCII stand-ins: lines, corners, blocks.
        {"ANSI_X3.4-1968", U'\u2500', "-"},
        {"ANSI_X3.4-1968", U'\u2550', "-"},
        {"ANSI_X3.4-1968", U'\u2502', "|"},
        {"ANSI_X3.4-1968", U'\u2551', "|"},
        {"ANSI_X3.4-1968", U'\u250C', "+"},
        {"ANSI_X3.4-1968", U'\u255D', "+"},
        {"ANSI_X3.4-1968", U'\u253C', "+"},
        {"ANSI_X3.4-1968", U'\u2588', "#"},
        {"ANSI_X3.4-1968", U'\u2591', "#"},
        {"ANSI_X3.4-1968", U'\u2022', "o"},
        {"ANSI_X3.4-1968", U'\u263A', "?"},
        {"NO-SUCH-SET", U'\u00E0', "?"},
        {"NO-SUCH-SET", U'\u2502', "|"},
    };
    for (const Case& c : cases) {
        pc::TerminalCharset charset(c.codeset);
        std::string out;
        charset.append(c.ch, out);
        charset.append(c.ch, out);  // the second time from what was kept
        EXPECT_EQ(out, c.bytes + c.bytes) << c.codeset << " U+" << std::hex << static_cast<unsigned>(c.ch);
        EXPECT_EQ(charset.utf8(), std::string(c.codeset) == "UTF-8") << c.codeset;
    }
}

// --- pictures paced by the terminal's answers ---------------------------------

// A link that buffers everything at once (as sshd does) and carries it at
// `rate` bytes a second, `latency` each way; the terminal answers each query
// once it has shown the picture before it. A host draws a picture of
// `picture_bytes` every 33 ms wherever the pacer lets it, for `seconds`.
struct PacedRun {
    int pictures_sent = 0;
    double most_behind_s = 0;  // the longest a picture waited on the link before it showed
    double measured_rate = 0;
    bool still_asking = true;
};

PacedRun paced_run(double rate, std::chrono::milliseconds latency, std::size_t picture_bytes, double seconds,
                   bool terminal_answers = true) {
    using namespace std::chrono;
    using Steady = pc::AnswerPacer::Steady;
    const Steady::time_point t0{};
    pc::AnswerPacer pacer(true, 2 * latency);
    std::vector<Steady::time_point> answers;  // when each one comes, in order
    Steady::time_point link_free = t0;
    PacedRun run;
    std::size_t next_answer = 0;
    for (Steady::time_point now = t0; now < t0 + duration_cast<Steady::duration>(duration<double>(seconds));
         now += milliseconds(1)) {
        while (next_answer < answers.size() && answers[next_answer] <= now) {
            pacer.answered(answers[next_answer]);
            ++next_answer;
        }
        if ((now - t0) % milliseconds(33) != milliseconds(0) || !pacer.may_send(now, picture_bytes)) continue;
        ++run.pictures_sent;
        // Its bytes leave when the link is free of the ones before, and show
        // after the way there; the answer takes the way back.
        const Steady::time_point start = std::max(now, link_free);
        link_free = start + duration_cast<Steady::duration>(duration<double>(picture_bytes / rate));
        run.most_behind_s = std::max(run.most_behind_s, duration<double>(link_free + latency - now).count());
        if (pacer.asking()) pacer.sent(now, picture_bytes);
        if (terminal_answers) answers.push_back(link_free + 2 * latency);
    }
    run.measured_rate = pacer.rate();
    run.still_asking = pacer.asking();
    return run;
}

// On every link the pictures sent are those it carries: none waits on it
// much longer than the link's 100 ms, a round trip and its own time, and
// the rate is measured near what it is; a fast link far away still
// animates.
TEST(TerminalPace, ThePicturesSentAreThoseTheLinkCarries) {
    struct Case {
        const char* what;
        double rate;
        std::chrono::milliseconds latency;
        std::size_t picture_bytes;
        int least_pictures, most_pictures;
    };
    const std::vector<Case> cases = {
        // 9600 B/s and pictures of 1200 bytes: 8 a second at most.
        {"9600 B/s", 9600, std::chrono::milliseconds(5), 1200, 50, 81},
        {"32 KB/s", 32'000, std::chrono::milliseconds(5), 1200, 200, 267},
        // 125 KB/s carries all 30 a second; 250 ms each way, the 10 pictures
        // of its 100 ms in each round trip of 500 ms, 20 a second.
        {"125 KB/s", 125'000, std::chrono::milliseconds(5), 1200, 300, 304},
        {"125 KB/s, 250 ms each way", 125'000, std::chrono::milliseconds(250), 1200, 170, 210},
    };
    for (const Case& c : cases) {
        const PacedRun run = paced_run(c.rate, c.latency, c.picture_bytes, 10.0);
        EXPECT_GE(run.pictures_sent, c.least_pictures) << c.what;
        EXPECT_LE(run.pictures_sent, c.most_pictures) << c.what;
        const double own_time = static_cast<double>(c.picture_bytes) / c.rate;
        EXPECT_LT(run.most_behind_s, 0.1 + 3 * std::chrono::duration<double>(c.latency).count() + 2 * own_time + 0.05)
            << c.what;
        EXPECT_NEAR(run.measured_rate, c.rate, c.rate * 0.25) << c.what;
        EXPECT_TRUE(run.still_asking) << c.what;
    }
}

// A terminal that stops answering is asked no more after 2 s (and its bytes'
// time): the pictures go on as the output goes out.
TEST(TerminalPace, ATerminalThatDoesNotAnswerIsNoLongerAsked) {
    const PacedRun run = paced_run(100'000, std::chrono::milliseconds(5), 960, 5.0, false);
    EXPECT_FALSE(run.still_asking);
    // One picture, then none for 2 s and its 960 bytes at the slowest rate
    // (0.1 s), then every one of the last 2.9 s.
    EXPECT_GE(run.pictures_sent, 84);
    EXPECT_LE(run.pictures_sent, 92);
    pc::AnswerPacer never(false, {});
    EXPECT_FALSE(never.asking());
    never.sent({}, 1000);
    EXPECT_TRUE(never.may_send({}, 1000));
    EXPECT_EQ(never.unanswered(), 0u);
}

// The end waits for the answers owed as long as their bytes take at the
// rate measured, and 2 s more; not at all where none is owed.
TEST(TerminalPace, TheAnswersAreDueAfterTheirBytesTime) {
    using Steady = pc::AnswerPacer::Steady;
    const Steady::time_point t0{};
    pc::AnswerPacer pacer(true, std::chrono::milliseconds(10));
    EXPECT_EQ(pacer.answers_due(t0), t0);
    pacer.sent(t0, 9600);  // no rate measured yet: the slowest link's, 9600 B/s
    EXPECT_EQ(pacer.answers_due(t0), t0 + std::chrono::seconds(3));
    pacer.answered(t0 + std::chrono::milliseconds(110));  // 9600 bytes in 100 ms: 96 KB/s
    EXPECT_NEAR(pacer.rate(), 96'000, 1000);
    EXPECT_EQ(pacer.answers_due(t0), t0);
    pacer.sent(t0 + std::chrono::milliseconds(200), 48'000);
    EXPECT_EQ(pacer.answers_due(t0), t0 + std::chrono::milliseconds(200 + 2000 + 500));
}

// --- ASCII signs ---------------------------------------------------------------

// A cell of 8x8 pixels drawn as rows of '#' and '.', top first.
std::uint64_t cell_of(const std::vector<std::string>& rows) {
    std::uint64_t lit = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] == '#') lit |= std::uint64_t{1} << (y * 8 + x);
        }
    }
    return lit;
}

TEST(TerminalAscii, EachShapeItsSign) {
    struct Case {
        const char* what;
        std::vector<std::string> cell;
        char sign;
    };
    const std::vector<Case> cases = {
        {"empty", {}, ' '},
        {"full: a blank in the colour", std::vector<std::string>(8, "########"), 0},
        {"a wall", {"...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##..."}, '|'},
        {"a wall's top", {"........", "........", "........", "...###..", "...###..", "...###..", "...###..", "...###.."}, '|'},
        {"a wall one pixel off the edges", {"........", "..###...", "..###...", "..###...", "..###...", "..###...", "..###...", "........"}, '|'},
        {"a floor", {"........", "........", "........", "........", "........", "########", "########", "########"}, '_'},
        {"a line through the middle", {"........", "........", "########", "########", "########", "........", "........", "........"}, '-'},
        {"a short line", {"........", "........", "........", "..####..", "..####..", "........", "........", "........"}, '-'},
        {"a cross", {"...##...", "...##...", "...##...", "########", "########", "...##...", "...##...", "...##..."}, '+'},
        {"a wall on a floor", {"...##...", "...##...", "...##...", "...##...", "...##...", "########", "########", "########"}, '+'},
        {"a corner", {"........", "........", "........", "...#####", "...#####", "...##...", "...##...", "...##..."}, '+'},
        {"a small corner", {"........", "........", "........", "........", "........", "...#####", "...#####", "...##..."}, '+'},
        {"a few pixels", {"........", "........", "...##...", "...##...", "........", "........", "........", "........"}, '.'},
        {"a slope up", {".......#", "......##", ".....##.", "....##..", "...##...", "..##....", ".##.....", "##......"}, '/'},
        {"a slope down", {"#.......", "##......", ".##.....", "..##....", "...##...", "....##..", ".....##.", "......##"}, '\\'},
        {"mostly filled", {"########", "########", "########", "########", "####....", "####....", "########", "########"}, '#'},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::ascii_sign(cell_of(c.cell)), c.sign) << c.what;
}

// A board as galton draws it: pins (discs that lie across cells) each one
// `o` at its middle, walls `|` to the floor, the floor `_` or `-`, a
// wall on it `+`; the colours are the pins' and the walls' own.
TEST(TerminalAscii, ABoardReads) {
    pc::Machine m;
    m.graph_color_mode();
    for (int k = 0; k < 3; ++k) {
        m.circle(100 + 20 * k, 60, 3, 1);
        m.fill_shape(100 + 20 * k, 60, 1, 1);
    }
    for (int k = 0; k < 4; ++k) m.draw(90 + 20 * k, 100, 90 + 20 * k, 180, 2);
    m.draw(90, 180, 150, 180, 3);
    const auto layout = pc::screen_layout(m.mode(), 80, 25);
    pc::Picture p = pc::render_picture(m);
    pc::Picture cells = pc::scaled_picture(p, 80 * pc::kSymbolCellPixels, 25 * pc::kSymbolCellPixels);
    pc::thicken_lines(cells, 80, 25);
    const pc::TermFrame frame = pc::ascii_frame(cells, layout.cols, layout.rows, pc::ColourDepth::Indexed256);
    std::vector<std::string> text(25);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) text[static_cast<std::size_t>(r)] += static_cast<char>(frame.at(c, r).ch);
    }
    // The pins on row 7 from 0 (y 60 of 200 in rows of 8), at columns 25, 30
    // and 35 (x 100 of 320 is pixel 200 of 640, in columns of 8).
    std::string pins;
    for (const std::string& row : text) {
        for (const char c : row) {
            if (c == 'o') pins += c;
        }
    }
    EXPECT_EQ(pins, "ooo") << "one sign for each pin";
    EXPECT_EQ(text[7].substr(25, 11), "o    o    o") << text[7];
    for (int r = 13; r < 22; ++r) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(text[static_cast<std::size_t>(r)][22 + 5 * k], '|') << "row " << r << ": " << text[r];
    }
    EXPECT_EQ(text[22].substr(22, 16), "+____+____+____+");
    EXPECT_EQ(frame.at(22, 14).fg, pc::terminal_colour(p.palette[2], pc::ColourDepth::Indexed256));
    EXPECT_EQ(frame.at(30, 7).fg, pc::terminal_colour(p.palette[1], pc::ColourDepth::Indexed256));
}

// A wall of blocks becomes one of box-drawing lines; a lone block, or one
// beside others of another shape, stays.
TEST(TerminalSymbols, WallsAreBoxDrawingLines) {
    pc::TermFrame frame(4, 4);
    const pc::TermColour red{pc::TermColour::Kind::Ansi, 1};
    for (int r = 0; r < 3; ++r) frame.at(1, r) = pc::TermCell{U'\u258D', red, {}};
    frame.at(3, 0) = pc::TermCell{U'\u2590', red, {}};
    frame.at(3, 1) = pc::TermCell{U'\u2584', red, {}};
    frame.at(2, 3) = pc::TermCell{U'\u258C', red, {}};
    pc::join_vertical_lines(frame);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(frame.at(1, r), (pc::TermCell{U'\u2503', red, {}})) << r;
    EXPECT_EQ(frame.at(3, 0).ch, U'\u2590');
    EXPECT_EQ(frame.at(2, 3).ch, U'\u258C');
}
