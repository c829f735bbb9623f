// The best scores on a live game's title, and the score of a game that has
// just ended, over the window: never in the game's own picture, and never
// in what it does (a held fire button still starts the next game at once).
//
// The table is a panel over the right of the title's box, clear of its
// texts: place, score, date and time, length, and the chosen game's row lit
// (none before a first game has ended). Tab and Shift+Tab, or 1 ... 9 and
// 0, choose a game; R watches its replay. A game that ends shows its score
// and its place for a few seconds along the top border of the title, or
// over the foot of the side panel once the next game is under way, so that
// it never covers the playfield.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "records/KeptGames.h"
#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "overlays/ScoreSource.h"
#include "shell/Lifecycle.h"

class TScoreBoard final : public TKeyHandler, public TGameListener {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;
  // How long a game's end, or a word, stays over the window.
  static constexpr auto ShowFor = std::chrono::seconds(5);

  // The table of source, over the layer, for the game whose lifecycle it
  // follows (Follow), with its keys' hint at its foot. now reads the wall
  // clock (tests give their own).
  TScoreBoard(TScoreSource& source, TOverlayLayer& layer, std::string keysHint, TNow now = {});

  // The keys' hint at the table's foot, from now on.
  void SetKeysHint(std::string hint) { keysHint = std::move(hint); }
  // Reads the table again from its source (the board does so by itself
  // when the source says it changed).
  void Load();
  // A game has ended: its score and place are shown for a while, and the
  // game is chosen in the table when it entered.
  void GameEnded(const TKeptGame& game);
  using TGameListener::GameEnded;
  // A word shown for a while where a game's end is (a replay that could not
  // be watched, a trouble of the records): on the title along its top, in
  // play over the foot of the side panel, with second under it.
  void Say(std::string text, std::string second = {});
  // The replay file the player chose to watch (its full path), once.
  std::optional<std::string> TakeChoice() { return std::exchange(choice, std::nullopt); }

  const TScoreTable& Table() const { return table; }
  // The chosen row, from 0.
  std::size_t Chosen() const { return chosen; }
  // The text of the table's n-th row, from 0; without when it was played
  // where when is false.
  std::string Row(std::size_t n, bool when = true) const;
  // The word shown now (a game's end: "GAME OVER  SCORE 120  3rd best"),
  // empty once its time is up.
  std::string Word() const;

  // The table's keys while the game followed stands on its title.
  TKeySet Keys() const override;
  bool Take(TWindowKey key) override;

 private:
  bool OnTitle() const { return Phase() == TGamePhase::Title; }

  // The table and the banner, each a piece of the layer in a region of
  // its own.
  class TPiece final : public TOverlayPiece {
   public:
    TPiece(TOverlayLayer& layer, TScoreBoard& board, bool table)
        : TOverlayPiece(layer), board(board), table(table) {}
    bool Shown(const TOverlayState& now, TRect& region) override;
    void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

   private:
    TScoreBoard& board;
    bool table;
  };
  bool TableShown(TRect& region) const;
  void DrawTable(TRegionCanvas& canvas, bool touch) const;
  bool BannerShown(TRect& region) const;
  void DrawBanner(TRegionCanvas& canvas) const;

  TScoreSource& source;
  std::string keysHint;
  TNow now;
  TScoreTable table;
  std::uint64_t seen = 0;  // the source's changes the table has taken
  std::size_t chosen = 0;
  std::optional<std::string> choice;
  struct TWord {
    std::string Lead, Score, Place;
  } word;
  TClock::time_point wordUntil{};
  TPiece tablePiece;
  TPiece bannerPiece;
};
