// The language runtime: text output, integer input, the random generator and
// program end, as the programs call them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "real6.h"
#include "trial.h"

using pc::Real;

// Text output at the cursor (on a graphics screen as text on that screen).
void Write(std::string_view text);
void Write(char c);
// An integer in minimal width.
void Write(std::int32_t n);
// A real with field width and decimals.
void Write(Real x, int width, int decimals);
// A line end (carriage return and line feed), after the text if any.
void WriteLn();
void WriteLn(std::string_view text);

// Reads the next integer of the typed line input (more lines as needed) and
// keeps its low 16 bits; what follows it on the line stays for the next read.
void Read(std::int16_t& value);
// The same, then drops the rest of the line.
void ReadLn(std::int16_t& value);

// The generator's 32-bit state, 0 when a program starts.
extern std::uint32_t RandSeed;
// One step of the generator: a real in [0, 1).
Real Random();
// Seeds the generator from the time of day.
void Randomize();

// The integer part of x, and x rounded to the nearest integer (halves away
// from zero), each as the low 32 bits of the exact integer.
std::int32_t Trunc(Real x);
std::int32_t Round(Real x);

// Tells the platform that a trial is over, after the trial's last output:
// the values of its row. Nothing changes on screen or in program time.
void ReportTrial(std::initializer_list<pc::TrialValue> row);

// Ends the program with `code`, leaving the screen as it is.
[[noreturn]] void Halt(int code = 0);
