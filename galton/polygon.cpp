// The frequency polygon drawn once after the last ball: seven lines joining
// the tops of the eight piles on the bins' centre lines. An empty bin gives
// (0 - 1) div 4 = 0 with division toward zero, so its vertex lies on row 175
// like that of a bin of one to four balls.

#include "galton.h"

#include "graph3.h"

static int PileTop(int bin) { return 175 - (binCounts[bin] - 1) / 4; }

void DrawFrequencyPolygon() {
    for (int bin = 1; bin <= kBins - 1; ++bin) {
        Draw(70 + 20 * bin, PileTop(bin), 90 + 20 * bin, PileTop(bin + 1), 1);
    }
}
