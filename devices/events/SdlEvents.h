// SDL itself: its start and end, its clock, and its event queue, from which
// the window, the live input and the program around the game get what is
// theirs.
#pragma once

#include <cstdint>

#include "devices/Events.h"
#include "devices/Settings.h"

class TSdlWindow;
class TSdlInput;

// Starts SDL (with the video, joystick and controller subsystems for a
// window) and SDL_image's PNG reader; throws with a one-line reason when
// there is no display.
void StartSdl(bool video);
void StopSdl();
// SDL's clock in milliseconds.
std::uint64_t SdlTicks();

class TSdlEvents final : public TEventSource {
 public:
  // input is nil when the live input is not read (a replay); settings name
  // the keys of the actions around the game; mayWait is false where
  // nothing may block (a page).
  TSdlEvents(TSdlWindow& window, TSdlInput* input, const TSettings& settings, bool mayWait = true)
      : window(window), input(input), settings(settings), mayWait(mayWait) {}
  // The live input's keys, or the game's own without it.
  TSdlEvents(TSdlWindow& window, TSdlInput* input);

  // Once a game frame (16 ms), or sooner when something has arrived.
  bool Pump(TWindowKeys& keys) override;
  void Wait(int ms) override;
  // Everything that has arrived, now.
  bool HandlePending(TWindowKeys& keys);
  // The player's keys from now on.
  void SetSettings(const TSettings& chosen) { settings = chosen; }

 private:
  bool EventsWaiting() const;

  TSdlWindow& window;
  TSdlInput* input;
  TSettings settings;
  bool mayWait;
  std::uint64_t lastPump = 0;
};
