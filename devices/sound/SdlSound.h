// The sound device through SDL_mixer: each sound plays on a free voice of
// its own, or a new one, so that repeated plays overlap.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "devices/sound/Limiter.h"
#include "devices/Sound.h"

union SDL_Event;
struct Mix_Chunk;

class TSdlSound final : public TDXSound {
 public:
  // Opens the device; Initialized stays false when there is none, and one
  // line says so. A device lost later (unplugged, or its output failing)
  // leaves the game silent, with one line as well.
  TSdlSound();
  ~TSdlSound() override;
  void SetPaused(bool on) override;
  // Through the mixer's own master volume, in front of the limiter.
  void SetVolume(int percent) override;

 protected:
  void StartVoice(TWave& wave) override;

 private:
  static int WatchDevice(void* self, SDL_Event* e);
  static void Limit(void* self, std::uint8_t* stream, int bytes);
  void Close();

  // The effects are mixed in floating point, where overlapping ones may
  // pass full scale, and brought under it here, on SDL's audio thread.
  std::unique_ptr<TPeakLimiter> limiter;
  int mixChannels = 2;

  // The output device the mixer opened; 0 when it could not be told.
  std::uint32_t device = 0;
  // Set from SDL's audio thread, acted on by the game's.
  std::atomic<bool> lost{false};
  // By the sound's bytes, which the program carries: the same sound of
  // every form made (a replay gone back makes a form anew) is loaded once
  // and plays on the same voices.
  struct Voices {
    Mix_Chunk* chunk = nullptr;
    std::vector<int> channels;
  };
  std::map<const std::uint8_t*, Voices> voices;
  int allocatedChannels = 0;
  int usedChannels = 0;
};
