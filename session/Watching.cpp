#include "session/Run.h"

#include <cstdio>

#include "devices/Platform.h"
#include "overlays/Hints.h"


bool TSession::Watch(const std::string& text, const std::string& name) {
  try {
    next = TNext{ParseReplay(text, name), name};
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return false;
  }
  return true;
}

void TSession::StopWatching() {
  next.reset();
  if (viewer && board) viewer->Leave();
}

std::string TSession::LastReplay(std::string& name) const {
  if (run && run->keeper)
    if (auto text = run->keeper->GameUnderWay(name)) return *text;
  if (!lastKept) return {};
  name = lastKept->Name;
  return lastKept->Text;
}

// The replay of a file chosen on the title: the last game's from memory,
// which its file may not yet have been renamed to.
void TSession::WatchFile(const std::string& path) {
  TReplay chosen;
  try {
    chosen = lastKept && records->ReplayPath(lastKept->Name) == path ? ParseReplay(lastKept->Text, path)
                                                                      : ReadReplay(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    board->Say("That replay cannot be watched (see the messages)");
    return;
  }
  StartWatching(std::move(chosen), path);
}

// Ends what runs and watches replay in its place.
void TSession::StartWatching(TReplay watched, const std::string& name) {
  if (watched.CutShort)
    std::fprintf(stderr, "zephra: %s: the recording was cut short; its last, unfinished line is left out\n",
                 name.c_str());
  controls.SetPaused(false);
  if (viewer) EndViewer();
  if (run) {
    // The game under way, if any, is kept as the program's end keeps it.
    if (run->keeper) run->keeper->Finish();
    run.reset();
  }
  // A recording of the live run ends where it stops.
  if (recorder) {
    try {
      recorder->Close();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zephra: %s\n", e.what());
    }
    recorder.reset();
  }
  const std::uint32_t seed = watched.Seed ? *watched.Seed : ClockSeed();
  std::optional<TPractice> practiced;
  try {
    if (watched.Practice)
      practiced = PracticeOf(watched.Practice->Point, watched.Practice->Shots, name + ": practice", seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    if (board) board->Say("That replay cannot be watched (see the messages)");
    if (!board) throw;
    StartRun(ClockSeed());
    return;
  }
  StartViewer(std::move(watched), seed, practiced);
}

void TSession::StartViewer(TReplay watched, std::uint32_t seed, const std::optional<TPractice>& practiced) {
  // A tick the display could not take would be lost to the replay.
  devices.Display->SetAlwaysDraw(true);
  const TWatchedStarts starts = StartsOf(watched, practiced);
  viewer = std::make_unique<TReplayViewer>(
      std::move(watched), seed, starts,
      TViewerDevices{*devices.Display, devices.Window(), *devices.Sound, devices.Events.get(), *host.Wall, layer, keys},
      controls, TViewerHints{ViewerHints(settings, !recorder, board != nullptr), PracticeKeys(), VolleyKeys()});
  // A recording of what is watched keeps the ticks in the order the game
  // had them: no jumps then.
  viewer->Jumps = !recorder;
  viewer->BackOnEscape = board != nullptr;
  viewer->Idle = [this] { Idle(); };
  viewer->OnFrame = [this](const TForm1& form, std::uint64_t frame) {
    trace.WriteFrame(form, frame, devices.Sound->TakeStarted());
    if ((o.Frames && frame >= *o.Frames) || OutputFailed()) viewer->Stop();
  };
  viewer->OnTick = [this](int lag, TDXInputStates states) {
    if (recorder) recorder->Add(lag, states);
  };
}

void TSession::EndViewer() {
  controls.SetPaused(false);
  viewer.reset();
  devices.Display->SetAlwaysDraw(!board);
}
