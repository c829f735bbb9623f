// Watching a replay: at the pace it was played, with the viewer's keys
// (pause and go on, one frame on, speeds from 1/4x to 8x, 10 s back and on,
// back to the start) and a line over the bottom of the window that tells
// the time, the frame, the speed and the score.
//
// The replay runs on a position of its own (replays/ReplaySeek.h), on
// the window's display and sound device; a jump makes the position anew
// (back) or runs it on (forward), quietly, and draws only the frame it
// lands on. Faster than the recorded pace, a frame is drawn only when the
// screen can show it (every 16 ms at most): the frames between run undrawn,
// so that 8x is not held to the screen's rate by drawing and vsync. None of
// it changes what the game does: the game sees the recorded ticks in
// order, whenever they come.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/Events.h"
#include "devices/Sound.h"
#include "devices/Window.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/PracticeMenuView.h"
#include "overlays/Signs.h"
#include "overlays/ViewerLine.h"
#include "replays/Replay.h"
#include "replays/ReplayPace.h"
#include "replays/ReplaySeek.h"
#include "shell/Controls.h"
#include "shell/GameLoop.h"
#include "shell/Practice.h"
#include "shell/PracticeMenu.h"

// What a viewer runs on: the window's display (the same device as Window),
// its sound device, its events, the wall clock the pace follows, the layer
// over the window and the stack of key handlers it goes on top of.
struct TViewerDevices {
  TDXDraw& Display;
  TWindow& Window;
  TDXSound& Sound;
  TEventSource* Events;
  TWallTime& Wall;
  TOverlayLayer& Layer;
  TInputStack& Keys;
};

// How the games of the run watched start: each at a practice point with a
// volley (none: the straight game), or, where the run offered the title's
// practice choice, at what that choice makes again from the recorded input
// (beginning on the point given).
struct TWatchedStarts {
  std::optional<TPracticePoint> Point;
  int Level = 1;
  bool Menu = false;
};

// What the viewer's hints name: its keys, a line each, and the keys that
// move the title's practice choice (which a replay makes again by itself).
struct TViewerHints {
  std::vector<std::string> Keys;
  std::string PointKeys = "↑↓", VolleyKeys = "←→";
};

class TReplayViewer final : public TKeyHandler {
 public:
  // A jump: 10 s of the game's 16 ms frames.
  static constexpr std::uint64_t JumpFrames = 625;
  // Faster than the recorded pace, a frame is drawn at most this often.
  static constexpr auto ShowEvery = std::chrono::milliseconds(16);

  // Starts watching replay, seeded with seed and with the game starts its
  // run had, on the devices, with the controls around it (the viewer hears
  // the keys first from here on, and covers the handlers under it), with
  // its hints. Throws as the form's creation does.
  TReplayViewer(TReplay replay, std::uint32_t seed, TWatchedStarts starts, const TViewerDevices& devices,
                TControls& controls, TViewerHints hints);
  ~TReplayViewer() override;
  TReplayViewer(const TReplayViewer&) = delete;
  TReplayViewer& operator=(const TReplayViewer&) = delete;

  // One pass of the loop; false once watching is over.
  bool Pass();
  enum class TOver { No, Ended, Escaped, Closed, Stopped };
  // Why: the replay's last tick ran, Escape, the window closed, or Stop.
  TOver Over() const { return over; }
  // Ends it before the next pass.
  void Stop() { stopped = true; }
  // Leaves it before the next pass, as Escape does with BackOnEscape.
  void Leave() { leaving = true; }
  // The last pass handed the game nothing: not due yet, or paused. A
  // browser's frame ends there.
  bool Waiting() const;

  // Escape leaves the viewer (there is a game to go back to); else it is
  // the controls' (the end of a program that came for the replay).
  bool BackOnEscape = false;
  // Without jumps, back, on and to the start are left out: a recording of
  // what is watched keeps the ticks in the order the game had them.
  bool Jumps = true;
  // After each game frame played, and after the frame a jump lands on,
  // with its number; the sound device's started sounds are that frame's.
  std::function<void(const TForm1& form, std::uint64_t frame)> OnFrame;
  // After each tick played (not those run on the way to a jump), with the
  // states the replay gave the game.
  std::function<void(int lag, TDXInputStates states)> OnTick;
  // At the start of every pass.
  std::function<void()> Idle;

  // The game frame it stands at, counted as the recording counted them
  // (a kept game from its run's frames before it).
  std::uint64_t Frame() const { return position->Frame(); }
  // The frames run before the replay's first.
  std::uint64_t FirstFrame() const { return first; }
  std::size_t SpeedIndex() const { return speed; }
  // The line over the window.
  std::string Line() const;
  // The viewer's keys, as shown.
  const std::vector<std::string>& KeyLines() const { return keyLines.Lines(); }

  TKeySet Keys() const override { return TKeySet::Watch; }
  bool Take(TWindowKey key) override;
  bool Covers() const override { return true; }

 private:
  class TPositionClock;
  class TViewClock;

  std::unique_ptr<TReplayPosition> NewPosition();
  void StartGame(TForm1& form);
  // A clock and a loop on the position, at the speed chosen.
  void Resume();
  void Seek(std::uint64_t target);
  void JumpBy(bool back);
  void Step();
  // A tick is about to run: whether its frame will be drawn.
  void BeforeTick();
  void FrameRan(std::uint64_t frame);

  TReplay replay;
  std::uint32_t seed;
  TWatchedStarts starts;
  TDXDraw& display;
  TWindow& window;
  TDXSound& sound;
  TEventSource* events;
  TWallTime& wall;
  TOverlayLayer& layer;
  TInputStack& keys;
  TControls& controls;
  TViewerHints hints;

  // What it shows over the window: its line and keys, and the repair sign
  // over the side panel of the run watched.
  TViewerLine line;
  TViewerKeys keyLines;
  TRepairSign repairSign;
  // The run at the frame watched, with the title's practice choice as it
  // stands there.
  std::unique_ptr<TReplayPosition> position;
  std::unique_ptr<TPracticeMenu> menu;
  std::unique_ptr<TPracticeMenuView> menuView;
  std::unique_ptr<TViewClock> clock;
  std::unique_ptr<TGameLoop> loop;
  std::uint64_t first = 0;
  std::size_t speed = NormalSpeed;
  std::optional<std::uint64_t> seekTo;  // a jump asked for, made at the next pass
  bool seeking = false;
  bool lastDrawn = true;  // the last frame run was drawn: the window shows it
  TWallTime::TTime lastShown;
  bool ticking = false;  // a tick handed out is running
  bool ranOut = false;
  bool stopped = false;
  bool leaving = false;
  TOver over = TOver::No;
};

// A game time of frames of 16 ms as minutes and seconds, "01:35".
std::string GameTime(std::uint64_t frames);
// A speed as the line shows it: "1/4x", "1x", "8x".
std::string SpeedText(const TReplaySpeed& speed);
