// The values spelled in digits (option_values.h) against a reference that
// reads the digits as text: an integer up to a limit, a decimal in a range,
// a seed, a time of day. Taken exactly when the reference takes it, with
// the reference's value.
//
// Input: a byte that chooses the parser and its limits, then the text.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "option_values.h"

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string_view without_leading_zeros(std::string_view s) {
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    return s;
}

// a <= b for two strings of digits, by their values.
bool not_greater(std::string_view a, std::string_view b) {
    a = without_leading_zeros(a);
    b = without_leading_zeros(b);
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

// [0-9]+(\.[0-9]+)? split into its whole and its fraction (without the
// fraction's trailing zeros).
bool decimal(std::string_view s, std::string& whole, std::string& fraction) {
    const std::size_t point = s.find('.');
    whole = std::string(s.substr(0, point));
    fraction = point == std::string_view::npos ? "" : std::string(s.substr(point + 1));
    if (!all_digits(whole) || (point != std::string_view::npos && !all_digits(fraction))) return false;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return true;
}

bool decimal_not_greater(std::string_view a, std::string_view b) {
    std::string aw, af, bw, bf;
    decimal(a, aw, af);
    decimal(b, bw, bf);
    if (without_leading_zeros(aw) != without_leading_zeros(bw)) return not_greater(aw, bw);
    const std::size_t n = af.size() > bf.size() ? af.size() : bf.size();
    af.resize(n, '0');
    bf.resize(n, '0');
    return af <= bf;
}

void check_integer(std::string_view text, std::uint64_t max) {
    std::uint64_t value = 0;
    const bool taken = pc::parse_decimal_integer(text, max, value);
    const bool expected = all_digits(text) && not_greater(text, std::to_string(max));
    FUZZ_REQUIRE(taken == expected, "'%.*s' up to %llu: %d", static_cast<int>(text.size()), text.data(),
                 static_cast<unsigned long long>(max), taken);
    if (taken) FUZZ_REQUIRE(std::to_string(value) == std::string(without_leading_zeros(text)), "value %llu",
                            static_cast<unsigned long long>(value));
}

void check_in_range(std::string_view text, std::string_view min, std::string_view max) {
    double value = 0;
    const bool taken = pc::parse_decimal_in_range(text, min, max, value);
    std::string whole, fraction;
    const bool expected = decimal(text, whole, fraction) && decimal_not_greater(min, text) && decimal_not_greater(text, max);
    FUZZ_REQUIRE(taken == expected, "'%.*s' in %.*s..%.*s: %d", static_cast<int>(text.size()), text.data(),
                 static_cast<int>(min.size()), min.data(), static_cast<int>(max.size()), max.data(), taken);
    if (taken) {
        // The value is a rate for the clock, not a number the program shows:
        // near the decimal is enough, where a range check on the value itself
        // would not be.
        const double reference = std::strtod(std::string(text).c_str(), nullptr);
        FUZZ_REQUIRE(std::fabs(value - reference) <= 1e-12 * reference, "'%.*s' read as %.17g, not %.17g",
                     static_cast<int>(text.size()), text.data(), value, reference);
    }
}

void check_time(std::string_view text) {
    pc::TimeOfDay t;
    const bool taken = pc::parse_time_of_day(text, t);
    auto two = [&](std::size_t at, int below) {
        return at + 2 <= text.size() && all_digits(text.substr(at, 2)) && std::stoi(std::string(text.substr(at, 2))) < below;
    };
    const bool expected = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.' && two(0, 24) &&
                          two(3, 60) && two(6, 60) && two(9, 100);
    FUZZ_REQUIRE(taken == expected, "'%.*s' as a time: %d", static_cast<int>(text.size()), text.data(), taken);
    if (taken) {
        FUZZ_REQUIRE(t.hour * 1000000 + t.minute * 10000 + t.second * 100 + t.hundredths ==
                         std::stoi(std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) +
                                   std::string(text.substr(6, 2)) + std::string(text.substr(9, 2))),
                     "'%.*s' read wrong", static_cast<int>(text.size()), text.data());
    }
}

void check_seed(std::string_view text) {
    if (text == "random") return;  // drawn from the operating system
    std::uint32_t seed = 0;
    bool drawn = true;
    const bool taken = pc::parse_seed(text, seed, drawn);
    FUZZ_REQUIRE(taken == (all_digits(text) && not_greater(text, "4294967295")), "'%.*s' as a seed: %d",
                 static_cast<int>(text.size()), text.data(), taken);
    if (taken) FUZZ_REQUIRE(!drawn && std::to_string(seed) == std::string(without_leading_zeros(text)), "seed %u", seed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::uint64_t kLimits[] = {0, 4, 60000, 86400000, 4294967295u, 18446744073709551615u};
    // The ranges the options have (--speed, --record-speed), and one of a point.
    static const std::string_view kRanges[][2] = {{"0.1", "100"}, {"1", "100"}, {"0.1", "100"}, {"2.25", "2.25"}};
    switch (data[0] % 4) {
        case 0: check_integer(text, kLimits[(data[0] / 4) % 6]); break;
        case 1: check_in_range(text, kRanges[(data[0] / 4) % 4][0], kRanges[(data[0] / 4) % 4][1]); break;
        case 2: check_time(text); break;
        case 3: check_seed(text); break;
    }
    return 0;
}
