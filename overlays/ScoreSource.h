// Where the title's table of the best scores gets its games: a few calls,
// so that whoever keeps the records can hand them over however they keep
// them.
#pragma once

#include <string>

#include "automation/ScoreTable.h"

class TScoreSource {
 public:
  virtual ~TScoreSource() = default;
  // The best games, best first.
  virtual TScoreTable Table() = 0;
  // The full path of an entry's replay, to be watched.
  virtual std::string ReplayOf(const TScoreEntry& entry) = 0;
};

// The table in the player's data folder, read from its file when asked
// (none when the system names no folder).
class TFolderScores final : public TScoreSource {
 public:
  explicit TFolderScores(std::string dataFolder, TWarn warn = WarnOnStandardError)
      : folder(std::move(dataFolder)), warn(std::move(warn)) {}
  TScoreTable Table() override;
  std::string ReplayOf(const TScoreEntry& entry) override;

 private:
  std::string folder;
  TWarn warn;
};
