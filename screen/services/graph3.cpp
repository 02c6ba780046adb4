/*
 * Each call changes the machine's screen first and presents it afterwards, so the host is told
 * once per finished shape and not once per pixel.
 */
#include "graph3.h"

#include "the_pc.h"

using pc::the_pc;

namespace {
void shown() { the_pc().show(); }
}  // namespace

void HiRes() {
    the_pc().machine.hires();
    shown();
}

void GraphColorMode() {
    the_pc().machine.graph_color_mode();
    shown();
}

void Palette(int n) {
    the_pc().machine.palette(n);
    // Presented although nothing is drawn, so that the host can repaint in the new colours.
    shown();
}

void Draw(int x1, int y1, int x2, int y2, int colour) {
    the_pc().machine.draw(x1, y1, x2, y2, colour);
    shown();
}

void Plot(int x, int y, int colour) {
    the_pc().machine.plot(x, y, colour);
    shown();
}

void Circle(int x, int y, int radius, int colour) {
    the_pc().machine.circle(x, y, radius, colour);
    shown();
}

void FillShape(int x, int y, int fill, int border) {
    the_pc().machine.fill_shape(x, y, fill, border);
    shown();
}
