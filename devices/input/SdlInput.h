// The live input: the keyboard by the player's keys (the game's own key
// table unless the settings say otherwise) and the first joystick (or game
// controller) with its dead zone and the player's buttons; nothing at all
// while the window is not in front.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "devices/Events.h"
#include "devices/Input.h"
#include "devices/Settings.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct _SDL_Joystick;
struct _SDL_GameController;
class TSdlWindow;

class TSdlInput final : public TInputSource {
 public:
  explicit TSdlInput(const TSdlWindow& window, const TSettings& settings = DefaultSettings());
  ~TSdlInput() override;

  TDXInputStates Poll() override;
  // Joysticks and controllers come and go; keys go down and up. A pad's
  // button pressed, or its stick or d-pad pushed out of the dead zone, is
  // the press returned (the first device's: the one the game reads).
  std::optional<TRawPress> HandleEvent(const SDL_Event& e);
  // The player's keys and buttons from now on.
  void SetSettings(const TSettings& settings);

  int DeadZone = 50;
  // The keys of pause and fullscreen, which the window's events ask about.
  const TSettings& Settings() const { return settings; }

 private:
  void OpenFirstDevice();
  void CloseDevice();
  TDXInputStates JoystickStates() const;

  const TSdlWindow& window;
  TSettings settings;
  // Per game state (up, down, left, right, button 1, button 2): its keys'
  // scancodes and its pad buttons (from 1).
  static constexpr int MappedStates = 6;
  std::vector<int> scancodes[MappedStates];
  std::vector<int> buttons[MappedStates];
  // Keys that, with Alt, ask for something else (Alt+Enter: fullscreen).
  std::vector<int> altTaken;
  // Such keys pressed with Alt are the window's rather than the game's, by
  // scancode, until they are let go, even when Alt goes first: the one
  // repair must not go on a toggle.
  std::set<int> windowsKeys;
  _SDL_Joystick* joystick = nullptr;
  _SDL_GameController* controller = nullptr;
  // The directions the stick and the hat hold, as last heard, for a press
  // to be told once as it leaves the dead zone.
  TDXInputStates pushed;
};
