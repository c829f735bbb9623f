#include "replays/ReplayViewer.h"

#include <algorithm>
#include <cstdio>

#include "sprites/GameContext.h"
#include "shell/GameTime.h"
#include "shell/UnitForm.h"

std::string GameTime(std::uint64_t frames) { return MinutesSeconds(frames, true); }

std::string SpeedText(const TReplaySpeed& speed) {
  if (speed.Den == 1) return std::to_string(speed.Num) + "x";
  return std::to_string(speed.Num) + "/" + std::to_string(speed.Den) + "x";
}

// The position's own replay clock, taken up from where it stands.
class TReplayViewer::TPositionClock final : public TClockSource {
 public:
  explicit TPositionClock(TReplayPosition& at) : at(at) {}
  std::uint64_t Start() override { return at.Clock().Reading(); }
  std::optional<std::uint64_t> Next(std::uint64_t due) override { return at.Clock().Next(due); }

 private:
  TReplayPosition& at;
};

// The paced clock over the position's, which also tells the viewer when a
// tick is about to run and when the replay has run out.
class TReplayViewer::TViewClock final : public TClockSource {
 public:
  TViewClock(TReplayViewer& viewer, TReplayPosition& at)
      : viewer(viewer), paced(std::make_unique<TPositionClock>(at), viewer.wall) {}
  std::uint64_t Start() override { return paced.Start(); }
  std::optional<std::uint64_t> Next(std::uint64_t due) override {
    const auto reading = paced.Next(due);
    if (!reading) viewer.ranOut = true;
    else if (!paced.Waiting()) viewer.BeforeTick();
    return reading;
  }
  void Hold() override { paced.Hold(); }
  void Release() override { paced.Release(); }

  TReplayViewer& viewer;
  TPacedClock paced;
};

TReplayViewer::TReplayViewer(TReplay replay, std::uint32_t seed, TWatchedStarts starts, const TViewerDevices& devices,
                             TControls& controls, TViewerHints hints)
    : replay(std::move(replay)),
      seed(seed),
      starts(std::move(starts)),
      display(devices.Display),
      window(devices.Window),
      sound(devices.Sound),
      events(devices.Events),
      wall(devices.Wall),
      layer(devices.Layer),
      keys(devices.Keys),
      controls(controls),
      hints(std::move(hints)),
      line(layer, [this] { return Line(); }, [this] { return menu && menu->Phase() == TGamePhase::Title; }),
      keyLines(layer, this->hints.Keys),
      repairSign(layer, "") {
  position = NewPosition();
  first = position->Frame();
  lastShown = wall.Now();
  Resume();
  this->keys.Push(*this);
}

TReplayViewer::~TReplayViewer() {
  keys.Remove(*this);
  // The display outlives the viewer: what comes next draws again.
  display.Surface().SetQuiet(false);
  sound.SetQuiet(false);
}

std::unique_ptr<TReplayPosition> TReplayViewer::NewPosition() {
  menuView.reset();
  menu.reset();
  auto at = std::make_unique<TReplayPosition>(replay, seed, display, sound, [this](TForm1& f) { StartGame(f); });
  TReplayPosition& p = *at;
  if (starts.Menu) {
    const auto points = FindPracticePoints(p.Form().Fscene);
    std::size_t point = 0;
    while (starts.Point && point < points.size() && points[point].Name != starts.Point->Name) ++point;
    // The title's choice follows every frame, those on the way to a jump too.
    menu = std::make_unique<TPracticeMenu>(points, starts.Point ? point : 0, starts.Point ? starts.Level : 1,
                                           p.Form().Lifecycle, [&p] { return p.Polled(); });
    menuView = std::make_unique<TPracticeMenuView>(layer, *menu, hints.PointKeys, hints.VolleyKeys);
  }
  layer.Show(&p.Form());
  p.OnFrame = [this](std::uint64_t frame) { FrameRan(frame); };
  p.Form().OnTick = [this, &p](int lag, bool drawable) {
    ticking = false;
    if (!seeking && drawable && OnTick) OnTick(lag, p.Held());
  };
  return at;
}

void TReplayViewer::StartGame(TForm1& form) {
  const TPracticePoint* point = starts.Point ? &*starts.Point : nullptr;
  int level = starts.Level;
  if (menu) {
    point = menu->Straight() ? nullptr : &menu->Point();
    level = menu->Level();
  }
  if (point) StartPractice(form, *point, level);
}

void TReplayViewer::Resume() {
  clock = std::make_unique<TViewClock>(*this, *position);
  clock->Start();
  clock->paced.SetSpeed(speed);
  controls.Attach(position->Form(), *clock);
  loop = std::make_unique<TGameLoop>(position->Form(), *clock, events, &controls);
  loop->Keys = &keys;
  loop->Idle = [this] {
    if (Idle) Idle();
  };
}

bool TReplayViewer::Pass() {
  if (over != TOver::No) return false;
  if (seekTo && !stopped) {
    const std::uint64_t target = *seekTo;
    seekTo.reset();
    Seek(target);
  }
  if (stopped) {
    over = TOver::Stopped;
    return false;
  }
  if (loop->Pass() && !leaving) return true;
  over = leaving || position->Form().Terminated ? TOver::Escaped
         : ranOut                    ? TOver::Ended
         : stopped                   ? TOver::Stopped
                                     : TOver::Closed;
  return false;
}

bool TReplayViewer::Waiting() const { return controls.Paused() || clock->paced.Waiting(); }

void TReplayViewer::Seek(std::uint64_t target) {
  // The tick the pace had fetched is the position's next: it is run first
  // on the way forward, and forgotten with the position going back.
  std::optional<std::uint64_t> fetched = clock->paced.Pending();
  loop.reset();
  clock.reset();
  seeking = true;
  sound.SetQuiet(true);
  if (position->Frame() >= target) {
    position.reset();  // one form at a time
    position = NewPosition();
    fetched.reset();
  }
  position->RunTo(target, fetched);
  const bool pastTheEnd = position->Ended();
  if (pastTheEnd && !position->Drawn()) {
    // Past the end, on a frame not drawn: once more, to the last frame.
    const std::uint64_t last = position->Frame();
    position.reset();
    position = NewPosition();
    position->RunTo(last);
  }
  sound.SetQuiet(false);
  seeking = false;
  lastDrawn = true;
  lastShown = wall.Now();
  Resume();
  // At the end it waits on the last frame: going on ends the replay.
  if (pastTheEnd) controls.SetPaused(true);
  window.Repaint();
}

void TReplayViewer::JumpBy(bool back) {
  const std::uint64_t from = seekTo.value_or(Frame());
  const std::uint64_t start = first + 1;
  if (back) seekTo = from > start + JumpFrames ? from - JumpFrames : start;
  else seekTo = std::max(from, start) + JumpFrames;
}

void TReplayViewer::Step() {
  controls.StepFrame();
  clock->paced.StepFrame();
}

bool TReplayViewer::Take(TWindowKey key) {
  switch (key) {
    case TWindowKey::Pause:
    case TWindowKey::WatchPause:
      // Paused on a frame that was run undrawn (fast), the window would
      // show an earlier one: it stops one frame on, drawn.
      if (controls.PauseOn() || lastDrawn || seekTo) return false;
      controls.SetPaused(true);
      Step();
      return true;
    case TWindowKey::StepFrame:
      if (!controls.PauseOn()) {
        controls.SetPaused(true);
        if (lastDrawn || seekTo) return true;
      }
      Step();
      return true;
    case TWindowKey::Faster:
    case TWindowKey::Slower:
      if (key == TWindowKey::Faster) clock->paced.Faster();
      else clock->paced.Slower();
      speed = clock->paced.SpeedIndex();
      window.Repaint();
      return true;
    case TWindowKey::JumpBack:
    case TWindowKey::JumpOn:
      if (Jumps) JumpBy(key == TWindowKey::JumpBack);
      return true;
    case TWindowKey::ToStart:
      if (Jumps) seekTo = first + 1;
      return true;
    case TWindowKey::Escape:
      if (!BackOnEscape) return false;
      leaving = true;
      return true;
    default: return false;
  }
}

void TReplayViewer::BeforeTick() {
  // Faster than the recorded pace, a frame is drawn only when a frame
  // interval of the screen has nearly passed since the last one shown.
  const TReplaySpeed& s = ReplaySpeeds[speed];
  bool quiet = false;
  if (s.Num > s.Den && !controls.PauseOn()) {
    const auto interval = std::chrono::duration_cast<TWallTime::TTime::duration>(ShowEvery) * s.Den / s.Num;
    quiet = wall.Now() - lastShown < ShowEvery - interval / 2;
  }
  display.Surface().SetQuiet(quiet);
  ticking = true;
}

void TReplayViewer::FrameRan(std::uint64_t frame) {
  const bool drawn = position->Drawn();
  if (seeking) {
    // A frame on the way to a jump's target: neither seen nor heard.
    if (!drawn) {
      sound.TakeStarted();
      return;
    }
  } else {
    clock->paced.FrameEnded();
    controls.FrameEnded();
    lastDrawn = drawn;
    if (drawn) lastShown = wall.Now();
  }
  if (OnFrame) OnFrame(position->Form(), frame);
  else sound.TakeStarted();
}

std::string TReplayViewer::Line() const {
  std::string line = SpeedText(ReplaySpeeds[speed]);
  if (controls.PauseOn()) line += " paused";
  // Drawn with a frame's picture, the line is that frame's: the position
  // counts it only once it has ended. The frame and the time both count
  // from the replay's first frame.
  const std::uint64_t at = Frame() + (ticking ? 1 : 0);
  const std::uint64_t frame = at > first ? at - first : 0;
  line += "  " + GameTime(frame) + "  frame " + std::to_string(frame) + "  score " + std::to_string(Score);
  return line;
}
