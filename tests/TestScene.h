// A headless game form for unit tests: the real lists, a memory surface, a
// sound recorder and input set by the test.
#pragma once

#include <memory>

#include "automation/Replay.h"
#include "devices/Display.h"
#include "devices/Sound.h"
#include "shell/UnitForm.h"

class TestScene {
 public:
  TestScene();
  ~TestScene();

  // A fresh engine attached to the surface, as a game start makes it,
  // without a ship or background.
  TSpriteEngine& NewEngine();
  TSprite* Root() { return form->MyEngine->Engine; }

  // One frame of the engine: move, dead, draw.
  void Frame(int moveCount = 1);

  // Sounds started since the last call.
  std::vector<std::string> Sounds() { return sound.TakeStarted(); }

  TFontLibrary fonts;
  TDXDraw display{fonts};
  TDXSound sound;
  TReplayInput input;
  std::unique_ptr<TForm1> form;
};
