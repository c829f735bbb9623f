// The window's events, as the loop sees them. The window's own (uncovered,
// resized, its graphics device reset) and the devices coming and going are
// handled where they belong; the keys that ask something of the program
// around the game, rather than of the game, are handed on. The game itself
// never sees an event: it polls its input once a frame.
#pragma once

#include <cstdint>

enum class TWindowKey {
  Escape,      // the game's own key for the end (its form takes it)
  Pause,       // P or Pause (and Space while a replay is watched)
  Fullscreen,  // F11 or Alt+Enter
  Rotate,      // F10: the picture turned for a monitor on its side, and back
  FocusLost,   // the window is no longer the one the keys go to

  // While a replay is watched: the game's input comes from the file, so
  // the keyboard is free for the viewer.
  StepFrame,  // period: one game frame on (pausing first)
  Slower,     // Down, minus
  Faster,     // Up, plus
  JumpBack,   // Left, Page Up: 10 s back
  JumpOn,     // Right, Page Down: 10 s on
  ToStart,    // Home

  // On a live game's title, for the table of the best scores: keys the
  // game never reads there, and never one the player gave to the game.
  NextEntry,      // Tab
  PreviousEntry,  // Shift+Tab
  Entry1,         // 1 ... 9, 0: Entry1 + n - 1 is the n-th best
  Entry10 = Entry1 + 9,
  WatchEntry,     // R: watch the chosen game's replay
};

// Which keys the window hands on besides Escape, pause and fullscreen.
enum class TKeySet {
  Play,   // none: the game has every other key
  Title,  // the table's, but for any the player gave to the game
  Watch,  // the viewer's
};

// A finger on the window (a touch screen, or a phone's page): where it is,
// from 0 to 1 across the window's width and height.
struct TFingerEvent {
  enum TKind { Down, Move, Up } Kind;
  std::int64_t Id;
  float X, Y;
};

class TWindowKeys {
 public:
  virtual ~TWindowKeys() = default;
  virtual void Pressed(TWindowKey key) = 0;
  // Asked as each key arrives.
  virtual TKeySet Keys() const { return TKeySet::Play; }
  // Fingers, for touch steering; nothing reads them unless asked.
  virtual void Finger(const TFingerEvent&) {}
};

class TEventSource {
 public:
  virtual ~TEventSource() = default;
  // Handles what has arrived (checking, between game frames, only when
  // something has). False once the window has closed.
  virtual bool Pump(TWindowKeys& keys) = 0;
  // Waits until something arrives or ms pass: while the game is paused,
  // only the window is waited on. Where nothing may block (a browser),
  // returns at once.
  virtual void Wait(int ms) = 0;
};
