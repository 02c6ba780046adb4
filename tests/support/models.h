// Independent models that the tests hold the platform and the programs to, in
// integer arithmetic only: the random generator, the rounding of a quotient
// of two integers, and what the end-to-end tests of the programs share.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>

namespace testing_support {

// The exit code of a headless run whose program waits for a key that the
// script never gives.
inline constexpr int kTimedOut = 124;

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The generator: each draw moves the state to state * 134775813 + 1 (mod
// 2^32) and is the new state / 2^32.
class GeneratorModel {
public:
    explicit GeneratorModel(std::uint32_t state = 0) : state_(state) {}

    // The state that Randomize takes from a time of day: second, hundredths,
    // hour and minute, one byte each from the top.
    static GeneratorModel at_time(std::uint32_t hour, std::uint32_t minute, std::uint32_t second,
                                  std::uint32_t hundredths) {
        return GeneratorModel((second << 24) + (hundredths << 16) + (hour << 8) + minute);
    }

    // The new state, by the recurrence in 64 bits and an explicit mod.
    std::uint32_t next() {
        state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 134775813 + 1) % (std::uint64_t{1} << 32));
        return state_;
    }
    // The next draw times n, truncated: floor(state * n / 2^32).
    int below(int n) { return static_cast<int>((std::uint64_t{next()} * static_cast<std::uint64_t>(n)) >> 32); }
    // The next draw is below 1/2 exactly when the new state's top bit is clear.
    bool below_half() { return (next() >> 31) == 0; }

private:
    std::uint32_t state_;
};

// a/b (0 <= a <= b) with `decimals` decimals, as number output rounds a
// quotient of two integers: to nearest; an exact tie goes up when the reduced
// denominator is a power of two (the quotient is then exact) and down
// otherwise (the cut quotient lies below it).
inline std::string rounded_quotient(std::int64_t a, std::int64_t b, int decimals) {
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::int64_t units = a * scale / b;
    const std::int64_t twice_remainder = 2 * (a * scale % b);
    const std::int64_t reduced_denominator = b / std::gcd(a, b);
    const bool exact_in_binary = (reduced_denominator & (reduced_denominator - 1)) == 0;
    if (twice_remainder > b || (twice_remainder == b && exact_in_binary)) ++units;
    const std::string whole = std::to_string(units / scale);
    if (decimals == 0) return whole;
    std::string fraction = std::to_string(units % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return whole + "." + fraction;
}

}  // namespace testing_support
