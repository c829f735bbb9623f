// The controls around the game: what the player asks of the program rather
// than of the game. Pause and fullscreen today; the replay viewer's speed
// and seek and the practice menu belong here too. They work alike for every
// clock, live, replay and browser: the loop asks Paused() before it lets the
// game tick, and a clock that follows the wall clock is held whenever the
// game must not see the time pass. What they show goes over the window as
// overlays, after the game's picture, never into it.
#pragma once

#include <functional>
#include <string>

#include "devices/Clock.h"
#include "devices/Events.h"
#include "devices/Sound.h"
#include "devices/Window.h"

class TForm1;

class TControls final : public TWindowKeys {
 public:
  // face: the font of what the controls write over the window.
  TControls(TForm1& form, TClockSource& clock, TWindow& window, TDXSound& sound, std::string face);
  ~TControls() override;
  TControls(const TControls&) = delete;
  TControls& operator=(const TControls&) = delete;

  void Pressed(TWindowKey key) override;
  // Fingers go to OnFinger, except while paused.
  void Finger(const TFingerEvent& finger) override;

  // Paused, the game gets no tick and its clock stands still; the window
  // keeps the last picture with PAUSE over the playfield, and the sounds
  // stop where they are, until it is let go.
  bool Paused() const { return paused; }
  void SetPaused(bool on);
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

  // Where overlays go (a replay's line, a score table, ...).
  TWindow& Window() const { return window; }

  // Escape ends the game, as it always has; in a browser it belongs to
  // the page (it leaves full screen) and the game goes on.
  bool EscapeEnds = true;
  // Told of each pause and its end (a page shows its own button for it).
  std::function<void(bool paused)> OnPauseChange;
  std::function<void(const TFingerEvent&)> OnFinger;

 private:
  // The word over the middle of the playfield (its left 480 x 480) while
  // paused, on a black box a few pixels wider.
  class TPauseWord final : public TOverlay {
   public:
    TPauseWord(const TControls& controls, std::string face) : controls(controls), face(std::move(face)) {}
    void Draw(TOverlayCanvas& canvas) override;

   private:
    const TControls& controls;
    std::string face;
  };

  TForm1& form;
  TClockSource& clock;
  TWindow& window;
  TDXSound& sound;
  bool paused = false;
  TPauseWord pauseWord;
};
