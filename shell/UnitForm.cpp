#include "shell/UnitForm.h"

#include <algorithm>
#include <stdexcept>

#include "background/U_Back.h"
#include "devices/Random.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "sprites/U_Sub.h"

TForm1* Form1 = nullptr;

namespace {

// The form's font is 12 pixels high: 9 points at 96 dots per inch.
constexpr int FormFontPoints = 9;

// A constructor has no address, so the table below holds pointers to these functions instead.
template <class T>
TImageSprite* Make(TSprite* parent) {
  return new T(parent);
}

// What the stage script can place, in the order the word is tested, with
// the position each takes when its line gives none.
struct StageWord {
  const char* Word;
  TImageSprite* (*Create)(TSprite*);
  int DefaultX, DefaultY;
};

const StageWord StageVocabulary[] = {
    {"TEne11", Make<TEne11>, 100, -16}, {"TEne12", Make<TEne12>, 100, -16}, {"TEne13", Make<TEne13>, 100, -16},
    {"TEne21", Make<TEne21>, 100, -16}, {"TEne22", Make<TEne22>, 100, -16}, {"TEne23", Make<TEne23>, 100, -16},
    {"TEne31", Make<TEne31>, 100, -16}, {"TEne41", Make<TEne41>, 100, -16}, {"TEne51", Make<TEne51>, 100, -16},
    {"TEne52", Make<TEne52>, 450, -16}, {"Pow", Make<TMyPower>, 100, -10},    {"TEneB1", Make<TEneB1>, 200, -90},
    {"TEneB2", Make<TEneB2>, 200, -90},
};

}  // namespace

TForm1::TForm1(const TFormDevices& devices) : DXDraw1(devices.Display), DXSound1(devices.Sound) {
  DXInput1.Source = devices.Input;
  LoadImageList1(DXImageList1);
  LoadWaveList1(DXWaveList1);
  LoadImageList2(DXImageList2);
  DXWaveList1.Items.DXSound = DXSound1;
  DXTimer1.OnTimer = [this](int lag) {
    // Asked before the tick runs, so that OnTick hears whether this tick could draw, not how
    // things stand after it.
    const bool drawable = DXDraw1->CanDraw();
    DXTimer1Timer(lag);
    if (OnTick) OnTick(lag, drawable);
  };
  Form1 = this;
  GameLists = {&DXImageList1.Items, &DXImageList2.Items, &DXWaveList1.Items};
}

TForm1::~TForm1() {
  FormDestroy();
  // A form built later has put its own pointers in the globals, and those must stay.
  if (Form1 != this) return;
  Form1 = nullptr;
  GameLists = {};
}

void TForm1::FormCreate(std::uint32_t seed, std::uint64_t nowMs) {
  // Must come before BuildStage, whose missile rains draw from this generator.
  RandomGenerator.SetSeed(seed);
  DXDraw1->HideCursor();
  DXTimer1.SetEnabled(true, nowMs);
  Fscene = BuildStage();
  CheckStageScript(Fscene);
  GameState = gsReset;
}

void TForm1::FormDestroy() {
  FreeGame();
  Fscene.clear();
}

void TForm1::FreeGame() {
  if (!MyEngine) return;
  MyEngine->SetDXDraw(nullptr);
  MyEngine.reset();
  // The ship and the background were built under the engine's root sprite, so neither pointer may
  // outlive it; DrawSidePanel tests Player for null.
  Player = nullptr;
  BackSprite = nullptr;
}

void TForm1::FormKeyDown(int& Key) {
  if (Key == 27) {
    Terminated = true;
    Key = 0;
  }
}

void TForm1::DXTimer1Timer(int LagCount) {
  if (!DXDraw1->CanDraw()) return;
  // The count is cut to 100 below; a lag past that is taken as 100 here
  // already, the same frame, so that no lag can overflow the sum.
  FTimer += std::min(LagCount, 100);
  if (FTimer < 16) return;
  if (FTimer > 100) FTimer = 100;
  MoveCount = 0;
  while (FTimer >= 16) {
    FTimer -= 16;
    ++MoveCount;
  }
  PacedFTimer = FTimer;
  // Each frame starts on black: the title and play frames leave out what
  // they are about to cover with something opaque.
  switch (GameState) {
    case gsPlay: PlayFrame(); break;
    case gsTitle: TitleFrame(); break;
    case gsReset:
      DXDraw1->Surface().Fill(clBlack);
      ResetFrame();
      break;
    default: DXDraw1->Surface().Fill(clBlack); break;
  }
  Lifecycle.FrameEnded();
  if (OnGameFrame) OnGameFrame();
}

void TForm1::StartGame() {
  MyEngine = std::make_unique<TMySpriteEngine>();
  MyEngine->SetDXDraw(DXDraw1);
  BackSprite = new TBackBaseSprite(MyEngine->Engine);
  Player = new TMySprite(MyEngine->Engine);
  Player->X = 240.0;
  Player->Y = 400.0;
  Player->SetImage(&DXImageList1.Items[1]);
  Player->SetInput(&DXInput1);
  wait = false;
  wait_n.clear();
  FTimer = 0;
  FTime = 0;
  FCounter = 0;
  PlayerX = 0;
  PlayerY = 0;
  Score = 0;
  hai = 0;
  // Six strips from the bottom up, at Y 384 to -96, take images 0 to 5. That leaves hai at 6, the
  // image of the next strip to come in at the top.
  for (int n = 4; n >= -1; --n) {
    auto* tile = new TBackImg(BackSprite);
    tile->setImg(hai);
    tile->Y = n * 96;
    tile->X = 0;
    ++hai;
  }
  haicount = 0;
  if (OnGameStart) OnGameStart();
}

void TForm1::StageStep() {
  if (wait) {
    // The frame that finds nothing left only ends the wait; the next line runs one frame later.
    if (!MyEngine->find(wait_n)) wait = false;
    return;
  }
  TLineFields f;
  while (FTime <= 0) {
    SplitLine(Fscene[static_cast<std::size_t>(FCounter)], f);
    bool placed = false;
    for (const auto& w : StageVocabulary) {
      if (f[0] != w.Word) continue;
      TImageSprite* s = w.Create(MyEngine->Engine);
      s->X = StrToIntDef(f[1], w.DefaultX);
      s->Y = StrToIntDef(f[2], w.DefaultY);
      placed = true;
      break;
    }
    if (!placed) {
      if (f[0] == "time") {
        // PlayFrame takes 1 off in this same frame, so after "time,20" the next line runs exactly
        // 20 frames later.
        FTime = StrToIntDef(f[1], 0);
      } else if (f[0] == "wait") {
        wait = true;
        wait_n = f[1];
        // Ends the loop for this frame; PlayFrame brings it back to 0, so that no hold is left
        // when the wait ends.
        FTime = 1;
      }
    }
    if (++FCounter > static_cast<int>(Fscene.size()) - 1) FCounter = 0;
  }
}

void TForm1::PlayFrame() {
  StageStep();
  if (FTime > 0) --FTime;
  BackgroundStep();
  MyEngine->Move(MoveCount);
  MyEngine->Dead();
  ClearUnderPlay();
  MyEngine->Draw();
  DrawSidePanel();
  DXDraw1->Surface().Canvas().Release();
  DXDraw1->Flip();
}

void TForm1::BackgroundStep() {
  // One draw a frame, and a second only when a cloud comes, about once in 50 frames. Another order
  // or number of draws would change what follows from a seed.
  if (Random(50) == 0) {
    auto* sky = new TBackSprite(BackSprite);
    sky->X = Random(470);
  }
  // The first new strip comes in the 97th frame of a game, then one every 96 frames, the spacing
  // of the strips.
  if (haicount > 95) {
    auto* tile = new TBackImg(BackSprite);
    tile->setImg(hai);
    tile->Y = -96.0;
    tile->X = 0.0;
    if (++hai > 17) hai = 0;
    haicount = 0;
  }
  ++haicount;
}

// Where the sprites have settled for the frame: the city strips are opaque
// and, with the side panel, cover all but a narrow border.
void TForm1::ClearUnderPlay() {
  std::vector<TRect> opaque{PanelRect};
  if (MyEngine->Engine->Visible && BackSprite->Visible)
    for (TSprite* s : BackSprite->ChildList())
      if (auto* strip = dynamic_cast<TImageSprite*>(s)) {
        const TRect r = strip->OpaqueRect();
        if (r.Left < r.Right) opaque.push_back(r);
      }
  DXDraw1->Surface().FillOutside(clBlack, opaque);
}

void TForm1::DrawSidePanel() {
  TCanvas& c = DXDraw1->Surface().Canvas();
  c.Brush.Color = clNavy;
  c.FillRect(PanelRect);
  c.Brush.Color = clRed;
  c.FillRect({482, 200, 631, 240});
  if (Player && Player->Life() > 0) {
    c.Brush.Color = clNavy;
    c.Font.Color = clWhite;
    c.Font.Size = 12;
    c.TextOut(485, 180, "Life");
    c.Brush.Color = clGreen;
    // 15 pixels for each whole point over the red bar: a life of 10 reaches 631 and covers it all.
    c.FillRect({482, 200, 481 + 15 * Trunc(Player->Life()), 240});
  }
  c.Brush.Color = clNavy;
  c.Font.Color = clWhite;
  c.Font.Size = 12;
  c.TextOut(485, 60, "SCORE: " + std::to_string(Score));
  c.TextOut(485, 0, std::to_string(DXTimer1.FrameRate));
}

void TForm1::TitleFrame() {
  constexpr TRect box{40, 40, 600, 440};
  const TRect opaque[] = {box};
  DXDraw1->Surface().FillOutside(clBlack, opaque);
  DXInput1.Update();
  TCanvas& c = DXDraw1->Surface().Canvas();
  c.Brush.Color = clNavy;
  c.FillRect(box);
  c.Brush.Color = clNavy;
  c.Font.Name = FontName;
  c.Font.Size = FormFontPoints;
  c.Font.Color = clWhite;
  c.Font.Size = 30;
  c.TextOut(110, 100, "シューティングゲーム");
  c.Font.Size = 40;
  c.TextOut(110, 200, "Ｚｅｐｈｒａ");
  c.Font.Size = 12;
  c.TextOut(110, 300, "built:0.5.0.64");
  c.Brush.Color = clNavy;
  c.Font.Color = clRed;
  c.Font.Size = 20;
  c.TextOut(180, 360, "Push Button1 to Start");
  c.Release();
  DXDraw1->Flip();
  // Tests whether the button is down, not newly pressed, so one still held when the title comes
  // starts a game at once.
  if (DXInput1.States.Contains(isButton1)) {
    GameState = gsPlay;
    StartGame();
  }
}

void TForm1::ResetFrame() {
  FreeGame();
  GameState = gsTitle;
}
