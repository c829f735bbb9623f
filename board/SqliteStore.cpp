// The embedded store: one SQLite file, written ahead (WAL) and synced at
// each commit, so that a game acknowledged survives a crash of the server
// or the machine. One connection, taken in turn.
#include <sqlite3.h>

#include <mutex>

#include "board/Schema.h"
#include "board/Store.h"

namespace {

class TStatement {
 public:
  TStatement(sqlite3* db, const std::string& sql) : db(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
      throw TStoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  ~TStatement() { sqlite3_finalize(st); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Binds the values in order, from ?1.
  template <class... T>
  TStatement& Bind(const T&... values) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    int n = 0;
    (BindOne(++n, values), ...);
    return *this;
  }
  // The next row: true while there is one.
  bool Step() {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw TStoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(st, col); }
  std::string Text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
  }
  void Done() { sqlite3_reset(st); }

 private:
  void BindOne(int n, std::int64_t v) { Check(sqlite3_bind_int64(st, n, v)); }
  void BindOne(int n, std::int32_t v) { Check(sqlite3_bind_int64(st, n, v)); }
  void BindOne(int n, std::uint64_t v) { Check(sqlite3_bind_int64(st, n, static_cast<std::int64_t>(v))); }
  void BindOne(int n, const std::string& v) {
    Check(sqlite3_bind_text(st, n, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) throw TStoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  sqlite3* db;
  sqlite3_stmt* st = nullptr;
};

TBoardEntry EntryOf(TStatement& s) {
  TBoardEntry e;
  e.Id = s.Int(0);
  e.Name = s.Text(1);
  e.Score = static_cast<std::int32_t>(s.Int(2));
  e.Frames = static_cast<std::uint64_t>(s.Int(3));
  e.Received = s.Int(4);
  e.Program = s.Text(5);
  return e;
}

class TSqliteStore final : public TStore {
 public:
  explicit TSqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw TStoreError(path + ": " + why);
    }
    try {
      sqlite3_busy_timeout(db, 10000);
      Exec("PRAGMA journal_mode = WAL");
      Exec("PRAGMA synchronous = FULL");
      Migrate(path);
      enter = std::make_unique<TStatement>(db, board_sql::Enter);
      byHash = std::make_unique<TStatement>(db, board_sql::ByHash);
      byId = std::make_unique<TStatement>(db, board_sql::ById);
      table = std::make_unique<TStatement>(db, board_sql::Table);
      count = std::make_unique<TStatement>(db, board_sql::Count);
      place = std::make_unique<TStatement>(db, board_sql::Place);
      replay = std::make_unique<TStatement>(db, board_sql::Replay);
    } catch (...) {
      Close();
      throw;
    }
  }
  ~TSqliteStore() override { Close(); }

  std::pair<TBoardEntry, bool> Enter(const TNewGame& g) override {
    std::lock_guard lock(mutex);
    // The row goes in at the first step; stepping to the end commits it.
    const bool added = enter->Bind(g.Hash, g.Name, g.Score, g.Frames, g.Received, g.Program, g.Replay).Step();
    while (enter->Step()) {
    }
    if (!byHash->Bind(g.Hash).Step()) throw TStoreError("SQLite: the game entered is not there");
    TBoardEntry e = EntryOf(*byHash);
    byHash->Done();
    return {e, added};
  }

  TTablePage Table(std::int64_t since, std::uint64_t offset, std::uint64_t n) override {
    std::lock_guard lock(mutex);
    TTablePage page;
    table->Bind(since, n, offset);
    while (table->Step()) page.Entries.push_back(EntryOf(*table));
    count->Bind(since).Step();
    page.Total = static_cast<std::uint64_t>(count->Int(0));
    count->Done();
    return page;
  }

  std::uint64_t Place(const TBoardEntry& e, std::int64_t since) override {
    std::lock_guard lock(mutex);
    place->Bind(since, e.Score, e.Received, e.Id).Step();
    const auto better = static_cast<std::uint64_t>(place->Int(0));
    place->Done();
    return better + 1;
  }

  std::optional<TBoardEntry> Entry(std::int64_t id) override {
    std::lock_guard lock(mutex);
    std::optional<TBoardEntry> e;
    if (byId->Bind(id).Step()) e = EntryOf(*byId);
    byId->Done();
    return e;
  }

  std::optional<std::string> Replay(std::int64_t id) override {
    std::lock_guard lock(mutex);
    std::optional<std::string> text;
    if (replay->Bind(id).Step()) text = replay->Text(0);
    replay->Done();
    return text;
  }

 private:
  void Exec(const std::string& sql) {
    TStatement s(db, sql);
    while (s.Step()) {
    }
  }

  void Migrate(const std::string& path) {
    Exec("BEGIN IMMEDIATE");
    try {
      Exec("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
      int version = 0;
      {
        TStatement s(db, "SELECT version FROM board_schema");
        if (s.Step()) version = static_cast<int>(s.Int(0));
        else Exec("INSERT INTO board_schema (version) VALUES (0)");
      }
      if (version > BoardSchemaVersion)
        throw TStoreError(path + ": the board's schema is version " + std::to_string(version) +
                          ", newer than this board's " + std::to_string(BoardSchemaVersion));
      const auto steps = board_sql::Migrations("INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER");
      for (int v = version; v < BoardSchemaVersion; ++v)
        for (const std::string& sql : steps[static_cast<std::size_t>(v)]) Exec(sql);
      TStatement set(db, "UPDATE board_schema SET version = ?1");
      set.Bind(static_cast<std::int64_t>(BoardSchemaVersion)).Step();
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void Close() {
    enter.reset();
    byHash.reset();
    byId.reset();
    table.reset();
    count.reset();
    place.reset();
    replay.reset();
    sqlite3_close(db);
    db = nullptr;
  }

  sqlite3* db = nullptr;
  std::mutex mutex;
  std::unique_ptr<TStatement> enter, byHash, byId, table, count, place, replay;
};

}  // namespace

std::unique_ptr<TStore> OpenSqliteStore(const std::string& path) { return std::make_unique<TSqliteStore>(path); }

std::unique_ptr<TStore> OpenStore(const std::string& where) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return OpenPostgresStore(where);
  return OpenSqliteStore(where);
}

std::int64_t WeekStart(std::int64_t t) {
  const std::int64_t day = 86400;
  std::int64_t days = t / day - (t % day < 0 ? 1 : 0);
  // 1 January 1970 was a Thursday: three days after a Monday.
  const std::int64_t sinceMonday = ((days + 3) % 7 + 7) % 7;
  return (days - sinceMonday) * day;
}
