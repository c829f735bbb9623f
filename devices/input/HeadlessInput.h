// The headless input: no keyboard and no joystick, so nothing is ever held.
#pragma once

#include "devices/Input.h"

class THeadlessInput final : public TInputSource {
 public:
  TDXInputStates Poll() override { return {}; }
};
