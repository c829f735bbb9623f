// The last stage of the sound mix. The game's effects are mixed in floating
// point, where overlapping ones may add up past full scale; this stage
// lowers the gain just enough, just in time, that the output never goes
// past it, and lets it back up slowly, so that nothing clicks. A stretch of
// sound that stays within full scale, one effect alone among them, passes
// through untouched, only a moment later.
#pragma once

#include <cstddef>
#include <vector>

class TPeakLimiter {
 public:
  // channels: samples per frame, interleaved. lookahead: frames (1 or
  // more) the output lags the input, in which the gain comes down before a
  // peak; release: frames in which the gain goes most of the way (63 %)
  // back up.
  TPeakLimiter(int channels, int lookahead, double release);

  // The limiter of the game's mix at rate frames a second: a look-ahead of
  // about 1.5 ms and a release of 50 ms.
  static TPeakLimiter ForRate(int rate, int channels = 2);

  // Works in place on frames * channels interleaved samples: each sample
  // out is the sample that came in Delay() frames before, times the gain.
  // Calls may cut the stream anywhere.
  void Process(float* samples, std::size_t frames);

  int Delay() const { return lookahead; }
  // The gain applied to the frame last put out (1 when untouched).
  double Gain() const { return gain; }

 private:
  int channels, lookahead;
  double releaseStep;  // share of the way back to 1 per frame
  std::size_t frame = 0;        // frames taken in, modulo the rings' lengths
  std::vector<float> delayed;   // the last lookahead frames of input
  std::vector<float> needed;    // the gains the last lookahead + 1 frames' peaks need
  std::vector<double> held;     // the last lookahead + 1 minima of needed
  double heldSum = 0;
  double gain = 1;
};
