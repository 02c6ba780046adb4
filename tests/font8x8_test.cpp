// The 8x8 character set.
#include "font8x8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc {
namespace {

bool is_blank_row(std::uint8_t row) { return row == 0; }

// Bit 7 of a row byte is the leftmost column: x = 0 shifts by 7 and x = 7 by 0, so a row of 0x80
// has ink at x = 0 alone. Both x and y must lie in 0 to 7.
bool pixel(const Glyph& g, int x, int y) { return ((g[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0; }

const Glyph& fallback() { return glyph(0); }

TEST(Font, BlankIsEmptyAndTheFallbackIsAVisibleBox) {
    for (std::uint8_t row : glyph(' ')) EXPECT_EQ(row, 0);
    const Glyph& box = fallback();
    EXPECT_NE(box[0], 0);
    // Control codes, 127 and some codes from 128 up must all give the box of code 0. The gaps are
    // deliberate: 130 and 133, for example, are accented letters with glyphs of their own.
    for (int code : {1, 7, 10, 13, 31, 127, 128, 129, 131, 200, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(glyph(static_cast<std::uint8_t>(code)), box);
    }
}

TEST(Font, EveryDrawnCharacterHasItsOwnGlyph) {
    std::string drawn;
    for (int c = 33; c <= 126; ++c) drawn += static_cast<char>(c);
    for (std::uint8_t c : {charset::kAGrave, charset::kEGrave, charset::kEAcute, charset::kIGrave, charset::kOGrave, charset::kUGrave,
                           charset::kCapitalEAcute, charset::kCCedilla, charset::kPound, charset::kDegree}) {
        drawn += static_cast<char>(c);
    }
    // Seeding the set with the box and the blank makes a character that falls back to the box, or
    // draws nothing, fail as a duplicate.
    std::set<Glyph> seen{fallback(), glyph(' ')};
    for (char c : drawn) {
        // Going through unsigned char makes the trace show 133 rather than -123 where char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(glyph(static_cast<std::uint8_t>(c))).second);
    }
}

// Capitals and digits stand on row 6 and leave row 7 free, so that rows of
// text written under each other do not touch.
TEST(Font, CapitalsAndDigitsLeaveTheBottomRowBlank) {
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        SCOPED_TRACE(c);
        const Glyph& g = glyph(static_cast<std::uint8_t>(c));
        EXPECT_TRUE(is_blank_row(g[7]));
        EXPECT_FALSE(is_blank_row(g[0]));
        EXPECT_FALSE(is_blank_row(g[6]));
    }
}

TEST(Font, OnlyTheDescendersReachTheBottomRow) {
    const std::string descenders = "gjpqy";
    for (char c = 'a'; c <= 'z'; ++c) {
        SCOPED_TRACE(c);
        const bool descends = descenders.find(c) != std::string::npos;
        // Comparing two booleans checks both directions: the five descenders must have ink in row
        // 7 and the other letters must not.
        EXPECT_EQ(!is_blank_row(glyph(static_cast<std::uint8_t>(c))[7]), descends);
    }
}

// Column 7 is the gap between neighbouring characters; only the underscore
// runs into it, so that underlines join up.
TEST(Font, RightmostColumnIsLeftFreeExceptByTheUnderscore) {
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        bool uses_column_7 = false;
        for (int y = 0; y < 8; ++y) uses_column_7 = uses_column_7 || pixel(glyph(static_cast<std::uint8_t>(c)), 7, y);
        EXPECT_EQ(uses_column_7, c == '_');
    }
}

// "probabilita`" puts the backquote after the a as its accent: a stroke in
// the top rows falling from left to right, like the accent of a grave letter.
TEST(Font, BackquoteIsAGraveAccent) {
    const Glyph& g = glyph('`');
    for (int y = 3; y < 8; ++y) EXPECT_TRUE(is_blank_row(g[static_cast<std::size_t>(y)])) << y;
    // A blank row counts as 8, one past the last column, so the two comparisons below can hold
    // only if rows 0 and 1 both have ink.
    const auto leftmost = [&](int y) {
        for (int x = 0; x < 8; ++x) {
            if (pixel(g, x, y)) return x;
        }
        return 8;
    };
    EXPECT_LT(leftmost(0), leftmost(1));
    EXPECT_LT(leftmost(1), leftmost(2));
    EXPECT_EQ(glyph(charset::kAGrave)[0], g[0]);
}

TEST(Font, AccentedLettersAreTheirBaseLetterUnderAnAccent) {
    struct Case {
        std::uint8_t accented;
        char base;
    };
    const Case cases[] = {{charset::kAGrave, 'a'}, {charset::kEGrave, 'e'}, {charset::kEAcute, 'e'},
                          {charset::kOGrave, 'o'}, {charset::kUGrave, 'u'}, {charset::kCCedilla, 'c'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const Glyph& accented = glyph(c.accented);
        const Glyph& base = glyph(static_cast<std::uint8_t>(c.base));
        // Rows 2 to 6 hold the shared letter body. Whatever tells the pair apart must therefore
        // lie in rows 0, 1 or 7, the last leaving room for a cedilla.
        for (int y = 2; y < 7; ++y) EXPECT_EQ(accented[static_cast<std::size_t>(y)], base[static_cast<std::size_t>(y)]) << y;
        EXPECT_NE(accented, base);
    }
    // The grave and the acute lean opposite ways.
    EXPECT_NE(glyph(charset::kEGrave)[0], glyph(charset::kEAcute)[0]);
}

TEST(Font, CodesMapToUnicodeAndBack) {
    struct Case {
        std::uint8_t code;
        char32_t unicode;
    };
    // The codes are written as numbers, so the expected values do not follow the charset
    // constants.
    const Case cases[] = {
        {' ', U' '},           {'A', U'A'},           {'`', U'`'},           {'~', U'~'},
        {133, U'\u00E0'},      {138, U'\u00E8'},      {130, U'\u00E9'},      {141, U'\u00EC'},
        {149, U'\u00F2'},      {151, U'\u00F9'},      {144, U'\u00C9'},      {135, U'\u00E7'},
        {156, U'\u00A3'},      {248, U'\u00B0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.code});
        EXPECT_EQ(code_to_unicode(c.code), c.unicode);
        EXPECT_EQ(unicode_to_code(c.unicode), c.code);
    }
    // Here 0 means that the code has no character.
    for (int code : {0, 9, 27, 31, 127, 128, 255}) EXPECT_EQ(code_to_unicode(static_cast<std::uint8_t>(code)), 0u) << code;
    // A character without a code gives -1, since 0 is itself a code. U+0000 is refused too, so
    // code 0 does not round-trip.
    for (char32_t u : {U'\0', U'\t', U'\u007F', U'\u00C0', U'\u20AC', U'\U0001F600'}) {
        EXPECT_EQ(unicode_to_code(u), -1) << static_cast<unsigned>(u);
    }
}

TEST(Font, EveryMappedCodeRoundTrips) {
    // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code) {
        const char32_t u = code_to_unicode(static_cast<std::uint8_t>(code));
        if (u != 0) {
            // Two codes mapped to the same character would fail here, because the way back can
            // return only one of them.
            EXPECT_EQ(unicode_to_code(u), code) << code;
        }
    }
}

}  // namespace
}  // namespace pc
