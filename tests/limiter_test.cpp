// The last stage of the sound mix: overlapping effects never go past full
// scale, one effect alone passes exactly as it came, and the gain never
// jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "assets/Assets.h"
#include "devices/sound/Limiter.h"
#include "devices/sound/SdlSound.h"
#include "devices/Sound.h"
#include "tests/ScopedEnv.h"

namespace {

constexpr int Rate = 44100;

// A mono sound as the mixer has it: 8-bit unsigned samples as floats of
// -1..1 (the mixer plays them at its own rate; the limiter does not care).
std::vector<float> Floats(const std::vector<std::uint8_t>& u8) {
  std::vector<float> out;
  for (std::uint8_t s : u8) out.push_back((static_cast<int>(s) - 128) / 128.0f);
  return out;
}

// The game's five sounds, and a burst that reaches full scale exactly.
std::vector<std::vector<float>> Effects() {
  TDXWaveList list;
  LoadWaveList1(list);
  std::vector<std::vector<float>> effects;
  for (int i = 0; i < list.Items.Count(); ++i) effects.push_back(Floats(list.Items[i].Samples));
  std::vector<float> burst(8000);
  std::mt19937 r(7);
  for (std::size_t i = 0; i < burst.size(); ++i)
    burst[i] = static_cast<float>(std::sin(i * 0.05) * std::exp(-static_cast<double>(i) / 3000) +
                                  0.2 * (r() % 1000 / 1000.0 - 0.5));
  float peak = 0;
  for (float s : burst) peak = std::max(peak, std::fabs(s));
  for (float& s : burst) s /= peak;
  effects.push_back(burst);
  return effects;
}

// Stereo frames of a mix of mono sounds, each starting at its offset.
std::vector<float> Mix(const std::vector<std::pair<const std::vector<float>*, std::size_t>>& parts,
                       std::size_t frames) {
  std::vector<float> out(frames * 2, 0.0f);
  for (const auto& [sound, at] : parts)
    for (std::size_t i = 0; i < sound->size() && at + i < frames; ++i) {
      out[2 * (at + i)] += (*sound)[i];
      out[2 * (at + i) + 1] += (*sound)[i];
    }
  return out;
}

float Peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float p = 0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

TEST(Limiter, TheGamesLimiterLooksAheadAMillisecondAndAHalf) {
  EXPECT_EQ(TPeakLimiter::ForRate(Rate).Delay(), 66);
  EXPECT_EQ(TPeakLimiter::ForRate(22050).Delay(), 33);
}

TEST(Limiter, OneEffectAlonePassesExactlyAsItCame) {
  const auto effects = Effects();
  EXPECT_EQ(Peak(effects.back()), 1.0f);  // the burst is at full scale
  for (std::size_t e = 0; e < effects.size(); ++e) {
    SCOPED_TRACE(e);
    TPeakLimiter limiter = TPeakLimiter::ForRate(Rate);
    const std::size_t delay = static_cast<std::size_t>(limiter.Delay());
    const std::size_t frames = effects[e].size() + delay;
    const std::vector<float> in = Mix({{&effects[e], 0}}, frames);
    std::vector<float> out = in;
    limiter.Process(out.data(), frames);
    for (std::size_t i = 0; i < 2 * delay; ++i) ASSERT_EQ(out[i], 0.0f);
    for (std::size_t i = 2 * delay; i < out.size(); ++i) ASSERT_EQ(out[i], in[i - 2 * delay]) << i;
  }
}

TEST(Limiter, EightOverlappedNeverPassFullScaleAndOneAloneAfterwardsIsUntouched) {
  const auto effects = Effects();
  // The loudest of the game's sounds and a full-scale burst, eight in all
  // within 4 ms; then, two seconds later, the burst once alone.
  const std::vector<float>* loudest = &effects[0];
  for (std::size_t e = 0; e + 1 < effects.size(); ++e)
    if (Peak(effects[e]) > Peak(*loudest)) loudest = &effects[e];
  std::vector<std::pair<const std::vector<float>*, std::size_t>> parts;
  for (int k = 0; k < 8; ++k) parts.push_back({k % 2 ? loudest : &effects.back(), static_cast<std::size_t>(k) * 23});
  const std::size_t alone = 2 * Rate;
  parts.push_back({&effects.back(), alone});
  const std::size_t frames = alone + effects.back().size() + 100;
  const std::vector<float> in = Mix(parts, frames);
  ASSERT_GT(Peak(in, 0, 2 * alone), 3.5f);  // without the limiter: far past full scale

  for (std::size_t block : {std::size_t(1024), std::size_t(1), std::size_t(0)}) {
    SCOPED_TRACE(block);
    TPeakLimiter limiter = TPeakLimiter::ForRate(Rate);
    std::vector<float> out = in;
    // The mixer hands the stream over in blocks of its own size; the cuts
    // change nothing.
    std::mt19937 r(3);
    for (std::size_t at = 0; at < frames;) {
      const std::size_t n = std::min(frames - at, block ? block : 1 + r() % 3000);
      limiter.Process(out.data() + 2 * at, n);
      at += n;
    }
    EXPECT_LE(Peak(out), 1.0f);
    // Loud stays loud: the overlap reaches full scale, no more.
    EXPECT_GT(Peak(out, 0, 2 * alone), 0.99f);
    const std::size_t d = static_cast<std::size_t>(limiter.Delay());
    for (std::size_t i = 2 * alone; i + 2 * d < out.size(); ++i) ASSERT_EQ(out[i + 2 * d], in[i]) << i;
  }
}

// The gain falls within the look-ahead, a window's share a frame at most,
// and climbs back slowly: a loud stretch is turned down without a click.
TEST(Limiter, TheGainNeverJumps) {
  TPeakLimiter limiter(2, 64, 2205.0);
  const std::size_t frames = 30000;
  std::vector<float> in(2 * frames);
  auto level = [](std::size_t i) { return i < 2000 ? 0.5f : i < 4000 ? 4.0f : i < 4005 ? 2.0f : 0.5f; };
  for (std::size_t i = 0; i < frames; ++i) in[2 * i] = in[2 * i + 1] = level(i);
  std::vector<float> out = in;
  limiter.Process(out.data(), frames);
  double last = 1.0, lowest = 1.0;
  for (std::size_t i = 64; i < frames; ++i) {
    const double gain = out[2 * i] / in[2 * (i - 64)];
    EXPECT_LE(last - gain, (1.0 - 0.25) / 65 + 1e-6) << i;  // down: at most a window's share
    EXPECT_LE(gain - last, 1.0 / 2205 + 1e-6) << i;          // up: no faster than the release
    EXPECT_LE(std::fabs(out[2 * i]), 1.0f) << i;
    lowest = std::min(lowest, gain);
    last = gain;
  }
  EXPECT_NEAR(lowest, 0.25, 1e-6);
  EXPECT_GT(last, 0.99);  // back up by the end
}

// A sound as the mixer plays it: converted by SDL to the device's float
// stereo at its rate.
std::vector<float> AsMixed(const TWave& wave, int rate) {
  SDL_AudioCVT cvt;
  SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, wave.SampleRate, AUDIO_F32SYS, 2, rate);
  std::vector<Uint8> data(wave.Samples.size() * static_cast<std::size_t>(cvt.len_mult));
  std::copy(wave.Samples.begin(), wave.Samples.end(), data.begin());
  cvt.buf = data.data();
  cvt.len = static_cast<int>(wave.Samples.size());
  if (cvt.needed) SDL_ConvertAudio(&cvt);
  const auto* f = reinterpret_cast<const float*>(data.data());
  return std::vector<float>(f, f + (cvt.needed ? cvt.len_cvt : cvt.len) / 4);
}

// The sound device's own mix, written by SDL's disk driver: the power-up
// sound alone, then eight explosions at once.
TEST(Limiter, TheSoundDeviceMixesUnderFullScale) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("zephra-mix-" + std::to_string(getpid()) + ".raw")).string();
  TDXWaveList waves;
  LoadWaveList1(waves);
  TWave& powerUp = waves.Items[2];
  TWave& blast = waves.Items[1];
  ASSERT_EQ(powerUp.Name, "PowerUp");
  ASSERT_EQ(blast.Name, "爆発");
  {
    TScopedEnv driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", file), pace("SDL_DISKAUDIODELAY", "5");
    ASSERT_EQ(SDL_Init(0), 0);
    {
      TSdlSound sound;
      if (!sound.Initialized) {
        SDL_Quit();
        GTEST_SKIP() << "this SDL has no disk sound driver (the Windows and browser builds leave it out)";
      }
      int rate = 0, channels = 0;
      Uint16 format = 0;
      ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));
      ASSERT_EQ(rate, Rate);
      auto playOut = [] {
        while (Mix_Playing(-1) > 0) SDL_Delay(5);
        SDL_Delay(100);  // some silence after it
      };
      sound.Play(powerUp);
      playOut();
      for (int k = 0; k < 8; ++k) sound.Play(blast);
      playOut();
    }
    SDL_Quit();
  }
  std::ifstream f(file, std::ios::binary);
  std::vector<float> mix;
  for (float v; f.read(reinterpret_cast<char*>(&v), sizeof v);) mix.push_back(v);
  f.close();
  std::filesystem::remove(file);

  // The two stretches of sound, apart by their silence.
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    if (mix[i] == 0.0f) continue;
    if (parts.empty() || i > parts.back().second + 2000) parts.push_back({i, i});
    parts.back().second = i;
  }
  ASSERT_EQ(parts.size(), 2u);
  // Alone, the sound exactly as the mixer made it: as loud as ever.
  const std::vector<float> alone = AsMixed(powerUp, Rate);
  std::size_t first = 0;
  while (alone[first] == 0.0f) ++first;
  ASSERT_GE(parts[0].first, first);
  const std::size_t at = parts[0].first - first;
  for (std::size_t i = 0; i < alone.size(); ++i) ASSERT_EQ(mix[at + i], alone[i]) << i;
  // Eight at once: up to full scale, and no more.
  const float eight = Peak(mix, parts[1].first, parts[1].second + 1);
  EXPECT_LE(eight, 1.0f);
  EXPECT_GT(eight, 0.99f);
}

}  // namespace
