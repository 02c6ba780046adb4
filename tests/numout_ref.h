// The reference for number output, for the tests only: a real written with
// a field width and decimals by the four steps on its exact decimal
// expansion (the first twelve significant digits cut, kept to the decimals
// asked for and at most eleven, rounded half up at the first dropped one,
// then laid out), with no host floating point and no code of numout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "exact_ref.h"

namespace numout_ref {

struct Expansion {
    bool negative = false;
    bool zero = false;
    std::string digits;  // the first 12 significant digits, cut
    int p = 0;           // value = d1.d2d3... * 10^p
};

inline Expansion first_twelve_digits(std::uint64_t raw) {
    std::string text = exact::decimal_expansion(raw);
    Expansion e;
    e.negative = text[0] == '-';
    if (e.negative) text.erase(0, 1);
    const std::size_t point = text.find('.');
    const std::string integer_part = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    std::string significant;
    if (integer_part != "0") {
        e.p = static_cast<int>(integer_part.size()) - 1;
        significant = integer_part + fraction;
    } else {
        const std::size_t first = fraction.find_first_not_of('0');
        e.zero = first == std::string::npos;
        if (e.zero) return e;
        e.p = -static_cast<int>(first) - 1;
        significant = fraction.substr(first);
    }
    significant.resize(std::max<std::size_t>(significant.size(), 12), '0');
    e.digits = significant.substr(0, 12);
    return e;
}

inline std::string reference_format(std::uint64_t raw, int width, int decimals) {
    Expansion e = first_twelve_digits(raw);
    // Keep the first decimals + p + 1 digits (at most 11), round at the first dropped.
    std::string kept;
    const int wanted = decimals + e.p + 1;
    if (!e.zero && wanted >= 0) {
        const int count = std::min(wanted, 11);
        kept = e.digits.substr(0, static_cast<std::size_t>(count));
        if (e.digits[static_cast<std::size_t>(count)] >= '5') {
            int i = count - 1;
            while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++kept[static_cast<std::size_t>(i)];
            } else {
                kept = "1";  // a carry out of the first digit
                ++e.p;
            }
        }
    }
    // The digit standing for 10^place, zero past the digits kept.
    const auto digit_at = [&](int place) {
        const int index = e.p - place;
        return index >= 0 && index < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(index)] : '0';
    };
    std::string text = e.negative ? "-" : "";
    if (e.p < 0) text += '0';
    for (int place = e.p; place >= 0; --place) text += digit_at(place);
    if (decimals > 0) text += '.';
    for (int place = -1; place >= -decimals; --place) text += digit_at(place);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace numout_ref
