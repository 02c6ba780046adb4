// Speed of the machine's hot paths: text on the graphics screens, lines, and
// the radius-3 disc that galton draws and erases ten times per ball.
#include <benchmark/benchmark.h>

#include "machine.h"
#include "picture.h"

namespace {

// Characters written one after another, back to the top before the bottom
// row so that no scroll is timed.
void write_characters(benchmark::State& state, pc::Machine& m) {
    std::uint8_t c = 'A';
    for (auto _ : state) {
        m.write_char(c);
        c = c == 'z' ? 'A' : static_cast<std::uint8_t>(c + 1);
        if (m.cursor_row() == pc::Machine::kRows) m.goto_xy(1, 1);
    }
    benchmark::DoNotOptimize(m.pixel(0, 0));
}

void BM_CharacterOnTwoColourScreen(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    write_characters(state, m);
}
BENCHMARK(BM_CharacterOnTwoColourScreen);

void BM_CharacterOnFourColourScreen(benchmark::State& state) {
    pc::Machine m;
    m.graph_color_mode();
    write_characters(state, m);
}
BENCHMARK(BM_CharacterOnFourColourScreen);

// The same character written again and again into one cell, as a table
// that is brought up to date with mostly unchanged digits writes it.
void write_over_itself(benchmark::State& state, pc::Machine& m) {
    for (auto _ : state) {
        m.goto_xy(5, 5);
        m.write_char('7');
    }
    benchmark::DoNotOptimize(m.pixel(32, 32));
}

void BM_CharacterOverItselfOnTwoColourScreen(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    write_over_itself(state, m);
}
BENCHMARK(BM_CharacterOverItselfOnTwoColourScreen);

void BM_CharacterOverItselfOnFourColourScreen(benchmark::State& state) {
    pc::Machine m;
    m.graph_color_mode();
    write_over_itself(state, m);
}
BENCHMARK(BM_CharacterOverItselfOnFourColourScreen);

void BM_CharacterOnTextScreen(benchmark::State& state) {
    pc::Machine m;
    write_characters(state, m);
}
BENCHMARK(BM_CharacterOnTextScreen);

void BM_Draw100Pixels(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    int colour = 1;
    for (auto _ : state) {
        m.draw(350, 100, 449, 130, colour);  // 100 pixels, a slope like the level line's
        colour ^= 1;
    }
    benchmark::DoNotOptimize(m.pixel(350, 100));
}
BENCHMARK(BM_Draw100Pixels);

// Circle(x, y, 3, 1) and FillShape(x, y, 1, 3): one pin of the board. The
// disc is erased the way galton erases a ball, so each iteration is one
// flash: two circles and two fills.
void BM_BallFlash(benchmark::State& state) {
    pc::Machine m;
    m.graph_color_mode();
    for (auto _ : state) {
        m.circle(160, 16, 3, 1);
        m.fill_shape(160, 16, 1, 1);
        m.circle(160, 16, 3, 0);
        m.fill_shape(160, 16, 0, 0);
    }
    benchmark::DoNotOptimize(m.pixel(160, 16));
}
BENCHMARK(BM_BallFlash);

// Circle(x, y, 3, c) and FillShape(x, y, c, 3): one pin of the board, drawn
// over the last one in the other colour so that every fill has work to do.
void BM_PinDisc(benchmark::State& state) {
    pc::Machine m;
    m.graph_color_mode();
    int colour = 1;
    for (auto _ : state) {
        m.circle(160, 16, 3, colour);
        m.fill_shape(160, 16, colour, 3);
        colour = 3 - colour;
    }
    benchmark::DoNotOptimize(m.pixel(160, 16));
}
BENCHMARK(BM_PinDisc);

// Circles of any radius: centred on the screen, the rows that cannot reach
// it are not computed (the largest radius costs what a small one does); a
// centre far off the screen still costs a row per pixel of radius up to the
// farthest edge, so the radius is the argument here.
void BM_CircleCentredOnScreen(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) m.circle(320, 100, r, 1);
    benchmark::DoNotOptimize(m.pixel(0, 0));
}
BENCHMARK(BM_CircleCentredOnScreen)->Arg(3)->Arg(1000)->Arg(2147483647);

void BM_CircleCentredFarLeft(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) m.circle(-r + 300, 100, r, 1);
    benchmark::DoNotOptimize(m.pixel(0, 0));
}
BENCHMARK(BM_CircleCentredFarLeft)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WholeScreenFill(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    int colour = 1;
    for (auto _ : state) {
        m.fill_shape(320, 100, colour, colour);
        colour ^= 1;
    }
    benchmark::DoNotOptimize(m.pixel(0, 0));
}
BENCHMARK(BM_WholeScreenFill);

void BM_RenderPicture(benchmark::State& state) {
    pc::Machine m;
    m.hires();
    for (auto _ : state) benchmark::DoNotOptimize(pc::render_picture(m));
}
BENCHMARK(BM_RenderPicture);

}  // namespace
