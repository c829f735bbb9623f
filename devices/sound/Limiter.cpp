#include "devices/sound/Limiter.h"

#include <algorithm>
#include <cmath>

TPeakLimiter::TPeakLimiter(int channels, int lookahead, double release)
    : channels(std::max(1, channels)),
      lookahead(std::max(1, lookahead)),
      releaseStep(1.0 - std::exp(-1.0 / std::max(1.0, release))),
      delayed(static_cast<std::size_t>(this->lookahead * this->channels), 0.0f),
      needed(static_cast<std::size_t>(this->lookahead + 1), 1.0f),
      held(static_cast<std::size_t>(this->lookahead + 1), 1.0),
      heldSum(this->lookahead + 1) {}

TPeakLimiter TPeakLimiter::ForRate(int rate, int channels) {
  const int lookahead = std::max(1, static_cast<int>(std::lround(rate * 0.0015)));
  return TPeakLimiter(channels, lookahead, rate * 0.050);
}

void TPeakLimiter::Process(float* samples, std::size_t frames) {
  const std::size_t window = needed.size();  // lookahead + 1
  for (std::size_t f = 0; f < frames; ++f) {
    float* x = samples + f * static_cast<std::size_t>(channels);
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(x[c]));
    const std::size_t w = frame % window;
    needed[w] = peak > 1.0f ? 1.0f / peak : 1.0f;
    // The frame put out now, lookahead frames old, is in every one of the
    // windows of the last lookahead + 1 minima: their mean is no more than
    // its own need, and moves by at most a window's share a frame.
    const double low = *std::min_element(needed.begin(), needed.end());
    heldSum += low - held[w];
    held[w] = low;
    if (w + 1 == window) {  // the running sum, exact again once a window
      heldSum = 0;
      for (double h : held) heldSum += h;
    }
    gain = std::min(heldSum / static_cast<double>(window), gain + (1.0 - gain) * releaseStep);
    // Back within a float's last bit of 1: untouched again.
    if (gain > 1.0 - 1e-8) gain = 1.0;

    float* out = delayed.data() + (frame % static_cast<std::size_t>(lookahead)) * static_cast<std::size_t>(channels);
    for (int c = 0; c < channels; ++c) {
      const float in = x[c];
      const float y = gain == 1.0 ? out[c] : static_cast<float>(out[c] * gain);
      x[c] = std::clamp(y, -1.0f, 1.0f);  // rounding's last bit, no more
      out[c] = in;
    }
    frame = (frame + 1) % (window * static_cast<std::size_t>(lookahead));
  }
}
