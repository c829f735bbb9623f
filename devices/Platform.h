#pragma once

#include <string>

// What the operating systems do differently, kept in one place.

// Windows starts the game without a console, as players expect from a game
// started from Explorer; run from a command prompt, --help, --version and
// --trace - still print there. Standard output is binary everywhere, so a
// trace written to it has the same bytes on every system. Call first thing.
void PrepareStandardStreams();

// Moves FROM over TO in one step, replacing TO if it exists. False on failure.
bool ReplaceFileWith(const std::string& from, const std::string& to);
