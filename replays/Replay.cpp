#include "replays/Replay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "devices/Platform.h"
#include "devices/PlayerName.h"
#include "shell/Practice.h"

namespace {

const char* const HeaderWord = "zephra-replay";

struct StateName {
  const char* Name;
  TDXInputState State;
};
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

bool ParseWhole(const std::string& text, std::uint64_t max, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out <= max;
}

std::string VersionsRead() {
  std::string out;
  for (int v : ReplayVersions) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

// The fields of a start line, in the order they are written.
struct StartField {
  const char* Name;
  std::uint64_t Max;
};
const StartField StartFields[] = {{"frames", 1000000000000000u}, {"random", 4294967295u}, {"ftimer", 15},
                                  {"rate-ms", 999},              {"rate-ticks", 1000000}, {"fps", 1000000}};

}  // namespace

TReplay ParseReplay(const std::string& text, const std::string& name) {
  TReplay replay;
  int lineNo = 0;
  bool headerSeen = false;
  bool tickSeen = false;
  std::vector<std::string> keysSeen;
  auto fail = [&](const std::string& what) { throw TReplayError(name + ":" + std::to_string(lineNo) + ": " + what); };
  const std::string expected = std::string("expected '") + HeaderWord + " VERSION', VERSION one of " + VersionsRead();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const bool ended = nl != std::string::npos;
    std::string line = text.substr(pos, (ended ? nl : text.size()) - pos);
    pos = ended ? nl + 1 : text.size();
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ended && headerSeen && replay.Version >= 2) {
      // Every line of a version 2 file is written whole with its line break;
      // a piece without one is what an interrupted recording left.
      if (line.find_first_not_of(" \t") != std::string::npos) replay.CutShort = true;
      break;
    }
    const auto words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (!headerSeen) {
      if (words[0] != HeaderWord || words.size() != 2) fail(expected);
      std::uint64_t version = 0;
      const bool known = ParseWhole(words[1], 1000000, version) &&
                         std::find(std::begin(ReplayVersions), std::end(ReplayVersions), static_cast<int>(version)) !=
                             std::end(ReplayVersions);
      if (!known) fail("replay format version '" + words[1] + "' is not one this program reads (" + VersionsRead() + ")");
      replay.Version = static_cast<int>(version);
      headerSeen = true;
      continue;
    }
    const std::string& head = words[0];
    const bool keyed = replay.Version >= 2 ? (head[0] >= 'a' && head[0] <= 'z') : head == "seed";
    if (keyed) {
      if (replay.Version == 1) {
        if (tickSeen || replay.Seed) fail("'seed' must come once, right after the first line");
      } else {
        if (tickSeen) fail("'" + head + "' must come before the first tick");
        if (std::find(keysSeen.begin(), keysSeen.end(), head) != keysSeen.end()) fail("'" + head + "' given twice");
        keysSeen.push_back(head);
      }
      if (head == "seed") {
        std::uint64_t seed = 0;
        if (words.size() != 2 || !ParseWhole(words[1], 4294967295u, seed))
          fail("'seed' needs one whole number from 0 to 4294967295");
        replay.Seed = static_cast<std::uint32_t>(seed);
      } else if (head == "program") {
        if (words.size() < 2) fail("'program' needs the name and version of the program");
        for (std::size_t w = 1; w < words.size(); ++w)
          for (unsigned char c : words[w])
            if (c < 0x20 || c == 0x7f) fail("'program' holds a control character");
        for (std::size_t w = 1; w < words.size(); ++w) replay.Program += (w > 1 ? " " : "") + words[w];
      } else if (head == "name") {
        std::string joined, why;
        for (std::size_t w = 1; w < words.size(); ++w) joined += (w > 1 ? " " : "") + words[w];
        const auto name = CleanName(joined, why);
        if (!name) fail("'name' needs the player's name, 1 to 12 printable characters (" + why + ")");
        replay.Name = *name;
      } else if (head == "start") {
        std::uint64_t values[std::size(StartFields)] = {};
        std::vector<bool> given(std::size(StartFields));
        std::string usage = "'start' needs";
        for (const auto& f : StartFields) usage += std::string(" ") + f.Name + "=N";
        for (std::size_t w = 1; w < words.size(); ++w) {
          const auto eq = words[w].find('=');
          const std::string key = words[w].substr(0, eq);
          std::size_t k = 0;
          while (k < std::size(StartFields) && key != StartFields[k].Name) ++k;
          if (eq == std::string::npos || k == std::size(StartFields) || given[k] ||
              !ParseWhole(words[w].substr(eq + 1), StartFields[k].Max, values[k]))
            fail(usage + ", each once, in its range: '" + words[w] + "'");
          given[k] = true;
        }
        if (std::find(given.begin(), given.end(), false) != given.end()) fail(usage);
        TReplayStart start;
        start.Frames = values[0];
        start.Random = static_cast<std::uint32_t>(values[1]);
        start.FTimer = static_cast<int>(values[2]);
        start.Timer = {values[3], values[4], static_cast<int>(values[5])};
        replay.Start = start;
      } else if (head == "practice") {
        // practice POINT SHOTS: the game starts at a point of the stage.
        std::uint64_t shots = 0;
        if (words.size() != 3 || !ParseWhole(words[2], 12, shots) || !VolleyLevel(static_cast<int>(shots)))
          fail("'practice' needs a point and the shots of a volley (1, 2, 3, 4, 6, 8, 10 or 12)");
        replay.Practice = TReplayPractice{words[1], static_cast<int>(shots)};
      } else if (head == "menu") {
        // menu practice: the title offered the practice choice.
        if (words.size() != 2 || words[1] != "practice") fail("'menu' names what the title offered: 'menu practice'");
        replay.PracticeMenu = true;
      } else {
        fail("unknown line '" + head + "'");
      }
      continue;
    }
    TReplayRun run;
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
    fail(expected + ": the file holds no replay");
  }
  return replay;
}

TReplay ReadReplay(const std::string& path) {
  std::string text, error;
  if (!ReadWholeFile(path, text, error)) throw TReplayError(path + ": cannot be read");
  return ParseReplay(text, path);
}

std::string FormatReplayHead(const TReplay& replay) {
  std::string out = std::string(HeaderWord) + " " + std::to_string(ReplayVersion) + "\n";
  if (!replay.Program.empty()) out += "program " + replay.Program + "\n";
  if (replay.Seed) out += "seed " + std::to_string(*replay.Seed) + "\n";
  if (!replay.Name.empty()) out += "name " + replay.Name + "\n";
  if (replay.Practice)
    out += "practice " + replay.Practice->Point + " " + std::to_string(replay.Practice->Shots) + "\n";
  if (replay.PracticeMenu) out += "menu practice\n";
  if (const auto& st = replay.Start) {
    const std::uint64_t values[] = {st->Frames,       st->Random,      static_cast<std::uint64_t>(st->FTimer),
                                    st->Timer.Elapsed, st->Timer.Ticks, static_cast<std::uint64_t>(st->Timer.Rate)};
    out += "start";
    for (std::size_t k = 0; k < std::size(StartFields); ++k)
      out += std::string(" ") + StartFields[k].Name + "=" + std::to_string(values[k]);
    out += "\n";
  }
  return out;
}

std::string FormatReplayRun(const TReplayRun& run) {
  std::string out = std::to_string(run.Lag);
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
  return out;
}

std::string FormatReplay(const TReplay& replay) {
  std::string out = FormatReplayHead(replay);
  for (const auto& run : replay.Runs) out += FormatReplayRun(run);
  return out;
}

std::string SetReplayName(const std::string& text, const std::string& name) {
  const std::string line = name.empty() ? "" : "name " + name + "\n";
  if (text.rfind(std::string(HeaderWord) + " 1", 0) == 0) return text;  // no keyed lines there
  // The keyed lines stand before the first tick, a tick's line starting
  // with its digits.
  std::size_t at = text.find('\n');
  if (at == std::string::npos) return text;
  ++at;
  const std::size_t firstLineEnd = at;
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, 5, "name ") == 0) return text.substr(0, at) + line + text.substr(std::min(end + 1, text.size()));
    at = end + 1;
  }
  return text.substr(0, firstLineEnd) + line + text.substr(firstLineEnd);
}

TDXInputStates ReplayStates(TDXInputStates states) {
  TDXInputStates kept;
  for (const auto& s : StateNames)
    if (states.Contains(s.State)) kept.Include(s.State);
  return kept;
}

std::optional<std::uint64_t> TReplayClock::Next(std::uint64_t) {
  while (run < replay.Runs.size() && taken >= replay.Runs[run].Count) {
    ++run;
    taken = 0;
  }
  if (run == replay.Runs.size()) return std::nullopt;
  const TReplayRun& r = replay.Runs[run];
  input.Current = r.States;
  ++taken;
  return now += static_cast<std::uint64_t>(r.Lag);
}
