// What the session's parts share: a run of the game on its devices, and
// the choices the session makes from its options.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "records/KeptGames.h"
#include "devices/Clock.h"
#include "overlays/PracticeMenuView.h"
#include "overlays/Signs.h"
#include "replays/ReplayViewer.h"
#include "session/Session.h"
#include "shell/GameLoop.h"
#include "shell/PracticeMenu.h"
#include "shell/UnitForm.h"

// A run of the game on a session's devices: a game played live, or a
// replay run straight through (headless, as fast as the machine goes).
struct TRun {
  TRun(const TFormDevices& devices, std::unique_ptr<TClockSource> ticks, TEventSource* events, TControls& controls,
       TInputStack& keys)
      : form(devices), clock(std::move(ticks)), loop(form, *clock, events, &controls) {
    controls.Attach(form, *clock);
    loop.Keys = &keys;
  }
  TForm1 form;
  std::unique_ptr<TClockSource> clock;
  TGameLoop loop;
  std::unique_ptr<TGameKeeper> keeper;
  // The practice choice on the title, and what the run shows over the
  // window: the choice, whether the ship's repair is still there, and, for
  // the player at the window, which keys are which (or what a finger does).
  std::unique_ptr<TPracticeMenu> menu;
  std::unique_ptr<TPracticeMenuView> menuView;
  std::unique_ptr<TRepairSign> repairSign;
  std::unique_ptr<TKeyHints> keyHints;
  std::unique_ptr<TTouchHints> touchHints;
  std::uint64_t frame = 0;
  // The pictures still to decode, the next one last.
  std::vector<const TPicture*> unprepared;
};

// The devices the options ask for; a replay draws even while minimised.
TBackendOptions BackendOf(const TOptions& o, bool replaying, const TSettings& settings, const TSessionHost& host);
// The clock of a run played straight: a replay's ticks as fast as they go
// (headless; a replay in a window or a page is watched, replays/
// ReplayViewer.h), the simulated one, or the wall clock for a game played
// live.
std::unique_ptr<TClockSource> ClockOf(const TOptions& o, const TSettings& settings, const TReplay* replay,
                                      TReplayInput& replayInput, const TDevices& devices, const TSessionHost& host);
// How the games of a replay watched start: at its practice, or at what the
// title's practice menu chooses again from the recorded input.
TWatchedStarts StartsOf(const TReplay& replay, const std::optional<TPractice>& practice);
// A practice as a replay's practice line.
std::optional<TReplayPractice> PracticeLine(const std::optional<TPractice>& p);
