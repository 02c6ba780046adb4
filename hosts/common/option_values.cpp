#include "option_values.h"

#include <unistd.h>

#include <string>

namespace pc {
namespace {

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A decimal written [0-9]+(\.[0-9]+)?, cut to what its value depends on:
// no leading zeros in the whole part, no trailing zeros in the fraction.
struct Decimal {
    std::string_view whole;
    std::string_view fraction;
};

bool split_decimal(std::string_view text, Decimal& d) {
    const std::size_t point = text.find('.');
    d.whole = text.substr(0, point);
    d.fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (!all_digits(d.whole)) return false;
    if (point != std::string_view::npos && !all_digits(d.fraction)) return false;
    while (!d.whole.empty() && d.whole.front() == '0') d.whole.remove_prefix(1);
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.remove_suffix(1);
    return true;
}

// Exact comparison of two decimals: <0, 0, >0.
int compare(const Decimal& a, const Decimal& b) {
    if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole); c != 0) return c;
    return a.fraction.compare(b.fraction);  // digit by digit; a shorter one is a prefix padded with zeros
}

// The decimal as a double, from its first 15 significant digits (what a
// double holds); only called on values already known to be in range.
double to_double(const Decimal& d) {
    constexpr std::size_t kDigits = 15;
    double digits = 0;
    std::size_t taken = 0;
    for (char c : d.whole) {
        digits = digits * 10 + (c - '0');
        ++taken;
    }
    double scale = 1;
    for (std::size_t i = 0; i < d.fraction.size() && taken < kDigits; ++i, ++taken) {
        digits = digits * 10 + (d.fraction[i] - '0');
        scale *= 10;
    }
    return digits / scale;
}

// Two digits from `text` at `at`, at most `max`.
bool two_digits(std::string_view text, std::size_t at, int max, int& value) {
    std::uint64_t v = 0;
    if (!parse_decimal_integer(text.substr(at, 2), static_cast<std::uint64_t>(max), v)) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool parse_decimal_integer(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (!all_digits(text)) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (digit > max || v > (max - digit) / 10) return false;  // v * 10 + digit > max, without overflow
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool parse_decimal_in_range(std::string_view text, std::string_view min, std::string_view max, double& value) {
    Decimal d, low, high;
    if (!split_decimal(text, d) || !split_decimal(min, low) || !split_decimal(max, high)) return false;
    if (compare(d, low) < 0 || compare(d, high) > 0) return false;
    value = to_double(d);
    return true;
}

bool parse_time_of_day(std::string_view text, TimeOfDay& time) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
    TimeOfDay t;
    if (!two_digits(text, 0, 23, t.hour) || !two_digits(text, 3, 59, t.minute) || !two_digits(text, 6, 59, t.second) ||
        !two_digits(text, 9, 99, t.hundredths)) {
        return false;
    }
    time = t;
    return true;
}

bool parse_seed(std::string_view text, std::uint32_t& seed, bool& drawn) {
    drawn = text == "random";
    if (drawn) return getentropy(&seed, sizeof seed) == 0;  // the kernel's generator, or the browser's
    std::uint64_t value = 0;
    if (!parse_decimal_integer(text, 0xFFFF'FFFFu, value)) return false;
    seed = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace pc
