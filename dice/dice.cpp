// Two dice thrown together as many times as the user asks: the run flow.
// The title and the prompt for the number of throws on the text screen, the
// histogram's scale, then every throw with its display, its count and the
// updates of the table and the histogram; the program ends after the last.

#include "dice.h"

#include "crt.h"
#include "start.h"
#include "runtime.h"

std::int16_t throwCount = 0;
std::int16_t histogramScale = 0;
std::int16_t throwNumber = 0;
std::int16_t firstDie = 0;
std::int16_t secondDie = 0;
std::int16_t faceSum = 0;
std::int16_t sumCounts[kHighestSum + 1] = {};

static void WriteTitle() {
    ClrScr();
    TextBackground(2);  // green behind the title, the prompt and the echo
    GotoXY(25, 1);
    WriteLn("LANCIO SIMULTANEO DI DUE DADI");
}

// The entry starts on the first digit of the printed 200 and overwrites it;
// digits it does not reach stay on the screen. The rest of the typed line is
// dropped.
static void AskThrowCount() {
    do {
        GotoXY(18, 12);
        Write("introdurre il numero delle prove .......    ");
        Write(200);
        GotoXY(62, 12);
        ReadLn(throwCount);
    } while (throwCount < 200);
}

// About throwCount / 200 throws of a sum per pixel, so that a sum of
// probability p ends near 200 * p pixels, the height of its profile.
static void SetHistogramScale() {
    histogramScale = static_cast<std::int16_t>(Round(Real(throwCount) / Real(200)));
}

// 1 + the integer part of 6r: r = 0 gives 1, r just below 1 gives 6.
static std::int16_t ThrowDie() {
    return static_cast<std::int16_t>(Trunc(Random() * Real(6) + Real(1)));
}

// Blanks first, so that a shorter throw leaves nothing of a longer one.
static void ShowThrow() {
    GotoXY(60, 3);
    Write("            ");
    GotoXY(60, 3);
    Write(firstDie);
    Write("+");
    Write(secondDie);
    Write(" = ");
    Write(faceSum);
}

static void MakeThrow() {
    firstDie = ThrowDie();
    secondDie = ThrowDie();
    faceSum = static_cast<std::int16_t>(firstDie + secondDie);
    ShowThrow();
    ++sumCounts[faceSum];
    ShowExperimentalTable();
    DrawHistogramTick();
    ReportTrial({throwNumber, firstDie, secondDie, faceSum});
}

static void MainBlock() {
    Randomize();
    WriteTitle();
    AskThrowCount();
    SetHistogramScale();
    DrawDiceScreen();

    // An int counter, so that a loop up to 32767 cannot overflow.
    const int lastThrow = throwCount;
    for (int throwIndex = 1; throwIndex <= lastThrow; ++throwIndex) {
        throwNumber = static_cast<std::int16_t>(throwIndex);
        MakeThrow();
    }
    Halt(0);  // the last picture stays; no key is awaited
}

int main(int argc, char* argv[]) {
    return pc::run_program(argc, argv,
                           {.name = PC_PROGRAM_NAME,
                            .summary = PC_PROGRAM_SUMMARY,
                            .lesson = PC_PROGRAM_LESSON,
                            .data_columns = "throw,first,second,sum",
                            .seeds_from_clock = true},
                           MainBlock);
}
