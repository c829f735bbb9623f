#include "shell/Controls.h"

#include "shell/UnitForm.h"

TControls::TControls(TForm1& form, TClockSource& clock, TWindow& window, TDXSound& sound)
    : TControls(window, sound) {
  Attach(form, clock);
}

TControls::TControls(TWindow& window, TDXSound& sound) : window(window), sound(sound) {}

void TControls::Attach(TForm1& form, TClockSource& clock) {
  this->form = &form;
  this->clock = &clock;
  stepping = false;
  if (paused) clock.Hold();
  if (held) clock.Hold();
}

void TControls::Pressed(TWindowKey key) {
  switch (key) {
    case TWindowKey::Escape: {
      int k = 27;  // the form hears it as a key, as it always has
      if (EscapeEnds) form->FormKeyDown(k);
      break;
    }
    case TWindowKey::Pause:
    case TWindowKey::WatchPause: SetPaused(!paused); break;
    case TWindowKey::Fullscreen: ToggleFullscreen(); break;
    case TWindowKey::Rotate: Rotate(); break;
    case TWindowKey::Mute:
      if (OnMute) OnMute();
      break;
    case TWindowKey::FocusLost:
      if (FocusPause && form->Lifecycle.Phase() == TGamePhase::Play) SetPaused(true);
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

void TControls::SetHeld(bool on) {
  if (on == held) return;
  held = on;
  stepping = false;
  if (clock && on) clock->Hold();
  else if (clock) clock->Release();
  window.Repaint();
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
