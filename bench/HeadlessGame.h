// The game on the headless devices, driven tick by tick from outside, and
// an autopilot that plays the stage well enough to see all of it.
#pragma once
#include <cstdint>
#include <memory>

#include "automation/Replay.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"

// A headless game: memory surface, sound recorder, input from the caller.
struct HeadlessGame {
  TFontLibrary fonts;
  TDXDraw display{fonts};
  TDXSound sound;
  TReplayInput input;
  std::unique_ptr<TForm1> form;
  std::uint64_t now = 0;

  explicit HeadlessGame(std::uint32_t seed) {
    sound.Initialized = true;
    form = std::make_unique<TForm1>(TFormDevices{&display, &input, &sound});
    Form1 = form.get();
    form->FormCreate(seed, 0);
  }
  ~HeadlessGame() {
    form.reset();
    Form1 = nullptr;
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // One tick of 16 ms: one game frame.
  void Tick(TDXInputStates states) {
    input.Current = states;
    now += 16;
    form->DXTimer1.Idle(now);
    sound.TakeStarted();
  }
  // From the title into play.
  void Start() {
    TDXInputStates fire;
    fire.Include(isButton1);
    Tick({});
    Tick(fire);
  }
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
