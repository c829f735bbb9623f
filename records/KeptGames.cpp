#include "records/KeptGames.h"

#include <ctime>

#include "devices/Random.h"
#include "records/RecordTime.h"
#include "shell/UnitForm.h"

std::uint64_t ResumeRun(TForm1& form, const TReplayStart& start) {
  RandomGenerator.SetSeed(start.Random);
  form.FTimer = start.FTimer;
  form.DXTimer1.Resume(start.Timer.Elapsed, start.Timer);
  GameState = gsTitle;
  return start.Frames;
}

TGameKeeper::TGameKeeper(const TForm1& form, TPlayerRecords& records, std::uint32_t seed, std::string program,
                         TReplayBatch::TNow now)
    : form(form), records(records), seed(seed), program(std::move(program)), now(std::move(now)) {
  // A replay's timer starts at the clock's 0 with the form's interval.
  shadow.Interval = form.DXTimer1.Interval;
  shadow.SetEnabled(true, 0);
}

void TGameKeeper::Tick(int lag, TDXInputStates states) {
  if (startAt) {
    StartGame(*startAt);
    startAt.reset();
  }
  shadowNow += static_cast<std::uint64_t>(lag);
  shadow.Idle(shadowNow);
  if (game) {
    game->Batch.Add(lag, states);
    if (game->Batch.Due()) HandOn();
  }
  if (endAt) {
    if (game) EndGame(endAt->Score, endAt->Frames);
    endAt.reset();
  }
  before = TReplayStart{frames, RandomGenerator.Seed(), form.FTimer, shadow.Measure()};
}

void TGameKeeper::Idle() {
  if (game && game->Batch.Due()) HandOn();
}

void TGameKeeper::Finish() {
  if (game) EndGame(Score, frames - game->FirstFrame + 1);
}

void TGameKeeper::HandOn() {
  std::string lines = game->Batch.Take();
  if (lines.empty()) return;
  game->Text += lines;
  records.WriteGame(game->Id, std::move(lines));
}

void TGameKeeper::StartGame(std::uint64_t frame) {
  if (!before) return;
  TReplay head;
  head.Program = program;
  head.Seed = seed;
  head.Start = *before;
  head.Practice = Practice;
  head.Name = PlayerName;
  const std::time_t t = std::time(nullptr);
  game.emplace(TGame{0, UtcStem(t), UtcWhen(t), frame, Practice.has_value(), FormatReplay(head), TReplayBatch(now)});
  game->Id = records.StartGame(game->Stem, game->Text);
}

void TGameKeeper::EndGame(std::int32_t score, std::uint64_t length) {
  HandOn();
  TGame g = std::move(*game);
  game.reset();
  TKeptGame kept;
  kept.Id = g.Id;
  kept.Entry.Name = PlayerName;
  kept.Practice = g.Practice;
  kept.Entry.Score = score;
  kept.Entry.Frames = length;
  kept.Entry.When = g.When;
  // The name it is given, unless another program's game of the same second
  // took it first: then the records name it on.
  kept.Entry.Replay = kept.Name = g.Stem + "_" + std::to_string(score) + ".replay";
  kept.Text = std::move(g.Text);
  // A practice game is kept to be watched, but it was not a whole game; and
  // a game quit before its first point was no game to rank.
  kept.Place = records.EndGame(g.Id, kept.Entry, !kept.Practice && Ranked(kept.Entry));
  LastGame = kept;
  if (OnGameEnded) OnGameEnded(kept);
}

std::optional<std::string> TGameKeeper::GameUnderWay(std::string& name) const {
  if (!game) return std::nullopt;
  name = game->Stem + ".part.replay";
  return game->Text + game->Batch.Unwritten();
}
