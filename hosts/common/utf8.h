// The hosts' one UTF-8 codec: key scripts, the terminal's input and the
// window's typed text are decoded here, the text dump encoded here. Only
// the shortest form of a scalar value is a character: overlong forms
// (C0 80, E0 80 B1 for '1'), surrogates (ED A0 80) and anything above
// U+10FFFF are malformed, as are stray continuation bytes and sequences cut
// short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::utf8 {

// Decodes a byte stream one byte at a time, for input that arrives in
// pieces (a terminal).
class Decoder {
public:
    enum class Step {
        Character,  // a character is complete: code_point()
        More,       // inside a character: feed the next byte
        Invalid,    // this byte begins no character, or the one begun is
                    // malformed with it: dropped
        Retake,     // the character begun broke off at this byte, which
                    // was not taken: feed it again
    };
    Step feed(std::uint8_t byte);
    char32_t code_point() const { return code_point_; }
    bool midway() const { return left_ > 0; }  // a character begun and not complete
    void reset() { left_ = 0; }

private:
    char32_t code_point_ = 0;
    int left_ = 0;                   // continuation bytes still expected
    std::uint8_t low_ = 0x80;        // the range the next continuation byte must lie in
    std::uint8_t high_ = 0xBF;
};

// The character at the start of `bytes` and its length in bytes; length 0
// when the bytes there are malformed (or cut short by the end).
struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;
};
Decoded decode_one(std::string_view bytes);

// The characters of `text`; malformed bytes are dropped.
std::vector<char32_t> decode(std::string_view text);

// Appends `u` (a scalar value) in UTF-8.
void append(std::string& out, char32_t u);

// Characters in `text` up to byte `offset`: lead bytes counted, so a
// character cut at `offset` counts as one.
std::size_t characters_before(std::string_view text, std::size_t offset);

// The first `count` characters of `text` (all of it when shorter), never
// cut inside a character: a line that must fit a width.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace pc::utf8
