#include "overlays/ScoreBoard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "devices/PlayerName.h"
#include "overlays/Regions.h"

TScoreBoard::TScoreBoard(TScoreSource& source, TOverlayLayer& layer, std::string keysHint, TNow now)
    : source(source),
      keysHint(std::move(keysHint)),
      now(now ? std::move(now) : TNow([] { return TClock::now(); })),
      tablePiece(layer, *this, true),
      bannerPiece(layer, *this, false) {
  Load();
}

void TScoreBoard::Load() {
  seen = source.Changes();
  table = source.Table();
  if (chosen >= table.Entries.size()) chosen = 0;
}

void TScoreBoard::GameEnded(const TKeptGame& game) {
  Load();
  if (game.Place > 0 && static_cast<std::size_t>(game.Place) <= table.Entries.size())
    chosen = static_cast<std::size_t>(game.Place - 1);
  word = {game.Practice ? "PRACTICE OVER" : "GAME OVER", "SCORE " + std::to_string(game.Entry.Score),
          game.Practice          ? "a practice game"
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
      if (chosen < size) choice = source.ReplayOf(table.Entries[chosen]);
      return true;
    default: return false;
  }
}

std::string TScoreBoard::Row(std::size_t n, bool when) const {
  const TScoreEntry& e = table.Entries[n];
  // Who played it, or for a game entered without a name, the local date
  // without its year and the time without its seconds: as wide as that.
  // A row too wide for its region leaves the date out (a name stays).
  constexpr std::size_t Width = 11;
  std::string who = !e.Name.empty() ? e.Name : when ? LocalWhen(e.When, "%m-%d %H:%M") : "";
  if (CodePoints(who) > Width) {
    while (CodePoints(who) > Width - 1) who = WithoutLast(who);
    who += "…";
  }
  if (!who.empty()) who += std::string(Width - std::min(Width, CodePoints(who)), ' ') + " ";
  char line[96];
  std::snprintf(line, sizeof line, "%2zu %6ld %s%5s", n + 1, static_cast<long>(e.Score), who.c_str(),
                GameLength(e.Frames).c_str());
  return line;
}

bool TScoreBoard::TPiece::Shown(const TOverlayState&, TRect& region) {
  if (board.source.Changes() != board.seen) board.Load();
  return table ? board.TableShown(region) : board.BannerShown(region);
}

void TScoreBoard::TPiece::Draw(TRegionCanvas& canvas, const TOverlayState& now) {
  if (table) board.DrawTable(canvas, now.Touch);
  else board.DrawBanner(canvas);
}

// Before the first game there is nothing to show: the title is the game's
// alone.
bool TScoreBoard::TableShown(TRect& region) const {
  region = Regions::TitleTable;
  return OnTitle() && !table.Entries.empty();
}

void TScoreBoard::DrawTable(TRegionCanvas& canvas, bool touch) const {
  const TOverlayFont heading = canvas.Font(9, RGBColor(255, 255, 0), clBlack);
  const TOverlayFont row = canvas.Font(9, clWhite, clBlack);
  const TOverlayFont lit = canvas.Font(9, clBlack, clWhite);
  const TOverlayFont foot = canvas.Font(9, RGBColor(150, 150, 150), clBlack);
  // By touch there are no keys to choose with.
  const std::string keys = touch ? "" : keysHint;
  int w = 0, h = 0;
  canvas.TextSize("BEST SCORES", heading, w, h);
  const int step = h + 2;
  const TRect& region = canvas.Region();
  const int footRoom = keys.empty() ? 4 : 4 + step + 4;
  // As many rows as the region holds (all ten, but for texts grown large
  // to be read on a small screen), the chosen one among them.
  const int room = std::max(1, (region.Bottom - region.Top - (4 + step + 4) - footRoom) / step);
  const std::size_t shown = std::min(table.Entries.size(), static_cast<std::size_t>(room));
  const std::size_t first = chosen < shown ? 0 : chosen - shown + 1;
  // A black panel with a thin white frame, as tall as its lines.
  TRect p = region;
  p.Bottom = std::min(region.Bottom, p.Top + 4 + step + 4 + static_cast<int>(shown) * step + footRoom);
  canvas.FillRect(p, clWhite);
  canvas.FillRect({p.Left + 1, p.Top + 1, p.Right - 1, p.Bottom - 1}, clBlack);
  const int left = p.Left + 6, width = p.Right - 6 - left;
  int y = p.Top + 4;
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, y, "BEST SCORES", heading);
  y += step + 4;
  for (std::size_t n = first; n < first + shown; ++n, y += step) {
    const bool lighted = n == chosen;
    const TOverlayFont& font = lighted ? lit : row;
    if (lighted) canvas.FillRect({p.Left + 2, y - 1, p.Right - 2, y + h + 1}, clWhite);
    // Where the whole row is too wide, its place, score and length.
    std::string text = Row(n);
    if (canvas.TextWidth(text, font) > width) text = Row(n, false);
    canvas.TextOut(left, y, canvas.Fit(text, font, width), font);
  }
  if (keys.empty()) return;
  const std::string fitted = canvas.Fit(keys, foot, width);
  canvas.TextSize(fitted, foot, w, h);
  canvas.TextOut(p.Left + (p.Right - p.Left - w) / 2, p.Bottom - 4 - h, fitted, foot);
}

// Along the top border of the title, over its middle; once the next game
// is under way, over the foot of the side panel.
bool TScoreBoard::BannerShown(TRect& region) const {
  region = Phase() == TGamePhase::Play ? Regions::PanelFoot : Regions::TitleTop;
  return !Word().empty();
}

void TScoreBoard::DrawBanner(TRegionCanvas& canvas) const {
  const TRect& r = canvas.Region();
  if (Phase() != TGamePhase::Play) {
    const TOverlayFont font = canvas.Font(12, clWhite, clBlack);
    const std::string text = canvas.Fit(Word(), font, r.Right - r.Left - 80);
    int w = 0, h = 0;
    canvas.TextSize(text, font, w, h);
    canvas.TextOut(std::max(r.Left + 40, (r.Left + r.Right - w) / 2 - 5), (r.Top + r.Bottom - h) / 2, text, font);
    return;
  }
  // The score, then what it made.
  const TOverlayFont font = canvas.Font(9, clWhite, clNavy);

  const std::string first = word.Score.empty() ? word.Lead : "LAST " + word.Score;
  const int width = r.Right - r.Left - 6;
  int w = 0, h = 0;
  canvas.TextSize(first, font, w, h);
  // Two lines, or the first alone where texts grown large leave room for one.
  const int lines = r.Bottom - r.Top - 2 >= 2 * (h + 2) + 2 ? 2 : 1;
  const int top = r.Bottom - 2 - lines * (h + 2);
  canvas.FillRect({r.Left, top - 2, r.Right - 2, r.Bottom - 2}, clNavy);
  // Too wide (grown to be read on a small screen), it is cut at a word.
  const std::vector<std::string> wrapped = canvas.Wrap(first, font, width);
  const bool fits = canvas.TextWidth(first, font) <= width || wrapped.empty();
  canvas.TextOut(r.Left + 3, top, fits ? first : wrapped.front(), font);
  if (lines == 2 && !word.Place.empty())
    canvas.TextOut(r.Left + 3, top + h + 2, canvas.Fit(word.Place, font, width), font);
}
