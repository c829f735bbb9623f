#include "board/Server.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>

#include "records/ScoreTable.h"

// The page, carried inside the program (board/page).
extern const std::uint8_t BoardPageHtml[], BoardPageJs[], BoardPageCss[];
extern const std::size_t BoardPageHtml_SIZE, BoardPageJs_SIZE, BoardPageCss_SIZE;

namespace {

using Steady = std::chrono::steady_clock;

double SteadySeconds() { return std::chrono::duration<double>(Steady::now().time_since_epoch()).count(); }

void Json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json; charset=utf-8");
}

void Error(httplib::Response& res, int status, const std::string& why) {
  Json(res, status, "{\"error\":" + JsonString(why) + "}\n");
}

std::string Embedded(const std::uint8_t* data, std::size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The page's own: scripts and styles from its files only.
const char* const PagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'; object-src 'none'";
// The game's page: its script in the page, WebAssembly, its service worker
// and the sound it makes from blobs.
const char* const GamePolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self'; "
    "manifest-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'; object-src 'none'";

}  // namespace

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < size; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

bool TRateLimiter::Take(const std::string& key, double now, int& retryAfter) {
  if (perMinute <= 0) return true;
  const double rate = perMinute / 60.0;
  std::lock_guard lock(mutex);
  // Buckets full again are forgotten: that address is owed nothing.
  if (now - lastSweep >= 10) {
    lastSweep = now;
    for (auto it = buckets.begin(); it != buckets.end();) {
      if (it->second.Tokens + (now - it->second.At) * rate >= perMinute) it = buckets.erase(it);
      else ++it;
    }
  }
  auto [it, fresh] = buckets.try_emplace(key, TBucket{static_cast<double>(perMinute), now});
  TBucket& b = it->second;
  b.Tokens = std::min<double>(perMinute, b.Tokens + (now - b.At) * rate);
  b.At = now;
  if (b.Tokens >= 1) {
    b.Tokens -= 1;
    return true;
  }
  retryAfter = static_cast<int>((1 - b.Tokens) / rate) + 1;
  return false;
}

std::size_t TRateLimiter::Kept() const {
  std::lock_guard lock(mutex);
  return buckets.size();
}

class TBoardServer::THttp : public httplib::Server {
 public:
  bool Process(httplib::Stream& stream) {
    bool closed = false;
    return process_request(stream, true, closed, nullptr);
  }
};

TBoardServer::TBoardServer(TStore& store, TVerifier& verifier, TBoardOptions options)
    : store(store),
      verifier(verifier),
      o(std::move(options)),
      http(std::make_unique<THttp>()),
      uploads(o.UploadsPerMinute),
      requests(o.RequestsPerMinute) {
  Routes();
}

TBoardServer::~TBoardServer() = default;

bool TBoardServer::Bind(const std::string& host, int port) { return http->bind_to_port(host, port); }
bool TBoardServer::Listen() { return http->listen_after_bind(); }
void TBoardServer::Stop() { http->stop(); }
bool TBoardServer::ProcessRequest(httplib::Stream& stream) { return http->Process(stream); }

std::int64_t TBoardServer::Now() const {
  if (o.Now) return o.Now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string TBoardServer::Address(const httplib::Request& req) const {
  if (o.TrustProxy) {
    const std::string real = req.get_header_value("X-Real-IP");
    if (!real.empty()) return real;
  }
  return req.remote_addr;
}

// The board's own page (the same host it was asked by) or one named by the
// operator.
bool TBoardServer::OriginAllowed(const httplib::Request& req) const {
  const std::string origin = req.get_header_value("Origin");
  if (origin.empty()) return true;  // not a browser's cross-origin request
  const std::string host = req.get_header_value("Host");
  if (!host.empty() && (origin == "http://" + host || origin == "https://" + host)) return true;
  for (const std::string& allowed : o.Origins)
    if (origin == allowed) return true;
  return false;
}

void TBoardServer::Routes() {
  THttp& s = *http;
  // The port is this server's alone (no SO_REUSEPORT, which would share it
  // with any other program of the same user).
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  s.new_task_queue = [n = o.Threads] { return new httplib::ThreadPool(static_cast<std::size_t>(n)); };
  // Time limits on every connection: each read and write, the wait between
  // requests on one connection, and how many it may make.
  s.set_read_timeout(10);
  s.set_write_timeout(10);
  s.set_keep_alive_timeout(5);
  s.set_keep_alive_max_count(50);
  s.set_payload_max_length(o.Limits.MaxBytes + (64u << 10));
  s.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
  s.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
  if (!o.WebDir.empty() && std::filesystem::is_regular_file(std::filesystem::path(o.WebDir) / "index.html"))
    watchable = s.set_mount_point("/play", o.WebDir);
  else if (!o.WebDir.empty())
    std::fprintf(stderr, "zephra-board: %s holds no browser build (tools/web.sh makes one): games cannot be watched here\n",
                 o.WebDir.c_str());

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    int retry = 0;
    const std::string key = RateKey(Address(req));
    if (!requests.Take(key, SteadySeconds(), retry)) {
      res.set_header("Retry-After", std::to_string(retry));
      Error(res, 429, "too many requests from your address; wait " + std::to_string(retry) + " s");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool game = req.path.rfind("/play/", 0) == 0;
    res.set_header("Content-Security-Policy", game ? GamePolicy : PagePolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    res.set_header("Permissions-Policy", "camera=(), microphone=(), geolocation=(), payment=()");
    if (!res.has_header("Cache-Control"))
      res.set_header("Cache-Control", req.path.rfind("/api/", 0) == 0 ? "no-store" : "no-cache");
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && OriginAllowed(req)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
  });

  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 404: Error(res, 404, "nothing here"); break;
      case 413: Error(res, 413, "the request is larger than the board takes"); break;
      case 400: Error(res, 400, "the request could not be read"); break;
      default: Error(res, res.status, "the request failed"); break;
    }
  });

  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const TStoreError& e) {
      std::fprintf(stderr, "zephra-board: %s\n", e.what());
      res.set_header("Retry-After", "10");
      Error(res, 503, "the board's storage is not answering; send again in a moment");
      return;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "zephra-board: %s\n", what.c_str());
    Error(res, 500, "the board failed on this request");
  });

  for (const auto& [path, page, type] : {std::tuple{"/", Embedded(BoardPageHtml, BoardPageHtml_SIZE), "text/html"},
                                          {"/board.js", Embedded(BoardPageJs, BoardPageJs_SIZE), "text/javascript"},
                                          {"/board.css", Embedded(BoardPageCss, BoardPageCss_SIZE), "text/css"}})
    s.Get(path, [content = page, type = std::string(type) + "; charset=utf-8"](const httplib::Request&,
                                                                                 httplib::Response& res) {
      res.set_content(content, type);
    });
  s.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
  s.Get("/api/health", [this](const httplib::Request&, httplib::Response& res) {
    Json(res, 200, "{\"ok\":true,\"watchable\":" + std::string(watchable ? "true" : "false") + "}\n");
  });
  s.Get("/api/table", [this](const httplib::Request& req, httplib::Response& res) { Table(req, res); });
  s.Get(R"(/replays/([^/]*)\.replay)", [this](const httplib::Request& req, httplib::Response& res) { Replay(req, res); });
  s.Options("/api/games", [this](const httplib::Request& req, httplib::Response& res) {
    if (!OriginAllowed(req)) {
      Error(res, 403, "games are sent from the board's own page or the game");
      return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
  });
  s.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    Submit(req, res, reader);
  });
}

std::string TBoardServer::EntryJson(const TBoardEntry& e, std::uint64_t place) const {
  const std::string id = std::to_string(e.Id);
  std::string out = "{\"place\":" + std::to_string(place) + ",\"id\":" + id + ",\"name\":" + JsonString(e.Name) +
                    ",\"score\":" + std::to_string(e.Score) + ",\"frames\":" + std::to_string(e.Frames) +
                    ",\"length\":" + JsonString(GameLength(e.Frames)) + ",\"date\":" + JsonString(UtcTime(e.Received)) +
                    ",\"program\":" + JsonString(e.Program) + ",\"replay\":\"/replays/" + id + ".replay\"";
  if (watchable) out += ",\"watch\":\"/play/?--replay=/replays/" + id + ".replay\"";
  return out + "}";
}

void TBoardServer::Table(const httplib::Request& req, httplib::Response& res) {
  const auto period = ParsePeriod(req.get_param_value("period"));
  if (!period) return Error(res, 400, "period is 'all' or 'week'");
  const auto page = ParsePage(req.get_param_value("page"));
  if (!page) return Error(res, 400, "page is a whole number from 1 to " + std::to_string(PageMost));
  const std::int64_t since = *period == TPeriod::Week ? WeekStart(Now()) : 0;
  const std::uint64_t offset = (*page - 1) * o.PageSize;
  const TTablePage t = store.Table(since, offset, o.PageSize);
  std::string out = "{\"period\":\"" + std::string(PeriodName(*period)) + "\"";
  if (*period == TPeriod::Week) out += ",\"since\":" + JsonString(UtcTime(since));
  out += ",\"week_starts\":\"Monday 00:00 UTC\",\"page\":" + std::to_string(*page) +
         ",\"per_page\":" + std::to_string(o.PageSize) + ",\"total\":" + std::to_string(t.Total) +
         ",\"pages\":" + std::to_string((t.Total + o.PageSize - 1) / o.PageSize) + ",\"entries\":[";
  for (std::size_t i = 0; i < t.Entries.size(); ++i)
    out += (i ? "," : "") + EntryJson(t.Entries[i], offset + i + 1);
  Json(res, 200, out + "]}\n");
}

void TBoardServer::Replay(const httplib::Request& req, httplib::Response& res) {
  const auto id = ParseId(req.matches[1]);
  const auto text = id ? store.Replay(*id) : std::nullopt;
  if (!text) return Error(res, 404, "no such game on the board");
  res.set_header("Content-Disposition", "attachment; filename=\"zephra-board-" + std::to_string(*id) + ".replay\"");
  res.set_header("Cache-Control", "public, max-age=86400, immutable");
  res.set_content(*text, "text/plain; charset=utf-8");
}

void TBoardServer::Submit(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
  if (!OriginAllowed(req)) return Error(res, 403, "games are sent from the board's own page or the game");
  int retry = 0;
  if (!uploads.Take(RateKey(Address(req)), SteadySeconds(), retry)) {
    res.set_header("Retry-After", std::to_string(retry));
    return Error(res, 429, "too many games sent from your address; send again in " + std::to_string(retry) + " s");
  }
  if (!req.is_multipart_form_data())
    return Error(res, 415, "send the game as multipart/form-data: a 'name' and a 'replay' file");
  // The whole upload arrives within its time, however slowly each piece
  // comes; and the parts are no more than the two asked for.
  const Steady::time_point deadline = Steady::now() + std::chrono::seconds(o.UploadSeconds);
  std::string name, replay, which;
  bool nameSeen = false, replaySeen = false, late = false, extra = false, large = false;
  const bool read = reader(
      [&](const httplib::MultipartFormData& part) {
        which = part.name;
        if (which == "name" && !nameSeen) nameSeen = true;
        else if (which == "replay" && !replaySeen) replaySeen = true;
        else extra = true;
        return !extra;
      },
      [&](const char* data, std::size_t size) {
        if (Steady::now() > deadline) return !(late = true);
        std::string& to = which == "name" ? name : replay;
        const std::size_t most = which == "name" ? 256 : o.Limits.MaxBytes;
        if (to.size() + size > most) return !(large = true);
        to.append(data, size);
        return true;
      });
  if (late) return Error(res, 408, "the game took too long to arrive");
  // Past the payload limit the library stops reading with 413.
  if (!read && res.status == 413) large = true, which = "replay";
  if (large)
    return Error(res, 413, which == "name" ? "the name is longer than " + std::to_string(NameMost) + " characters"
                                           : "the file is over the board's limit of " +
                                                 std::to_string(o.Limits.MaxBytes >> 20) + " MB");
  if (extra) return Error(res, 400, "send a 'name' and a 'replay' file, once each, and nothing else");
  if (!read) return Error(res, 400, "the upload could not be read");
  if (!replaySeen) return Error(res, 400, "no replay file was sent (the 'replay' part)");
  std::string why;
  const auto clean = CleanName(name, why);
  if (!clean) return Error(res, 400, why);

  TVerdict v;
  try {
    v = verifier.Verify(replay);
  } catch (const TBusy& e) {
    res.set_header("Retry-After", "30");
    return Error(res, 503, e.what());
  }
  if (!v.Taken) return Error(res, 422, "the board does not take this game: " + v.Reason);

  TNewGame g;
  g.Hash = Sha256Hex(v.Text);
  g.Name = *clean;
  g.Score = v.Score;
  g.Frames = v.Frames;
  g.Received = Now();
  g.Program = v.Program;
  g.Replay = v.Text;
  const auto [entry, added] = store.Enter(g);
  const std::uint64_t all = store.Place(entry, 0);
  const std::int64_t week = WeekStart(Now());
  std::string out = "{\"entered\":" + std::string(added ? "true" : "false") + ",\"entry\":" + EntryJson(entry, all);
  if (entry.Received >= week) out += ",\"week_place\":" + std::to_string(store.Place(entry, week));
  if (!added) out += ",\"note\":" + JsonString("this game is on the board already, as " + entry.Name);
  Json(res, added ? 201 : 200, out + "}\n");
}
