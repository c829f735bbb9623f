// A stage script from arbitrary text: the check made when the stage is built
// either refuses it with a message, or the script runs for a few hundred
// play frames without fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "background/U_Back.h"
#include "fuzz/FuzzTarget.h"
#include "player/U_Player.h"
#include "testkit/HeadlessGame.h"

namespace {

constexpr int Frames = 200;
// A script that places a boss on every line can fill the playfield with
// hundreds of shots; past this many sprites the run stops, so that one
// input takes about a second at most.
constexpr int MostSprites = 300;

// The game as a new game finds it: ship, background base, interpreter at
// line 0.
void StartGame(THeadlessGame& scene) {
  TForm1& form = *scene.form;
  TSpriteEngine& root = scene.NewEngine();
  form.BackSprite = new TBackBaseSprite(&root);
  form.Player = new TMySprite(&root);
  form.Player->X = 240.0;
  form.Player->Y = 400.0;
  form.Player->SetImage(&form.DXImageList1.Items[1]);
  form.Player->SetInput(&form.DXInput1);
  form.wait = false;
  form.wait_n.clear();
  form.FTime = 0;
  form.FCounter = 0;
  Score = 0;
  PlayerX = PlayerY = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> script = Lines(data, size);
  try {
    CheckStageScript(script);
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    if (message.empty() || message.find('\n') != std::string::npos) Fail("the refusal is not one line", message);
    return 0;
  }

  THeadlessGame& scene = Scene();
  TForm1& form = *scene.form;
  form.Fscene = std::move(script);
  StartGame(scene);
  for (int frame = 0; frame < Frames && form.MyEngine->Engine->Count() <= MostSprites; ++frame) {
    TDXInputStates held;
    if (frame % 2 == 0) held.Include(isButton1);
    held.Include(frame / 60 % 2 == 0 ? isLeft : isRight);
    scene.input.Current = held;
    // The script's part of a play frame, then the engine's.
    form.StageStep();
    if (form.FTime > 0) --form.FTime;
    if (form.FCounter < 0 || form.FCounter >= static_cast<int>(form.Fscene.size()))
      Fail("the next line lies outside the script", std::to_string(form.FCounter));
    form.MyEngine->Move(frame % 7 == 6 ? 2 : 1);
    form.MyEngine->Dead();
  }
  form.MyEngine.reset();
  form.Player = nullptr;
  form.BackSprite = nullptr;
  form.Fscene.clear();
  scene.Sounds();
  return 0;
}
