// Picks the devices: SDL's (a window, SDL_mixer, the keyboard and
// joysticks, the window's events) or their headless twins (the back surface
// in memory, a sound device that plays nothing, no input, no events), and
// makes them. Each lives in a room of its own: devices/video, devices/sound,
// devices/input, devices/events (and devices/xprobe, what the X server
// offers); only those rooms include SDL.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "devices/Display.h"
#include "devices/Events.h"
#include "devices/Input.h"
#include "devices/Settings.h"
#include "devices/Sound.h"
#include "devices/Window.h"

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
  // The window is a canvas on a page: nothing may wait on it.
  bool Page = false;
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
  // The font's file, looked up while SDL starts (devices/FontFile.h).
  std::future<std::string> fontFile;
  // SDL is up before anything else is made, and down after all is gone.
  struct TStarted {
    explicit TStarted(bool headless);
    ~TStarted();
  } started;

 public:
  TFontLibrary Fonts;
  // The game's display, and the same device as the window around it.
  std::unique_ptr<TDXDraw> Display;
  TWindow& Window() const { return *window; }
  std::unique_ptr<TDXSound> Sound;
  // The keyboard and joysticks; nothing headless or when not read.
  std::unique_ptr<TInputSource> Input;
  std::unique_ptr<TEventSource> Events;
  // The player's keys and buttons from now on, for the live input and the
  // window's events.
  void SetKeys(const TSettings& keys);

 private:
  TWindow* window = nullptr;
  class TSdlInput* sdlInput = nullptr;
  class TSdlEvents* sdlEvents = nullptr;
};

// SDL for a run that opens no devices (exporting the assets); stopped when
// it goes.
struct TLibraries {
  TLibraries();
  ~TLibraries();
  TLibraries(const TLibraries&) = delete;
  TLibraries& operator=(const TLibraries&) = delete;
};
