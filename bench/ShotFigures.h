// What the bullet contrast measure finds of each enemy shot in flight on a
// picture: its place, its size and how it stands out from the ring of
// pixels around it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bench/Colour.h"
#include "shell/UnitForm.h"

constexpr int FieldWidth = 480, FieldHeight = SurfaceHeight;

// An enemy shot as drawn: its sprite, its place and its pattern.
struct TShotView {
  const TImageSprite* sprite;
  int x, y, pattern;
  bool beam;
};
// Shots in flight (patterns 0 to 2; 3 to 6 are their bursts) that show on
// the playfield.
std::vector<TShotView> ShotsInFlight(const TForm1& form);

struct TShotFigures {
  int point = 0;
  std::uint32_t seed = 0;
  long frame = 0;
  bool beam = false;
  int cx = 0, cy = 0, w = 0, h = 0;  // the shot's centre and size, on the picture
  int pixels = 0;
  double ringLuminance = 0;
  double contrast = 0, meanContrast = 0;  // of its better third; of its mean colour
  std::array<double, Visions> difference{}, meanDifference{};
};

// The shots in flight of the picture just drawn, measured. A shot of which
// less than half shows, under a sprite drawn over it (a boss, the ship), is
// left out and counted in hidden: what hides it is the game's order of
// drawing, not its picture.
std::vector<TShotFigures> Measure(const TForm1& form, const TDirectDrawSurface& picture, int* hidden = nullptr);
