// Auto-fire: a fire button held down reaches the game as presses and
// releases at a steady rate, as if the player tapped it. The ship fires at
// each press but only every 31 frames while the button stays down, so a
// player who holds it (on a pad, say) fires far less than one who taps.
// It sits between the devices and the recorder, so that a replay keeps
// what the game was given.
#pragma once

#include "devices/Input.h"

class TAutoFireInput : public TInputSource {
 public:
  // rate: volleys a second, 1 to 30, as near as whole frames of 16 ms allow;
  // 0 passes the input through unchanged.
  TAutoFireInput(TInputSource* inner, int rate);
  TDXInputStates Poll() override;
  // From the next poll on; a button held goes on at the new rate.
  void SetRate(int rate);

  // Polls from one press to the next: one pressed, the rest released.
  int Period() const { return period; }

 private:
  TInputSource* inner;
  int period = 0;
  int held = 0;  // polls since the last press, while the button is down
};
