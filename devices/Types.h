// Small value types shared by the game and its devices: colours, rectangles
// and the rounding rules the game's arithmetic relies on.
#pragma once

#include <cmath>
#include <cstdint>

// 0x00RRGGBB, as the canvas and the surface take it.
using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (TColor(r) << 16) | (TColor(g) << 8) | TColor(b);
}

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clNavy = RGBColor(0, 0, 128);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clGreen = RGBColor(0, 128, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);

// Left, top, right, bottom; right and bottom lie outside the rectangle.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Rectangles that only touch do not overlap.
inline bool OverlapRect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Nearest integer, a half going to the even neighbour (10.5 -> 10, 11.5 -> 12).
// Relies on the default floating-point rounding mode, which nothing changes:
// adding and taking away 1.5 * 2^52 leaves v rounded that way, without the
// library call that the collision tests would otherwise make millions of
// times a second.
inline int Round(double v) {
  constexpr double shift = 6755399441055744.0;
  if (v > -2147483648.0 && v < 2147483647.5) return static_cast<int>((v + shift) - shift);
  // Beyond the 32-bit range the result stays at its nearer end.
  return v < 0 ? -2147483647 - 1 : 2147483647;
}

// Toward zero.
inline int Trunc(double v) { return static_cast<int>(v); }
