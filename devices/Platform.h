#pragma once

#include <string>

// What the operating systems do differently, kept in one place.

// Windows starts the game without a console, as players expect from a game
// started from Explorer; run from a command prompt, --help, --version and
// --trace - still print there. Standard output is binary everywhere, so a
// trace written to it has the same bytes on every system. Call first thing.
void PrepareStandardStreams();

// Whether a window run can find a screen. On Linux and the BSDs SDL finds it
// through DISPLAY (X11) or WAYLAND_DISPLAY; with neither, and no video
// driver chosen by the user (SDL_VIDEODRIVER), it would fall back to a
// driver that shows nothing, after warnings of its own, and the game would
// play unseen. Elsewhere there is always a screen.
bool DisplayExpected();

// Moves FROM over TO in one step, replacing TO if it exists. False on failure.
bool ReplaceFileWith(const std::string& from, const std::string& to);
