// The hat problem: the program-wide variables and the procedures that the
// main block (hats.cpp), the letter rows (letters.cpp) and the screen with
// its probability chart (chart.cpp) share.
#pragma once

#include <array>
#include <cstdint>

// Run flow and input (hats.cpp).
extern std::int16_t trialCount;    // trials to run, 100 to 32766
extern std::int16_t friendCount;   // friends and hats (n), 3 to 14
extern std::int16_t trialNumber;   // the trial under way, from 1
extern std::int16_t successCount;  // trials in which every friend got his own hat

void AskTrialsAndFriends();

// Letter rows (letters.cpp): positions 1 to 14, position 0 unused.
constexpr int kMaxFriends = 14;
using LetterRow = std::array<char, kMaxFriends + 1>;

extern LetterRow referenceLetters;  // A, B, C, ... in order; source of every shuffle
extern LetterRow hatsRow;           // the hats as handed back, dealt once per run
extern LetterRow friendsRow;        // the friends' order of the trial under way

void InitLetters();
void ShuffleLetters(const LetterRow& source, LetterRow& destination);
void DrawHatsRow();
void DrawFriendsRow();
void TestMatch();

// Screen and chart (chart.cpp).
extern std::int16_t lastLevel;  // height above the chart's baseline of the last level line

void DrawHatScreen();
void ShowTheoreticalProbability();
void UpdateLevelLine();
