#include "automation/Replay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "devices/Platform.h"
#include "shell/Practice.h"

namespace {

const char* const Header = "zephra-replay 1";

struct StateName {
  const char* Name;
  TDXInputState State;
};
// The table sets which states a replay can hold and the order they are written in, whatever order
// a line named them in.
const StateName StateNames[] = {{"up", isUp},           {"down", isDown},       {"left", isLeft},
                                {"right", isRight},     {"button1", isButton1}, {"button2", isButton2}};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole text must be digits: from_chars takes no sign or leading blank for an unsigned type, a
// number too large sets ec, and "12x" fails because end stops short of the x. After a failure out
// may still have been changed.
bool ParseWhole(const std::string& text, std::uint64_t max, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out <= max;
}

}  // namespace

TReplay ParseReplay(const std::string& text, const std::string& name) {
  TReplay replay;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool headerSeen = false;
  bool tickSeen = false;
  auto fail = [&](const std::string& what) { throw TReplayError(name + ":" + std::to_string(lineNo) + ": " + what); };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (!headerSeen) {
      if (words.size() != 2 || words[0] + " " + words[1] != Header) fail(std::string("expected '") + Header + "'");
      headerSeen = true;
      continue;
    }
    if (words[0] == "seed") {
      if (tickSeen || replay.Seed) fail("'seed' must come once, right after the first line");
      std::uint64_t seed = 0;
      if (words.size() != 2 || !ParseWhole(words[1], 4294967295u, seed))
        fail("'seed' needs one whole number from 0 to 4294967295");
      replay.Seed = static_cast<std::uint32_t>(seed);
      continue;
    }
    if (words[0] == "practice") {
      // practice POINT SHOTS: the game starts at a point of the stage.
      if (tickSeen || replay.Practice) fail("'practice' must come once, before the first tick");
      std::uint64_t shots = 0;
      if (words.size() != 3 || !ParseWhole(words[2], 12, shots) || !VolleyLevel(static_cast<int>(shots)))
        fail("'practice' needs a point and the shots of a volley (1, 2, 3, 4, 6, 8, 10 or 12)");
      replay.Practice = TReplayPractice{words[1], static_cast<int>(shots)};
      continue;
    }
    TReplayRun run;
    const std::string& head = words[0];
    const auto star = head.find('*');
    std::uint64_t lag = 0, count = 1;
    if (!ParseWhole(head.substr(0, star), 2147483647u, lag) || lag < 1)
      fail("'" + head + "': the lag must be a whole number of 1 or more");
    if (star != std::string::npos && (!ParseWhole(head.substr(star + 1), 1000000000000u, count) || count < 1))
      fail("'" + head + "': the count after '*' must be a whole number of 1 or more");
    run.Lag = static_cast<int>(lag);
    run.Count = count;
    for (std::size_t w = 1; w < words.size(); ++w) {
      const StateName* found = nullptr;
      for (const auto& s : StateNames)
        if (words[w] == s.Name) found = &s;
      if (!found) fail("unknown state '" + words[w] + "'");
      if (run.States.Contains(found->State)) fail("state '" + words[w] + "' given twice");
      run.States.Include(found->State);
    }
    replay.Runs.push_back(run);
    tickSeen = true;
  }
  if (!headerSeen) {
    lineNo = std::max(lineNo, 1);
    fail(std::string("no '") + Header + "' line: the file holds no replay");
  }
  return replay;
}

TReplay ReadReplay(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw TReplayError(path + ": cannot be read");
  std::ostringstream text;
  text << f.rdbuf();
  if (f.bad()) throw TReplayError(path + ": cannot be read");
  return ParseReplay(text.str(), path);
}

std::string FormatReplay(const TReplay& replay) {
  std::string out = std::string(Header) + "\n";
  if (replay.Seed) out += "seed " + std::to_string(*replay.Seed) + "\n";
  if (replay.Practice)
    out += "practice " + replay.Practice->Point + " " + std::to_string(replay.Practice->Shots) + "\n";
  for (const auto& run : replay.Runs) {
    out += std::to_string(run.Lag);
    if (run.Count > 1) {
      out += '*';
      out += std::to_string(run.Count);
    }
    for (const auto& s : StateNames)
      if (run.States.Contains(s.State)) {
        out += ' ';
        out += s.Name;
      }
    out += "\n";
  }
  return out;
}

void TReplayRecorder::Add(int lag, TDXInputStates states) {
  // The game reads six states; a replay keeps those.
  TDXInputStates kept;
  for (const auto& s : StateNames)
    if (states.Contains(s.State)) kept.Include(s.State);
  states = kept;
  if (!replay.Runs.empty() && replay.Runs.back().Lag == lag && replay.Runs.back().States == states) {
    ++replay.Runs.back().Count;
    return;
  }
  replay.Runs.push_back({lag, 1, states});
}

void TReplayRecorder::Save(const std::string& path) const {
  const std::string tmp = path + ".part";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << FormatReplay(replay);
    f.close();
    if (!f) {
      std::remove(tmp.c_str());
      throw std::runtime_error(path + ": cannot be written");
    }
  }
  if (!ReplaceFileWith(tmp, path)) {
    std::remove(tmp.c_str());
    throw std::runtime_error(path + ": cannot be written");
  }
}

// The due time is ignored, as the recorded lags alone decide the readings. From a start of 0, the
// run 16*3 gives 16, 32 and 48, and then the next run is taken.
std::optional<std::uint64_t> TReplayClock::Next(std::uint64_t) {
  // A loop and not a single test, so that a run with a count of 0 is passed over too.
  while (run < replay.Runs.size() && taken >= replay.Runs[run].Count) {
    ++run;
    taken = 0;
  }
  // At the end the input keeps the states of the last tick.
  if (run == replay.Runs.size()) return std::nullopt;
  const TReplayRun& r = replay.Runs[run];
  input.Current = r.States;
  ++taken;
  return now += static_cast<std::uint64_t>(r.Lag);
}
