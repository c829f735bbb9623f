// The game on the headless devices, driven tick by tick from outside, and
// an autopilot that plays the stage well enough to see all of it.
#pragma once
#include <cstdint>
#include <memory>

#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"
#include "testkit/HeadlessGame.h"

// The headless game started with a seed, on the title's way in.
struct HeadlessGame : THeadlessGame {
  explicit HeadlessGame(std::uint32_t seed) { form->FormCreate(seed, 0); }
};

inline bool IsBoss(const TSprite* s) {
  return dynamic_cast<const TEneB1*>(s) || dynamic_cast<const TEneB2*>(s);
}

// Tap fire (a press fires at once, a hold only every 31 frames) and slide
// under the boss, or else under the lowest enemy above the ship.
inline TDXInputStates Autopilot(const TForm1& form, std::uint64_t frame) {
  TDXInputStates s;
  if (frame % 2) s.Include(isButton1);
  if (!form.MyEngine || !form.Player) return s;
  const TMySprite& ship = *form.Player;
  const TSprite* target = nullptr;
  for (const TSprite* c : form.MyEngine->Engine->ChildList()) {
    auto* e = dynamic_cast<const TEneSprite*>(c);
    if (!e || e->FMain != 0 || e->Y > ship.Y) continue;
    const bool boss = IsBoss(e);
    const bool targetIsBoss = target && IsBoss(target);
    if (!target || (boss && !targetIsBoss) || (boss == targetIsBoss && e->Y > target->Y)) target = e;
  }
  if (ship.Y < 440) s.Include(isDown);
  if (target) {
    const double want = target->X + target->Width / 2.0, have = ship.X + ship.Width / 2.0;
    if (want < have - 3) s.Include(isLeft);
    if (want > have + 3) s.Include(isRight);
  }
  return s;
}
