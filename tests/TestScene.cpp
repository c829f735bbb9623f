/*
 * Wires a form to in-memory devices and publishes it as the global Form1 while the scene lives;
 * NewEngine must run before Frame, which moves, clears the dead and draws.
 */
#include "TestScene.h"

TestScene::TestScene() {
  sound.Initialized = true;
  form = std::make_unique<TForm1>(TFormDevices{&display, &input, &sound});
  Form1 = form.get();
  PlayerX = PlayerY = 0;
  Score = 0;
  GameState = gsPlay;
}

TestScene::~TestScene() {
  form.reset();
  Form1 = nullptr;
}

TSpriteEngine& TestScene::NewEngine() {
  form->MyEngine = std::make_unique<TMySpriteEngine>();
  form->MyEngine->SetDXDraw(&display);
  return *form->MyEngine->Engine;
}

void TestScene::Frame(int moveCount) {
  form->MyEngine->Move(moveCount);
  form->MyEngine->Dead();
  form->MyEngine->Draw();
}
