// Graph3: the colour graphics adapter's two graphics screens and drawing.
#pragma once

// 640x200 two-colour screen: cleared, cursor to (1, 1), text goes there.
void HiRes();
// 320x200 four-colour screen: cleared, cursor to (1, 1), text goes there.
void GraphColorMode();
// Selects the colours of the four-colour screen.
void Palette(int n);
// Every pixel from (x1, y1) to (x2, y2), both ends included.
void Draw(int x1, int y1, int x2, int y2, int colour);
void Plot(int x, int y, int colour);
void Circle(int x, int y, int radius, int colour);
// Floods from (x, y) through pixels that are neither `fill` nor `border`.
void FillShape(int x, int y, int fill, int border);
