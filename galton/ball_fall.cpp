// One ball of the Galton board: its fall through the pins with seven random
// deflections, then its settling in its bin, where it becomes one pixel of
// the bin's pile, and the labels of the bin's count and of the ball number.

#include "galton.h"

#include "crt.h"
#include "graph3.h"
#include "runtime.h"

std::int16_t ballX[kLevels + 1] = {};
std::int16_t ballY[kLevels + 1] = {};
std::int16_t level = 0;

// The ball shown as a disc of colour 1 for 20 ms, then erased: the outline
// again in colour 0 and the inside filled with 0 up to it. The erasing fill
// takes whatever lies inside the outline, so where a pile has grown up among
// the pins, a flash there clears pile pixels and pins alike.
static void FlashBall(int x, int y) {
    Circle(x, y, 3, 1);
    FillShape(x, y, 1, 1);
    Delay(20);
    Circle(x, y, 3, 0);
    FillShape(x, y, 0, 0);
}

// The k-th ball of a bin becomes the pixel at 2 * ((k - 1) mod 4) right of
// x = centre - 4, on row 175 - (k - 1) div 4: four pixels to a row, piles
// growing up by a row every four balls, without a cap.
static void AddToPile() {
    const int m = binCounts[binIndex];
    const int q = (m - 1) / 4;
    FlashBall(ballX[kLevels], Round(Real(ballY[kLevels] + 170 - q) / Real(2)));  // halfway down
    FlashBall(ballX[kLevels], 170 - q);  // just above its place in the pile
    Plot(ballX[kLevels] - 4 + 2 * ((m - 1) % 4), 175 - q, 1);
}

// Odd bins label on row 25 and even bins on row 24, under the bin's centre,
// so that neighbouring counts never touch. Counts only grow, so each label
// covers the previous one.
static void WriteLabels() {
    const int column = Round(Real(ballX[kLevels]) / Real(8));
    if (binIndex % 2 != 0) {
        GotoXY(column, 25);
    } else {
        GotoXY(column, 24);
    }
    Write(binCounts[binIndex]);
    GotoXY(35, 20);
    Write(ballNumber);
    ReportTrial({ballNumber, binIndex});
}

// The ball at the bottom of the board (level 8) drops into the bin under it.
static void SettleBall() {
    binIndex = static_cast<std::int16_t>(Round(Real(ballX[kLevels] - 70) / Real(20)));
    ++binCounts[binIndex];
    AddToPile();
    WriteLabels();
}

// Each level lies midway between two pins of the next row, ten pixels to the
// left or the right of the one above.
void DropBall() {
    ballX[1] = 160;
    ballY[1] = 16;
    FlashBall(ballX[1], ballY[1]);
    for (level = 1; level <= kLevels - 1; ++level) {
        const Real r = Random();
        if (r < Real(1) / Real(2)) {
            ballX[level + 1] = static_cast<std::int16_t>(ballX[level] - 10);
        } else {
            ballX[level + 1] = static_cast<std::int16_t>(ballX[level] + 10);
        }
        ballY[level + 1] = static_cast<std::int16_t>(ballY[level] + 10);
        FlashBall(ballX[level + 1], ballY[level + 1]);
    }
    SettleBall();
}
