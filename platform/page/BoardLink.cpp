// The page's link to the board of best games: the browser's fetch
// (web/board.js), to the board that served the page only (the page's
// content security policy lets it reach no other). The reply comes back
// through the page's C API (zephra_board_reply), from the page's event loop.
#include <emscripten.h>

#include <map>
#include <vector>

#include "platform/Platform.h"
#include "platform/page/PageSession.h"

namespace {

std::map<int, std::function<void(TBoardReply)>>& Pending() {
  static std::map<int, std::function<void(TBoardReply)>> pending;
  return pending;
}

// Handed on from the page's next turn of its loop, never within Send.
EM_JS(void, FetchToBoard, (int id, const char* board, const char* name, const char* replay, const char* file), {
  const args = [id, UTF8ToString(board), UTF8ToString(name), UTF8ToString(replay), UTF8ToString(file)];
  setTimeout(function() {
    if (Module.zephraBoardSend) Module.zephraBoardSend.apply(null, args);
    else console.error("zephra: the page has no board module (board.js): games are not sent");
  }, 0);
});

class TPageLink final : public TBoardLink {
 public:
  ~TPageLink() override {
    for (int id : mine) Pending().erase(id);
  }
  void Send(TBoardPost post, std::function<void(TBoardReply)> done) override {
    static int next = 1;
    const int id = next++;
    Pending()[id] = std::move(done);
    mine.push_back(id);
    FetchToBoard(id, post.Board.c_str(), post.Name.c_str(), post.Replay.c_str(), post.FileName.c_str());
  }

 private:
  std::vector<int> mine;
};

}  // namespace

void PageBoardReply(int id, TBoardReply reply) {
  const auto it = Pending().find(id);
  if (it == Pending().end()) return;
  auto done = std::move(it->second);
  Pending().erase(it);
  done(std::move(reply));
}

std::unique_ptr<TBoardLink> BoardLink() { return std::make_unique<TPageLink>(); }

TBoardReply SendToBoardNow(const TBoardPost&) {
  TBoardReply reply;
  reply.Failure = "the page sends its games by itself, to the board that served it";
  return reply;
}
