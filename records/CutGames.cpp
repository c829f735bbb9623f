#include "records/CutGames.h"

#include <cstdint>
#include <exception>

#include "records/KeptFiles.h"
#include "records/RecordTime.h"
#include "replays/ReplaySeek.h"
#include "shell/Lifecycle.h"
#include "shell/Practice.h"
#include "sprites/GameContext.h"

namespace {

struct TCutGame {
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;  // of play, 0 when it holds none
  bool Practice = false;
};

// The game of a cut file as its form tells of it: begun, and maybe ended
// before the file was cut.
struct TCutPlay final : TGameListener {
  bool Started = false, Ended = false;
  TGameEnd End;
  void GameStarted() override { Started = true; }
  void GameEnded(const TGameEnd& end) override {
    if (Ended) return;
    Ended = true;
    End = end;
  }
};

// The game of a cut file, played to its last line; false when it cannot be
// played as it was (its practice point is not in the stage its seed builds).
bool PlayCut(const TReplay& replay, TDXDraw& display, TDXSound& sound, TCutGame& out) {
  TGameStart start;
  bool found = false;
  if (replay.Practice) {
    const TReplayPractice p = *replay.Practice;
    const int level = VolleyLevel(p.Shots);
    start = [p, level, &found](TForm1& form) {
      const auto points = FindPracticePoints(form.Fscene);
      if (const TPracticePoint* point = FindPracticePoint(points, p.Point); point && level) {
        StartPractice(form, *point, level);
        found = true;
      }
    };
    out.Practice = true;
    if (!level) return false;
  }
  sound.SetQuiet(true);
  TReplayPosition run(replay, *replay.Seed, display, sound, start);
  TCutPlay play;
  play.Follow(&run.Form().Lifecycle);
  run.RunTo(UINT64_MAX);
  sound.SetQuiet(false);
  sound.TakeStarted();  // none of it is the session's
  if (play.Ended) {
    out.Score = play.End.Score;
    out.Frames = play.End.Frames;
  } else if (play.Started) {
    out.Score = Score;  // as far as it went
    out.Frames = run.Form().Lifecycle.GameFrames();
  }
  return !out.Practice || !play.Started || found;
}

}  // namespace

void FinishCutGames(TPlayerRecords& records, TDXDraw& display, TDXSound& sound,
                    const std::function<void(const TKeptGame&)>& finished) {
  if (records.Folder().empty()) return;
  for (const TKeptFile& f : ListKeptFiles(records.ReplaysFolder())) {
    if (!f.Part) continue;
    const std::string path = records.ReplayPath(f.Name);
    TRecordFile file;
    std::string text, error;
    // Held by another program: its game is under way.
    if (!file.OpenToRead(path, error) || !file.TryLock() || !file.ReadAll(text, error)) continue;
    TReplay replay;
    TCutGame game;
    try {
      replay = ParseReplay(text, path);
      // A file of a game just made by a program starting it holds no head yet.
      if (!replay.Seed || !replay.Start) continue;
      if (!PlayCut(replay, display, sound, game)) {
        WarnOnStandardError(path + ": a game cut short whose practice point this program does not know; left as "
                            "it is");
        continue;
      }
    } catch (const std::exception& e) {
      WarnOnStandardError(std::string(e.what()) + "; a game cut short that cannot be played, left as it is");
      continue;
    }
    TScoreEntry entry;
    entry.Score = game.Score;
    entry.Frames = game.Frames;
    entry.When = UtcWhen(*f.Started);
    entry.Replay = f.Stem + "_" + std::to_string(game.Score) + ".replay";
    const bool ranks = !game.Practice && Ranked(entry);
    const int place = records.FinishCutGame(std::move(file), f.Name, entry, ranks);
    if (finished) finished(TKeptGame{entry.Replay, std::move(text), entry, place, game.Practice});
  }
  ResetGameContext();  // as the program started: no score or ship of a game played here
}
