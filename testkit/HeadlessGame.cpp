#include "testkit/HeadlessGame.h"

#include "devices/video/HeadlessDisplay.h"

THeadlessGame::THeadlessGame(const TMakeDisplay& makeDisplay)
    : ownDisplay(makeDisplay ? makeDisplay(fonts) : std::make_unique<THeadlessDisplay>(fonts)), display(*ownDisplay) {
  sound.Initialized = true;
  form = std::make_unique<TForm1>(TFormDevices{&display, &input, &sound});
  PlayerX = PlayerY = 0;
  Score = 0;
  GameState = gsPlay;
}

THeadlessGame::~THeadlessGame() = default;

TSpriteEngine& THeadlessGame::NewEngine() {
  form->MyEngine = std::make_unique<TMySpriteEngine>();
  form->MyEngine->SetDXDraw(&display);
  return *form->MyEngine->Engine;
}

void THeadlessGame::Frame(int moveCount) {
  form->MyEngine->Move(moveCount);
  form->MyEngine->Dead();
  form->MyEngine->Draw();
}

std::vector<std::string> THeadlessGame::Tick(TDXInputStates states) {
  input.Current = states;
  now += 16;
  form->DXTimer1.Idle(now);
  return sound.TakeStarted();
}

void THeadlessGame::Start() {
  TDXInputStates fire;
  fire.Include(isButton1);
  Tick({});
  Tick(fire);
}
