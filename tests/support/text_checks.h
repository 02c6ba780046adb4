// Plain checks of the shape of a text (digits, hexadecimal digits, a number
// said twice in a notice): what the tests would otherwise ask of regular
// expressions, which are slow to compile and hide what is asked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// True where `text` is not empty and holds only the digits 0-9.
inline bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// True where `text` is not empty and holds only hexadecimal digits, in
// either case.
inline bool all_hex_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !letter) return false;
    }
    return true;
}

// The run of digits at the start of `text` (empty where it starts otherwise).
inline std::string_view leading_digits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    return text.substr(0, n);
}

// Where `text` holds `lead`, a number N, `middle`, the same N and `tail`, one
// after the other: that N. Looked for at every place `lead` stands, or at
// the start of `text` alone where `at_start`.
inline std::optional<std::string> number_said_twice(std::string_view text, std::string_view lead,
                                                    std::string_view middle, std::string_view tail,
                                                    bool at_start = false) {
    for (std::size_t at = text.find(lead); at != std::string_view::npos; at = text.find(lead, at + 1)) {
        if (at_start && at != 0) break;
        std::string_view rest = text.substr(at + lead.size());
        const std::string_view number = leading_digits(rest);
        rest.remove_prefix(number.size());
        const std::string again = std::string(middle) + std::string(number) + std::string(tail);
        if (!number.empty() && rest.substr(0, again.size()) == again) return std::string(number);
    }
    return std::nullopt;
}

}  // namespace testing_support
