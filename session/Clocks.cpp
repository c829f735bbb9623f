#include "session/Run.h"

#include <cstdio>

TBackendOptions BackendOf(const TOptions& o, bool replaying, const TSettings& settings, const TSessionHost& host) {
  TBackendOptions b;
  b.Page = host.Page;
  b.Keys = settings;
  b.Headless = o.Headless;
  b.Mute = o.Mute;
  b.Window = {o.Scale.value_or(settings.Scale), o.Fullscreen || settings.Fullscreen,
              o.Rotate.value_or(settings.Rotation), settings.Scaling};
  b.AlwaysDraw = replaying;  // a replay draws even while minimised
  b.KeepLastFlip = !o.Screenshot.empty();
  b.LiveInput = !replaying;
  b.Caption = TForm1::Caption;
  b.FontFace = TForm1::FontName;
  return b;
}

namespace {

// --sync-refresh: a step a refresh, where the screen's rate is near the
// game's 62.5 Hz. A screen that does not say its rate (a virtual one) is
// taken for 60 Hz where the program paces itself, but not where presenting
// waits for refreshes that might come at 144 Hz.
std::unique_ptr<TClockSource> RefreshClockOf(const TDevices& devices, const TSessionHost& host) {
  if (!host.RefreshSteps) {
    std::fputs("zephra: --sync-refresh: not in a browser; pacing by the clock\n", stderr);
    return nullptr;
  }
  const TWindow& window = devices.Window();
  const bool waits = window.PresentWaitsForRefresh();
  double hz = window.RefreshRate();
  if (hz <= 0 && !waits) hz = 60;
  if (hz >= 55 && hz <= 70) return std::make_unique<TRefreshClock>(*devices.Display, waits, hz);
  if (hz <= 0)
    std::fputs("zephra: --sync-refresh: the screen does not say how often it refreshes; pacing by the clock\n", stderr);
  else
    std::fprintf(stderr, "zephra: --sync-refresh: the screen refreshes at %g Hz, too far from the game's 62.5; pacing by the clock\n", hz);
  return nullptr;
}

}  // namespace

std::unique_ptr<TClockSource> ClockOf(const TOptions& o, const TSettings& settings, const TReplay* replay,
                                      TReplayInput& replayInput, const TDevices& devices, const TSessionHost& host) {
  if (replay) return std::make_unique<TReplayClock>(*replay, replayInput);
  if (o.Headless) return std::make_unique<TSimulatedClock>();
  // The settings' pacing where it can be had; the command line's says so
  // where it cannot.
  if (o.SyncRefresh || (settings.SyncRefresh && host.RefreshSteps))
    if (auto clock = RefreshClockOf(devices, host)) return clock;
  return host.LiveClock();
}
