// What the board's reply to a game sent means for it: entered (its place),
// refused with the board's reason (never sent again), or to be sent again
// later (no answer came, the board was busy or failed, or the answer was
// not the board's).
#pragma once

#include <cstdint>
#include <string>

#include "submit/BoardLink.h"

struct TBoardAnswer {
  enum TKind { Entered, Refused, Later };
  TKind Kind = Later;
  // Entered: its place on the board of all time and of this week (0 when
  // the board did not say), and the entry as the board keeps it; Already
  // when the same game was there before.
  std::uint64_t Place = 0, WeekPlace = 0;
  std::int64_t Score = 0;
  std::string Name, Replay;
  bool Already = false;
  // Refused: the board's reason; later: why the game did not go.
  std::string Reason;
  int RetryAfter = 0;  // seconds the board asked to be left, 0 for none
};

TBoardAnswer AnswerOf(const TBoardReply& reply);

// The place, for the player: "3rd on the board, 1st this week".
std::string PlaceOnBoard(const TBoardAnswer& answer);
