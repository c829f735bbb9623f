// Replay files from arbitrary bytes: a file either reads as a replay or is
// refused with one line that names the file, whatever reads writes back to
// the same replay, and the game plays it (its first few hundred ticks)
// without a fault the sanitizers can see.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replays/Replay.h"
#include "shell/GameLoop.h"
#include "testkit/HeadlessGame.h"

namespace {

const std::string Name = "fuzz.replay";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "NAME:LINE: what is wrong" or "NAME: what is wrong", on one line.
void CheckMessage(const std::string& message) {
  if (message.compare(0, Name.size() + 1, Name + ":") != 0) Fail("the message does not start with the file name", message);
  if (message.find('\n') != std::string::npos) Fail("the message is more than one line", message);
  const std::string rest = message.substr(Name.size() + 1);
  const auto colon = rest.find(": ");
  if (colon == std::string::npos) Fail("the message has no ': ' before what is wrong", message);
  const std::string where = rest.substr(0, colon);
  if (!where.empty() && (!AllDigits(where) || where[0] == '0')) Fail("the line number is not a number from 1", message);
  if (colon + 2 >= rest.size()) Fail("the message does not say what is wrong", message);
}

// The version read and a cut last line are how the text came, not the replay.
bool SameReplay(const TReplay& a, const TReplay& b) {
  return a.Program == b.Program && a.Seed == b.Seed && a.Start == b.Start && a.Runs == b.Runs;
}

// Ticks of each replay played: enough for the title, a game's start and
// every kind of lag, few enough to keep the fuzzer quick.
constexpr int PlayedTicks = 300;

// Plays the replay as the program would, on the headless devices. The
// scene, costly to load, is kept from input to input; what a run leaves in
// it is cleared first, so that every input plays as in a fresh program.
void Play(const TReplay& replay) {
  static THeadlessGame scene;
  TForm1& form = *scene.form;
  form.FormDestroy();
  form.FTimer = 0;
  form.DXTimer1.SetEnabled(false, 0);
  form.DXTimer1.FrameRate = 0;
  TReplayClock clock(replay, scene.input);
  TGameLoop loop(form, clock);
  loop.Start(replay.Seed.value_or(0));
  for (int tick = 0; tick < PlayedTicks && loop.Pass(); ++tick) {
  }
  scene.sound.TakeStarted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TReplay replay;
  try {
    replay = ParseReplay(text, Name);
  } catch (const TReplayError& e) {
    CheckMessage(e.what());
    return 0;
  }
  for (const TReplayRun& run : replay.Runs)
    if (run.Lag < 1 || run.Count < 1) Fail("a run with a lag or count below 1 was read", FormatReplay(replay));
  const std::string written = FormatReplay(replay);
  TReplay again;
  try {
    again = ParseReplay(written, Name);
  } catch (const TReplayError& e) {
    Fail("a written replay does not read back", std::string(e.what()) + "\n" + written);
  }
  if (!SameReplay(replay, again)) Fail("a written replay reads back as another replay", written);
  if (FormatReplay(again) != written) Fail("writing a replay twice gives two texts", written);
  Play(replay);
  return 0;
}
