// Operands for the reference tests of the 6-byte real and its output.
//
// Boundary values (the ends of the exponent range, the neighbourhood of 1,
// the points where an integer part needs 32 or 40 bits; significands with only
// the hidden bit, all bits, one low bit, alternating bits) crossed with each
// other, and weighted random values from a fixed seed, so a failure repeats.
// A quick level for every build and a deep one with PC_DEEP_TESTS set.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace operands {

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;

// The 48 bits of (-1)^sign * sig * 2^(exp - 168), sig with its hidden bit.
constexpr std::uint64_t make_bits(bool sign, int exp, std::uint64_t sig) {
    return (sign ? std::uint64_t{1} << 47 : 0) | ((sig & kFractionMask) << 8) |
           static_cast<std::uint64_t>(exp);
}

inline const std::vector<int>& boundary_exps() {
    static const std::vector<int> exps = {1,   2,   3,   41,  42,  88,  89,  127, 128, 129, 130,
                                          131, 160, 161, 168, 169, 170, 207, 208, 253, 254, 255};
    return exps;
}

inline const std::vector<std::uint64_t>& boundary_sigs() {
    static const std::vector<std::uint64_t> sigs = {
        0x80'0000'0000,  // the hidden bit alone: a power of two
        0x80'0000'0001,  // and the last bit
        0xFF'FFFF'FFFF,  // every bit
        0xFF'FFFF'FFFE,
        0xC0'0000'0000,  // 1.5
        0xAA'AAAA'AAAA,  // alternating
        0xD5'5555'5555,
        0x80'0008'0000,  // a bit in the middle
        0xFF'FFF0'0000,  // ones on top, zeros below
        0x80'0000'FFFF,  // zeros on top, ones below
    };
    return sigs;
}

// Every boundary exponent with every boundary significand, both signs.
inline std::vector<std::uint64_t> boundary_values() {
    std::vector<std::uint64_t> values;
    for (int exp : boundary_exps()) {
        for (std::uint64_t sig : boundary_sigs()) {
            values.push_back(make_bits(false, exp, sig));
            values.push_back(make_bits(true, exp, sig));
        }
    }
    return values;
}

// How many random operands a test of the quick level checks, scaled up when
// PC_DEEP_TESTS is set to something other than "0".
inline long random_count(long quick) {
    const char* deep = std::getenv("PC_DEEP_TESTS");
    const bool is_deep = deep != nullptr && *deep != '\0' && std::strcmp(deep, "0") != 0;
    return is_deep ? quick * 64 : quick;
}

class Source {
public:
    explicit Source(std::uint64_t seed) : state_(seed) {}

    // The top `count` bits of the next number of a splitmix64 sequence.
    std::uint64_t bits(int count) { return count == 0 ? 0 : next() >> (64 - count); }
    int below(int bound) { return static_cast<int>(bits(32) % static_cast<std::uint64_t>(bound)); }
    bool one_in(int n) { return below(n) == 0; }

    // A significand with its hidden bit, from a mix of bit patterns.
    std::uint64_t sig() {
        switch (below(6)) {
            case 0: return boundary_sigs()[static_cast<std::size_t>(below(static_cast<int>(boundary_sigs().size())))];
            case 1: return kHiddenBit | (kFractionMask & ~(kFractionMask >> below(40)));  // ones on top
            case 2: return kHiddenBit | bits(below(40));                                  // ones below zeros
            case 3: return kHiddenBit | (std::uint64_t{1} << below(39)) | (std::uint64_t{1} << below(39));
            default: return kHiddenBit | bits(39);                                        // uniform
        }
    }

    int exp() {
        if (one_in(4)) return boundary_exps()[static_cast<std::size_t>(below(static_cast<int>(boundary_exps().size())))];
        return 1 + below(255);
    }

    // A weighted random value; now and then a zero, sometimes one whose
    // other bits are not clear.
    std::uint64_t value() {
        if (one_in(64)) return one_in(2) ? 0 : (bits(40) << 8);
        return make_bits(one_in(2), exp(), sig());
    }

    // A value whose exponent lies at an interesting distance from a's, for
    // the alignment of addition: 0, 1, 2, 38 to 42 and a word apart.
    std::uint64_t value_near(std::uint64_t a) {
        static const int gaps[] = {0, 1, 2, 3, 38, 39, 40, 41, 42, 63, 64, 65, 100};
        const int a_exp = static_cast<int>(a & 0xFF);
        if (a_exp == 0) return value();
        switch (below(8)) {
            case 0: return a ^ (std::uint64_t{1} << 47);           // the negation
            case 1: return a ^ (std::uint64_t{1} << (8 + below(39)));  // one bit apart
            default: break;
        }
        const int gap = gaps[below(static_cast<int>(sizeof gaps / sizeof gaps[0]))];
        int exp = one_in(2) ? a_exp - gap : a_exp + gap;
        if (exp < 1) exp = 1;
        if (exp > 255) exp = 255;
        return make_bits(one_in(2), exp, sig());
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15);
        z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
        z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

inline std::string hex(std::uint64_t bits) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 44; shift >= 0; shift -= 4) text.push_back(digits[(bits >> shift) & 0xF]);
    return text;
}

}  // namespace operands
