// The game form: its devices and lists, the globals the sprites share, the
// frame handler with the title, play and reset states, and the stage script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "devices/Display.h"
#include "devices/Input.h"
#include "devices/Sound.h"
#include "devices/Timer.h"
#include "shell/Lifecycle.h"
#include "sprites/GameContext.h"
#include "sprites/U_Sprite.h"

class TMySprite;
class TBackBaseSprite;

// What the form is given to run on: the display, the input source and the
// sound device of one backend.
struct TFormDevices {
  TDXDraw* Display = nullptr;
  TInputSource* Input = nullptr;
  TDXSound* Sound = nullptr;
};

class TForm1 {
 public:
  static constexpr const char* Caption = "Zephra";
  static constexpr int ClientWidth = 650;
  static constexpr int ClientHeight = 490;
  // The face the title copies onto the canvas, 12 pixels high, white.
  static constexpr const char* FontName = "ＭＳ ゴシック";

  // Loads the form: the devices are linked and the lists filled. The form
  // is Form1 from here until it is destroyed.
  explicit TForm1(const TFormDevices& devices);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Components.
  TDXDraw* const DXDraw1;
  TDXTimer DXTimer1;
  TDXInput DXInput1;
  TDXImageList DXImageList1;
  TDXWaveList DXWaveList1;
  TDXSound* const DXSound1;
  TDXImageList DXImageList2;

  // Fields.
  std::unique_ptr<TMySpriteEngine> MyEngine;
  TMySprite* Player = nullptr;
  TBackBaseSprite* BackSprite = nullptr;
  int FTimer = 0;
  int FTime = 0;
  int FCounter = 0;
  std::vector<std::string> Fscene;
  bool wait = false;
  std::string wait_n;
  int hai = 0;
  int haicount = 0;

  // Events. FormCreate seeds the generator with seed and enables the timer
  // at the clock reading nowMs; it throws std::runtime_error when the stage
  // it builds could never leave a run of lines.
  void FormCreate(std::uint32_t seed, std::uint64_t nowMs);
  void FormDestroy();
  void FormKeyDown(int& Key);
  void DXTimer1Timer(int LagCount);

  // What the rooms around the game hear of it: the title shown, a game
  // started and ended, each frame played (announced at the end of every
  // game frame, before OnGameFrame).
  TLifecycle Lifecycle;

  // Set by Escape: the application's loop ends.
  bool Terminated = false;

  // The MoveCount of the last game frame and FTimer as its pacing step left
  // it (a game start zeroes FTimer later in the frame), and a hook run at the
  // end of every game frame (a tick that passed the 16 ms gate).
  int MoveCount = 0;
  int PacedFTimer = 0;
  std::function<void()> OnGameFrame;
  // Runs after every tick of the timer with its lag, and whether the display
  // could take it (read before the frame handler ran): what a recorder keeps.
  std::function<void(int LagCount, bool Drawable)> OnTick;

  // Runs one stage-script step: lines while FTime is 0 or less, or the wait.
  void StageStep();
  // The play frame's background: now and then a cloud, and every 96 frames
  // the next city strip.
  void BackgroundStep();
  // Runs at the end of every game start, once the ship, the background and
  // the script's counters are set: what a practice game changes.
  std::function<void()> OnGameStart;

 private:
  void StartGame();
  void TitleFrame();
  void PlayFrame();
  void ResetFrame();
  // Frees the engine with every sprite of the game, the ship and the
  // background among them.
  void FreeGame();
  void ClearUnderPlay();
  void DrawSidePanel();

  static constexpr TRect PanelRect{480, 0, 639, 479};
};

// The form that is running. The rest of the form unit's globals are the
// game context's, which the sprites share.
extern TForm1* Form1;

// The stage: builds the whole script, drawing its random lines from the
// game's generator.
std::vector<std::string> BuildStage();

// Throws std::runtime_error when a script could hold the frame for ever:
// it needs a "time" line with a positive count or a "wait" line.
void CheckStageScript(const std::vector<std::string>& script);
