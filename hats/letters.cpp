// The hat problem's letter rows: each friend and his hat bear the same
// capital letter. The hats are dealt once per run, the friends are drawn in a
// new order for every trial, and a trial succeeds when the rows agree.

#include "hats.h"

#include "crt.h"
#include "runtime.h"

LetterRow referenceLetters{};
LetterRow hatsRow{};
LetterRow friendsRow{};

void InitLetters() {
    for (int i = 1; i <= friendCount; ++i) referenceLetters[i] = static_cast<char>(64 + i);
}

// Exchanges every position with one drawn from itself to the end, so every
// order is equally likely. The last step cannot move anything but still takes
// its random number: a shuffle always uses exactly n of them.
void ShuffleLetters(const LetterRow& source, LetterRow& destination) {
    const int n = friendCount;
    for (int i = 1; i <= n; ++i) destination[i] = source[i];
    for (int i = 1; i <= n; ++i) {
        const Real r = Random();
        const int j = i + static_cast<std::int16_t>(Trunc(r * Real(n - i + 1)));
        const char kept = destination[i];
        destination[i] = destination[j];
        destination[j] = kept;
    }
}

// One letter every other column from column 13, on the row of a label.
static void ShowLetterRow(const LetterRow& row, int textRow) {
    for (int i = 1; i <= friendCount; ++i) {
        GotoXY(2 * i + 11, textRow);
        Write(row[i]);
    }
}

void DrawHatsRow() {
    ShuffleLetters(referenceLetters, hatsRow);
    ShowLetterRow(hatsRow, 6);
}

void DrawFriendsRow() {
    ShuffleLetters(referenceLetters, friendsRow);
    ShowLetterRow(friendsRow, 8);
}

void TestMatch() {
    bool success = true;
    int i = 1;
    while (i <= friendCount && success) {
        if (friendsRow[i] != hatsRow[i]) success = false;
        ++i;
    }
    if (!success) return;
    Delay(2000);  // the two equal rows stay on view before anything changes
    ++successCount;
    GotoXY(66, 6);
    Write(successCount);
    UpdateLevelLine();
}
