// The application's loop: pass after pass, it handles the window's events,
// reads the clock and lets the form's timer tick. A caller that owns its own
// frame callback (a browser's) runs one pass per call instead of Run.
#pragma once

#include <functional>

#include "devices/Clock.h"
#include "shell/UnitForm.h"

class TGameLoop {
 public:
  // handleEvents answers false once the window has closed.
  TGameLoop(TForm1& form, TClockSource& clock, std::function<bool()> handleEvents = {})
      : form(form), clock(clock), handleEvents(std::move(handleEvents)) {}

  // Creates the form at the clock's first reading.
  void Start(std::uint32_t seed) { form.FormCreate(seed, clock.Start()); }
  // One pass; false once the game is over: stopped, Escape, the window
  // closed or the clock run out.
  bool Pass() {
    if (stopped || form.Terminated || (handleEvents && !handleEvents())) return false;
    const auto now = clock.Next(form.DXTimer1.NextDue());
    if (!now) return false;
    form.DXTimer1.Idle(*now);
    return true;
  }
  void Run() {
    while (Pass()) {
    }
  }
  // Ends the loop before its next pass.
  void Stop() { stopped = true; }

 private:
  TForm1& form;
  TClockSource& clock;
  std::function<bool()> handleEvents;
  bool stopped = false;
};
