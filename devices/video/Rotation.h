// The picture turned a quarter for a monitor on its side: the window shows
// the 650 x 490 picture, overlays and all, turned 90 or 270 degrees
// clockwise, 490 x 650 at each whole scale. The game never learns it: it
// draws upright, and its input is read as before (up is still up in the
// game, which is up on the monitor turned).
#pragma once

#include <cstdint>
#include <functional>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

// The size the window shows at scale 1: the picture's, or turned.
int TurnedWidth(int rotation);
int TurnedHeight(int rotation);

// Copies a w x h picture of 32-bit pixels into dst turned clockwise by
// rotation (90 or 270), each of its pixels a scale x scale square there:
// dst takes h * scale pixels across and w * scale down. Pitches are in
// pixels.
void CopyTurned(const std::uint32_t* src, int srcPitch, int w, int h, std::uint32_t* dst, int dstPitch,
                int rotation, int scale);

// Through a renderer: draw paints the upright picture and its overlays
// into target (a render target of the picture's size times prescale, drawn
// at that scale), which then goes onto the renderer's output turned (0:
// upright) to cover the rectangle onto. False, with nothing drawn, where
// the renderer cannot draw into a texture.
bool RenderTurned(SDL_Renderer* renderer, SDL_Texture* target, int rotation, int prescale, const SDL_Rect& onto,
                  const std::function<void()>& draw);
