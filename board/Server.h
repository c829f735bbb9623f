// The board's HTTP side: the page at its root, the tables, the replays to
// download and watch, and the door games come in by. In front of it, in a
// real deployment, a proxy that ends TLS (README: the board).
//
//   GET  /                         the page: the tables, each game to watch
//   GET  /api/table?period=all|week&page=N
//   POST /api/games                multipart: name, replay (the file)
//   GET  /replays/ID.replay        a game's replay as the board keeps it
//   GET  /play/...                 the browser build of the game, to watch one
//   GET  /api/health               "ok", and the checks under way
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/Request.h"
#include "board/Store.h"
#include "board/Verifier.h"

// Requests an address may make, counted in memory: a bucket of tokens that
// fills again over a minute. An address is forgotten once its bucket is
// full again, so none is kept longer than the limit needs; nothing about
// an address is written anywhere.
class TRateLimiter {
 public:
  explicit TRateLimiter(int perMinute) : perMinute(perMinute) {}
  // Takes a token for key at time now (seconds); false, with the seconds
  // until the next token in retryAfter, when there is none.
  bool Take(const std::string& key, double now, int& retryAfter);
  std::size_t Kept() const;

 private:
  struct TBucket {
    double Tokens;
    double At;
  };
  const int perMinute;
  mutable std::mutex mutex;
  std::map<std::string, TBucket> buckets;
  double lastSweep = 0;
};

struct TBoardOptions {
  TBoardLimits Limits;
  std::string WebDir;                // the browser build (tools/web.sh's dist/web), served at /play/
  std::vector<std::string> Origins;  // pages elsewhere allowed to send games here (CORS)
  bool TrustProxy = false;           // take the address from X-Real-IP (set by the proxy)
  int UploadsPerMinute = 6;          // for each address; 0 for no limit
  int RequestsPerMinute = 600;
  int UploadSeconds = 120;           // the longest an upload may take to arrive
  int Threads = 16;                  // for requests: enough beside those waiting for a check
  std::size_t PageSize = 20;
  std::function<std::int64_t()> Now;  // seconds since 1970; the system clock when unset
};

class TBoardServer {
 public:
  TBoardServer(TStore& store, TVerifier& verifier, TBoardOptions options);
  ~TBoardServer();

  bool Bind(const std::string& host, int port);
  // Serves until Stop.
  bool Listen();
  void Stop();

  // One request read from stream and answered on it, as from a connection:
  // for the fuzzers.
  bool ProcessRequest(httplib::Stream& stream);

 private:
  class THttp;
  void Routes();
  std::string Address(const httplib::Request& req) const;
  bool OriginAllowed(const httplib::Request& req) const;
  std::int64_t Now() const;
  void Table(const httplib::Request& req, httplib::Response& res);
  void Submit(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
  void Replay(const httplib::Request& req, httplib::Response& res);
  std::string EntryJson(const TBoardEntry& e, std::uint64_t place) const;

  TStore& store;
  TVerifier& verifier;
  TBoardOptions o;
  std::unique_ptr<THttp> http;
  TRateLimiter uploads, requests;
  bool watchable = false;
};

// A SHA-256 of the text, in hex.
std::string Sha256Hex(const std::string& text);
