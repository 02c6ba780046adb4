// The 8x8 character set: our own drawing of printable ASCII, of the letters
// an Italian keyboard types (at the codes of the machine's character set) and
// a visible fallback glyph for every other code.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Eight rows from the top; bit 7 of a row is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

const Glyph& glyph(std::uint8_t code);

// Codes of the machine's character set for the non-ASCII letters we draw.
namespace charset {
inline constexpr std::uint8_t kAGrave = 133;   // à
inline constexpr std::uint8_t kEAcute = 130;   // é
inline constexpr std::uint8_t kCCedilla = 135; // ç
inline constexpr std::uint8_t kEGrave = 138;   // è
inline constexpr std::uint8_t kIGrave = 141;   // ì
inline constexpr std::uint8_t kCapitalEAcute = 144;  // É
inline constexpr std::uint8_t kOGrave = 149;   // ò
inline constexpr std::uint8_t kUGrave = 151;   // ù
inline constexpr std::uint8_t kPound = 156;    // £
inline constexpr std::uint8_t kDegree = 248;   // °
}  // namespace charset

// The Unicode code point of a character code: ASCII as is, the letters above
// as themselves, and 0 for any other code (no character of ours).
char32_t code_to_unicode(std::uint8_t code);
// The character code of a Unicode code point, or -1 where the machine has none.
int unicode_to_code(char32_t u);

}  // namespace pc
