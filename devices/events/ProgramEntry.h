// The program's entry as SDL wants it on each system: where the system
// starts a windowed program elsewhere than main (Windows' WinMain), SDL's
// own entry takes the command line, hands it on in UTF-8 and calls the
// program's main, which this header renames for it. Included by main.cpp
// alone.
#pragma once

#include <SDL_main.h>
