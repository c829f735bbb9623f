#include "records/ScoreTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "records/RecordTime.h"
#include "shell/GameTime.h"

namespace {

const char* const Magic = "zephra-scores ";
constexpr int Version = 2;

template <class T>
bool ParseWhole(const std::string& text, T max, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && text[0] != '-' && ec == std::errc() && end == text.data() + text.size() && out <= max;
}

bool Shaped(const std::string& text, const char* shape) {
  // shape: '9' for a digit, anything else for itself.
  std::size_t i = 0;
  for (; shape[i]; ++i) {
    if (i >= text.size()) return false;
    if (shape[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
  }
  return i == text.size();
}

// Blanks are what C's isspace takes in the "C" locale.
constexpr const char* Blanks = " \t\n\v\f\r";

// The next word of rest, taken off its front; empty when there is none.
std::string TakeWord(std::string_view& rest) {
  const std::size_t start = std::min(rest.find_first_not_of(Blanks), rest.size());
  const std::size_t end = std::min(rest.find_first_of(Blanks, start), rest.size());
  const std::string word(rest.substr(start, end - start));
  rest.remove_prefix(end);
  return word;
}

// One game's line of a table of version (1 or 2).
bool ParseEntry(const std::string& line, int version, TScoreEntry& e, std::string& what) {
  std::string_view rest = line;
  const std::string score = TakeWord(rest), frames = TakeWord(rest), date = TakeWord(rest);
  const std::string time = version == 1 ? TakeWord(rest) : std::string();
  // The file name is the rest of the line, which may hold blanks.
  rest.remove_prefix(std::min(rest.find_first_not_of(Blanks), rest.size()));
  e.Replay = rest;
  while (!e.Replay.empty() && (e.Replay.back() == ' ' || e.Replay.back() == '\t')) e.Replay.pop_back();
  // Version 1 dated its games in local time: read as the time it was.
  const auto when = version == 1 ? (Shaped(date, "9999-99-99") && Shaped(time, "99:99:99")
                                        ? WhenTime(date + " " + time)
                                        : std::nullopt)
                                 : (Shaped(date, "9999-99-99T99:99:99Z") ? WhenTime(date) : std::nullopt);
  if (!ParseWhole<std::int32_t>(score, INT32_MAX, e.Score)) what = "the score is not a whole number";
  else if (!ParseWhole<std::uint64_t>(frames, UINT64_MAX, e.Frames)) what = "the length is not a whole number";
  else if (!when)
    what = version == 1 ? "the date is not YYYY-MM-DD HH:MM:SS" : "the date is not YYYY-MM-DDTHH:MM:SSZ";
  else if (e.Replay.empty() || e.Replay.find_first_of("/\\") != std::string::npos)
    what = "the replay's file name is missing or not a plain name";
  else {
    e.When = UtcWhen(*when);
    return true;
  }
  return false;
}

// The version a first line names ("zephra-scores 2"), or 0 when it names none.
int VersionOf(const std::string& line) {
  if (line.compare(0, std::char_traits<char>::length(Magic), Magic) != 0) return 0;
  int v = 0;
  return ParseWhole<int>(line.substr(std::char_traits<char>::length(Magic)), 1000000, v) ? v : 0;
}

std::string FirstLine() { return Magic + std::to_string(Version); }

}  // namespace

void WarnOnStandardError(const std::string& line) { std::fprintf(stderr, "zephra: %s\n", line.c_str()); }

int TScoreTable::Enter(const TScoreEntry& entry) {
  for (std::size_t n = 0; n < Entries.size(); ++n)
    if (Entries[n].Replay == entry.Replay && Entries[n].When == entry.When) return static_cast<int>(n) + 1;
  const auto at = std::find_if(Entries.begin(), Entries.end(), [&](const TScoreEntry& e) { return e.Score < entry.Score; });
  const auto place = static_cast<std::size_t>(at - Entries.begin());
  if (place >= Size) return 0;
  Entries.insert(at, entry);
  if (Entries.size() > Size) Entries.resize(Size);
  return static_cast<int>(place) + 1;
}

int TScoreTable::PlaceOf(const std::string& replay) const {
  for (std::size_t n = 0; n < Entries.size(); ++n)
    if (Entries[n].Replay == replay) return static_cast<int>(n) + 1;
  return 0;
}

TScoreText ParseScoreTable(const std::string& text) {
  TScoreText out;
  int lineNo = 0;
  int version = 0;  // of the first line, once read
  std::vector<TScoreEntry> read;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const bool cut = end == std::string::npos;
    std::string line = text.substr(at, cut ? std::string::npos : end - at);
    at = cut ? text.size() : end + 1;
    ++lineNo;
    if (cut && line.find_first_not_of(" \t\r") != std::string::npos) {
      // Every line is written with its break: one without is what a cut
      // write left, and may read as another (a name or a number cut short).
      if (!out.BadLine) {
        out.BadLine = lineNo;
        out.What = "the last line is cut short";
      }
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    if (!version) {
      version = VersionOf(line);
      if (version > Version) {
        // A newer program's: not damaged, only not this program's to read.
        out.Version = version;
        out.What = "it is of version " + std::to_string(version) + ", newer than this program reads (1 to " +
                   std::to_string(Version) + ")";
        return out;
      }
      if (version < 1) {
        out.BadLine = lineNo;
        out.What = "the first line is not '" + FirstLine() + "'";
        break;
      }
      continue;
    }
    TScoreEntry e;
    std::string what;
    if (!ParseEntry(line, version, e, what)) {
      // What follows a damaged line is still read: one bad line costs one game.
      if (!out.BadLine) {
        out.BadLine = lineNo;
        out.What = what;
      }
      continue;
    }
    read.push_back(e);
  }
  if (!version && !out.BadLine) {
    // Nothing but blanks: a table is never written so, but a file system
    // that lost its bytes in a power cut leaves one.
    out.BadLine = 1;
    out.What = text.empty() ? "the file is empty" : "the first line is not '" + FirstLine() + "'";
  }
  // The best first, earlier games first among equals, as Enter keeps them.
  std::stable_sort(read.begin(), read.end(), [](const TScoreEntry& a, const TScoreEntry& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.When < b.When;
  });
  if (read.size() > TScoreTable::Size) read.resize(TScoreTable::Size);
  out.Table.Entries = read;
  return out;
}

std::string FormatScoreTable(const TScoreTable& table) {
  std::string out = FirstLine() + "\n# score, game frames (16 ms each), date and time of its start, replay file\n";
  for (const TScoreEntry& e : table.Entries)
    out += std::to_string(e.Score) + " " + std::to_string(e.Frames) + " " + e.When + " " + e.Replay + "\n";
  return out;
}

std::string PlaceText(int place) {
  const int tens = place % 100 / 10, last = place % 10;
  const char* suffix = tens == 1 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
  return std::to_string(place) + suffix;
}

std::string GameLength(std::uint64_t frames) { return MinutesSeconds(frames); }

std::string ShowScoreTable(const TScoreTable& table) {
  std::string out;
  int place = 0;
  for (const TScoreEntry& e : table.Entries) {
    char line[128];
    std::snprintf(line, sizeof line, "%2d. %10ld  %16s  %6s  ", ++place, static_cast<long>(e.Score),
                  LocalWhen(e.When, "%Y-%m-%d %H:%M").c_str(), GameLength(e.Frames).c_str());
    out += line + e.Replay + "\n";
  }
  return out;
}

std::string LocalWhen(const std::string& when, const char* format) {
  const auto t = WhenTime(when);
  return t ? LocalTime(format, *t) : std::string();
}
