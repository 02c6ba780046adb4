// Two dice thrown together: the program-wide variables and the procedures
// that the run flow (dice.cpp), the fixed screen (dice_screen.cpp) and the
// updates after every throw (experiment.cpp) share.
#pragma once

#include <cstdint>

#include "runtime.h"

// Run flow and throws (dice.cpp). Arrays are indexed by the sum, 2 to 12.
constexpr int kLowestSum = 2;
constexpr int kHighestSum = 12;

extern std::int16_t throwCount;      // throws entered at the prompt, 200 to 32767
extern std::int16_t histogramScale;  // throws of one sum per pixel of histogram height
extern std::int16_t throwNumber;     // the throw under way, from 1
extern std::int16_t firstDie;        // faces of the throw under way, 1 to 6
extern std::int16_t secondDie;
extern std::int16_t faceSum;         // firstDie + secondDie
extern std::int16_t sumCounts[kHighestSum + 1];  // throws so far of every sum

// Fixed screen (dice_screen.cpp).
extern Real waysForSum[kHighestSum + 1];  // results of two dice, of 36, giving the sum

void DrawDiceScreen();

// Updates after every throw (experiment.cpp).
void ShowExperimentalTable();
void DrawHistogramTick();

// Where the two table blocks put sum s: the sums 2 to 6 in the left box, one
// row per sum from row 6; the sums 7 to 12 in the right box, 43 columns
// further right and from row 5.
inline int RowOfSum(int s) { return s <= 6 ? s + 4 : s - 2; }
inline int LabelColumn(int s) { return s <= 6 ? 5 : 48; }
inline int TheoreticalColumn(int s) { return s <= 6 ? 18 : 61; }
inline int ExperimentalColumn(int s) { return s <= 6 ? 26 : 69; }
