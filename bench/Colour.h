// The colour science of the bullet contrast measure: linear light, WCAG's
// brightness contrast, the simulated colour visions of Machado, Oliveira and
// Fernandes (2009), CIELAB and CIEDE2000.
#pragma once

#include <array>
#include <vector>

#include "devices/Types.h"

struct TLinear {
  double r = 0, g = 0, b = 0;
};

double ToLinear(int c);
TLinear Linear(TColor c);
double Luminance(const TLinear& c);
// WCAG's contrast of two relative luminances, (L1 + 0.05) / (L2 + 0.05).
double Contrast(double a, double b);

enum TVision { Full, Protan, Deutan, Tritan, Visions };
extern const char* const VisionNames[Visions];
// A colour as the vision sees it, in linear sRGB.
TLinear Seen(const TLinear& c, TVision v);

struct TLab {
  double L, a, b;
};
TLab Lab(const TLinear& c);
// CIEDE2000, as Sharma, Wu and Dalal (2005) set it out.
double DeltaE2000(const TLab& p, const TLab& q);
// Two pairs of Sharma, Wu and Dalal's table, so that a slip in the formula
// shows before any figure is believed.
bool DeltaE2000Holds();

// The mean of px[from, to).
TLinear Mean(const std::vector<TLinear>& px, std::size_t from, std::size_t to);
