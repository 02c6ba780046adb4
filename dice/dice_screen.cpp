// The fixed picture of the two-dice program on the 640x200 screen: the title,
// two boxes with the table of the theoretical probabilities of the sums 2 to
// 6 and 7 to 12, and the frequency chart with its marks, labels and the
// theoretical profile of every sum. The chart's base line y = 190 stands for
// probability 0, and a probability p stands 200 * p pixels above it.

#include "dice.h"

#include "crt.h"
#include "graph3.h"
#include "runtime.h"

Real waysForSum[kHighestSum + 1];

// How many of the 36 results of two dice give each sum.
static void SetWaysForSum() {
    const int ways[kHighestSum + 1] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
    for (int s = kLowestSum; s <= kHighestSum; ++s) waysForSum[s] = ways[s];
}

static void ClearSumCounts() {
    for (int s = kLowestSum; s <= kHighestSum; ++s) sumCounts[s] = 0;
}

// Four lines in colour 1: top, right side, bottom, left side.
static void DrawFrame(int x1, int y1, int x2, int y2) {
    Draw(x1, y1, x2, y1, 1);
    Draw(x2, y1, x2, y2, 1);
    Draw(x2, y2, x1, y2, 1);
    Draw(x1, y2, x1, y1, 1);
}

static void WriteRowLabels() {
    for (int s = kLowestSum; s <= kHighestSum; ++s) {
        GotoXY(LabelColumn(s), RowOfSum(s));
        Write("prob.esce ");
        Write(s);
        WriteLn();
    }
}

static void WriteTableHeaders() {
    GotoXY(19, 5);
    WriteLn("teor.");
    GotoXY(27, 5);
    Write("sperim.");
    GotoXY(62, 4);
    WriteLn("teor.");
    GotoXY(70, 4);
    Write("sperim.");
}

// The blank puts each number under the first letter of its header.
static void WriteTheoreticalColumn() {
    for (int s = kLowestSum; s <= kHighestSum; ++s) {
        GotoXY(TheoreticalColumn(s), RowOfSum(s));
        Write(' ');
        Write(waysForSum[s] / Real(36), 3, 2);
    }
}

// A stroke across the frame's left edge for every 0.05 of probability, from
// the base line up; the frame's top edge stands for 0.5 itself.
static void DrawProbabilityMarks() {
    for (int v = 0; v <= 90; v += 10) Draw(49, 190 - v, 51, 190 - v, 1);
}

static void WriteProbabilityLabels() {
    GotoXY(4, 12);
    Write(".5");
    GotoXY(4, 18);
    Write(".25");
    GotoXY(4, 23);
    Write(".05");
}

// Sum s owns x = 40s + 20 to 40s + 40; its outline is open at the bottom and
// stands on the base line at the height of its probability.
static void DrawTheoreticalProfile() {
    for (int s = kLowestSum; s <= kHighestSum; ++s) {
        const int h = Trunc(Real(190) - (Real(200) * waysForSum[s]) / Real(36));
        const int left = 40 * s + 20;
        const int right = 40 * s + 40;
        Draw(left, 190, left, h, 1);
        Draw(left, h, right, h, 1);
        Draw(right, h, right, 190, 1);
    }
}

static void WriteSumLabels() {
    for (int s = kLowestSum; s <= kHighestSum; ++s) {
        GotoXY(14 + 5 * (s - 2), 25);
        Write(s);
    }
}

void DrawDiceScreen() {
    SetWaysForSum();
    ClearSumCounts();
    ClrScr();  // still on the text screen, in the green of the prompt
    HiRes();
    GotoXY(25, 1);
    WriteLn("LANCIO SIMULTANEO DI DUE DADI");

    DrawFrame(10, 10, 320, 80);
    GotoXY(5, 3);
    WriteLn("numero estrazioni  ");
    GotoXY(47, 3);
    Write("somma facce");
    WriteRowLabels();
    DrawFrame(321, 10, 630, 80);
    WriteTableHeaders();
    WriteTheoreticalColumn();

    DrawFrame(50, 90, 590, 190);
    DrawProbabilityMarks();
    WriteProbabilityLabels();
    GotoXY(8, 14);
    Write("ISTOGRAMMA DELLE FREQUENZE");
    DrawTheoreticalProfile();
    WriteSumLabels();
}
