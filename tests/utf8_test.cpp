// The hosts' UTF-8 codec: shortest forms only, whole and byte by byte, and
// the encoder as its inverse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8.h"

namespace {

using pc::utf8::Decoder;

TEST(Utf8, DecodeOneTakesOnlyShortestForms) {
    struct Case {
        std::string bytes;
        char32_t code_point;  // when length > 0
        std::size_t length;   // 0: malformed
    };
    const std::vector<Case> cases = {
        {"1", U'1', 1},
        {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},                  // the smallest two-byte character
        {"\xC3\xA0z", 0xE0, 2},                 // à, the rest not taken
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},            // just below the surrogates
        {"\xEE\x80\x80", 0xE000, 3},            // just above them
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\xB1", 0, 0},                     // '1' in two bytes
        {"\xC1\xBF", 0, 0},
        {"\xE0\x80\xB1", 0, 0},                 // '1' in three bytes
        {"\xE0\x9F\xBF", 0, 0},                 // U+07FF in three bytes
        {"\xF0\x8F\xBF\xBF", 0, 0},             // U+FFFF in four bytes
        {"\xED\xA0\x80", 0, 0},                 // a surrogate
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},             // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xFF", 0, 0},
        {"\x80", 0, 0},                         // a stray continuation byte
        {"\xC3", 0, 0},                         // cut short by the end
        {"\xE2\x82", 0, 0},
        {"\xC3z", 0, 0},                        // cut short by another character
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const pc::utf8::Decoded d = pc::utf8::decode_one(c.bytes);
        EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
        if (c.length > 0) {
            EXPECT_EQ(static_cast<std::uint32_t>(d.code_point), static_cast<std::uint32_t>(c.code_point))
                << testing::PrintToString(c.bytes);
        }
    }
}

// Byte by byte, a broken character gives up the byte that broke it when that
// byte may begin a character of its own.
TEST(Utf8, DecoderByteByByte) {
    using Step = Decoder::Step;
    struct Case {
        std::string bytes;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"a\xC3\xA0", {Step::Character, Step::More, Step::Character}},
        {"\xC3z", {Step::More, Step::Retake}},
        {"\xE0\x80", {Step::More, Step::Invalid}},
        {"\xE2\x82\xC3", {Step::More, Step::More, Step::Retake}},
        {"\x80\xC0", {Step::Invalid, Step::Invalid}},
    };
    for (const Case& c : cases) {
        Decoder decoder;
        std::vector<Step> steps;
        for (char b : c.bytes) steps.push_back(decoder.feed(static_cast<std::uint8_t>(b)));
        EXPECT_EQ(steps, c.steps) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(decoder.midway() && steps.back() != Step::More);
    }
}

TEST(Utf8, AppendIsTheInverseOfDecode) {
    for (char32_t u : {char32_t{0}, char32_t{'A'}, char32_t{0x7F}, char32_t{0x80}, char32_t{0xE0}, char32_t{0x7FF},
                       char32_t{0x800}, char32_t{0x20AC}, char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFD},
                       char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        pc::utf8::append(bytes, u);
        const pc::utf8::Decoded d = pc::utf8::decode_one(bytes);
        const auto code = static_cast<std::uint32_t>(u);
        EXPECT_EQ(d.length, bytes.size()) << std::hex << code;
        EXPECT_EQ(static_cast<std::uint32_t>(d.code_point), code) << std::hex << code;
    }
}

TEST(Utf8, DecodeDropsMalformedBytesAndCountsCharacters) {
    EXPECT_EQ(pc::utf8::decode("a\xC0\xB1" "b\xC3\xA0"), (std::vector<char32_t>{U'a', U'b', 0xE0}));
    EXPECT_EQ(pc::utf8::characters_before("\xC3\xA0\xC3\xA8x", 4), 2u);
    EXPECT_EQ(pc::utf8::characters_before("\xC3\xA0\xC3\xA8x", 3), 2u) << "a character cut at the offset counts";
}

TEST(Utf8, FirstCharactersNeverCutsOne) {
    const struct {
        const char* text;
        std::size_t count;
        const char* first;
    } cases[] = {
        {"ora \xC3\xA8 80x24", 5, "ora \xC3\xA8"},   // the two bytes of a character kept together
        {"ora \xC3\xA8 80x24", 4, "ora "},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::utf8::first_characters(c.text, c.count), c.first) << c.text << " " << c.count;
}

}  // namespace
