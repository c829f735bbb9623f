// Where the board keeps its games: one interface, two stores. SQLite in a
// file is the default (nothing to set up); PostgreSQL, named by a
// postgresql:// address, is for a board of several servers sharing one
// table. Every statement is prepared, its values bound apart from its text.
// The schema carries its version, and each store brings an older one up to
// date when it opens.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct TBoardEntry {
  std::int64_t Id = 0;
  std::string Name;
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;   // the game's length in game frames
  std::int64_t Received = 0;  // when the board took it: seconds since 1970 (UTC)
  std::string Program;        // the program that played it
};

// A game the board has checked, to be entered.
struct TNewGame {
  std::string Hash;  // of the replay's text as the board keeps it: one game, one entry
  std::string Name;
  std::int32_t Score = 0;
  std::uint64_t Frames = 0;
  std::int64_t Received = 0;
  std::string Program;
  std::string Replay;
};

struct TTablePage {
  std::vector<TBoardEntry> Entries;  // best first; equal scores, the first received first
  std::uint64_t Total = 0;           // entries in the period
};

// The store cannot be reached or failed: the request can be sent again.
struct TStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TStore {
 public:
  virtual ~TStore() = default;
  // Enters the game, unless a game of the same hash is there already: the
  // entry kept, and whether it is new. Safe to repeat: a send that timed out
  // after the entry was written finds it the second time.
  virtual std::pair<TBoardEntry, bool> Enter(const TNewGame& game) = 0;
  // The entries received since `since` (0: all time), count of them from the
  // offset-th (0 the best).
  virtual TTablePage Table(std::int64_t since, std::uint64_t offset, std::uint64_t count) = 0;
  // The place (1 the best) of an entry among those received since `since`.
  virtual std::uint64_t Place(const TBoardEntry& entry, std::int64_t since) = 0;
  virtual std::optional<TBoardEntry> Entry(std::int64_t id) = 0;
  virtual std::optional<std::string> Replay(std::int64_t id) = 0;
};

// The schema version this board writes; a store of a later one is refused.
constexpr int BoardSchemaVersion = 1;

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is
// the path of an SQLite file, made when missing. Brings the schema up to
// date. Throws TStoreError saying why it cannot.
std::unique_ptr<TStore> OpenStore(const std::string& where);
std::unique_ptr<TStore> OpenSqliteStore(const std::string& path);
std::unique_ptr<TStore> OpenPostgresStore(const std::string& url);

// The start of the week that time t falls in: Monday 00:00 UTC.
std::int64_t WeekStart(std::int64_t t);
