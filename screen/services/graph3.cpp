#include "screen/graph3.h"

#include "screen/platform.h"

using pc::platform;

namespace {
void shown() { platform().host->present(platform().machine); }
}  // namespace

void HiRes() {
    platform().machine.hires();
    shown();
}

void GraphColorMode() {
    platform().machine.graph_color_mode();
    shown();
}

void Palette(int n) {
    platform().machine.palette(n);
    shown();
}

void Draw(int x1, int y1, int x2, int y2, int colour) {
    platform().machine.draw(x1, y1, x2, y2, colour);
    shown();
}

void Plot(int x, int y, int colour) {
    platform().machine.plot(x, y, colour);
    shown();
}

void Circle(int x, int y, int radius, int colour) {
    platform().machine.circle(x, y, radius, colour);
    shown();
}

void FillShape(int x, int y, int fill, int border) {
    platform().machine.fill_shape(x, y, fill, border);
    shown();
}
