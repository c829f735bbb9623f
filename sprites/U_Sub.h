// Script lines and aiming: the small helpers that the stage script and the
// enemies' own scripts share.
#pragma once

#include <array>
#include <string>

using TLineFields = std::array<std::string, 5>;

// Cuts a script line into five comma-separated fields: field 0 is the word.
// Blank, one-character and "//" lines give five empty fields; the field
// that takes the rest of the line keeps its leading blanks; anything after
// the fifth comma is dropped.
void SplitLine(const std::string& line, TLineFields& fields);

// A whole number in decimal with an optional sign, leading blanks skipped;
// Default when the text is empty or not a 32-bit integer.
int StrToIntDef(const std::string& text, int Default);

// The angle of the vector (X, Y) in radians, -pi..pi; 0 for (0, 0).
long double GetAngle(long double Y, long double X);
// A velocity of length 4 from (x1, y1) toward (x2, y2).
double GetAimX(double x1, double y1, double x2, double y2);
double GetAimY(double x1, double y1, double x2, double y2);
