// Where and how large the window shows the picture. A screen that holds
// the picture a whole number of times over (or within 5 % of it) gets sharp
// squares; any other gets the largest size that fits, drawn at the next
// whole scale and scaled down smoothly, so that each of the picture's edges
// blurs by one screen pixel at most and nothing is cut off. The player may
// keep whole squares only (TScaling::Whole), as the page's "Whole pixels".
#pragma once

#include <cstdint>
#include <vector>

#include "devices/Window.h"

struct SDL_Surface;

struct TPictureFit {
  int X = 0, Y = 0, W = 0, H = 0;  // the picture's rectangle on the output
  int Prescale = 1;                // whole squares of this size first...
  bool Smooth = false;             // ...then smoothly to W x H; else W x H is Prescale times the picture
};

// The picture of picW x picH on an output of outW x outH, centred.
TPictureFit FitPicture(int outW, int outH, int picW, int picH, TScaling scaling);

// The window's size for --scale wanted on a screen whose usable area is
// usableW x usableH: wanted times the picture where that fits, else the
// largest picture that fits (whole squares only where the player keeps
// them), and never smaller than the picture itself.
struct TWindowFit {
  int W = 0, H = 0;
  bool Fits = true;  // false: less than wanted
  double Scale = 1;  // how many times the picture's size the window is
};
TWindowFit FitWindow(int wanted, int picW, int picH, int usableW, int usableH, TScaling scaling);

// The picture scaled onto a rectangle of an output with the same 32-bit
// pixel format, as if each pixel were made a prescale x prescale square
// first and that picture were then scaled to dw x dh with bilinear
// filtering, but in one pass: most of the output is copied, and only the
// row and column where two squares meet is blended. Its tables are kept for
// the sizes of the last call.
class TSharpScaler {
 public:
  TSharpScaler() = default;
  TSharpScaler(const TSharpScaler&) = delete;
  TSharpScaler& operator=(const TSharpScaler&) = delete;
  ~TSharpScaler();

  // The picture's surface onto the fit's rectangle of out, whose pixels may
  // be of another 32-bit format (through SDL's conversion) or fewer bits.
  void ScaleSurface(SDL_Surface* picture, SDL_Surface* out, const TPictureFit& fit);
  // Pitches are in pixels; the picture is 2 x 2 pixels or more. With
  // swapRedBlue the output gets red and blue the other way round.
  void Scale(const std::uint32_t* src, int srcPitch, int w, int h, std::uint32_t* dst, int dstPitch, int dw, int dh,
             int prescale, bool swapRedBlue = false);

 private:
  // An output column's (or row's) sample: Weight 256ths of the source's
  // pixel From + 1, the rest of pixel From.
  struct TTaps {
    std::vector<int> From;
    std::vector<std::uint32_t> Weight;  // in both 16-bit lanes of a pixel
  };
  static void Sample(TTaps& taps, int from, int to, int prescale);
  void Across(const std::uint32_t* src, std::uint32_t* out) const;
  // The source row, scaled across, from the two kept.
  const std::uint32_t* Row(const std::uint32_t* src, int srcPitch, int y);

  int w = 0, h = 0, dw = 0, dh = 0, prescale = 0;
  TTaps columns, rows;
  std::vector<std::uint32_t> kept[2];
  int keptRow[2] = {-1, -1};
  int nextKept = 0;
  bool swapRedBlue = false;
  SDL_Surface* staging = nullptr;  // for an output whose pixels are not the picture's
};
