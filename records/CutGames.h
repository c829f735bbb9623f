// Nothing a game earned is lost to a crash: a game whose program was killed
// (or lost its power) leaves its .part file, which plays the game up to
// about its last second. At the next start each such file is finished as
// the game's end would have: played headless to its last line (some
// milliseconds), named with the score it reached and offered to the table,
// with one line that says so.
//
// A file whose lock another program holds is that program's game under way,
// and is left alone.
#pragma once

#include <functional>

#include "devices/Display.h"
#include "devices/Sound.h"
#include "records/KeptGames.h"
#include "records/Records.h"

// Finishes the games cut short in the records' replays folder. It plays
// them on the game's own form and shared state, so it runs before the
// session's first run is made, on display and sound kept quiet: nothing is
// drawn or heard of it. Each game finished is handed to finished too, as a
// game that ended is.
void FinishCutGames(TPlayerRecords& records, TDXDraw& display, TDXSound& sound,
                    const std::function<void(const TKeptGame&)>& finished = {});
