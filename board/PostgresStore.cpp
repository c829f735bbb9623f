// The store of a board of several servers: one PostgreSQL database, through
// libpq. Each server keeps a few connections, one per request at a time,
// each with the statements prepared on it; a connection that broke (the
// database restarted) is dropped and the request tried once more on a new
// one, which is safe: entering a game twice finds the first.
#include <libpq-fe.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "board/Schema.h"
#include "board/Store.h"

namespace {

// ?N as PostgreSQL writes it: $N.
std::string Dollars(std::string sql) {
  for (char& c : sql)
    if (c == '?') c = '$';
  return sql;
}

struct TResult {
  explicit TResult(PGresult* r) : r(r) {}
  ~TResult() { PQclear(r); }
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;
  int Rows() const { return PQntuples(r); }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  std::int64_t Int(int row, int col) const { return std::stoll(Text(row, col)); }
  PGresult* r;
};

struct TStatementSql {
  const char* Name;
  std::string Sql;
};
const TStatementSql Statements[] = {
    {"enter", Dollars(board_sql::Enter)}, {"by_hash", Dollars(board_sql::ByHash)},
    {"by_id", Dollars(board_sql::ById)},  {"table", Dollars(board_sql::Table)},
    {"count", Dollars(board_sql::Count)}, {"place", Dollars(board_sql::Place)},
    {"replay", Dollars(board_sql::Replay)}};

// One connection with every statement prepared on it.
class TConnection {
 public:
  explicit TConnection(const std::string& url) : c(PQconnectdb(url.c_str())) {
    if (PQstatus(c) != CONNECTION_OK) {
      const std::string why = Why();
      PQfinish(c);
      throw TStoreError("PostgreSQL: " + why);
    }
  }
  ~TConnection() { PQfinish(c); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  void PrepareAll() {
    for (const auto& s : Statements) Check(PQprepare(c, s.Name, s.Sql.c_str(), 0, nullptr), PGRES_COMMAND_OK);
  }
  // A statement without values (the schema's).
  void Exec(const std::string& sql) { Check(PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)); }
  std::unique_ptr<TResult> Query(const std::string& sql, const std::vector<std::string>& values) {
    std::vector<const char*> p;
    for (const auto& v : values) p.push_back(v.c_str());
    return Check(PQexecParams(c, sql.c_str(), static_cast<int>(p.size()), nullptr, p.data(), nullptr, nullptr, 0));
  }
  std::unique_ptr<TResult> Run(const char* name, const std::vector<std::string>& values) {
    std::vector<const char*> p;
    for (const auto& v : values) p.push_back(v.c_str());
    return Check(PQexecPrepared(c, name, static_cast<int>(p.size()), p.data(), nullptr, nullptr, 0));
  }
  bool Broken() const { return PQstatus(c) != CONNECTION_OK; }

 private:
  std::string Why() const {
    std::string why = PQerrorMessage(c);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    for (char& ch : why)
      if (ch == '\n') ch = ' ';
    return why;
  }
  std::unique_ptr<TResult> Check(PGresult* r, ExecStatusType ok = PGRES_TUPLES_OK) {
    auto result = std::make_unique<TResult>(r);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != ok && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw TStoreError("PostgreSQL: " + Why());
    return result;
  }
  PGconn* c;
};

TBoardEntry EntryOf(const TResult& r, int row) {
  TBoardEntry e;
  e.Id = r.Int(row, 0);
  e.Name = r.Text(row, 1);
  e.Score = static_cast<std::int32_t>(r.Int(row, 2));
  e.Frames = static_cast<std::uint64_t>(r.Int(row, 3));
  e.Received = r.Int(row, 4);
  e.Program = r.Text(row, 5);
  return e;
}

class TPostgresStore final : public TStore {
 public:
  explicit TPostgresStore(std::string url) : url(std::move(url)) {
    TConnection c(this->url);
    Migrate(c);
  }

  std::pair<TBoardEntry, bool> Enter(const TNewGame& g) override {
    return WithConnection([&](TConnection& c) {
      const auto added = c.Run("enter", {g.Hash, g.Name, std::to_string(g.Score), std::to_string(g.Frames),
                                         std::to_string(g.Received), g.Program, g.Replay});
      const auto r = c.Run("by_hash", {g.Hash});
      if (r->Rows() != 1) throw TStoreError("PostgreSQL: the game entered is not there");
      return std::make_pair(EntryOf(*r, 0), added->Rows() == 1);
    });
  }

  TTablePage Table(std::int64_t since, std::uint64_t offset, std::uint64_t n) override {
    return WithConnection([&](TConnection& c) {
      TTablePage page;
      const auto r = c.Run("table", {std::to_string(since), std::to_string(n), std::to_string(offset)});
      for (int row = 0; row < r->Rows(); ++row) page.Entries.push_back(EntryOf(*r, row));
      page.Total = static_cast<std::uint64_t>(c.Run("count", {std::to_string(since)})->Int(0, 0));
      return page;
    });
  }

  std::uint64_t Place(const TBoardEntry& e, std::int64_t since) override {
    return WithConnection([&](TConnection& c) {
      const auto r = c.Run("place", {std::to_string(since), std::to_string(e.Score), std::to_string(e.Received),
                                     std::to_string(e.Id)});
      return static_cast<std::uint64_t>(r->Int(0, 0)) + 1;
    });
  }

  std::optional<TBoardEntry> Entry(std::int64_t id) override {
    return WithConnection([&](TConnection& c) {
      const auto r = c.Run("by_id", {std::to_string(id)});
      return r->Rows() == 1 ? std::optional<TBoardEntry>(EntryOf(*r, 0)) : std::nullopt;
    });
  }

  std::optional<std::string> Replay(std::int64_t id) override {
    return WithConnection([&](TConnection& c) {
      const auto r = c.Run("replay", {std::to_string(id)});
      return r->Rows() == 1 ? std::optional<std::string>(r->Text(0, 0)) : std::nullopt;
    });
  }

 private:
  // Runs f on a connection of the pool (a new one when none is idle); on a
  // connection found broken, once more on a new one.
  template <class F>
  auto WithConnection(F f) -> decltype(f(std::declval<TConnection&>())) {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<TConnection> c = Take();
      try {
        auto result = f(*c);
        Give(std::move(c));
        return result;
      } catch (const TStoreError&) {
        const bool broken = c->Broken();
        if (!broken) Give(std::move(c));
        if (!broken || attempt > 0) throw;
      }
    }
  }

  std::unique_ptr<TConnection> Take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        auto c = std::move(idle.back());
        idle.pop_back();
        return c;
      }
    }
    auto c = std::make_unique<TConnection>(url);
    c->PrepareAll();
    return c;
  }

  void Give(std::unique_ptr<TConnection> c) {
    std::lock_guard lock(mutex);
    if (idle.size() < MaxIdle) idle.push_back(std::move(c));
  }

  // Several servers may start at once on one database: they migrate in turn,
  // under a lock of the board's own.
  void Migrate(TConnection& c) {
    c.Exec("BEGIN");
    try {
      c.Exec("SELECT pg_advisory_xact_lock(7265746)");
      c.Exec("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
      const auto r = c.Query("SELECT version FROM board_schema", {});
      int version = 0;
      if (r->Rows() > 0) version = static_cast<int>(r->Int(0, 0));
      else c.Exec("INSERT INTO board_schema (version) VALUES (0)");
      if (version > BoardSchemaVersion)
        throw TStoreError("PostgreSQL: the board's schema is version " + std::to_string(version) +
                          ", newer than this board's " + std::to_string(BoardSchemaVersion));
      const auto steps = board_sql::Migrations("BIGSERIAL PRIMARY KEY", "BIGINT");
      for (int v = version; v < BoardSchemaVersion; ++v)
        for (const std::string& sql : steps[static_cast<std::size_t>(v)]) c.Exec(sql);
      c.Query("UPDATE board_schema SET version = $1", {std::to_string(BoardSchemaVersion)});
      c.Exec("COMMIT");
    } catch (...) {
      if (!c.Broken()) c.Exec("ROLLBACK");
      throw;
    }
  }

  static constexpr std::size_t MaxIdle = 16;
  const std::string url;
  std::mutex mutex;
  std::vector<std::unique_ptr<TConnection>> idle;
};

}  // namespace

std::unique_ptr<TStore> OpenPostgresStore(const std::string& url) { return std::make_unique<TPostgresStore>(url); }
