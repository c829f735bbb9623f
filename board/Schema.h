// The board's tables and statements, shared by both stores. Values are
// bound as ?N (PostgreSQL's $N); no statement is ever put together from a
// value.
#pragma once

#include <string>
#include <vector>

namespace board_sql {

// What brings a store from version N-1 to N, by N (element 0 brings an
// empty store to version 1). The id column's type is the store's own.
inline std::vector<std::vector<std::string>> Migrations(const std::string& idColumn, const std::string& bigint) {
  return {
      {"CREATE TABLE games (id " + idColumn + ", hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, "
       "score INTEGER NOT NULL, frames " + bigint + " NOT NULL, received " + bigint + " NOT NULL, "
       "program TEXT NOT NULL, replay TEXT NOT NULL)",
       "CREATE INDEX games_rank ON games (score DESC, received, id)",
       "CREATE INDEX games_received ON games (received)"},
  };
}

inline const char* const Columns = "id, name, score, frames, received, program";

inline const std::string Enter =
    "INSERT INTO games (hash, name, score, frames, received, program, replay) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (hash) DO NOTHING RETURNING id";
inline const std::string ByHash = std::string("SELECT ") + Columns + " FROM games WHERE hash = ?1";
inline const std::string ById = std::string("SELECT ") + Columns + " FROM games WHERE id = ?1";
inline const std::string Table = std::string("SELECT ") + Columns +
                                 " FROM games WHERE received >= ?1 ORDER BY score DESC, received, id LIMIT ?2 OFFSET ?3";
inline const std::string Count = "SELECT count(*) FROM games WHERE received >= ?1";
inline const std::string Place =
    "SELECT count(*) FROM games WHERE received >= ?1 AND (score > ?2 OR (score = ?2 AND "
    "(received < ?3 OR (received = ?3 AND id < ?4))))";
inline const std::string Replay = "SELECT replay FROM games WHERE id = ?1";

}  // namespace board_sql
