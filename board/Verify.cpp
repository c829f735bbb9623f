#include "board/Verify.h"

#include <charconv>
#include <limits>

#include "session/Options.h"
#include "replays/Replay.h"
#include "replays/ReplaySeek.h"
#include "devices/sound/HeadlessSound.h"
#include "devices/video/HeadlessDisplay.h"
#include "sprites/GameContext.h"

namespace {

TVerdict Refuse(std::string why) {
  TVerdict v;
  v.Reason = std::move(why);
  return v;
}

// Text from the file, fit to be shown in a reason: printable ASCII only,
// and not too long.
std::string Shown(const std::string& s, std::size_t most = 160) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= most) {
      out += "...";
      break;
    }
    out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string Bytes(std::size_t n) {
  if (n >= (1u << 20)) return std::to_string(n >> 20) + "." + std::to_string((n % (1u << 20)) * 10 >> 20) + " MB";
  if (n >= 1024) return std::to_string(n >> 10) + " KB";
  return std::to_string(n) + " bytes";
}

// The ticks' time in milliseconds, or more than most when it is over.
std::uint64_t Milliseconds(const TReplay& replay, std::uint64_t most) {
  std::uint64_t total = 0;
  for (const TReplayRun& run : replay.Runs) {
    const auto lag = static_cast<std::uint64_t>(run.Lag);
    if (run.Count > (most - total) / lag) return most + 1;
    total += run.Count * lag;
  }
  return total;
}

// The replay's ticks up to the one whose clock reading is last (the clock
// starts at start, each tick adds its lag), equal neighbours as one run.
std::vector<TReplayRun> RunsUpTo(const TReplay& replay, std::uint64_t start, std::uint64_t last) {
  std::vector<TReplayRun> out;
  std::uint64_t t = start;
  for (const TReplayRun& run : replay.Runs) {
    const auto lag = static_cast<std::uint64_t>(run.Lag);
    const std::uint64_t room = last > t ? (last - t) / lag : 0;
    const std::uint64_t kept = std::min(run.Count, room);
    if (kept > 0) {
      if (!out.empty() && out.back().Lag == run.Lag && out.back().States == run.States) out.back().Count += kept;
      else out.push_back({run.Lag, kept, run.States});
    }
    if (kept < run.Count) break;
    t += kept * lag;
  }
  return out;
}

}  // namespace

TVerdict PlayFirstGame(const TReplay& replay, int* gamesPlayed) {
  TFontLibrary fonts;
  THeadlessDisplay display(fonts);
  THeadlessSound sound(true);
  TReplayPosition run(replay, replay.Seed.value_or(0), display, sound);
  // The first game as the form tells it: its start, and its end with the
  // score and length it had; a game cut short, as far as it went.
  struct TFirstGame final : TGameListener {
    TReplayPosition& run;
    int games = 0;
    bool ended = false;
    std::uint64_t endReading = 0;
    TGameEnd end;
    explicit TFirstGame(TReplayPosition& run) : run(run) { Follow(&run.Form().Lifecycle); }
    void GameStarted() override { ++games; }
    void FramePlayed() override {
      if (games == 1 && !ended) end = {Score, Followed()->GameFrames()};
    }
    void GameEnded(const TGameEnd& e) override {
      if (games != 1 || ended) return;
      ended = true;
      end = e;
      endReading = run.Clock().Reading();
    }
  } first(run);
  run.OnFrame = [&](std::uint64_t) { sound.TakeStarted(); };
  // Without the games after the first, where the caller does not count them.
  if (gamesPlayed) run.RunTo(std::numeric_limits<std::uint64_t>::max());
  else
    while (!run.Ended() && !first.ended) run.RunTo(run.Frame() + 4096);
  if (gamesPlayed) *gamesPlayed = first.games;
  if (first.games == 0) return Refuse("no game is played in the replay: it stays on the title");

  TVerdict v;
  v.Taken = true;
  v.Score = first.end.Score;
  v.Frames = first.end.Frames;
  v.Ended = first.ended;
  v.Program = replay.Program;
  TReplay kept = replay;
  kept.Version = ReplayVersion;
  kept.CutShort = false;
  const std::uint64_t start = replay.Start ? replay.Start->Timer.Elapsed : 0;
  kept.Runs = RunsUpTo(replay, start, first.ended ? first.endReading : std::numeric_limits<std::uint64_t>::max());
  v.Text = FormatReplay(kept);
  return v;
}

TVerdict VerifyReplay(const std::string& text, const TBoardLimits& limits) {
  if (text.size() > limits.MaxBytes)
    return Refuse("the file is " + Bytes(text.size()) + ", over the board's limit of " + Bytes(limits.MaxBytes));
  TReplay replay;
  try {
    replay = ParseReplay(text, "replay");
  } catch (const TReplayError& e) {
    // "replay:LINE: what is wrong"
    std::string what = e.what();
    what = what.substr(what.find(':') + 1);
    const auto colon = what.find(": ");
    if (colon != std::string::npos && colon > 0) what = "line " + what.substr(0, colon) + ": " + what.substr(colon + 2);
    return Refuse("the file is no Zephra replay (" + Shown(what) + ")");
  }
  if (replay.Program.empty())
    return Refuse("the replay does not say which program made it (a replay of an older Zephra); the board "
                  "checks games of " + std::string(VersionText));
  if (replay.Program != VersionText)
    return Refuse("the replay was made by '" + Shown(replay.Program, 60) + "'; the board checks games of " +
                  VersionText + " only");
  if (replay.Practice)
    return Refuse("a practice game (from '" + Shown(replay.Practice->Point, 40) +
                  "'): the board keeps whole games only");
  if (replay.PracticeMenu)
    return Refuse("a recording of the title's practice choice: send the game's own file from your replays folder");
  if (!replay.Seed) return Refuse("the replay names no seed");
  const std::uint64_t hours = limits.MaxMilliseconds / 3600000;
  if (Milliseconds(replay, limits.MaxMilliseconds) > limits.MaxMilliseconds)
    return Refuse("the replay is longer than any real game (over " + std::to_string(hours) + " hours)");

  int games = 0;
  TVerdict v = PlayFirstGame(replay, &games);
  if (games > 1)
    return Refuse("the replay holds " + std::to_string(games) +
                  " games; send one game's file (the replays folder keeps each game in a file of its own)");
  return v;
}

namespace {
const char* const VerdictHead = "zephra-verdict 1\n";
}

std::string WriteVerdict(const TVerdict& v) {
  std::string out = VerdictHead;
  if (!v.Taken) return out + "refused " + v.Reason + "\n";
  out += "taken " + std::to_string(v.Score) + " " + std::to_string(v.Frames) + " " + (v.Ended ? "1" : "0") + "\n";
  out += "program " + v.Program + "\n";
  return out + v.Text;
}

bool ReadVerdict(const std::string& text, TVerdict& v) {
  v = TVerdict();
  const std::string head = VerdictHead;
  if (text.compare(0, head.size(), head) != 0) return false;
  std::size_t pos = head.size();
  auto line = [&](std::string& out) {
    const auto nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;
    out = text.substr(pos, nl - pos);
    pos = nl + 1;
    return true;
  };
  std::string first;
  if (!line(first)) return false;
  if (first.rfind("refused ", 0) == 0) {
    v.Reason = first.substr(8);
    return !v.Reason.empty() && pos == text.size();
  }
  if (first.rfind("taken ", 0) != 0) return false;
  const char* p = first.data() + 6;
  const char* end = first.data() + first.size();
  auto r1 = std::from_chars(p, end, v.Score);
  if (r1.ec != std::errc() || r1.ptr == end || *r1.ptr != ' ') return false;
  auto r2 = std::from_chars(r1.ptr + 1, end, v.Frames);
  if (r2.ec != std::errc() || end - r2.ptr != 2 || r2.ptr[0] != ' ' || (r2.ptr[1] != '0' && r2.ptr[1] != '1'))
    return false;
  v.Ended = r2.ptr[1] == '1';
  std::string program;
  if (!line(program) || program.rfind("program ", 0) != 0) return false;
  v.Program = program.substr(8);
  v.Text = text.substr(pos);
  v.Taken = !v.Text.empty();
  return v.Taken;
}
