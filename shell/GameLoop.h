// The application's loop: pass after pass, it handles the window's events,
// reads the clock and lets the form's timer tick, unless the controls
// around the game hold it paused. A caller that owns its own frame callback
// (a browser's) runs one pass per call instead of Run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "devices/Clock.h"
#include "devices/Events.h"
#include "shell/Controls.h"
#include "shell/UnitForm.h"

class TGameLoop {
 public:
  // Without events (a headless run) nothing is pumped; without controls
  // nothing pauses.
  TGameLoop(TForm1& form, TClockSource& clock, TEventSource* events = nullptr, TControls* controls = nullptr)
      : form(form), clock(clock), events(events), controls(controls) {}

  // Creates the form at the clock's first reading.
  void Start(std::uint32_t seed) { form.FormCreate(seed, clock.Start()); }
  // One pass; false once the game is over: stopped, Escape, the window
  // closed or the clock run out.
  bool Pass() {
    if (stopped || form.Terminated) return false;
    if (Idle) Idle();
    // The wait for the tick comes before the window's events, not after:
    // a key that arrives while the clock waits still reaches the tick, and
    // the frame it may run.
    if (!Paused()) {
      clock.Expect(FrameDue());
      clock.WaitFor(form.DXTimer1.NextDue());
    }
    if (events && !events->Pump(Keys ? *Keys : controls ? static_cast<TWindowKeys&>(*controls) : ignored)) return false;
    if (form.Terminated) return false;  // Escape, just pressed
    if (Paused()) {
      // Only the window's keys are waited for.
      if (events) events->Wait(10);
      return true;
    }
    // Ticks the clock slept through come here one after the other, without
    // a wait or the window's events between them: nothing could have
    // happened between them.
    do {
      const auto now = clock.Next(form.DXTimer1.NextDue());
      if (!now) return false;
      form.DXTimer1.Idle(*now);
    } while (clock.Behind() && !stopped && !form.Terminated);
    return true;
  }
  void Run() {
    while (Pass()) {
    }
  }
  // Ends the loop before its next pass.
  void Stop() { stopped = true; }
  // Runs at the start of every pass, paused or not: what waits to be
  // written while no tick comes.
  std::function<void()> Idle;
  // Who hears the window's keys (overlays/InputStack.h); the controls when
  // nil.
  TWindowKeys* Keys = nullptr;
  bool Paused() const { return controls && controls->Paused(); }

 private:
  // The clock reading of the next tick that the frame handler may act on:
  // it runs a frame once its ticks add up to 16 ms, and a display that
  // cannot draw takes none (a minimised window is then looked at once
  // every 16 ms).
  std::uint64_t FrameDue() const {
    const std::uint64_t next = form.DXTimer1.NextDue();
    if (!form.DXTimer1.Enabled()) return next;
    const int ticks = form.DXDraw1->CanDraw() ? 16 - form.FTimer : 16;
    return next + static_cast<std::uint64_t>(std::max(ticks - 1, 0) * std::max(form.DXTimer1.Interval, 1));
  }

  struct TIgnored final : TWindowKeys {
    void Pressed(TWindowKey) override {}
  };

  TForm1& form;
  TClockSource& clock;
  TEventSource* events;
  TControls* controls;
  TIgnored ignored;
  bool stopped = false;
};
