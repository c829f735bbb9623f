#include "submit/BoardSender.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

struct TBoardSender::TInbox {
  std::mutex Mutex;
  std::vector<TWaitingGame> Games;
  std::vector<std::pair<TWaitingGame, TBoardReply>> Replies;

  void Add(TWaitingGame game) {
    std::lock_guard<std::mutex> lock(Mutex);
    Games.push_back(std::move(game));
  }
};

TBoardSender::TBoardSender(TPlayerRecords& records, TBoardLink& link, std::string board, std::string name, TNow now)
    : records(records),
      link(link),
      board(std::move(board)),
      name(std::move(name)),
      now(now ? std::move(now) : TNow([] { return TClock::now(); })),
      inbox(std::make_shared<TInbox>()) {
  records.TakeWaiting([inbox = inbox](std::vector<TWaitingGame> games) {
    for (TWaitingGame& g : games) inbox->Add(std::move(g));
  });
}

TBoardSender::~TBoardSender() = default;

void TBoardSender::GameEnded(const TKeptGame& game) {
  if (game.Practice || !Ranked(game.Entry)) return;
  records.WaitForBoard({game.Name, name, game.Text}, [inbox = inbox](TWaitingGame g) { inbox->Add(std::move(g)); });
}

void TBoardSender::Poll() {
  std::vector<TWaitingGame> games;
  std::vector<std::pair<TWaitingGame, TBoardReply>> replies;
  {
    std::lock_guard<std::mutex> lock(inbox->Mutex);
    games.swap(inbox->Games);
    replies.swap(inbox->Replies);
  }
  for (TWaitingGame& g : games) queue.push_back(std::move(g));
  for (const auto& [game, reply] : replies) Take(game, reply);
  if (sending || queue.empty() || now() < due) return;
  TWaitingGame next = std::move(queue.front());
  queue.pop_front();
  sending = true;
  TBoardPost post{board, next.Name, next.Replay, next.File.empty() ? "game.replay" : next.File};
  link.Send(std::move(post), [inbox = inbox, game = std::move(next)](TBoardReply reply) mutable {
    std::lock_guard<std::mutex> lock(inbox->Mutex);
    inbox->Replies.emplace_back(std::move(game), std::move(reply));
  });
}

void TBoardSender::Take(const TWaitingGame& game, const TBoardReply& reply) {
  sending = false;
  const TBoardAnswer a = AnswerOf(reply);
  const std::string which = "the game " + (game.File.empty() ? std::string("just played") : game.File);
  if (a.Kind == TBoardAnswer::Later) {
    // Sent again first, once the wait is over.
    queue.push_front(game);
    // The board's own word on when to come back (its queue full, too many
    // games from this address) is taken as it is; else the wait doubles.
    if (a.RetryAfter > 0) {
      due = now() + std::chrono::seconds(std::min(a.RetryAfter, 3600));
    } else {
      ++failures;
      const auto wait = FirstWait * (1 << std::min(failures - 1, 10));
      due = now() + std::min<TClock::duration>(wait, LongestWait);
    }
    Say({board + ": the board cannot take " + which + " now (" + a.Reason + "); it waits in " +
             records.WaitingFolder() + ", to be sent again later and at the next start",
         "BOARD NOT REACHED", "board-later"});
    return;
  }
  failures = 0;
  due = {};
  records.DoneWaiting(game.File);
  if (a.Kind == TBoardAnswer::Refused) {
    Say({board + ": the board refused " + which + ": " + a.Reason, "REFUSED BY THE BOARD", ""});
    return;
  }
  if (OnEntered) OnEntered(a);
}

void TBoardSender::Say(TTrouble trouble) {
  if (!trouble.Once.empty()) {
    if (std::find(said.begin(), said.end(), trouble.Once) != said.end()) return;
    said.push_back(trouble.Once);
  }
  if (OnTrouble) OnTrouble(trouble);
}
