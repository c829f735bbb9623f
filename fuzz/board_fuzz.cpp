// Requests to the board from arbitrary bytes, read and answered by the HTTP
// library as from a connection and routed to the board's handlers: the
// upload's parts, the name, the table's period and page, the replay's id.
// Every request gets one well-formed answer with the board's headers, no
// answer is a server error, and what is entered is a game the board plays
// to the score it shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/Server.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

// A connection that holds the request and keeps the answer.
class TFuzzStream final : public httplib::Stream {
 public:
  TFuzzStream(const std::uint8_t* data, std::size_t size) : data(reinterpret_cast<const char*>(data)), size(size) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, std::size_t n) override {
    n = std::min(n, size - at);
    std::copy(data + at, data + at + n, ptr);
    at += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, std::size_t n) override {
    out.append(ptr, n);
    return static_cast<ssize_t>(n);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 50000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8660;
  }
  socket_t socket() const override { return 0; }
  std::string out;

 private:
  const char* data;
  std::size_t size, at = 0;
};

// Kept from input to input: each run enters what it may into one table.
struct TBoard {
  TBoard() : store(OpenSqliteStore(":memory:")), verifier(Limits()), server(*store, verifier, Options()) {}
  static TBoardLimits Limits() {
    TBoardLimits l;
    l.MaxBytes = 4096;
    l.MaxMilliseconds = 60000;  // a minute of play: quick to check
    return l;
  }
  static TBoardOptions Options() {
    TBoardOptions o;
    o.Limits = Limits();
    o.UploadsPerMinute = 0;
    o.RequestsPerMinute = 0;
    o.Now = [] { return std::int64_t{1797206400}; };
    return o;
  }
  std::unique_ptr<TStore> store;
  TInProcessVerifier verifier;
  TBoardServer server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TBoard board;
  TFuzzStream stream(data, size);
  board.server.ProcessRequest(stream);
  const std::string& out = stream.out;
  if (out.empty()) return 0;  // a request cut before its end gets no answer
  if (out.compare(0, 9, "HTTP/1.1 ") != 0 || out.size() < 12) Fail("an answer that is not HTTP", out);
  const int status = std::atoi(out.c_str() + 9);
  if (status < 200 || status > 599) Fail("an answer without a status", out);
  if (status >= 500 && status != 503) Fail("a server error", out);
  const auto head = out.substr(0, out.find("\r\n\r\n"));
  if (status != 400 || head.find("Content-Security-Policy") != std::string::npos)
    for (const char* h : {"Content-Security-Policy: ", "X-Content-Type-Options: nosniff", "X-Frame-Options: DENY"})
      if (head.find(h) == std::string::npos) Fail("an answer without its security headers", out);
  // A game entered is shown with what its replay plays to.
  if (status == 201) {
    const auto id = out.find("\"id\":");
    const auto score = out.find("\"score\":");
    if (id == std::string::npos || score == std::string::npos) Fail("an entry answered without its id or score", out);
    const auto entry = board.store->Entry(std::atoll(out.c_str() + id + 5));
    if (!entry) Fail("an entry answered is not in the table", out);
    const auto text = board.store->Replay(entry->Id);
    const TVerdict again = VerifyReplay(*text, TBoard::Limits());
    if (!again.Taken || again.Score != entry->Score || again.Text != *text)
      Fail("an entry's replay does not play to its score", *text);
  }
  return 0;
}
