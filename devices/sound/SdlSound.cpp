#include "devices/sound/SdlSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Without a sound card, ALSA writes eight lines of its own to stderr while
// SDL looks for a device; one line of ours says what matters. SDL loads
// ALSA itself, so its error handler is reached the same way.
#if defined(__linux__)
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietSoundLibraries() {
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
#if defined(__linux__)
  static void* alsa = SDL_LoadObject("libasound.so.2");  // kept loaded: the handler must stay
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (alsa)
    if (auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler")))
      set(SilentAlsaError);
#endif
}

// SDL hands out device ids from a small table; the mixer does not say which
// one it opened.
constexpr SDL_AudioDeviceID AudioDeviceIds = 64;

std::vector<SDL_AudioDeviceID> OpenAudioDevices() {
  std::vector<SDL_AudioDeviceID> open;
  for (SDL_AudioDeviceID id = 1; id < AudioDeviceIds; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) open.push_back(id);
  return open;
}

}  // namespace

TSdlSound::TSdlSound() {
  QuietSoundLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fputs("zephra: no sound device: playing silent\n", stderr);
    return;
  }
  const std::vector<SDL_AudioDeviceID> before = OpenAudioDevices();
  if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::fputs("zephra: no sound device: playing silent\n", stderr);
    return;
  }
  // The mixer's device is the one that was not open before.
  for (SDL_AudioDeviceID id : OpenAudioDevices())
    if (std::find(before.begin(), before.end(), id) == before.end()) device = id;
  allocatedChannels = Mix_AllocateChannels(16);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_F32SYS && channels > 0) {
    mixChannels = channels;
    limiter = std::make_unique<TPeakLimiter>(TPeakLimiter::ForRate(rate, channels));
    Mix_SetPostMix(Limit, this);
  }
  Initialized = true;
  SDL_AddEventWatch(WatchDevice, this);
}

void TSdlSound::SetPaused(bool on) {
  if (!Initialized) return;
  if (on) Mix_Pause(-1);
  else Mix_Resume(-1);
}

void TSdlSound::SetVolume(int percent) {
  TDXSound::SetVolume(percent);
  if (Initialized) Mix_MasterVolume(static_cast<int>(std::lround(VolumeGain(percent) * MIX_MAX_VOLUME)));
}

TSdlSound::~TSdlSound() {
  SDL_DelEventWatch(WatchDevice, this);
  Close();
}

int TSdlSound::WatchDevice(void* self, SDL_Event* e) {
  // An output that was never opened goes with `which` 0 (a headset
  // unplugged, a monitor switched off); only the mixer's own counts. Were its
  // id unknown, any opened output would be the mixer's: nothing else opens one.
  auto* sound = static_cast<TSdlSound*>(self);
  if (e->type == SDL_AUDIODEVICEREMOVED && !e->adevice.iscapture && e->adevice.which != 0 &&
      (sound->device == 0 || e->adevice.which == sound->device))
    sound->lost = true;
  return 0;
}

void TSdlSound::Limit(void* self, std::uint8_t* stream, int bytes) {
  auto* sound = static_cast<TSdlSound*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * static_cast<std::size_t>(sound->mixChannels));
  sound->limiter->Process(reinterpret_cast<float*>(stream), frames);
}

void TSdlSound::Close() {
  if (!Initialized) return;
  Initialized = false;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [wave, v] : voices)
    if (v.chunk) Mix_FreeChunk(v.chunk);
  voices.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TSdlSound::StartVoice(TWave& wave) {
  if (lost) {
    // A lost device never ends its voices, so every sound would take a new
    // one: stop here and play silent.
    Close();
    std::fprintf(stderr, "zephra: sound device lost: playing silent\n");
    return;
  }
  Voices& v = voices[wave.File.data()];
  if (!v.chunk) {
    SDL_RWops* rw = SDL_RWFromConstMem(wave.File.data(), static_cast<int>(wave.File.size()));
    v.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!v.chunk) return;
  }
  int channel = -1;
  for (int c : v.channels)
    if (!Mix_Playing(c)) {
      channel = c;
      break;
    }
  if (channel < 0) {
    // No free voice of this sound: add one. There is no limit.
    if (usedChannels >= allocatedChannels) allocatedChannels = Mix_AllocateChannels(allocatedChannels * 2);
    channel = usedChannels++;
    v.channels.push_back(channel);
  }
  Mix_PlayChannel(channel, v.chunk, 0);
}
