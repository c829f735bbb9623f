#include "overlays/ScoreSource.h"

#include "automation/KeptGames.h"
#include "devices/Platform.h"

TScoreTable TFolderScores::Table() {
  return folder.empty() ? TScoreTable{} : LoadScoreTable(ScoreTablePath(folder), warn);
}

std::string TFolderScores::ReplayOf(const TScoreEntry& entry) {
  return Utf8Of(PathOf(KeptReplaysFolder(folder)) / PathOf(entry.Replay));
}
