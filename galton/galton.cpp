// A Galton board on the four-colour screen: the run flow. The board, the
// entry of the number of balls, the fall of every ball into its bin, the
// frequency polygon over the piles, and the end at once with the picture left
// on the screen. The generator is never seeded, so equal counts fall alike.

#include "galton.h"

#include "crt.h"
#include "start.h"
#include "runtime.h"

std::int16_t ballCount = 0;
std::int16_t ballNumber = 0;
std::int16_t binCounts[kBins + 1] = {};
std::int16_t binIndex = 0;

static void ClearBinCounts() {
    for (binIndex = 1; binIndex <= kBins; ++binIndex) binCounts[binIndex] = 0;
}

// The prompt always shows the last value read, so a rejected entry shows
// itself. One number is read, not a line: a second number typed on the same
// line feeds the next attempt.
static void AskBallCount() {
    do {
        GotoXY(30, 4);
        Write("n. ");
        Write(ballCount);
        Write('?');
        Read(ballCount);
    } while (ballCount <= 0 || ballCount >= 1500);
}

// Seven blanks over the "?" and the echo of the entry, as far as they reach.
static void ShowAcceptedCount() {
    GotoXY(30, 4);
    Write("n. ");
    Write(ballCount);
    Write("       ");
}

static void MainBlock() {
    ClearBinCounts();
    DrawBoard();
    ballCount = 500;
    GotoXY(30, 2);
    Write("palline ");
    AskBallCount();
    ShowAcceptedCount();

    const int lastBall = ballCount;  // the bound is taken once
    for (int ball = 1; ball <= lastBall; ++ball) {
        ballNumber = static_cast<std::int16_t>(ball);
        DropBall();  // seven deflections, then the ball settles: its pile, its bin's count, its number
    }
    DrawFrequencyPolygon();
}

int main(int argc, char* argv[]) {
    return pc::run_program(argc, argv,
                           {.name = PC_PROGRAM_NAME,
                            .summary = PC_PROGRAM_SUMMARY,
                            .lesson = PC_PROGRAM_LESSON,
                            .data_columns = "ball,bin"},
                           MainBlock);
}
