#include "devices/input/TouchSteer.h"

#include <algorithm>
#include <cmath>

TTouchSteer::Finger* TTouchSteer::Find(std::int64_t id) {
  for (Finger& f : fingers)
    if (f.Id == id) return &f;
  return nullptr;
}

void TTouchSteer::Down(std::int64_t finger, double x, double y) {
  if (Finger* f = Find(finger)) {
    f->X = x;
    f->Y = y;
    return;
  }
  // Another finger while one holds fire lets go of fire for a frame, so
  // that it fires anew: taps fire faster than holding, as with a key.
  if (!fingers.empty()) refire = true;
  fingers.push_back({finger, x, y});
  tapUnseen = true;
}

void TTouchSteer::Move(std::int64_t finger, double x, double y) {
  Finger* f = Find(finger);
  if (!f) return;  // came down while the steering was let go: not ours
  if (f == &fingers.front()) {
    pendingX += x - f->X;
    pendingY += y - f->Y;
  }
  f->X = x;
  f->Y = y;
}

void TTouchSteer::Up(std::int64_t finger) {
  std::erase_if(fingers, [finger](const Finger& f) { return f.Id == finger; });
}

void TTouchSteer::SetButton(TDXInputState state, bool down) {
  auto b = std::find_if(buttons.begin(), buttons.end(), [state](const Button& b) { return b.State == state; });
  if (b == buttons.end()) {
    if (down) buttons.push_back({state, true, true});
    return;
  }
  if (down && !b->Down) b->Unseen = true;
  b->Down = down;
}

void TTouchSteer::Reset() {
  fingers.clear();
  buttons.clear();
  tapUnseen = refire = false;
  pendingX = pendingY = 0;
  target.reset();
  lastShip.reset();
  lastPressed = {};
}

namespace {

// One axis of the steering. The ship moves a whole step a frame (2 game
// pixels, more when frames were dropped), so it is sent on only while it is
// more than half its last step away: then it can never overshoot by more
// than it would come back, and it settles instead of shaking.
struct TAxis {
  TDXInputState Less, More;  // left/right or up/down
  double& Step;              // the last step seen on this axis
};

// Learns from what the last press did: how far one frame moved the ship,
// or that a wall stopped it, in which case the target is brought back to
// the wall so that the finger's way back moves the ship at once.
void Learn(const TAxis& a, TDXInputStates pressed, double moved, double ship, double& target) {
  const bool more = pressed.Contains(a.More), less = pressed.Contains(a.Less);
  if (more == less) return;
  const double forward = more ? moved : -moved;
  if (forward > 0) a.Step = forward;
  else target = ship;
}

void Press(const TAxis& a, double toGo, TDXInputStates& s) {
  const double slack = std::max(1.0, a.Step / 2);
  if (toGo > slack) s.Include(a.More);
  else if (toGo < -slack) s.Include(a.Less);
}

}  // namespace

TDXInputStates TTouchSteer::Poll(const std::optional<TShipPlace>& ship) {
  TDXInputStates s;
  if (refire) refire = false;
  else if (!fingers.empty() || tapUnseen) s.Include(isButton1);
  tapUnseen = false;
  for (Button& b : buttons) {
    if (b.Down || b.Unseen) s.Include(b.State);
    b.Unseen = false;
  }
  std::erase_if(buttons, [](const Button& b) { return !b.Down; });

  if (!ship) {
    // Nothing to steer: what the finger did on the title moves no ship.
    target.reset();
    lastShip.reset();
    lastPressed = {};
    pendingX = pendingY = 0;
    return s;
  }
  const TAxis x{isLeft, isRight, stepX}, y{isUp, isDown, stepY};
  if (lastShip && target) {
    Learn(x, lastPressed, ship->X - lastShip->X, ship->X, target->X);
    Learn(y, lastPressed, ship->Y - lastShip->Y, ship->Y, target->Y);
  }
  lastShip = ship;
  lastPressed = {};
  if (!target) {
    if (fingers.empty() && pendingX == 0 && pendingY == 0) return s;
    target = ship;
  }
  target->X += pendingX;
  target->Y += pendingY;
  pendingX = pendingY = 0;

  TDXInputStates pressed;
  Press(x, target->X - ship->X, pressed);
  Press(y, target->Y - ship->Y, pressed);
  // Arrived, with no finger to move it on: the keyboard has the ship alone.
  if (pressed.Empty() && fingers.empty()) target.reset();
  lastPressed = pressed;
  s |= pressed;
  return s;
}
