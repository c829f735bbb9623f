// The game on the headless devices, for tests, benchmarks and fuzzers: the
// real lists, a memory surface (or the display the caller makes), a sound
// recorder that counts as open, and input set by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/Display.h"
#include "devices/sound/HeadlessSound.h"
#include "replays/Replay.h"
#include "shell/UnitForm.h"

class THeadlessGame {
 public:
  using TMakeDisplay = std::function<std::unique_ptr<TDXDraw>(TFontLibrary&)>;

  // The shared state starts zeroed, with the game in play, as a scene built
  // by hand wants it; FormCreate puts it back at the reset.
  explicit THeadlessGame(const TMakeDisplay& makeDisplay = {});
  ~THeadlessGame();
  THeadlessGame(const THeadlessGame&) = delete;
  THeadlessGame& operator=(const THeadlessGame&) = delete;

  // A fresh engine attached to the surface, as a game start makes it,
  // without a ship or background.
  TSpriteEngine& NewEngine();
  TSprite* Root() { return form->MyEngine->Engine; }
  // One frame of the engine: move, dead, draw.
  void Frame(int moveCount = 1);
  // Sounds started since the last call.
  std::vector<std::string> Sounds() { return sound.TakeStarted(); }

  // One 16 ms tick of the timer with the states held: one game frame.
  // Returns the sounds it started.
  std::vector<std::string> Tick(TDXInputStates states);
  // From the title into play, from a FormCreate.
  void Start();

  TFontLibrary fonts;

 private:
  std::unique_ptr<TDXDraw> ownDisplay;

 public:
  TDXDraw& display;
  THeadlessSound sound{true};
  TReplayInput input;
  std::unique_ptr<TForm1> form;
  std::uint64_t now = 0;  // the simulated clock that Tick advances
};
