// A plain copy between 32-bit surfaces of one format, row by row with the C
// library's copy: the pictures without a transparent colour and the texts.
#pragma once

#include <SDL.h>

// Copies the rectangle src of from to (x, y) on to, clipped as SDL_BlitSurface
// clips (to the source, then to the target's clip rectangle).
void CopyPixels(SDL_Surface* from, SDL_Rect src, SDL_Surface* to, int x, int y);
