// The controls around the game: what the player asks of the program rather
// than of the game: pause and fullscreen, and through a key handler the
// replay viewer's and the best scores' keys. They work alike for every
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

// What the program adds to the controls for a while: the replay viewer
// while a replay is watched, the table of best scores on a live title. It
// hears each key before the controls do.
class TKeyHandler {
 public:
  virtual ~TKeyHandler() = default;
  // Which keys the window hands on now.
  virtual TKeySet Keys() const = 0;
  // True when it took the key; false leaves it to the controls.
  virtual bool Take(TWindowKey key) = 0;
};

class TControls final : public TWindowKeys {
 public:
  // face: the font of what the controls write over the window.
  TControls(TForm1& form, TClockSource& clock, TWindow& window, TDXSound& sound, std::string face);
  // Without a game yet: Attach one before the first key.
  TControls(TWindow& window, TDXSound& sound, std::string face);
  ~TControls() override;
  TControls(const TControls&) = delete;
  TControls& operator=(const TControls&) = delete;

  // The game and clock the controls work on from now on (a program that
  // goes from a game to a replay and back, or to another frame of a
  // replay). The ones before may be gone already. Paused, the new clock is
  // held at once.
  void Attach(TForm1& form, TClockSource& clock);
  // Who hears the keys first; nil for none.
  void SetKeyHandler(TKeyHandler* handler) { this->handler = handler; }

  void Pressed(TWindowKey key) override;
  TKeySet Keys() const override { return handler ? handler->Keys() : TKeySet::Play; }
  // Fingers go to OnFinger, except while paused.
  void Finger(const TFingerEvent& finger) override;

  // Paused, the game gets no tick and its clock stands still; the window
  // keeps the last picture with PAUSE over the playfield, and the sounds
  // stop where they are, until it is let go. Paused() is false while a
  // step runs, for the loop lets the clock through then.
  bool Paused() const { return paused && !stepping; }
  bool PauseOn() const { return paused; }
  void SetPaused(bool on);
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

  TForm1* form = nullptr;
  TClockSource* clock = nullptr;
  TWindow& window;
  TDXSound& sound;
  TKeyHandler* handler = nullptr;
  bool paused = false;
  bool stepping = false;
  TPauseWord pauseWord;
};
