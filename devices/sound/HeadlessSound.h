// The headless sound device: it plays nothing and only notes which sounds
// the game started (for traces). Headless it counts as open, so that the
// game starts its sounds as it would with a device; muted, or with no
// device, it does not, and the game plays silent.
#pragma once

#include "devices/Sound.h"

class THeadlessSound final : public TDXSound {
 public:
  explicit THeadlessSound(bool open) { Initialized = open; }
  void SetPaused(bool) override {}

 protected:
  void StartVoice(TWave&) override {}
};
