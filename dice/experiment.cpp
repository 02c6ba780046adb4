// What the two-dice screen shows of the throws made so far, brought up to
// date after every throw: the throw number with the experimental frequency of
// every sum, and the histogram column of the sum just thrown.

#include "dice.h"

#include "crt.h"
#include "graph3.h"
#include "runtime.h"

// The throw number only grows, and every frequency takes four characters, so
// each text exactly covers the one before it.
void ShowExperimentalTable() {
    GotoXY(25, 3);
    Write(throwNumber);
    for (int s = kLowestSum; s <= kHighestSum; ++s) {
        GotoXY(ExperimentalColumn(s), RowOfSum(s));
        Write(' ');
        Write(Real(sumCounts[s]) / Real(throwNumber), 4, 2);
    }
}

// One more pixel row, in the left half of the sum's outline, every
// histogramScale throws of that sum. Nothing of the histogram is erased, and
// a column that outgrows the chart goes on above it.
void DrawHistogramTick() {
    const int k = sumCounts[faceSum];
    if (k % histogramScale != 0) return;
    const int y = 190 - k / histogramScale;
    Draw(40 * faceSum + 20, y, 40 * faceSum + 30, y, 1);
}
