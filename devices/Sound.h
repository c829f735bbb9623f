// The sound device. The game asks it to start a wave; it plays the wave on
// a free voice of that wave, or a new one, so that repeated plays
// overlap. It also notes which sounds were started, for traces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// A sound as the device knows it: its name, the WAV file as carried, and
// its samples decoded.
class TWave {
 public:
  // Decodes the file; throws std::runtime_error naming what when it cannot,
  // or when the sound is not 8-bit unsigned mono PCM.
  TWave(std::string name, std::span<const std::uint8_t> file, const std::string& what);
  virtual ~TWave() = default;
  TWave(const TWave&) = delete;
  TWave& operator=(const TWave&) = delete;

  const std::string Name;
  const std::span<const std::uint8_t> File;
  int SampleRate = 0;
  std::vector<std::uint8_t> Samples;  // 8-bit unsigned, mono
};

// The sound device: SDL_mixer's (devices/sound/SdlSound.h) or the headless
// one, which plays nothing (devices/sound/HeadlessSound.h).
class TDXSound {
 public:
  virtual ~TDXSound() = default;

  // True when the device opened; the game plays nothing otherwise.
  bool Initialized = false;

  void Play(TWave& wave);

  // Names of the sounds started since the last call.
  std::vector<std::string> TakeStarted() { return std::exchange(started, {}); }

  // Every voice stops where it is, and goes on from there: the program
  // around the game pauses, not the game.
  virtual void SetPaused(bool on) = 0;

  // While quiet no voice starts, but what the game starts is noted as
  // ever: a replay run on to a chosen frame is silent on the way, and its
  // trace still names each frame's sounds.
  void SetQuiet(bool on) { quiet = on; }
  bool Quiet() const { return quiet; }

  // How loud what plays is, from 0 (silent) to 100 (as the sounds were
  // made): the player's, never the game's, which starts its sounds alike
  // at any volume.
  virtual void SetVolume(int percent) { volume = percent; }
  int Volume() const { return volume; }

 protected:
  // Starts one voice of the wave.
  virtual void StartVoice(TWave& wave) = 0;

 private:
  std::vector<std::string> started;
  bool quiet = false;
  int volume = 100;
};

// The gain of a volume from 0 to 100: 0 is silence, and each tenth of the
// way is 3 dB, a step the ear hears at any loudness (10 is about a
// twentieth of the full level, 50 a sixth).
double VolumeGain(int percent);
