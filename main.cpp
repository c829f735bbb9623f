// Zephra: program entry. Started bare, it opens the game's window and
// plays. The options (see --help) drive replays, traces and tests.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "automation/KeptGames.h"
#include "automation/ScoreTable.h"
#include "devices/Platform.h"
#include "devices/Random.h"
#include "devices/Settings.h"
#include "devices/events/ProgramEntry.h"
#include "devices/video/GlProbe.h"
#include "replays/Replay.h"
#include "session/Options.h"
#include "session/Session.h"
#include "shell/Practice.h"
#include "shell/UnitForm.h"
#include "traces/ExportAssets.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

int ExportAll(const std::string& dir) {
  TLibraries libraries;
  TDXImageList list1, list2;
  TDXWaveList waves;
  LoadImageList1(list1);
  LoadImageList2(list2);
  LoadWaveList1(waves);
  ExportAssets(dir, list1, list2, waves);
  return 0;
}

int PrintPractice(std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  const auto points = FindPracticePoints(BuildStage());
  for (std::size_t n = 0; n < points.size(); ++n) {
    const TPracticePoint& p = points[n];
    std::string meets;
    for (const auto& m : p.Meets) meets += (meets.empty() ? "" : ", ") + m;
    std::printf("%zu %s: line %d, after %lld frames; meets %s; volley of %d\n", n + 1, p.Name.c_str(), p.Line,
                static_cast<long long>(p.Frames), meets.c_str(), VolleyShots(p.DefaultLevel()));
  }
  return 0;
}

// zephra --scores, --replays: what is kept for the player.
int ShowKept(const TOptions& o) {
  const std::string folder = PlayerDataFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "zephra: the system names no folder for the player's data\n");
    return 1;
  }
  if (o.Scores) {
    const std::string path = ScoreTablePath(folder);
    const TScoreTable table = LoadScoreTable(path);
    if (table.Entries.empty()) std::printf("No best scores yet (%s): every game played enters them.\n", path.c_str());
    else std::printf("Best scores (%s):\n%s", path.c_str(), ShowScoreTable(table).c_str());
  }
  if (o.Replays) {
    const auto files = ListKeptReplays(folder);
    if (files.empty())
      std::fprintf(stderr, "zephra: no replays kept yet in %s\n", KeptReplaysFolder(folder).c_str());
    for (const std::string& f : files) std::puts(f.c_str());
  }
  return 0;
}

int Run(const TOptions& o, const TReplay* replay, std::uint32_t seed, const std::optional<TPractice>& practice,
        const TSettings& settings, const std::vector<std::string>& notices) {
  TSession session(o, replay, seed, practice, settings, notices);
  session.Run();
  return session.Finish();
}

#ifdef __EMSCRIPTEN__
// The page's game, for the page's buttons and replays; none once it is over.
TSession* pageSession = nullptr;

// Called by the browser once an animation frame, until the game is over;
// then the page learns the exit status.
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
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// What the page asks of its game (index.html): pause from its button or
// when the tab is hidden or left, and the buttons beside the picture; and
// its replays (web/replays.js).
extern "C" {
EMSCRIPTEN_KEEPALIVE void zephra_set_paused(int on) {
  if (pageSession) pageSession->SetPaused(on != 0);
}
EMSCRIPTEN_KEEPALIVE void zephra_press(int button, int down) {
  if (pageSession) pageSession->Press(button, down != 0);
}

// The replay of the game under way as far as it has gone, else of the last
// game played; "" when there is none. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* zephra_last_replay() {
  static std::string text;
  std::string name;
  text = pageSession ? pageSession->LastReplay(name) : std::string();
  return text.c_str();
}

// The file name of that replay, for the page to save it under.
EMSCRIPTEN_KEEPALIVE const char* zephra_last_replay_name() {
  static std::string name;
  name.clear();
  if (pageSession) pageSession->LastReplay(name);
  return name.c_str();
}

// Watches the replay of the text (a file the player opened or dropped on
// the page) from the next animation frame, with the viewer's keys; Escape
// or its end goes back to a fresh game. 0, or 2 with one line on standard
// error when it is no replay this program reads.
EMSCRIPTEN_KEEPALIVE int zephra_watch_replay(const char* text, const char* name) {
  if (!pageSession || !text) return 1;
  return pageSession->Watch(text, name && *name ? name : "the replay") ? 0 : 2;
}

// 1 while a replay is watched; and back from it to a fresh game, as Escape
// does in a window (the page keeps Escape for leaving full screen).
EMSCRIPTEN_KEEPALIVE int zephra_watching() { return pageSession && pageSession->Watching() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void zephra_stop_watching() {
  if (pageSession) pageSession->StopWatching();
}
}
#endif

int main(int argc, char** argv) {
  if (RunAsGlProbe(argc, argv)) return 0;
  PrepareStandardStreams();
  TOptions options;
  TReplay replay;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Replay.empty()) replay = ReadReplay(options.Replay);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (options.Help) {
    // The keys as the player has them; what is wrong in the file is said as
    // a game's start says it.
    std::fputs(UsageText(LoadSettings(SettingsPath(), stderr), SettingsPath(), SettingsPlace()).c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::puts(VersionText);
    return 0;
  }
  if (options.Scores || options.Replays) return ShowKept(options);
  if (replay.CutShort)
    std::fprintf(stderr, "zephra: %s: the recording was cut short; its last, unfinished line is left out\n",
                 options.Replay.c_str());
  const std::uint32_t seed = options.Seed ? *options.Seed : replay.Seed ? *replay.Seed : ClockSeed();
  if (options.PrintStage) {
    RandomGenerator.SetSeed(seed);
    for (const std::string& line : BuildStage()) std::puts(line.c_str());
    return 0;
  }
  if (options.PrintPractice) return PrintPractice(seed);
  std::optional<TPractice> practice;
  try {
    practice = PracticeOf(options, replay, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    return 2;
  }
  if (!options.Headless && options.ExportAssets.empty() && !DisplayExpected()) {
    std::fputs("zephra: no display to open a window on; --headless runs without one\n", stderr);
    return 2;
  }
  // The player's keys, auto-fire and the picture's turn, for a window (a
  // replay watched there takes the keys around the game and the turn).
  std::vector<std::string> notices;
  const TSettings settings = options.Headless || !options.ExportAssets.empty()
                                 ? DefaultSettings()
                                 : LoadSettings(SettingsPath(), stderr, &notices);
  int status = 1;
  try {
    const TReplay* replayed = options.Replay.empty() ? nullptr : &replay;
#ifdef __EMSCRIPTEN__
    // A window in a browser is driven by its animation frames: main returns
    // and the session lives on until the game is over.
    if (options.ExportAssets.empty() && !options.Headless) {
      pageSession = new TSession(options, replayed, seed, practice, settings, notices);
      emscripten_set_main_loop_arg(BrowserFrame, pageSession, 0, 0);
      return 0;
    }
#endif
    if (!options.ExportAssets.empty()) status = ExportAll(options.ExportAssets);
    else status = Run(options, replayed, seed, practice, settings, notices);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephra: %s\n", e.what());
    status = 1;
  }
  return status;
}
