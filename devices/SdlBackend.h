// The backend for play: a real window with vsync, the keyboard and
// joysticks through SDL, and SDL_mixer for sound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/Sound.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_Joystick;
struct _SDL_GameController;
union SDL_Event;
struct Mix_Chunk;

struct TWindowOptions {
  int Scale = 1;
  bool Fullscreen = false;
};

class TSdlDisplay : public TDXDraw {
 public:
  // Throws std::runtime_error when no window can be opened.
  TSdlDisplay(TFontLibrary& fonts, const char* caption, const TWindowOptions& options);
  ~TSdlDisplay() override;

  bool CanDraw() const override;
  void HideCursor() override;
  // Draw even while minimised, as replays do.
  bool AlwaysDraw = false;
  SDL_Window* Window() const { return window; }
  // The graphics device was reset: its textures are gone.
  void RecreateTexture();

 protected:
  void Present(SDL_Surface* surface) override;

 private:
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// Keyboard by the key table, the first joystick (or game controller) with
// its dead zone, nothing at all while the window is not in front.
class TSdlInput : public TInputSource {
 public:
  explicit TSdlInput(SDL_Window* window);
  ~TSdlInput() override;

  TDXInputStates Poll() override;
  // Joysticks and controllers come and go.
  void HandleEvent(const SDL_Event& e);

  int DeadZone = 50;

 private:
  void OpenFirstDevice();
  void CloseDevice();
  TDXInputStates JoystickStates() const;

  SDL_Window* window;
  int scancodes[InputStateCount][4];  // per state, 0 ends the list
  _SDL_Joystick* joystick = nullptr;
  _SDL_GameController* controller = nullptr;
};

class TSdlSound : public TDXSound {
 public:
  // Opens the device; Initialized stays false when there is none.
  TSdlSound();
  ~TSdlSound() override;

 protected:
  void StartVoice(TWaveCollectionItem& item) override;

 private:
  struct Voices {
    Mix_Chunk* chunk = nullptr;
    std::vector<int> channels;
  };
  std::map<const TWaveCollectionItem*, Voices> voices;
  int allocatedChannels = 0;
  int usedChannels = 0;
};

// Starts SDL's video, joystick and controller subsystems; throws with a
// one-line reason when there is no display.
void StartSdlVideo();
void StartSdlCore();
std::uint64_t SdlTicks();
void SdlDelay(std::uint32_t ms);

// Handles the pending window events. keyDown receives the Windows key code
// of Escape (27) when it is pressed. Returns false once the window closes.
bool PumpSdlEvents(TSdlDisplay& display, TSdlInput* input, const std::function<void(int)>& keyDown);
