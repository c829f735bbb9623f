// The controls around the game: what the player asks of the program rather
// than of the game: pause, fullscreen, the picture's turn and the end. They
// hear the keys that the handlers above them (overlays/InputStack.h: the
// replay viewer, the best scores) leave, and work alike for every clock,
// live, replay and browser: the loop asks Paused() before it lets the game
// tick, and a clock that follows the wall clock is held whenever the game
// must not see the time pass. The pause shows over the window
// (overlays/PauseWord.h), never in the game's picture.
#pragma once

#include <functional>

#include "devices/Clock.h"
#include "devices/Events.h"
#include "devices/Sound.h"
#include "devices/Window.h"

class TForm1;

class TControls final : public TWindowKeys {
 public:
  TControls(TForm1& form, TClockSource& clock, TWindow& window, TDXSound& sound);
  // Without a game yet: Attach one before the first key.
  TControls(TWindow& window, TDXSound& sound);
  TControls(const TControls&) = delete;
  TControls& operator=(const TControls&) = delete;

  // The game and clock the controls work on from now on (a program that
  // goes from a game to a replay and back, or to another frame of a
  // replay). The ones before may be gone already. Paused, the new clock is
  // held at once.
  void Attach(TForm1& form, TClockSource& clock);

  void Pressed(TWindowKey key) override;
  // Fingers go to OnFinger, except while paused.
  void Finger(const TFingerEvent& finger) override;

  // Paused, the game gets no tick and its clock stands still; the window
  // keeps the last picture with PAUSE over the playfield, and the sounds
  // stop where they are, until it is let go. Paused() is false while a
  // step runs, for the loop lets the clock through then.
  bool Paused() const { return (paused || held) && !stepping; }
  bool PauseOn() const { return paused; }
  void SetPaused(bool on);
  // A screen over the game (the options, a name typed) holds it still while
  // it is up: the clock stands and nothing ticks, without the pause word,
  // and the sounds left playing play out.
  void SetHeld(bool on);
  bool Held() const { return held; }
  // While paused, the loop goes on until the game frame under way has
  // ended (FrameEnded): a replay watched frame by frame. The clock itself
  // must let the ticks of that frame through (see TPacedClock::StepFrame).
  void StepFrame() { stepping = paused; }
  void FrameEnded() { stepping = false; }
  // Fullscreen and back; the clock stands still while the window changes,
  // so that the game neither sees nor records that time.
  void ToggleFullscreen();
  // The picture turned for a monitor on its side: upright, 90 degrees
  // clockwise, 270, upright again; the clock stands still meanwhile.
  void Rotate();
  // Set for a game played live: it pauses when its window loses the focus
  // while a game is under way (on the title nothing runs that needs a
  // hand), and stays paused when the focus comes back, until the pause key.
  bool FocusPause = false;

  // Escape ends the game, as it always has; in a browser it belongs to
  // the page (it leaves full screen) and the game goes on.
  bool EscapeEnds = true;
  // Told of the mute key (the session turns the sound off and on, and
  // keeps it so).
  std::function<void()> OnMute;
  // Told of each pause and its end (a page shows its own button for it).
  std::function<void(bool paused)> OnPauseChange;
  std::function<void(const TFingerEvent&)> OnFinger;

 private:
  TForm1* form = nullptr;
  TClockSource* clock = nullptr;
  TWindow& window;
  TDXSound& sound;
  bool paused = false;
  bool held = false;
  bool stepping = false;
};
