#include "overlays/ScoreBoard.h"

#include <algorithm>
#include <cstdio>

#include "sprites/GameContext.h"

TScoreBoard::TScoreBoard(const TPlayerRecords& records, std::string face, TNow now)
    : records(records), face(std::move(face)), now(now ? std::move(now) : TNow([] { return TClock::now(); })) {
  Load();
}

void TScoreBoard::Load() {
  seen = records.Changes();
  table = records.Table();
  if (chosen >= table.Entries.size()) chosen = 0;
}

void TScoreBoard::GameEnded(const TKeptGame& game) {
  Load();
  if (game.Place > 0 && static_cast<std::size_t>(game.Place) <= table.Entries.size())
    chosen = static_cast<std::size_t>(game.Place - 1);
  word = {game.Practice ? "PRACTICE OVER" : "GAME OVER", "SCORE " + std::to_string(game.Entry.Score),
          game.Practice          ? "practice: not among the best"
          : !Ranked(game.Entry)  ? "no points: not ranked"
          : game.Place           ? PlaceText(game.Place) + " best"
                                 : "not among the best"};
  wordUntil = now() + ShowFor;
}

void TScoreBoard::Say(std::string text, std::string second) {
  word = {std::move(text), "", std::move(second)};
  wordUntil = now() + ShowFor;
}

std::string TScoreBoard::Word() const {
  if (now() >= wordUntil) return {};
  std::string text;
  for (const std::string* part : {&word.Lead, &word.Score, &word.Place})
    if (!part->empty()) text += (text.empty() ? "" : "  ") + *part;
  return text;
}

bool TScoreBoard::OnTitle() const { return GameState == gsTitle; }

TKeySet TScoreBoard::Keys() const { return OnTitle() ? TKeySet::Title : TKeySet::Play; }

bool TScoreBoard::Take(TWindowKey key) {
  if (!OnTitle()) return false;
  const std::size_t size = table.Entries.size();
  const int entry = static_cast<int>(key) - static_cast<int>(TWindowKey::Entry1);
  if (entry >= 0 && entry <= 9) {
    if (static_cast<std::size_t>(entry) < size) chosen = static_cast<std::size_t>(entry);
    return true;
  }
  switch (key) {
    case TWindowKey::NextEntry:
      if (size) chosen = (chosen + 1) % size;
      return true;
    case TWindowKey::PreviousEntry:
      if (size) chosen = (chosen + size - 1) % size;
      return true;
    case TWindowKey::WatchEntry:
      if (chosen < size) choice = records.ReplayPath(table.Entries[chosen].Replay);
      return true;
    default: return false;
  }
}

std::string TScoreBoard::Row(std::size_t n) const {
  const TScoreEntry& e = table.Entries[n];
  // The local date without its year, and the time without its seconds.
  const std::string when = LocalWhen(e.When, "%m-%d %H:%M");
  char line[96];
  std::snprintf(line, sizeof line, "%2zu %6ld %s %5s", n + 1, static_cast<long>(e.Score), when.c_str(),
                GameLength(e.Frames).c_str());
  return line;
}

void TScoreBoard::Draw(TOverlayCanvas& canvas) {
  if (records.Changes() != seen) Load();
  if (face.empty()) return;
  // Before the first game there is nothing to show: the title is the
  // game's alone.
  if (OnTitle() && !table.Entries.empty()) DrawTable(canvas);
  DrawWord(canvas);
}

void TScoreBoard::DrawTable(TOverlayCanvas& canvas) {
  const TOverlayFont heading{face, 9, RGBColor(255, 255, 0), clBlack};
  const TOverlayFont row{face, 9, clWhite, clBlack};
  const TOverlayFont lit{face, 9, clBlack, clWhite};
  const TOverlayFont foot{face, 9, RGBColor(150, 150, 150), clBlack};
  const std::string keys = "Tab 1-0 choose  R watch";
  int w = 0, h = 0;
  canvas.TextSize("BEST SCORES", heading, w, h);
  const int step = h + 2;
  const int lines = static_cast<int>(table.Entries.size());
  // A black panel with a thin white frame, as tall as its lines.
  TRect p = Panel;
  p.Bottom = std::min(Panel.Bottom, p.Top + 4 + step + 4 + lines * step + 4 + step + 4);
  canvas.FillRect(p, clWhite);
  canvas.FillRect({p.Left + 1, p.Top + 1, p.Right - 1, p.Bottom - 1}, clBlack);
  const int left = p.Left + 6;
  int y = p.Top + 4;
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, y, "BEST SCORES", heading);
  y += step + 4;
  for (std::size_t n = 0; n < table.Entries.size(); ++n, y += step) {
    if (n == chosen) {
      canvas.FillRect({p.Left + 2, y - 1, p.Right - 2, y + h + 1}, clWhite);
      canvas.TextOut(left, y, Row(n), lit);
    } else {
      canvas.TextOut(left, y, Row(n), row);
    }
  }
  canvas.TextSize(keys, foot, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Bottom - 4 - h, keys, foot);
}

void TScoreBoard::DrawWord(TOverlayCanvas& canvas) {
  const std::string text = Word();
  if (text.empty()) return;
  if (GameState != gsPlay) {
    // Along the top border of the title, over its middle.
    const TOverlayFont font{face, 12, clWhite, clBlack};
    int w = 0, h = 0;
    canvas.TextSize(text, font, w, h);
    canvas.TextOut(std::max(40, 320 - w / 2), (40 - h) / 2, text, font);
    return;
  }
  // The next game is under way: over the foot of the side panel, the
  // score, then what it made.
  const TOverlayFont font{face, 9, clWhite, clNavy};
  const std::string first = word.Score.empty() ? word.Lead : "LAST " + word.Score;
  int w = 0, h = 0;
  canvas.TextSize(first, font, w, h);
  const int top = 478 - 2 * (h + 2);
  canvas.FillRect({482, top - 2, 638, 478}, clNavy);
  canvas.TextOut(485, top, first, font);
  if (!word.Place.empty()) canvas.TextOut(485, top + h + 2, word.Place, font);
}
