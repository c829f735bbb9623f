// What a session is given by the platform it runs on (platform/Platform.h):
// the clocks a live game and a replay watched follow, and how the window
// sits in what shows it. The session itself is the same on every platform.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/Clock.h"
#include "records/RecordsWorker.h"
#include "submit/BoardLink.h"

struct TSessionHost {
  // The folder the games played and the best scores are kept in (the data
  // store); "" keeps none.
  std::string DataFolder;
  // The wall clock a game played live follows.
  std::function<std::unique_ptr<TClockSource>()> LiveClock = [] { return std::make_unique<TLiveClock>(); };
  // The wall clock a replay watched follows.
  TWallTime* Wall = &SystemWallTime();
  // Whether --sync-refresh can step with the screen's refreshes here.
  bool RefreshSteps = true;
  // The window is a canvas on a page: the page scales it and nothing may
  // wait on it; Escape is the page's (it leaves full screen) and never ends
  // the game; fingers on it steer the ship.
  bool Page = false;
  // Where the records' worker writes (a page has no threads).
  TWorkerPlace RecordsWorker;
  // Told of each pause and its end (a page shows its own button for it).
  std::function<void(bool paused)> OnPauseChange;
  // The link games are sent to a board by, when the player chose a board.
  std::function<std::unique_ptr<TBoardLink>()> BoardLink;
};
