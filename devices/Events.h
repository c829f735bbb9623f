// The window's events, as the loop sees them. The window's own (uncovered,
// resized, its graphics device reset) and the devices coming and going are
// handled where they belong; the keys that ask something of the program
// around the game, rather than of the game, are handed on. The game itself
// never sees an event: it polls its input once a frame.
#pragma once

#include <cstdint>
#include <string>

#include "devices/Actions.h"

// The keys that ask something of the program around the game are actions
// of the player's table (devices/Actions.h), and the focus's loss.
using TWindowKey = TAction;

// Which keys the window hands on besides Escape, pause and fullscreen.
enum class TKeySet {
  Play,   // none: the game has every other key
  Title,  // the table's, but for any the player gave to the game
  Watch,  // the viewer's
  // Every press as it comes (Escape too, which then ends nothing), and the
  // text typed: a screen over the game that takes the keys and the pad
  // itself (the options, a name typed) while the game stands still.
  Menu,
};

// A press as it came, for a screen that takes them all (TKeySet::Menu).
struct TRawPress {
  enum TKind {
    Key,           // Code: the key's code (as SDL names keys), with Alt, Shift or Ctrl held
    PadButton,     // Code: the pad's button, from 1 as the settings count them
    PadDirection,  // Code: isUp, isDown, isLeft or isRight, the stick or d-pad pushed that way
  } Kind = Key;
  int Code = 0;
  bool Alt = false, Shift = false, Ctrl = false;
  bool Repeat = false;  // a key held down, coming again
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
  // While the keys asked for are TKeySet::Menu: each press, and each piece
  // of text typed (UTF-8).
  virtual void Raw(const TRawPress&) {}
  virtual void Typed(const std::string&) {}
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
