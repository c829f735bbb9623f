#include "replays/ReplaySeek.h"

#include "records/KeptGames.h"

namespace {

// The game's shared state as a program starts with it: a form made anew
// must not see the last run's score or ship.
std::unique_ptr<TForm1> FreshForm(TDXDraw& display, TInputSource& input, TDXSound& sound) {
  ResetGameContext();
  return std::make_unique<TForm1>(TFormDevices{&display, &input, &sound});
}

}  // namespace

TReplayPosition::TReplayPosition(const TReplay& replay, std::uint32_t seed, TDXDraw& display, TDXSound& sound,
                                 const TGameStart& gameStart)
    : form(FreshForm(display, polled, sound)), clock(replay, input), loop(*form, clock) {
  if (gameStart) form->OnGameStart = [this, gameStart] { gameStart(*form); };
  loop.Start(seed);
  if (replay.Start) frame = ResumeRun(*form, *replay.Start);
  form->OnGameFrame = [this] {
    ++frame;
    drawn = !form->DXDraw1->Surface().Quiet();
    if (OnFrame) OnFrame(frame);
  };
}

TReplayPosition::~TReplayPosition() = default;

std::uint64_t TReplayPosition::RunTo(std::uint64_t target, std::optional<std::uint64_t> fetched) {
  // Drawing is most of a frame's work: only the frame landed on is drawn.
  TDirectDrawSurface& surface = form->DXDraw1->Surface();
  if (fetched && !ended && frame < target) {
    surface.SetQuiet(frame + 1 < target);
    form->DXTimer1.Idle(*fetched);
  }
  while (!ended && frame < target) {
    surface.SetQuiet(frame + 1 < target);
    if (!loop.Pass()) ended = true;
  }
  surface.SetQuiet(false);
  return frame;
}

std::unique_ptr<TReplayPosition> SeekReplay(std::unique_ptr<TReplayPosition> at, const TReplay& replay,
                                            std::uint32_t seed, std::uint64_t frame, TDXDraw& display,
                                            TDXSound& sound, const TGameStart& gameStart) {
  if (!at || at->Frame() > frame) {
    at.reset();
    at = std::make_unique<TReplayPosition>(replay, seed, display, sound, gameStart);
  }
  at->RunTo(frame);
  if (at->Ended() && !at->Drawn()) {
    // The replay ended short of the frame asked for, on a frame not drawn:
    // once more, to the frame it ends on, now known.
    const std::uint64_t last = at->Frame();
    at.reset();
    at = std::make_unique<TReplayPosition>(replay, seed, display, sound, gameStart);
    at->RunTo(last);
  }
  return at;
}
