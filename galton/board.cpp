// The Galton board's fixed picture on the 320x200 four-colour screen: the
// title, eight rows of pins (row r at y = 10r + 6 with r + 1 pins 20 apart,
// centred on x = 160), nine bin walls and the floor.

#include "galton.h"

#include "crt.h"
#include "graph3.h"
#include "runtime.h"

static void WriteTitle() {
    GotoXY(2, 2);
    Write("Piano di");
    GotoXY(2, 4);
    Write(" Galton");
}

// The fill stops at its own colour as well as at the border colour, so it
// stops at the circle's outline and each pin becomes a solid disc of colour 1.
static void DrawPins() {
    for (int k = 10; k <= 80; k += 10) {
        for (int x = 160 - k; x <= 160 + k; x += 20) {
            Circle(x, k + 6, 3, 1);
            FillShape(x, k + 6, 1, 3);
        }
    }
}

// Walls in colour 2 from left to right, then the floor in colour 1 over them.
static void DrawBins() {
    for (int x = 80; x <= 240; x += 20) Draw(x, 100, x, 177, 2);
    Draw(80, 177, 240, 177, 1);
}

void DrawBoard() {
    ClrScr();
    GraphColorMode();
    Palette(4);  // light green, light red, yellow
    WriteTitle();
    DrawPins();
    DrawBins();
}
