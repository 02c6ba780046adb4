#include "utf8.h"

namespace pc::utf8 {

// The lead byte fixes the length and the range of the first continuation
// byte; that range is what shuts out the overlong forms (E0 80..9F, F0
// 80..8F), the surrogates (ED A0..BF) and what lies beyond U+10FFFF (F4
// 90..BF, F5..FF). C0 and C1 could only begin overlong forms.
Decoder::Step Decoder::feed(std::uint8_t byte) {
    if (left_ == 0) {
        low_ = 0x80;
        high_ = 0xBF;
        if (byte < 0x80) {
            code_point_ = byte;
            return Step::Character;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            left_ = 1;
            code_point_ = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            left_ = 2;
            code_point_ = byte & 0x0F;
            if (byte == 0xE0) low_ = 0xA0;
            if (byte == 0xED) high_ = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            left_ = 3;
            code_point_ = byte & 0x07;
            if (byte == 0xF0) low_ = 0x90;
            if (byte == 0xF4) high_ = 0x8F;
        } else {
            return Step::Invalid;
        }
        return Step::More;
    }
    if (byte < low_ || byte > high_) {
        left_ = 0;
        // A continuation byte out of range belongs to the malformed form; any
        // other byte may begin a character of its own.
        return (byte & 0xC0) == 0x80 ? Step::Invalid : Step::Retake;
    }
    low_ = 0x80;
    high_ = 0xBF;
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    return --left_ == 0 ? Step::Character : Step::More;
}

Decoded decode_one(std::string_view bytes) {
    Decoder decoder;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        switch (decoder.feed(static_cast<std::uint8_t>(bytes[i]))) {
            case Decoder::Step::Character: return Decoded{decoder.code_point(), i + 1};
            case Decoder::Step::More: break;
            case Decoder::Step::Invalid:
            case Decoder::Step::Retake: return Decoded{};
        }
    }
    return Decoded{};
}

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Decoded d = decode_one(text.substr(i));
        if (d.length > 0) out.push_back(d.code_point);
        i += d.length > 0 ? d.length : 1;
    }
    return out;
}

void append(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::size_t characters_before(std::string_view text, std::size_t offset) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) count += (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80;
    return count;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0, taken = 0;
    while (end < text.size()) {
        const bool lead = (static_cast<std::uint8_t>(text[end]) & 0xC0) != 0x80;
        if (lead && taken++ == count) break;
        ++end;
    }
    return text.substr(0, end);
}

}  // namespace pc::utf8
