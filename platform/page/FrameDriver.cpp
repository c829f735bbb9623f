// In a browser the page's animation frames drive the game: main returns and
// the session lives on, a pass (or, for a replay watched, the passes due by
// then) each frame, until it is over; then the page learns the exit status.
#include <emscripten.h>

#include <cstdio>

#include "platform/Platform.h"
#include "platform/page/PageSession.h"
#include "replays/ReplayPace.h"
#include "session/Session.h"

namespace {

TSession* pageSession = nullptr;

void BrowserFrame(void* arg) {
  auto* session = static_cast<TSession*>(arg);
  int status = 1;
  try {
    if (session->BrowserFrame()) return;
    status = session->Finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
  }
  emscripten_cancel_main_loop();
  pageSession = nullptr;
  delete session;
  emscripten_force_exit(status);
}

}  // namespace

TSession* PageSession() { return pageSession; }

// The page's clock is read once an animation frame and never slept on; the
// page learns of each pause, to show its own button for it.
TSessionHost SessionHost() {
  TSessionHost host;
  host.DataFolder = DataFolder();
  host.BoardLink = BoardLink;
  host.LiveClock = [] { return std::make_unique<TFrameClock>(); };
  host.Wall = &UnsleptWallTime();
  host.RefreshSteps = false;
  host.Page = true;
  // No threads: the records are written in the loop's idle passes, into the
  // page's memory files, which web/storage.js then carries on to the
  // browser's storage, off the frame.
  host.RecordsWorker = {false, [] {
                          EM_ASM({
                            if (Module.zephraPersistRecords) Module.zephraPersistRecords();
                          });
                        }};
  host.OnPauseChange = [](bool on) {
    EM_ASM({ if (Module.onPauseChange) Module.onPauseChange($0); }, on ? 1 : 0);
  };
  return host;
}

// A run without a window (the tests' build under Node) runs straight.
int Drive(std::unique_ptr<TSession> session) {
  if (!session->Windowed()) {
    session->Run();
    return session->Finish();
  }
  pageSession = session.release();
  emscripten_set_main_loop_arg(BrowserFrame, pageSession, 0, 0);
  return 0;
}
