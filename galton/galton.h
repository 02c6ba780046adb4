// The Galton board: the program-wide variables and the procedures that the
// run flow (galton.cpp), the board (board.cpp), the fall of a ball into its
// bin (ball_fall.cpp) and the final polygon (polygon.cpp) share.
#pragma once

#include <cstdint>

constexpr int kBins = 8;    // bins 1 to 8, under the eighth row of pins
constexpr int kLevels = 8;  // ball positions 1 to 8, one per row of pins

// Run flow (galton.cpp).
extern std::int16_t ballCount;              // balls of the run; 500 before the entry, then 1 to 1499
extern std::int16_t ballNumber;             // the ball now falling, from 1
extern std::int16_t binCounts[kBins + 1];   // balls settled so far in each bin
extern std::int16_t binIndex;               // the current ball's bin (and the loop index that clears the counts)

// Board (board.cpp).
void DrawBoard();

// The falling ball (ball_fall.cpp).
extern std::int16_t ballX[kLevels + 1];  // position of the ball at each level
extern std::int16_t ballY[kLevels + 1];
extern std::int16_t level;               // the deflection being made, 1 to 7

// Lets ball number ballNumber fall through the pins and settle in its bin.
void DropBall();

// The end of the run (polygon.cpp).
void DrawFrequencyPolygon();
