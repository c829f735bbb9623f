// The live input: the keyboard by the key table and the first joystick (or
// game controller) with its dead zone; nothing at all while the window is
// not in front.
#pragma once

#include <set>

#include "devices/Input.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct _SDL_Joystick;
struct _SDL_GameController;
class TSdlWindow;

class TSdlInput final : public TInputSource {
 public:
  explicit TSdlInput(const TSdlWindow& window);
  ~TSdlInput() override;

  TDXInputStates Poll() override;
  // Joysticks and controllers come and go; keys go down and up.
  void HandleEvent(const SDL_Event& e);

  int DeadZone = 50;

 private:
  void OpenFirstDevice();
  void CloseDevice();
  TDXInputStates JoystickStates() const;

  const TSdlWindow& window;
  int scancodes[InputStateCount][4];  // per state, 0 ends the list
  // Keys held for the window rather than the game (the Enter of Alt+Enter),
  // by scancode, until they are let go.
  std::set<int> windowsKeys;
  _SDL_Joystick* joystick = nullptr;
  _SDL_GameController* controller = nullptr;
};

// F11, or Alt with either Enter, pressed: fullscreen and back.
bool IsFullscreenToggle(const SDL_KeyboardEvent& key);
