// The 8x8 character set, drawn for this machine.
//
// Every glyph is drawn below as eight rows of '.' (background) and 'X'
// (glyph pixel), eight pixels wide; a sheet holds a few glyphs side by side,
// one blank column between them, and the string before it names the codes it
// draws, left to right. The table is built from the sheets at compile time,
// and the build fails if a sheet is malformed or a code is drawn twice or
// missing.
//
// The design: capitals and digits seven rows tall with the bottom row blank,
// lower case five rows tall from row 2, descenders (g j p q y, the cedilla)
// in row 7, and vertical strokes two pixels wide so that they hold up on the
// 640x200 screen, whose pixels are more than twice as tall as they are wide.
// Column 7 stays blank (only '_' runs the full width), which leaves a gap
// between neighbouring characters.
#include "font8x8.h"

#include <cstddef>

namespace pc {
namespace {

// A group of glyphs drawn side by side. The glyph at position i of codes occupies columns 9*i to
// 9*i+7 in each of the eight rows, so both fields must list the glyphs in the same order.
struct Sheet {
    // The terminating zero marks the end of the list, so code 0 cannot be drawn in a sheet and
    // gets the fallback box.
    const char* codes;  // the codes drawn, one character each
    const char* rows[8];
};

// clang-format off
constexpr Sheet kSheets[] = {
    {" !\"#$%&'", {
     "........ ..XX.... .XX.XX.. .XX.XX.. ...X.... XX...X.. ..XXX... ..XX....",
     "........ ..XX.... .XX.XX.. .XX.XX.. .XXXXX.. XX..XX.. .XX.XX.. ..XX....",
     "........ ..XX.... .XX.XX.. XXXXXXX. XX.X.... ...XX... ..XXX... .XX.....",
     "........ ..XX.... ........ .XX.XX.. .XXXXX.. ..XX.... .XXX.XX. ........",
     "........ ..XX.... ........ XXXXXXX. ...X.XX. .XX..... XX.XXX.. ........",
     "........ ........ ........ .XX.XX.. .XXXXX.. XX..XX.. XX..XX.. ........",
     "........ ..XX.... ........ .XX.XX.. ...X.... X...XX.. .XXX.XX. ........",
     "........ ........ ........ ........ ........ ........ ........ ........"}},
    {"()*+,-./", {
     "...XX... .XX..... ........ ........ ........ ........ ........ .....XX.",
     "..XX.... ..XX.... .XX.XX.. ..XX.... ........ ........ ........ ....XX..",
     ".XX..... ...XX... ..XXX... ..XX.... ........ ........ ........ ...XX...",
     ".XX..... ...XX... XXXXXXX. XXXXXX.. ........ XXXXXX.. ........ ..XX....",
     ".XX..... ...XX... ..XXX... ..XX.... ........ ........ ........ .XX.....",
     "..XX.... ..XX.... .XX.XX.. ..XX.... ..XX.... ........ ..XX.... XX......",
     "...XX... .XX..... ........ ........ ..XX.... ........ ..XX.... X.......",
     "........ ........ ........ ........ .XX..... ........ ........ ........"}},
    {"01234567", {
     ".XXXXX.. ..XX.... .XXXXX.. .XXXXX.. ...XXX.. XXXXXXX. ..XXXX.. XXXXXXX.",
     "XX...XX. .XXX.... XX...XX. XX...XX. ..XXXX.. XX...... .XX..... .....XX.",
     "XX..XXX. ..XX.... .....XX. .....XX. .XX.XX.. XXXXXX.. XX...... ....XX..",
     "XX.X.XX. ..XX.... ...XXX.. ..XXXX.. XX..XX.. .....XX. XXXXXX.. ...XX...",
     "XXX..XX. ..XX.... .XX..... .....XX. XXXXXXX. .....XX. XX...XX. ..XX....",
     "XX...XX. ..XX.... XX...... XX...XX. ....XX.. XX...XX. XX...XX. ..XX....",
     ".XXXXX.. XXXXXX.. XXXXXXX. .XXXXX.. ....XX.. .XXXXX.. .XXXXX.. ..XX....",
     "........ ........ ........ ........ ........ ........ ........ ........"}},
    {"89:;<=>?", {
     ".XXXXX.. .XXXXX.. ........ ........ ....XX.. ........ .XX..... .XXXXX..",
     "XX...XX. XX...XX. ..XX.... ..XX.... ...XX... ........ ..XX.... XX...XX.",
     "XX...XX. XX...XX. ..XX.... ..XX.... ..XX.... XXXXXX.. ...XX... ....XX..",
     ".XXXXX.. .XXXXXX. ........ ........ .XX..... ........ ....XX.. ...XX...",
     "XX...XX. .....XX. ........ ........ ..XX.... XXXXXX.. ...XX... ...XX...",
     "XX...XX. ....XX.. ..XX.... ..XX.... ...XX... ........ ..XX.... ........",
     ".XXXXX.. .XXXX... ..XX.... ..XX.... ....XX.. ........ .XX..... ...XX...",
     "........ ........ ........ .XX..... ........ ........ ........ ........"}},
    {"@ABCDEFG", {
     ".XXXXX.. ..XXX... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXX..",
     "XX...XX. .XX.XX.. XX...XX. .XX..XX. XX..XX.. XX...... XX...... .XX..XX.",
     "XX.XXXX. XX...XX. XX...XX. XX...... XX...XX. XX...... XX...... XX......",
     "XX.XXXX. XX...XX. XXXXXX.. XX...... XX...XX. XXXXXX.. XXXXXX.. XX.XXXX.",
     "XX.XXX.. XXXXXXX. XX...XX. XX...... XX...XX. XX...... XX...... XX...XX.",
     "XX...... XX...XX. XX...XX. .XX..XX. XX..XX.. XX...... XX...... .XX..XX.",
     ".XXXX... XX...XX. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XX...... ..XXXXX.",
     "........ ........ ........ ........ ........ ........ ........ ........"}},
    {"HIJKLMNO", {
     "XX...XX. .XXXX... ....XXX. XX...XX. XX...... XX...XX. XX...XX. .XXXXX..",
     "XX...XX. ..XX.... .....XX. XX..XX.. XX...... XXX.XXX. XXX..XX. XX...XX.",
     "XX...XX. ..XX.... .....XX. XX.XX... XX...... XXXXXXX. XXXX.XX. XX...XX.",
     "XXXXXXX. ..XX.... .....XX. XXXX.... XX...... XX.X.XX. XX.XXXX. XX...XX.",
     "XX...XX. ..XX.... XX...XX. XX.XX... XX...... XX...XX. XX..XXX. XX...XX.",
     "XX...XX. ..XX.... XX...XX. XX..XX.. XX...... XX...XX. XX...XX. XX...XX.",
     "XX...XX. .XXXX... .XXXXX.. XX...XX. XXXXXXX. XX...XX. XX...XX. .XXXXX..",
     "........ ........ ........ ........ ........ ........ ........ ........"}},
    {"PQRSTUVW", {
     "XXXXXX.. .XXXXX.. XXXXXX.. .XXXXX.. XXXXXX.. XX...XX. XX...XX. XX...XX.",
     "XX...XX. XX...XX. XX...XX. XX...XX. ..XX.... XX...XX. XX...XX. XX...XX.",
     "XX...XX. XX...XX. XX...XX. XX...... ..XX.... XX...XX. XX...XX. XX...XX.",
     "XXXXXX.. XX...XX. XXXXXX.. .XXXXX.. ..XX.... XX...XX. XX...XX. XX.X.XX.",
     "XX...... XX.X.XX. XX.XX... .....XX. ..XX.... XX...XX. .XX.XX.. XXXXXXX.",
     "XX...... XX..XX.. XX..XX.. XX...XX. ..XX.... XX...XX. ..XXX... XXX.XXX.",
     "XX...... .XXX.XX. XX...XX. .XXXXX.. ..XX.... .XXXXX.. ...X.... XX...XX.",
     "........ ........ ........ ........ ........ ........ ........ ........"}},
    {"XYZ[\\]^_", {
     "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
     "XX...XX. XX..XX.. .....XX. .XX..... .XX..... ...XX... ..XXX... ........",
     ".XX.XX.. XX..XX.. ....XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
     "..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........",
     ".XX.XX.. ..XX.... ..XX.... .XX..... ....XX.. ...XX... ........ ........",
     "XX...XX. ..XX.... .XX..... .XX..... .....XX. ...XX... ........ ........",
     "XX...XX. .XXXX... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
     "........ ........ ........ ........ ........ ........ ........ XXXXXXXX"}},
    {"`abcdefg", {
     ".XX..... ........ XX...... ........ .....XX. ........ ..XXXX.. ........",
     "..XX.... ........ XX...... ........ .....XX. ........ .XX..XX. ........",
     "...XX... .XXXX... XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. .XX..... .XXXXXX.",
     "........ ....XX.. XX...XX. XX...XX. XX...XX. XX...XX. XXXXX... XX...XX.",
     "........ .XXXXX.. XX...XX. XX...... XX...XX. XXXXXXX. .XX..... XX...XX.",
     "........ XX..XX.. XX...XX. XX...XX. XX...XX. XX...... .XX..... .XXXXXX.",
     "........ .XXX.XX. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. XXXX.... .....XX.",
     "........ ........ ........ ........ ........ ........ ........ .XXXXX.."}},
    {"hijklmno", {
     "XX...... ..XX.... .....XX. XX...... .XXX.... ........ ........ ........",
     "XX...... ........ ........ XX...... ..XX.... ........ ........ ........",
     "XXXXXX.. .XXX.... ....XXX. XX..XX.. ..XX.... XXX.XX.. XXXXXX.. .XXXXX..",
     "XX...XX. ..XX.... .....XX. XX.XX... ..XX.... XXXXXXX. XX...XX. XX...XX.",
     "XX...XX. ..XX.... .....XX. XXXX.... ..XX.... XX.X.XX. XX...XX. XX...XX.",
     "XX...XX. ..XX.... .....XX. XX.XX... ..XX.... XX.X.XX. XX...XX. XX...XX.",
     "XX...XX. .XXXX... XX...XX. XX..XX.. .XXXX... XX...XX. XX...XX. .XXXXX..",
     "........ ........ .XXXXX.. ........ ........ ........ ........ ........"}},
    {"pqrstuvw", {
     "........ ........ ........ ........ ..XX.... ........ ........ ........",
     "........ ........ ........ ........ ..XX.... ........ ........ ........",
     "XXXXXX.. .XXXXXX. XX.XXX.. .XXXXXX. XXXXXX.. XX...XX. XX...XX. XX...XX.",
     "XX...XX. XX...XX. XXX..XX. XX...... ..XX.... XX...XX. XX...XX. XX.X.XX.",
     "XX...XX. XX...XX. XX...... .XXXXX.. ..XX.... XX...XX. XX...XX. XX.X.XX.",
     "XXXXXX.. .XXXXXX. XX...... .....XX. ..XX.XX. XX...XX. .XX.XX.. XXXXXXX.",
     "XX...... .....XX. XX...... XXXXXX.. ...XXX.. .XXXXXX. ..XXX... .XX.XX..",
     "XX...... .....XX. ........ ........ ........ ........ ........ ........"}},
    {"xyz{|}~", {
     "........ ........ ........ ...XXX.. ..XX.... XXX..... .XXX.XX.",
     "........ ........ ........ ..XX.... ..XX.... ..XX.... XX.XXX..",
     "XX...XX. XX...XX. XXXXXXX. ..XX.... ..XX.... ..XX.... ........",
     ".XX.XX.. XX...XX. ....XX.. XXX..... ..XX.... ...XXX.. ........",
     "..XXX... XX...XX. ...XX... ..XX.... ..XX.... ..XX.... ........",
     ".XX.XX.. .XXXXXX. .XX..... ..XX.... ..XX.... ..XX.... ........",
     "XX...XX. .....XX. XXXXXXX. ...XXX.. ..XX.... XXX..... ........",
     "........ .XXXXX.. ........ ........ ........ ........ ........"}},
    // à è é ì ò ù
    {"\x85\x8a\x82\x8d\x95\x97", {
     ".XX..... .XX..... ....XX.. .XX..... .XX..... .XX.....",
     "..XX.... ..XX.... ...XX... ..XX.... ..XX.... ..XX....",
     ".XXXX... .XXXXX.. .XXXXX.. .XXX.... .XXXXX.. XX...XX.",
     "....XX.. XX...XX. XX...XX. ..XX.... XX...XX. XX...XX.",
     ".XXXXX.. XXXXXXX. XXXXXXX. ..XX.... XX...XX. XX...XX.",
     "XX..XX.. XX...... XX...... ..XX.... XX...XX. XX...XX.",
     ".XXX.XX. .XXXXX.. .XXXXX.. .XXXX... .XXXXX.. .XXXXXX.",
     "........ ........ ........ ........ ........ ........"}},
    // É ç £ °
    {"\x90\x87\x9c\xf8", {
     "....XX.. ........ ..XXXX.. .XXX....",
     "...XX... ........ .XX..XX. XX.XX...",
     "XXXXXXX. .XXXXX.. .XX..... .XXX....",
     "XX...... XX...XX. XXXXX... ........",
     "XXXXXX.. XX...... .XX..... ........",
     "XX...... XX...XX. .XX..... ........",
     "XXXXXXX. .XXXXX.. XXXXXXX. ........",
     "........ ...XX... ........ ........"}},
};

// Every code without a drawing of its own: a hollow box, so that a stray
// control code or an unexpected character shows up on screen.
constexpr Sheet kFallback = {"\x7f", {
     "XXXXXXX.",
     "X.....X.",
     "X.....X.",
     "X.....X.",
     "X.....X.",
     "X.....X.",
     "XXXXXXX.",
     "........"}};
// clang-format on

constexpr int kGlyphStride = 9;  // eight pixels and the blank column

// A plain loop that the compiler can run while it checks the sheets. A sheet with fewer than eight
// rows has null pointers for the rest, and reading one here stops the build, since that is not
// allowed in a constant expression.
constexpr std::size_t length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Checks the length before the characters, so that the position alone tells whether a column is a
// pixel or a separator. Needs at least one glyph: with zero, the expected length would wrap around
// to a huge unsigned number.
constexpr bool row_is_well_formed(const char* row, std::size_t glyphs) {
    // Each glyph takes nine columns except the last, which has no blank after it: eight glyphs
    // need 8 * 9 - 1 = 71 characters, and a single one needs 8.
    if (length(row) != glyphs * kGlyphStride - 1) return false;
    for (std::size_t i = 0; row[i] != '\0'; ++i) {
        // Columns 8, 17, 26 and so on are separators. They must hold a space, and a space anywhere
        // else is refused, which catches a glyph drawn one pixel too wide or too narrow even when
        // the whole row has the right length.
        const bool separator = i % kGlyphStride == kGlyphStride - 1;
        const char c = row[i];
        if (separator ? c != ' ' : c != '.' && c != 'X') return false;
    }
    return true;
}

// The number of codes sets the width expected of all eight rows, so a code added to the string
// without its drawing, or a drawing without its code, fails here.
constexpr bool sheet_is_well_formed(const Sheet& sheet) {
    const std::size_t glyphs = length(sheet.codes);
    // This has to come before the row checks, which rely on a glyph count above zero.
    if (glyphs == 0) return false;
    for (const char* row : sheet.rows) {
        if (!row_is_well_formed(row, glyphs)) return false;
    }
    return true;
}

// Packs one drawing into eight bytes, one per row. It does no checking of its own: index must be
// below the number of codes, and the sheet must be well formed, or the pixel pointer would run
// past the row.
constexpr Glyph glyph_of(const Sheet& sheet, std::size_t index) {
    Glyph g{};
    for (int r = 0; r < 8; ++r) {
        // Skips the glyphs to the left together with their separators: index 2 starts at column
        // 18.
        const char* pixels = sheet.rows[r] + index * kGlyphStride;
        for (int b = 0; b < 8; ++b) {
            // The leftmost column goes to bit 7. The row "..XX...." sets 0x20 and 0x10, giving
            // 0x30. The glyph starts at zero, so background pixels need no action.
            if (pixels[b] == 'X') g[r] = static_cast<std::uint8_t>(g[r] | (0x80 >> b));
        }
    }
    return g;
}

// The cast matters for codes above 127: where char is signed, '\x85' is a negative number and
// would index outside the tables, while as an unsigned byte it is 133, the value of
// charset::kAGrave.
constexpr std::uint8_t code_at(const Sheet& sheet, std::size_t index) {
    return static_cast<std::uint8_t>(sheet.codes[index]);
}

// How many sheets draw each code.
constexpr std::array<int, 256> drawings_per_code() {
    // Starts at zero for all codes, so one that no sheet names is counted as 0. kFallback is left
    // out on purpose of the count: its code 127 must stay at 0 to pass the check below.
    std::array<int, 256> count{};
    for (const Sheet& sheet : kSheets) {
        for (std::size_t i = 0; sheet.codes[i] != '\0'; ++i) ++count[code_at(sheet, i)];
    }
    return count;
}

// Covers the sheets and the fallback, whose single glyph is the one build_table takes at index 0.
constexpr bool sheets_are_well_formed() {
    for (const Sheet& sheet : kSheets) {
        if (!sheet_is_well_formed(sheet)) return false;
    }
    return sheet_is_well_formed(kFallback) && length(kFallback.codes) == 1;
}

// The letters an Italian keyboard types, beyond ASCII.
struct Letter {
    std::uint8_t code;
    char32_t unicode;
};
// The one place that pairs codes with code points. Both lookup directions search it and the build
// check reads it, so a new letter needs an entry here and a drawing in a sheet; with only one of
// the two the build fails. Codes and code points must each be unique, because the searches stop at
// the first match.
constexpr Letter kLetters[] = {
    {charset::kAGrave, U'\u00E0'},        {charset::kEAcute, U'\u00E9'}, {charset::kCCedilla, U'\u00E7'},
    {charset::kEGrave, U'\u00E8'},        {charset::kIGrave, U'\u00EC'}, {charset::kCapitalEAcute, U'\u00C9'},
    {charset::kOGrave, U'\u00F2'},        {charset::kUGrave, U'\u00F9'}, {charset::kPound, U'\u00A3'},
    {charset::kDegree, U'\u00B0'},
};

// Tells the build check which codes outside ASCII must have a drawing. ASCII codes are not in the
// table and give false.
constexpr bool is_letter_code(std::uint8_t code) {
    for (const Letter& letter : kLetters) {
        if (letter.code == code) return true;
    }
    return false;
}

// Printable ASCII and the letters are drawn once each, nothing else is.
constexpr bool every_code_drawn_as_intended() {
    const std::array<int, 256> count = drawings_per_code();
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // Code 127 lies outside the printable range and is no letter, so it must not be drawn in a
        // sheet; it shows the fallback box like the control codes.
        const bool wanted = (code >= 32 && code <= 126) || is_letter_code(c);
        // An exact match catches three mistakes at once: a wanted code with no drawing (0), one
        // drawn twice (2), and a drawing for a code that nothing lists (1 where 0 is expected).
        if (count[c] != (wanted ? 1 : 0)) return false;
    }
    return true;
}

static_assert(sheets_are_well_formed(), "a sheet row has the wrong length or a stray character");
// Also fails when a sheet draws a code that is neither printable ASCII nor in kLetters.
static_assert(every_code_drawn_as_intended(), "a code is drawn twice, or missing");

// Fills every entry with the fallback first and then overwrites those that have a drawing. The
// order matters: filling last would wipe out the drawings. As each code is drawn at most once, the
// order of the sheets makes no difference.
constexpr std::array<Glyph, 256> build_table() {
    std::array<Glyph, 256> table{};
    const Glyph fallback = glyph_of(kFallback, 0);
    for (Glyph& g : table) g = fallback;
    for (const Sheet& sheet : kSheets) {
        for (std::size_t i = 0; sheet.codes[i] != '\0'; ++i) table[code_at(sheet, i)] = glyph_of(sheet, i);
    }
    return table;
}

// Being constexpr, the table is complete before the program starts, so glyph can be called at any
// time, even while other static objects are being set up.
constexpr std::array<Glyph, 256> kTable = build_table();

}  // namespace

// The table has 256 entries, one for each value of the parameter's type, so no range check is
// needed. The reference points into the constant table and stays valid for the whole run.
const Glyph& glyph(std::uint8_t code) { return kTable[code]; }

// Printable ASCII has the same number on both sides and skips the search. Other codes go through
// kLetters: 133 gives U+00E0.
char32_t code_to_unicode(std::uint8_t code) {
    if (code >= 32 && code <= 126) return code;
    for (const Letter& letter : kLetters) {
        if (letter.code == code) return letter.unicode;
    }
    // No drawn character maps to 0, so callers can take it as "none"; the text dump puts a
    // replacement character there. Codes 7 and 127 both end here.
    return 0;
}

// The reverse of code_to_unicode for the characters that have a drawing: U+00E0, which is 224,
// gives 133. A code point that merely equals a letter's code is not accepted, so U+0085 gives -1
// although 133 is a code in use.
int unicode_to_code(char32_t u) {
    if (u >= 32 && u <= 126) return static_cast<int>(u);
    for (const Letter& letter : kLetters) {
        if (letter.unicode == u) return letter.code;
    }
    // The result is an int because all the values 0 to 255 fit a code byte; -1 stays outside them.
    // Check for it before narrowing the result.
    return -1;
}

}  // namespace pc
