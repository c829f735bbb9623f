// zephra-board-load: the board under load, on the loopback only. Makes real
// games by random play, sends them from many clients at once (to one server
// or several sharing a database), and checks the table they leave: every
// game acknowledged is there once, nothing else is, and the table is the
// scores sorted. Bounded in count and time; it stops by itself.
//
//   zephra-board-load make DIR COUNT [SEED]
//   zephra-board-load send DIR URL[,URL...] [--clients N] [--retry SECONDS]
//   zephra-board-load check DIR URL
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/RandomGames.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "zephra-board-load: %s\n", why.c_str());
  std::exit(1);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
  if (!f) Fail(p.string() + ": cannot be written");
}

// The games made: file, score, frames; one a line (DIR/games.txt).
struct TGame {
  std::string File;
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;
};

std::vector<TGame> ReadGames(const fs::path& dir) {
  std::vector<TGame> games;
  std::ifstream f(dir / "games.txt");
  TGame g;
  while (f >> g.File >> g.Score >> g.Frames) games.push_back(g);
  if (games.empty()) Fail((dir / "games.txt").string() + ": no games (zephra-board-load make first)");
  return games;
}

// Lengths of the random play asked for, in game frames: a few seconds to
// some minutes (the ship is often lost before).
const std::uint64_t Lengths[] = {300, 1500, 6000, 20000};

int Make(const fs::path& dir, int count, std::uint32_t seed) {
  fs::create_directories(dir);
  std::ofstream list(dir / "games.txt", std::ios::trunc);
  const auto t0 = Clock::now();
  std::uint64_t frames = 0;
  for (int i = 0; i < count; ++i) {
    TVerdict v;
    const std::string text = RandomGame(seed + static_cast<std::uint32_t>(i), Lengths[i % 4], v);
    if (!v.Taken) Fail("random play made no game: " + v.Reason);
    const std::string name = "game-" + std::to_string(i) + ".replay";
    WriteFile(dir / name, text);
    list << name << ' ' << v.Score << ' ' << v.Frames << '\n';
    frames += v.Frames;
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("made %d games, %llu game frames in all, in %.1f s\n", count, static_cast<unsigned long long>(frames), s);
  return 0;
}

struct TUrl {
  std::string Host;
  int Port = 0;
};

TUrl ParseUrl(const std::string& url) {
  const std::string head = "http://";
  if (url.compare(0, head.size(), head) != 0) Fail("an address is http://HOST:PORT, not '" + url + "'");
  const std::string rest = url.substr(head.size());
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos) Fail("an address needs its port: '" + url + "'");
  TUrl u{rest.substr(0, colon), std::atoi(rest.substr(colon + 1).c_str())};
  // The loopback only: this is a load on a server of one's own.
  if (u.Host != "127.0.0.1" && u.Host != "localhost" && u.Host != "[::1]") Fail("loopback addresses only: " + url);
  return u;
}

// The id the board gave a game, from its answer; 0 when none.
std::int64_t IdOf(const std::string& body) {
  const auto at = body.find("\"id\":");
  return at == std::string::npos ? 0 : std::atoll(body.c_str() + at + 5);
}

int Send(const fs::path& dir, const std::vector<TUrl>& urls, int clients, int retrySeconds) {
  const auto games = ReadGames(dir);
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<double> latencies;
  std::map<std::string, std::int64_t> acks;
  std::map<int, int> statuses;
  int failed = 0, retries = 0;
  const auto t0 = Clock::now();
  const auto giveUp = t0 + std::chrono::seconds(retrySeconds > 0 ? retrySeconds : 600);
  auto client = [&](int n) {
    const TUrl& u = urls[static_cast<std::size_t>(n) % urls.size()];
    httplib::Client cli(u.Host, u.Port);
    cli.set_connection_timeout(5);
    cli.set_read_timeout(120);
    cli.set_write_timeout(30);
    for (std::size_t i; (i = next++) < games.size();) {
      const TGame& g = games[i];
      const std::string text = ReadFile(dir / g.File);
      const httplib::MultipartFormDataItems items = {
          {"name", "p" + std::to_string(i % 1000), "", ""}, {"replay", text, g.File, "text/plain"}};
      for (int attempt = 0;; ++attempt) {
        const auto s0 = Clock::now();
        auto res = cli.Post("/api/games", items);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
        std::lock_guard lock(mutex);
        const int status = res ? res->status : 0;
        ++statuses[status];
        if (status == 200 || status == 201) {
          latencies.push_back(ms);
          acks[g.File] = IdOf(res->body);
          break;
        }
        const bool again = retrySeconds > 0 && Clock::now() < giveUp && (status == 0 || status == 429 || status >= 500);
        if (!again) {
          ++failed;
          std::fprintf(stderr, "%s: %d %s\n", g.File.c_str(), status, res ? res->body.c_str() : "(no answer)\n");
          break;
        }
        ++retries;
        mutex.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 50 * std::min(attempt, 20)));
        mutex.lock();
      }
    }
  };
  // Meanwhile a reader of the table, as the page is: how long it waits.
  std::atomic<bool> sending{true};
  std::vector<double> reads;
  int readFailures = 0;
  std::thread reader([&] {
    httplib::Client cli(urls[0].Host, urls[0].Port);
    cli.set_read_timeout(30);
    while (sending) {
      const auto s0 = Clock::now();
      auto res = cli.Get("/api/table?period=all");
      if (res && res->status == 200)
        reads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
      else
        ++readFailures;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::vector<std::thread> threads;
  for (int n = 0; n < clients; ++n) threads.emplace_back(client, n);
  for (auto& t : threads) t.join();
  sending = false;
  reader.join();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::ofstream out(dir / "acks.txt", std::ios::trunc);
  for (const auto& [file, id] : acks) out << file << ' ' << id << '\n';
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(q * (latencies.size() - 1))]; };
  std::printf("sent %zu games from %d clients to %zu server(s) in %.1f s: %zu acknowledged, %d failed, %d retries; "
              "%.1f games a second; latency p50 %.0f ms, p99 %.0f ms, most %.0f ms\n",
              games.size(), clients, urls.size(), s, acks.size(), failed, retries, acks.size() / s, at(0.5), at(0.99),
              latencies.empty() ? 0.0 : latencies.back());
  std::sort(reads.begin(), reads.end());
  if (!reads.empty())
    std::printf("the table read meanwhile %zu times: p50 %.1f ms, p99 %.1f ms; %d reads failed\n", reads.size(),
                reads[reads.size() / 2], reads[static_cast<std::size_t>(0.99 * (reads.size() - 1))], readFailures);
  std::printf("answers:");
  for (const auto& [status, n] : statuses) std::printf(" %d x%d", status, n);
  std::printf("\n");
  return failed ? 1 : 0;
}

// The whole all-time table, page by page.
struct TRow {
  std::int64_t Place = 0, Id = 0;
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;
};

std::vector<TRow> ReadTable(const TUrl& u) {
  httplib::Client cli(u.Host, u.Port);
  cli.set_read_timeout(30);
  std::vector<TRow> rows;
  for (int page = 1;; ++page) {
    auto res = cli.Get(("/api/table?period=all&page=" + std::to_string(page)).c_str());
    if (!res || res->status != 200) Fail("the table did not come (page " + std::to_string(page) + ")");
    const std::string& b = res->body;
    std::size_t at = 0, found = 0;
    while ((at = b.find("{\"place\":", at)) != std::string::npos) {
      TRow r;
      r.Place = std::atoll(b.c_str() + at + 9);
      r.Id = std::atoll(b.c_str() + b.find("\"id\":", at) + 5);
      r.Score = std::atoi(b.c_str() + b.find("\"score\":", at) + 8);
      r.Frames = std::strtoull(b.c_str() + b.find("\"frames\":", at) + 9, nullptr, 10);
      rows.push_back(r);
      ++at;
      ++found;
    }
    if (found == 0) break;
  }
  return rows;
}

int Check(const fs::path& dir, const TUrl& u) {
  const auto games = ReadGames(dir);
  std::map<std::string, std::int64_t> acks;
  {
    std::ifstream f(dir / "acks.txt");
    std::string file;
    std::int64_t id;
    while (f >> file >> id) acks[file] = id;
  }
  const auto rows = ReadTable(u);
  httplib::Client cli(u.Host, u.Port);
  cli.set_read_timeout(30);
  std::map<std::int64_t, TRow> byId;
  int faults = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!byId.emplace(rows[i].Id, rows[i]).second) {
      std::fprintf(stderr, "entry %lld is in the table twice\n", static_cast<long long>(rows[i].Id));
      ++faults;
    }
    if (rows[i].Place != static_cast<std::int64_t>(i + 1)) ++faults;
    if (i > 0 && rows[i].Score > rows[i - 1].Score) {
      std::fprintf(stderr, "place %zu scores more than the place above it\n", i + 1);
      ++faults;
    }
  }
  // Every game sent is one entry with its own score: two games of one score
  // are two entries (no game's file is another's).
  std::size_t sentAndThere = 0;
  for (const TGame& g : games) {
    const auto a = acks.find(g.File);
    if (a == acks.end()) continue;
    const auto row = byId.find(a->second);
    if (row == byId.end()) {
      std::fprintf(stderr, "%s was acknowledged as %lld, which is not in the table\n", g.File.c_str(),
                   static_cast<long long>(a->second));
      ++faults;
    } else if (cli.Get(("/replays/" + std::to_string(a->second) + ".replay").c_str())->body !=
               ReadFile(dir / g.File)) {
      std::fprintf(stderr, "%s: the replay kept as entry %lld is not the game sent\n", g.File.c_str(),
                   static_cast<long long>(a->second));
      ++faults;
    } else if (row->second.Score != g.Score || row->second.Frames != g.Frames) {
      std::fprintf(stderr, "%s: entered with %d in %llu frames, plays to %d in %llu\n", g.File.c_str(),
                   row->second.Score, static_cast<unsigned long long>(row->second.Frames), g.Score,
                   static_cast<unsigned long long>(g.Frames));
      ++faults;
    } else {
      ++sentAndThere;
    }
  }
  std::set<std::int64_t> ackIds;
  for (const auto& [file, id] : acks) ackIds.insert(id);
  if (ackIds.size() != acks.size()) {
    std::fprintf(stderr, "two games sent were acknowledged as one entry\n");
    ++faults;
  }
  // An entry no sender was told of is a game sent and never answered: none
  // when every game was acknowledged.
  for (const auto& [id, row] : byId)
    if (!ackIds.count(id) && acks.size() == games.size()) {
      std::fprintf(stderr, "entry %lld is no game acknowledged\n", static_cast<long long>(id));
      ++faults;
    }
  std::printf("the table holds %zu entries; %zu of %zu games acknowledged are there once, with the score they "
              "play to; %d faults\n", rows.size(), sentAndThere, acks.size(), faults);
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  const char* usage =
      "usage: zephra-board-load make DIR COUNT [SEED] | send DIR URL[,URL...] [--clients N] [--retry SECONDS] | "
      "check DIR URL\n";
  if (a.size() >= 3 && a[0] == "make")
    return Make(a[1], std::atoi(a[2].c_str()), a.size() > 3 ? static_cast<std::uint32_t>(std::stoul(a[3])) : 1);
  if (a.size() >= 3 && a[0] == "send") {
    std::vector<TUrl> urls;
    std::stringstream list(a[2]);
    for (std::string u; std::getline(list, u, ',');) urls.push_back(ParseUrl(u));
    int clients = 50, retry = 0;
    for (std::size_t i = 3; i + 1 < a.size(); i += 2) {
      if (a[i] == "--clients") clients = std::clamp(std::atoi(a[i + 1].c_str()), 1, 200);
      else if (a[i] == "--retry") retry = std::clamp(std::atoi(a[i + 1].c_str()), 0, 1800);
      else Fail(std::string("unknown option ") + a[i]);
    }
    return Send(a[1], urls, clients, retry);
  }
  if (a.size() == 3 && a[0] == "check") return Check(a[1], ParseUrl(a[2]));
  std::fputs(usage, stderr);
  return 2;
}
