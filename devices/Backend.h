// Picks the backend: the SDL one (a window, SDL_mixer, keyboard and
// joysticks) or the headless one (a memory surface, a sound recorder that
// counts as open, no input devices), and makes its devices.
#pragma once

#include <memory>

#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/SdlBackend.h"
#include "devices/Sound.h"

struct TBackendOptions {
  bool Headless = false;
  bool Mute = false;          // the window opens, the sound device does not
  TWindowOptions Window;
  bool AlwaysDraw = false;    // draw even while minimised, as replays do
  bool KeepLastFlip = false;  // for a screenshot at the end
  bool LiveInput = true;      // the window's keyboard and joysticks are read
  TSettings Keys = DefaultSettings();  // the player's keys and pad buttons
  const char* Caption = "";
  const char* FontFace = "";  // checked before anything opens
};

class TDevices {
 public:
  // Throws std::runtime_error with a one-line reason when SDL, the font or
  // the window cannot be had. A missing sound device is not an error.
  explicit TDevices(const TBackendOptions& options);
  ~TDevices();
  TDevices(const TDevices&) = delete;
  TDevices& operator=(const TDevices&) = delete;

 private:
  // SDL is up before anything else is made.
  struct TStarted {
    explicit TStarted(bool headless);
  } started;

 public:
  TFontLibrary Fonts;
  std::unique_ptr<TDXDraw> Display;
  std::unique_ptr<TDXSound> Sound;
  // The keyboard and joysticks; nil headless or when not read.
  TInputSource* LiveInput() const { return liveInput.get(); }

  // Handles the window's pending events, once a game frame (16 ms) or
  // sooner when some wait. False once the window closes; always true
  // headless.
  bool PumpEvents(const TWindowKeys& keys);

  // Pause, around the game: the window keeps the last picture with PAUSE
  // over it and the sounds stop where they are, until it is let go.
  bool Paused() const;
  void SetPaused(bool on);
  // Fullscreen and back to the window; nothing headless.
  void ToggleFullscreen();

 private:
  TSdlDisplay* window = nullptr;
  TSdlSound* sdlSound = nullptr;
  std::uint64_t lastPump = 0;
  std::unique_ptr<TSdlInput> liveInput;
};
