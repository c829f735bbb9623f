// Sends the player's games to the board of best games, when the player has
// chosen to (a board and a name in the settings), never holding a frame:
// the records keep each game waiting before it is sent (records/
// BoardQueue.h), the link sends it off the game's thread (BoardLink.h), and
// what the game's thread does here is hand games and answers on.
//
// Each straight game that ranks (as the records rank it) goes once it has
// ended; the games an earlier run could not send go at the start. A game
// the board cannot take now (no network, the board down, busy or failing)
// waits, and is sent again after a while that doubles with each failure
// (from 20 s to 20 minutes), or after the while the board asks for, and at
// the next start; it is said once a run. A game the board refuses, with its reason,
// is said once and never sent again.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/KeptGames.h"
#include "records/Records.h"
#include "submit/BoardAnswer.h"
#include "submit/BoardLink.h"

class TBoardSender {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;
  static constexpr auto FirstWait = std::chrono::seconds(20);
  static constexpr auto LongestWait = std::chrono::minutes(20);

  // Sends the games of records to board (checked, devices/BoardChoice.h)
  // under name, through link; the games that wait already are taken now.
  TBoardSender(TPlayerRecords& records, TBoardLink& link, std::string board, std::string name, TNow now = {});
  ~TBoardSender();
  TBoardSender(const TBoardSender&) = delete;
  TBoardSender& operator=(const TBoardSender&) = delete;

  // A game has ended: one that ranks waits in the records, then goes.
  void GameEnded(const TKeptGame& game);
  // On the game's thread, often: answers taken, the next game sent when due.
  void Poll();

  // Games this program holds that the board has not answered for yet.
  std::size_t Waiting() const { return queue.size() + (sending ? 1 : 0); }
  // A game entered, with its place.
  std::function<void(const TBoardAnswer&)> OnEntered;
  // What the player should hear of (a refusal, the board not reached).
  std::function<void(const TTrouble&)> OnTrouble;

 private:
  struct TInbox;
  void Take(const TWaitingGame& game, const TBoardReply& reply);
  void Say(TTrouble trouble);

  TPlayerRecords& records;
  TBoardLink& link;
  const std::string board, name;
  TNow now;
  // Filled off the game's thread (the records' worker, the link), and
  // outliving this sender for whatever comes after it has gone.
  std::shared_ptr<TInbox> inbox;
  std::deque<TWaitingGame> queue;  // held, to send, the next first
  bool sending = false;
  int failures = 0;  // in a row
  TClock::time_point due{};
  std::vector<std::string> said;  // the troubles said once a run
};
