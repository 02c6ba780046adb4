// The drawing calls with any integers, on every screen: nothing is written
// outside the raster, a pixel takes only a value of the mode, and every call
// returns (a huge Circle radius costs only the rows that can reach the
// screen; a centre is kept within 2^14 of it, where that holds).
//
// Input: a list of calls, each one byte of operation and four 32-bit
// integers, little-endian.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "machine.h"

namespace {

constexpr std::size_t kCallBytes = 1 + 4 * 4;

std::int32_t integer_at(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
    return static_cast<std::int32_t>(u);
}

// A coordinate within 2^14 of the screen, from any integer.
int near_screen(std::int32_t v) { return static_cast<int>(v % (1 << 14)); }

void call(pc::Machine& m, std::uint8_t op, const std::int32_t v[4]) {
    switch (op % 7) {
        case 0: m.draw(v[0], v[1], v[2], v[3], v[0] ^ v[3]); break;
        case 1: m.plot(v[0], v[1], v[2]); break;
        case 2: m.circle(near_screen(v[0]), near_screen(v[1]), v[2], v[3]); break;
        case 3: m.fill_shape(v[0], v[1], v[2], v[3]); break;
        case 4: m.palette(v[0]); break;
        case 5:
            if (v[0] % 3 == 0) m.hires();
            else if (v[0] % 3 == 1) m.graph_color_mode();
            else m.fill_shape(v[0] & 511, v[1] & 255, v[2], v[3]);  // a fill that starts on the screen
            break;
        default: m.circle(v[0] & 1023, v[1] & 255, v[2], v[3]); break;
    }
}

void check_raster(const pc::Machine& m) {
    if (m.mode() == pc::VideoMode::Text80) return;
    const int colours = m.palette_size();
    for (int y = 0; y < m.height(); ++y) {
        const std::uint8_t* row = m.raster_row(y);
        const int largest = *std::max_element(row, row + m.width());
        FUZZ_REQUIRE(largest < colours, "a pixel of row %d is %d of %d colours", y, largest, colours);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 128 KB of raster: made once. A mode switch clears the raster and sets
    // every state the drawing calls read, so each input starts the same.
    static pc::Machine m;
    m.hires();
    for (std::size_t at = 0; at + kCallBytes <= size; at += kCallBytes) {
        std::int32_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = integer_at(data + at + 1 + 4 * i);
        call(m, data[at], v);
    }
    check_raster(m);
    return 0;
}
