// Steering by touch. A finger on the picture moves the ship by the finger's
// own movement, one to one in game pixels, wherever it was put down: there
// is no stick to find and nothing snaps back. The game still gets nothing
// but its digital directions and buttons: each poll presses the directions
// that take the ship toward where the finger has taken it, so what a replay
// records of touch play is as exact as keyboard play.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "devices/Input.h"
#include "devices/input/AutoFire.h"

// Where the ship stands, in game pixels (any fixed point of it).
struct TShipPlace {
  double X = 0, Y = 0;
};

class TTouchSteer {
 public:
  // Fingers, at positions in game pixels from any origin: only how far a
  // finger moves counts. The first finger down steers; when it lifts,
  // another finger still down takes over from where it is.
  void Down(std::int64_t finger, double x, double y);
  void Move(std::int64_t finger, double x, double y);
  void Up(std::int64_t finger);
  // A button outside the picture (repair) held or let go. A press shorter
  // than a frame still reaches the game's next poll.
  void SetButton(TDXInputState state, bool down);
  // Lets go of every finger and button, and of where the ship was headed:
  // while paused, or when the page loses the player.
  void Reset();

  // What the game sees at its poll. ship is where the ship stands now, none
  // on the title or while there is no ship to steer. Fire (button 1) is
  // held while a finger is down; a tap shorter than a frame still fires
  // once (and starts a game from the title); a second finger's tap fires
  // anew.
  TDXInputStates Poll(const std::optional<TShipPlace>& ship);

  // Whether any finger is down.
  bool Touching() const { return !fingers.empty(); }
  // Where the ship is being taken, while it is on its way.
  std::optional<TShipPlace> Target() const { return target; }

 private:
  struct Finger {
    std::int64_t Id;
    double X, Y;
  };
  struct Button {
    TDXInputState State;
    bool Down;
    bool Unseen;  // pressed since the last poll
  };
  Finger* Find(std::int64_t id);

  std::vector<Finger> fingers;  // in the order they came down; the first steers
  bool tapUnseen = false;       // a finger came down since the last poll
  bool refire = false;          // fire is let go for one poll
  std::vector<Button> buttons;
  // The steering finger's movement since the last poll.
  double pendingX = 0, pendingY = 0;
  std::optional<TShipPlace> target;
  // What the last poll saw and pressed, to learn how far one frame moves
  // the ship and where a wall stops it.
  std::optional<TShipPlace> lastShip;
  TDXInputStates lastPressed;
  double stepX = 2, stepY = 2;
};

// The live input with touch steering added: what the keyboard and pads hold,
// and what the fingers steer, as one set of states. A finger held fires at
// the touch's own auto-fire rate (0: as a button held), for a thumb that
// steers cannot tap.
class TTouchInput : public TInputSource {
 public:
  TTouchInput(TInputSource* inner, TTouchSteer& steer, std::function<std::optional<TShipPlace>()> ship,
              int fireRate = 0)
      : inner(inner), fingers(steer, std::move(ship)), fire(&fingers, fireRate) {}
  TDXInputStates Poll() override {
    TDXInputStates s = inner ? inner->Poll() : TDXInputStates();
    s |= fire.Poll();
    return s;
  }
  void SetFireRate(int rate) { fire.SetRate(rate); }

 private:
  struct TFingers final : TInputSource {
    TFingers(TTouchSteer& steer, std::function<std::optional<TShipPlace>()> ship)
        : steer(steer), ship(std::move(ship)) {}
    TDXInputStates Poll() override { return steer.Poll(ship ? ship() : std::nullopt); }
    TTouchSteer& steer;
    std::function<std::optional<TShipPlace>()> ship;
  };
  TInputSource* inner;
  TFingers fingers;
  TAutoFireInput fire;
};
