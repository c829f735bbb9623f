/*
 * Turns window keys into pause, fullscreen, rotation or the form's Escape, after the key handler
 * has had first refusal. The paused flag drives the clock, the sound and the overlay together, and
 * Attach carries it over to a new game.
 */
#include "shell/Controls.h"

#include "shell/UnitForm.h"

TControls::TControls(TForm1& form, TClockSource& clock, TWindow& window, TDXSound& sound, std::string face)
    : TControls(window, sound, std::move(face)) {
  Attach(form, clock);
}

TControls::TControls(TWindow& window, TDXSound& sound, std::string face)
    : window(window), sound(sound), pauseWord(*this, std::move(face)) {
  window.AddOverlay(pauseWord);
}

// The window holds a reference to pauseWord, so it must outlive the controls and let go of the
// word first.
TControls::~TControls() { window.RemoveOverlay(pauseWord); }

void TControls::Attach(TForm1& form, TClockSource& clock) {
  this->form = &form;
  this->clock = &clock;
  stepping = false;
  // Gives the new clock the hold that a later SetPaused(false) releases.
  if (paused) clock.Hold();
}

void TControls::Pressed(TWindowKey key) {
  if (handler && handler->Take(key)) return;
  switch (key) {
    case TWindowKey::Escape: {
      int k = 27;  // the form hears it as a key, as it always has
      if (EscapeEnds) form->FormKeyDown(k);
      break;
    }
    case TWindowKey::Pause: SetPaused(!paused); break;
    case TWindowKey::Fullscreen: ToggleFullscreen(); break;
    case TWindowKey::Rotate: Rotate(); break;
    case TWindowKey::FocusLost:
      if (FocusPause && GameState == gsPlay) SetPaused(true);
      break;
    default: break;  // a key of a handler that has gone
  }
}

void TControls::SetPaused(bool on) {
  // Keeps Hold and Release paired when the same state is asked for twice, as when focus is lost
  // during a pause.
  if (on == paused) return;
  paused = on;
  stepping = false;
  if (on) clock->Hold();
  else clock->Release();
  sound.SetPaused(on);
  window.Repaint();
  if (OnPauseChange) OnPauseChange(on);
}

void TControls::Finger(const TFingerEvent& finger) {
  if (!paused && OnFinger) OnFinger(finger);
}

void TControls::ToggleFullscreen() {
  clock->Hold();
  window.SetFullscreen(!window.Fullscreen());
  clock->Release();
}

void TControls::Rotate() {
  // Any angle other than 0 or 90 goes back to upright.
  const int next = window.Rotation() == 0 ? 90 : window.Rotation() == 90 ? 270 : 0;
  clock->Hold();
  window.SetRotation(next);
  clock->Release();
}

void TControls::TPauseWord::Draw(TOverlayCanvas& canvas) {
  // Tests the flag rather than Paused(), so the word stays up while a single frame is stepped.
  if (!controls.paused || face.empty()) return;
  const TOverlayFont font{face, 12, clWhite, clBlack};
  int w = 0, h = 0;
  canvas.TextSize("PAUSE", font, w, h);
  // A word 30 by 12 starts at 225, 234, and its box spans 219 to 261 across and 230 to 250 down.
  const int left = 240 - w / 2, top = 240 - h / 2;
  canvas.FillRect({left - 6, top - 4, left + w + 6, top + h + 4}, clBlack);
  canvas.TextOut(left, top, "PAUSE", font);
}
