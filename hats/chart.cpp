// The hat problem's graphics screen: the title, the two framed panels with
// their labels, and the chart of the probability that every friend gets his
// own hat back, with the theoretical bar and the experimental level line.
// The chart's bottom edge (y = 190) stands for 0 and its top edge (y = 90) for 1.

#include "hats.h"

#include "crt.h"
#include "graph3.h"
#include "runtime.h"

std::int16_t lastLevel = 0;

// Four lines in colour 1: top, right side, bottom, left side.
static void DrawFrame(int x1, int y1, int x2, int y2) {
    Draw(x1, y1, x2, y1, 1);
    Draw(x2, y1, x2, y2, 1);
    Draw(x2, y2, x1, y2, 1);
    Draw(x1, y2, x1, y1, 1);
}

static void WriteAt(int column, int row, const char* text) {
    GotoXY(column, row);
    Write(text);
}

static void DrawPanels() {
    WriteAt(30, 1, "IL PROBLEMA DEI CAPPELLI  I");
    DrawFrame(10, 10, 320, 80);
    WriteAt(5, 3, "  SIMULAZIONE :  n. amici ");
    Write(friendCount);
    WriteAt(3, 6, "cappelli");
    WriteAt(3, 8, "amici   ");
    DrawFrame(321, 10, 630, 80);
    WriteAt(55, 3, "  SITUAZIONE  ");
    WriteAt(45, 4, "Esperimenti n.  ");
    WriteAt(45, 6, "Successi    n.  ");
    WriteAt(45, 8, "PROB. SPERIMENTALE =  ");
    WriteAt(45, 10, "PROBAB.   TEORICA  =  ");
}

static void DrawChart() {
    DrawFrame(100, 90, 540, 190);
    // A tick every tenth, from the bottom up, across the left edge.
    for (int y = 190; y >= 100; y -= 10) Draw(99, y, 101, y, 1);
    WriteAt(11, 12, "1");
    WriteAt(10, 18, "1/2");
    // "the probability that every friend gets back his own hat", left of the chart.
    WriteAt(1, 14, "probabilita`");
    WriteAt(1, 15, "che tutti");
    WriteAt(1, 16, "ritornino in");
    WriteAt(1, 20, "possesso del");
    WriteAt(1, 21, "proprio ");
    WriteAt(1, 22, "cappello");
    WriteAt(27, 25, "teorica");
    WriteAt(45, 25, "sperimentale");
}

void DrawHatScreen() {
    ClrScr();
    HiRes();
    DrawPanels();
    DrawChart();
}

// 1/n! as the product is built, so each step is cut as the real arithmetic
// cuts it; the bar's height is truncated to whole pixels.
void ShowTheoreticalProbability() {
    Real f = 1;
    Real p = 0;
    for (int i = 1; i <= friendCount; ++i) {
        f = Real(i) * f;
        p = Real(1) / f;
    }
    GotoXY(66, 10);
    Write(p, 1, 6);
    const int h = static_cast<std::int16_t>(Trunc(Real(100) * p));
    Draw(200, 190, 200, 190 - h, 1);
    Draw(200, 190 - h, 300, 190 - h, 1);
    Draw(300, 190 - h, 300, 190, 1);
}

// The quotient first, then the scale: a value such as 16.5 that the division
// leaves just below the half rounds down. Erasing the old line clears
// whatever it lies on, the chart's edges included.
void UpdateLevelLine() {
    const std::int16_t level =
        static_cast<std::int16_t>(Round(Real(successCount) / Real(trialNumber) * Real(100)));
    Draw(350, 190 - lastLevel, 450, 190 - lastLevel, 0);
    Draw(350, 190 - level, 450, 190 - level, 1);
    lastLevel = level;
}
