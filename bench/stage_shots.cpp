// Plays the stage headless with a simple autopilot and an unbreakable ship,
// and writes screenshots at chosen game frames: a way to look at any moment
// of the stage without playing up to it.
//
//   zephra_stage_shots SEED OUTDIR FRAME...
//
// Prints one line per boss entering or leaving and per stage wait.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "automation/Replay.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"

namespace {

// Tap fire (a press fires at once, a hold only every 31 frames) and slide
// under the boss, or else under the lowest enemy above the ship.
TDXInputStates Autopilot(const TForm1& form, long frame) {
  TDXInputStates s;
  if (frame % 2) s.Include(isButton1);
  if (!form.MyEngine || !form.Player) return s;
  const TMySprite& ship = *form.Player;
  const TSprite* target = nullptr;
  for (const TSprite* c : form.MyEngine->Engine->ChildList()) {
    auto* e = dynamic_cast<const TEneSprite*>(c);
    if (!e || e->FMain != 0 || e->Y > ship.Y) continue;
    const bool boss = dynamic_cast<const TEneB1*>(e) || dynamic_cast<const TEneB2*>(e);
    const bool targetIsBoss = target && (dynamic_cast<const TEneB1*>(target) || dynamic_cast<const TEneB2*>(target));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zephra_stage_shots SEED OUTDIR FRAME...\n");
    return 2;
  }
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const std::string dir = argv[2];
  std::set<long> shots;
  for (int i = 3; i < argc; ++i) shots.insert(std::strtol(argv[i], nullptr, 10));

  TFontLibrary fonts;
  TDXDraw display(fonts);
  display.KeepLastFlip(true);
  TDXSound sound;
  sound.Initialized = true;
  TReplayInput input;
  auto form = std::make_unique<TForm1>(TFormDevices{&display, &input, &sound});
  Form1 = form.get();
  form->FormCreate(seed, 0);

  std::uint64_t now = 0;
  int bosses = 0;
  bool waiting = false;
  for (long frame = 1; frame <= *shots.rbegin(); ++frame) {
    input.Current = frame == 3 ? [] { TDXInputStates s; s.Include(isButton1); return s; }() : Autopilot(*form, frame);
    if (form->Player) form->Player->FLife = 10.0;
    now += 16;
    form->DXTimer1.Idle(now);
    sound.TakeStarted();
    if (!form->MyEngine) continue;
    int n = 0, missiles = 0;
    for (const TSprite* c : form->MyEngine->Engine->ChildList()) {
      if (dynamic_cast<const TEneB1*>(c) || dynamic_cast<const TEneB2*>(c)) ++n;
      if (dynamic_cast<const TEne41*>(c)) ++missiles;
    }
    if (n != bosses) std::printf("frame %ld: %d boss(es), line %d\n", frame, n, form->FCounter);
    if (form->wait != waiting) std::printf("frame %ld: wait %s %s\n", frame, form->wait ? "on" : "off", form->wait_n.c_str());
    bosses = n;
    waiting = form->wait;
    if (shots.count(frame)) {
      std::string error;
      const std::string path = dir + "/frame" + std::to_string(frame) + ".png";
      if (!display.SaveLastFlip(path, error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      else
        std::printf("frame %ld: %s (score %d, line %d, %d missiles)\n", frame, path.c_str(), Score, form->FCounter,
                    missiles);
    }
  }
  form.reset();
  return 0;
}
