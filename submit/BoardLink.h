// How a game goes to a board of best games (zephra-board): one request, a
// multipart POST of the player's name and the game's replay to
// BOARD/api/games, made by a library that knows HTTP (libcurl on the
// desktop, the browser's fetch in the page: platform/Platform.h), never on
// the game's thread.
#pragma once

#include <functional>
#include <string>

struct TBoardPost {
  std::string Board;     // checked (devices/BoardChoice.h), ending with '/'
  std::string Name;      // clean (devices/BoardChoice.h)
  std::string Replay;    // the replay file's text
  std::string FileName;  // what the file is called in the upload
};

struct TBoardReply {
  int Status = 0;          // the answer's HTTP status; 0 when none came
  std::string Body;        // its body, the board's JSON (at most 64 KB of it)
  std::string RetryAfter;  // its Retry-After header
  std::string Failure;     // why no answer came, in the library's words
};

class TBoardLink {
 public:
  virtual ~TBoardLink() = default;
  // Sends post, one after another in the order sent; done runs once with
  // the reply, on the link's own thread (in the page, from its event loop),
  // never within Send. A link that goes lets go of what it was sending.
  virtual void Send(TBoardPost post, std::function<void(TBoardReply)> done) = 0;
};
