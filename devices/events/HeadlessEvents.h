// Headless there is no window: nothing arrives, nothing closes.
#pragma once

#include "devices/Events.h"

class THeadlessEvents final : public TEventSource {
 public:
  bool Pump(TWindowKeys&) override { return true; }
  void Wait(int) override {}
};
