// The hat problem: friends get their hats back in random order, and a trial
// succeeds when every friend gets his own. This file is the run flow: the
// title, the two prompts, the trials with their counters, the final wait.

#include "hats.h"

#include "crt.h"
#include "kbd.h"
#include "start.h"
#include "runtime.h"

std::int16_t trialCount = 0;
std::int16_t friendCount = 0;
std::int16_t trialNumber = 0;
std::int16_t successCount = 0;

// Both prompts write themselves again at the same place until the value is in
// range; nothing is cleared, so an earlier entry may show through.
void AskTrialsAndFriends() {
    ClrScr();
    do {
        GotoXY(20, 8);
        Write("NUMERO DELLE PROVE... 100 -   ");
        Read(trialCount);
    } while (trialCount < 100 || trialCount > 32766);
    do {
        GotoXY(20, 10);
        Write("NUMERO DEGLI AMICI 3..14  ");
        Read(friendCount);
    } while (friendCount < 3 || friendCount > 14);
    ClrScr();
}

static void MainBlock() {
    ClrScr();
    GotoXY(30, 15);
    Write("IL PROBLEMA DEI CAPPELLI  caso 1 ");
    ReadKbd();  // any key goes on; which one does not matter

    AskTrialsAndFriends();
    DrawHatScreen();
    InitLetters();
    DrawHatsRow();
    ShowTheoreticalProbability();
    successCount = 0;
    lastLevel = 0;

    // An int counter, so that the loop cannot overflow a 16-bit variable.
    const int lastTrial = trialCount;
    for (int trial = 1; trial <= lastTrial; ++trial) {
        trialNumber = static_cast<std::int16_t>(trial);
        DrawFriendsRow();
        const std::int16_t successesBefore = successCount;
        TestMatch();  // on a match: the 2000 ms pause, the new count and the level line
        GotoXY(66, 4);
        Write(trialNumber);
        GotoXY(66, 8);
        const Real experimentalProbability = Real(successCount) / Real(trialNumber);
        Write(experimentalProbability, 1, 6);
        ReportTrial({trialNumber, successCount > successesBefore ? 1 : 0, successCount, {experimentalProbability, 6}});
    }

    // Wait for a key, and leave it unread.
    while (!KeyPressed()) {
    }
}

int main(int argc, char* argv[]) {
    return pc::run_program(argc, argv,
                           {.name = PC_PROGRAM_NAME,
                            .summary = PC_PROGRAM_SUMMARY,
                            .lesson = PC_PROGRAM_LESSON,
                            .data_columns = "trial,success,successes,experimental_probability"},
                           MainBlock);
}
