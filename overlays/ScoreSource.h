// Where the title's table of the best scores gets its games: a few calls,
// so that whoever keeps the records can hand them over however they keep
// them.
#pragma once

#include <cstdint>
#include <string>

#include "records/ScoreTable.h"

class TPlayerRecords;

class TScoreSource {
 public:
  virtual ~TScoreSource() = default;
  // The best games, best first.
  virtual TScoreTable Table() = 0;
  // Moves whenever Table may have changed: the table is read again then.
  virtual std::uint64_t Changes() = 0;
  // The full path of an entry's replay, to be watched.
  virtual std::string ReplayOf(const TScoreEntry& entry) = 0;
};

// The table as the player's records hold it (none where nothing is kept).
class TRecordsScores final : public TScoreSource {
 public:
  explicit TRecordsScores(const TPlayerRecords* records) : records(records) {}
  TScoreTable Table() override;
  std::uint64_t Changes() override;
  std::string ReplayOf(const TScoreEntry& entry) override;

 private:
  const TPlayerRecords* records;
};
