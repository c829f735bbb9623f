#include "overlays/ScoreSource.h"

#include "records/Records.h"

TScoreTable TRecordsScores::Table() { return records ? records->Table() : TScoreTable{}; }

std::uint64_t TRecordsScores::Changes() { return records ? records->Changes() : 0; }

std::string TRecordsScores::ReplayOf(const TScoreEntry& entry) {
  return records ? records->ReplayPath(entry.Replay) : std::string();
}
