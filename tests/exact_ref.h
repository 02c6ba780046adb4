// An exact reference for the 6-byte real, for the tests only.
//
// Slow on purpose and written from the definitions, not from the code under
// test: natural numbers of a few hundred bits, exact values num / den * 2^exp2,
// an independent reading of the 48-bit layout, a cut to 40 significant bits
// that searches for its exponent, and the full decimal expansion of a value.
// Nothing here uses host floating point or the Real class.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "real6_rules.h"

namespace exact {

// A natural number of up to kLimbs 32-bit limbs, least significant first.
class Nat {
public:
    static constexpr int kLimbs = 20;  // 640 bits: room for 2^40 * 5^168 and more

    Nat() = default;
    explicit Nat(std::uint64_t value) {
        limb_[0] = static_cast<std::uint32_t>(value);
        limb_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = 2;
        trim();
    }

    bool is_zero() const { return size_ == 0; }

    int bit_length() const {
        if (size_ == 0) return 0;
        int top = 31;
        while (((limb_[size_ - 1] >> top) & 1) == 0) --top;
        return 32 * (size_ - 1) + top + 1;
    }

    // The value modulo 2^64.
    std::uint64_t low64() const {
        return static_cast<std::uint64_t>(limb_[0]) | (static_cast<std::uint64_t>(limb_[1]) << 32);
    }

    friend int compare(const Nat& a, const Nat& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (int i = a.size_ - 1; i >= 0; --i) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        }
        return 0;
    }
    friend bool operator==(const Nat& a, const Nat& b) { return compare(a, b) == 0; }
    friend bool operator<(const Nat& a, const Nat& b) { return compare(a, b) < 0; }
    friend bool operator>=(const Nat& a, const Nat& b) { return compare(a, b) >= 0; }

    friend Nat operator+(const Nat& a, const Nat& b) {
        Nat sum;
        std::uint64_t carry = 0;
        const int size = std::max(a.size_, b.size_);
        for (int i = 0; i < size; ++i) {
            carry += static_cast<std::uint64_t>(a.limb_[i]) + b.limb_[i];
            sum.limb_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        sum.size_ = size;
        if (carry != 0) sum.push_limb(static_cast<std::uint32_t>(carry));
        return sum;
    }

    // a - b for a >= b.
    friend Nat operator-(const Nat& a, const Nat& b) {
        if (a < b) throw std::domain_error("Nat: negative difference");
        Nat difference;
        std::int64_t borrow = 0;
        for (int i = 0; i < a.size_; ++i) {
            std::int64_t limb = static_cast<std::int64_t>(a.limb_[i]) - b.limb_[i] - borrow;
            borrow = limb < 0 ? 1 : 0;
            difference.limb_[i] = static_cast<std::uint32_t>(limb + (borrow << 32));
        }
        difference.size_ = a.size_;
        difference.trim();
        return difference;
    }

    friend Nat operator*(const Nat& a, const Nat& b) {
        Nat product;
        if (a.is_zero() || b.is_zero()) return product;
        if (a.size_ + b.size_ > kLimbs) throw std::overflow_error("Nat: product too large");
        for (int i = 0; i < a.size_; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; j < b.size_; ++j) {
                carry += static_cast<std::uint64_t>(a.limb_[i]) * b.limb_[j] + product.limb_[i + j];
                product.limb_[i + j] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            product.limb_[i + b.size_] = static_cast<std::uint32_t>(carry);
        }
        product.size_ = a.size_ + b.size_;
        product.trim();
        return product;
    }

    // this * 2^count.
    Nat shifted_left(int count) const {
        if (is_zero() || count == 0) return *this;
        const int limbs = count / 32, bits = count % 32;
        if (size_ + limbs + 1 > kLimbs) throw std::overflow_error("Nat: shift too large");
        Nat shifted;
        for (int i = size_ - 1; i >= 0; --i) {
            const std::uint64_t wide = static_cast<std::uint64_t>(limb_[i]) << bits;
            shifted.limb_[i + limbs + 1] |= static_cast<std::uint32_t>(wide >> 32);
            shifted.limb_[i + limbs] |= static_cast<std::uint32_t>(wide);
        }
        shifted.size_ = size_ + limbs + 1;
        shifted.trim();
        return shifted;
    }

    // floor(this / 2^count).
    Nat shifted_right(int count) const {
        const int limbs = count / 32, bits = count % 32;
        Nat shifted;
        if (limbs >= size_) return shifted;
        for (int i = limbs; i < size_; ++i) {
            std::uint64_t wide = limb_[i] >> bits;
            if (bits != 0 && i + 1 < size_) wide |= static_cast<std::uint64_t>(limb_[i + 1]) << (32 - bits);
            shifted.limb_[i - limbs] = static_cast<std::uint32_t>(wide);
        }
        shifted.size_ = size_ - limbs;
        shifted.trim();
        return shifted;
    }

    // floor(this / d) in place for a d of up to 64 bits, limb by limb from
    // the top (each step divides a remainder below d, shifted up one limb);
    // returns this mod d.
    std::uint64_t divide_small(std::uint64_t d) {
        if (d == 0) throw std::domain_error("Nat: division by zero");
        unsigned __int128 remainder = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            const unsigned __int128 part = (remainder << 32) | limb_[i];
            limb_[i] = static_cast<std::uint32_t>(part / d);
            remainder = part % d;
        }
        trim();
        return static_cast<std::uint64_t>(remainder);
    }

    // floor(n / d) and n mod d: in one pass for a divisor of up to 64 bits,
    // else by shifting and subtracting one quotient bit at a time.
    friend std::pair<Nat, Nat> divide(const Nat& n, const Nat& d) {
        if (d.is_zero()) throw std::domain_error("Nat: division by zero");
        if (d.size_ <= 2) {
            Nat quotient = n;
            const std::uint64_t remainder = quotient.divide_small(d.low64());
            return {quotient, Nat(remainder)};
        }
        Nat quotient, remainder = n;
        const int quotient_bits = n.bit_length() - d.bit_length();
        if (quotient_bits < 0) return {quotient, remainder};
        Nat shifted_divisor = d.shifted_left(quotient_bits);
        for (int bit = quotient_bits; bit >= 0; --bit) {
            if (remainder >= shifted_divisor) {
                remainder = remainder - shifted_divisor;
                quotient.set_bit(bit);
            }
            shifted_divisor = shifted_divisor.shifted_right(1);
        }
        return {quotient, remainder};
    }

    // Decimal digits, "0" for zero.
    std::string decimal() const {
        if (is_zero()) return "0";
        std::string digits;  // least significant first
        Nat rest = *this;
        while (!rest.is_zero()) {
            auto group = static_cast<std::uint32_t>(rest.divide_small(1'000'000'000));
            for (int i = 0; i < 9; ++i, group /= 10) digits.push_back(static_cast<char>('0' + group % 10));
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

private:
    void set_bit(int bit) {
        const int limb = bit / 32;
        if (limb >= kLimbs) throw std::overflow_error("Nat: bit out of range");
        limb_[limb] |= std::uint32_t{1} << (bit % 32);
        size_ = std::max(size_, limb + 1);
    }
    void trim() {
        while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    }
    void push_limb(std::uint32_t limb) {
        if (size_ == kLimbs) throw std::overflow_error("Nat: sum too large");
        limb_[size_++] = limb;
    }

    std::uint32_t limb_[kLimbs] = {};  // a plain array: fast in unoptimised builds too
    int size_ = 0;
};

// 5^exponent for 0 <= exponent <= 200, from a table built on first use.
inline const Nat& power_of_five(int exponent) {
    static const std::array<Nat, 201> powers = [] {
        std::array<Nat, 201> table;
        table[0] = Nat(1);
        for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * Nat(5);
        return table;
    }();
    return powers.at(static_cast<std::size_t>(exponent));
}

// An exact value (-1)^negative * num / den * 2^exp2, den > 0. Zero is num == 0.
struct Value {
    bool negative = false;
    Nat num;
    Nat den{1};
    int exp2 = 0;
};

// Reads the 48 bits: bit 47 sign, bits 46..8 the fraction below a leading 1,
// bits 7..0 the exponent with bias 129 (0: zero). The significand is taken as
// an integer of 40 bits, so a value is sig * 2^(exponent - 129 - 39).
inline Value decode(std::uint64_t raw) {
    Value v;
    const int exponent = static_cast<int>(raw % 256);
    if (exponent == 0) return v;
    const std::uint64_t fraction = (raw / 256) % (std::uint64_t{1} << 39);
    v.negative = (raw >> 47) % 2 == 1;
    v.num = Nat((std::uint64_t{1} << 39) + fraction);
    v.exp2 = exponent - 129 - 39;
    return v;
}

inline Value from_integer(std::int64_t n) {
    Value v;
    v.negative = n < 0;
    v.num = Nat(n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
    return v;
}

inline Value negated(Value v) {
    if (!v.num.is_zero()) v.negative = !v.negative;
    return v;
}

// Exact sum of two values.
inline Value add(const Value& a, const Value& b) {
    // a = an / ad * 2^ea, b likewise: bring both to the smaller power of two
    // and the common denominator ad * bd.
    const int exp2 = std::min(a.exp2, b.exp2);
    const Nat a_part = (a.num * b.den).shifted_left(a.exp2 - exp2);
    const Nat b_part = (b.num * a.den).shifted_left(b.exp2 - exp2);
    Value sum;
    sum.den = a.den * b.den;
    sum.exp2 = exp2;
    if (a.negative == b.negative) {
        sum.negative = a.negative;
        sum.num = a_part + b_part;
    } else if (a_part >= b_part) {
        sum.negative = a.negative;
        sum.num = a_part - b_part;
    } else {
        sum.negative = b.negative;
        sum.num = b_part - a_part;
    }
    if (sum.num.is_zero()) sum.negative = false;
    return sum;
}

inline Value multiply(const Value& a, const Value& b) {
    Value product;
    product.num = a.num * b.num;
    product.den = a.den * b.den;
    product.exp2 = a.exp2 + b.exp2;
    product.negative = !product.num.is_zero() && a.negative != b.negative;
    return product;
}

// a / b for b != 0.
inline Value divide(const Value& a, const Value& b) {
    Value quotient;
    quotient.num = a.num * b.den;
    quotient.den = a.den * b.num;
    quotient.exp2 = a.exp2 - b.exp2;
    quotient.negative = !quotient.num.is_zero() && a.negative != b.negative;
    return quotient;
}

// Sign of a - b: -1, 0 or 1.
inline int compare(const Value& a, const Value& b) {
    const Value difference = add(a, negated(b));
    if (difference.num.is_zero()) return 0;
    return difference.negative ? -1 : 1;
}

// floor(|v| * 2^shift).
// (For a negative power, floor(floor(x) / 2^k) = floor(x / 2^k).)
inline Nat floor_magnitude(const Value& v, int shift = 0) {
    const int exp2 = v.exp2 + shift;
    if (exp2 >= 0) return divide(v.num.shifted_left(exp2), v.den).first;
    return divide(v.num, v.den).first.shifted_right(-exp2);
}

// v with its magnitude cut to a whole multiple of 2^unit_exp2.
inline Value cut_to_multiple(const Value& v, int unit_exp2) {
    Value cut;
    cut.num = floor_magnitude(v, -unit_exp2);
    cut.exp2 = unit_exp2;
    cut.negative = v.negative && !cut.num.is_zero();
    return cut;
}

// The 48 bits of v cut toward zero to 40 significant bits: the m and E with
// 2^39 <= m < 2^40 and m * 2^E <= |v| < (m + 1) * 2^E, found by search.
// Beyond the exponent range the rules of the type apply.
inline std::uint64_t encode_cut(const Value& v) {
    namespace rules = pc::real6_rules;
    if (v.num.is_zero()) return rules::kZeroBits;
    const Nat low(std::uint64_t{1} << 39), high(std::uint64_t{1} << 40);
    int e = v.exp2 + v.num.bit_length() - v.den.bit_length() - 40;
    Nat m = floor_magnitude(v, -e);
    while (!(m < high) || m < low) {
        e += m < low ? -1 : 1;
        m = floor_magnitude(v, -e);
    }
    const int exponent = e + 129 + 39;
    const std::uint64_t sign = v.negative ? std::uint64_t{1} << 47 : 0;
    if (exponent > rules::kMaxExp) return sign | rules::kOverflowMagnitude;
    if (exponent < rules::kMinExp) return rules::kUnderflowBits;
    const std::uint64_t fraction = (m - low).low64();
    return sign | fraction * 256 | static_cast<std::uint64_t>(exponent);
}

// The exact decimal expansion of the value of 48 bits: "-" for a negative
// value, the integer digits, and "." with every decimal when there are any
// ("0.0049999999999954525264911353588104248046875").
inline std::string decimal_expansion(std::uint64_t raw) {
    const Value v = decode(raw);
    if (v.num.is_zero()) return "0";
    const std::string sign = v.negative ? "-" : "";
    if (v.exp2 >= 0) return sign + v.num.shifted_left(v.exp2).decimal();
    // num / 2^k = num * 5^k / 10^k: the digits of num * 5^k, k of them decimals.
    const int decimals = -v.exp2;
    const std::string digits = (v.num * power_of_five(decimals)).decimal();
    const auto fraction_size = static_cast<std::size_t>(decimals);
    std::string text = sign;
    if (digits.size() > fraction_size) {
        text.append(digits, 0, digits.size() - fraction_size);
    } else {
        text.push_back('0');
    }
    text.push_back('.');
    if (digits.size() < fraction_size) text.append(fraction_size - digits.size(), '0');
    text.append(digits, digits.size() > fraction_size ? digits.size() - fraction_size : 0, std::string::npos);
    return text;
}

}  // namespace exact
