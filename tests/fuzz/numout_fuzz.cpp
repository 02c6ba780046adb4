// Number output on any 6-byte real, field width and decimals, against the
// exact reference: digit for digit, and integers against their own digits.
//
// Input: 6 bytes of real (its 48 bits, most significant first), then a
// byte of width and a byte of decimals; then 4 bytes of an integer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "numout.h"
#include "numout_ref.h"

namespace {

// The integer's digits by repeated division of its magnitude.
std::string reference_integer(std::int32_t n) {
    std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{n}) : static_cast<std::uint64_t>(n);
    magnitude &= 0xFFFF'FFFFu;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    return n < 0 ? "-" + digits : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t raw = 0;
    for (int i = 0; i < 6; ++i) raw = (raw << 8) | data[i];
    const int width = data[6] % 64;
    const int decimals = data[7] % 12;
    const std::string got = pc::format_real(pc::Real::from_bits(raw), width, decimals);
    const std::string expected = numout_ref::reference_format(raw, width, decimals);
    FUZZ_REQUIRE(got == expected, "%012llx width %d decimals %d: \"%s\", expected \"%s\"",
                 static_cast<unsigned long long>(raw), width, decimals, got.c_str(), expected.c_str());
    // Out of range, decimals are taken as the nearer end of 0 to 11.
    const int far = static_cast<std::int8_t>(data[7]);
    if (far < 0 || far > 11) {
        FUZZ_REQUIRE(pc::format_real(pc::Real::from_bits(raw), width, far) ==
                         numout_ref::reference_format(raw, width, far < 0 ? 0 : 11),
                     "decimals %d not taken as the nearer end", far);
    }
    if (size >= 12) {
        std::uint32_t u = 0;
        for (int i = 8; i < 12; ++i) u = (u << 8) | data[i];
        const auto n = static_cast<std::int32_t>(u);
        FUZZ_REQUIRE(pc::format_integer(n) == reference_integer(n), "integer %d", n);
    }
    return 0;
}
