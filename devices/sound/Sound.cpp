#include "devices/Sound.h"

#include <SDL.h>

#include <cmath>
#include <stdexcept>

TWave::TWave(std::string name, std::span<const std::uint8_t> file, const std::string& what)
    : Name(std::move(name)), File(file) {
  SDL_AudioSpec format;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &format, &buf, &len))
    throw std::runtime_error("cannot decode sound " + what + ": " + SDL_GetError());
  const bool pcm8mono = format.format == AUDIO_U8 && format.channels == 1;
  Samples.assign(buf, buf + len);
  // The format is judged only after SDL's buffer is freed, so the throw below leaks nothing.
  SDL_FreeWAV(buf);
  if (!pcm8mono) throw std::runtime_error("sound " + what + " is not 8-bit unsigned mono PCM");
  SampleRate = format.freq;
}

void TDXSound::Play(TWave& wave) {
  if (!Initialized) return;
  // Noted even when quiet, which only holds back the voice.
  started.push_back(wave.Name);
  if (!quiet) StartVoice(wave);
}

double VolumeGain(int percent) {
  if (percent <= 0) return 0;
  if (percent >= 100) return 1;
  return std::pow(10.0, (percent - 100) / 10.0 * 3.0 / 20.0);
}
