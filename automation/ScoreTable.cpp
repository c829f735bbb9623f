/*
 * Turns the best-scores text into entries and back, and keeps its file whole through damage and
 * failed writes. Entering a score loads the table, finds the place, and saves when the game got
 * in. Loading parses line by line and gathers what is readable along with the first fault found; a
 * fault makes it move the file aside before it saves the readable rest under the old name. Parsing
 * and entering keep the same order, best score first, which the place search depends on.
 */
#include "automation/ScoreTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "devices/Platform.h"

namespace {

// Both written and compared exactly on reading, so changing it makes existing tables count as
// damaged, with none of their scores read.
const char* const Header = "zephra-scores 1";

template <class T>
bool ParseWhole(const std::string& text, T max, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end test refuses trailing text such as "12x", and a number too large for T comes back as
  // an error in ec. The minus test also refuses "-0", which a signed T would otherwise take.
  return !text.empty() && text[0] != '-' && ec == std::errc() && end == text.data() + text.size() && out <= max;
}

// Checks the form only, not the calendar: "2026-13-40" fits "9999-99-99". The fixed widths are
// what let When be compared as plain text in order of time.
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
  // With no match find returns npos; min turns that into the end of rest, so remove_prefix never
  // goes past it and an exhausted line gives empty words.
  const std::size_t start = std::min(rest.find_first_not_of(Blanks), rest.size());
  const std::size_t end = std::min(rest.find_first_of(Blanks, start), rest.size());
  const std::string word(rest.substr(start, end - start));
  rest.remove_prefix(end);
  return word;
}

bool ParseEntry(const std::string& line, TScoreEntry& e, std::string& what) {
  std::string_view rest = line;
  // The declarators are initialised from left to right, so this order is the order of the fields
  // on the line.
  const std::string score = TakeWord(rest), frames = TakeWord(rest), date = TakeWord(rest), time = TakeWord(rest);
  // The file name is the rest of the line, which may hold blanks.
  rest.remove_prefix(std::min(rest.find_first_not_of(Blanks), rest.size()));
  e.Replay = rest;
  while (!e.Replay.empty() && (e.Replay.back() == ' ' || e.Replay.back() == '\t')) e.Replay.pop_back();
  if (!ParseWhole<std::int32_t>(score, INT32_MAX, e.Score)) what = "the score is not a whole number";
  else if (!ParseWhole<std::uint64_t>(frames, UINT64_MAX, e.Frames)) what = "the length is not a whole number";
  else if (!Shaped(date, "9999-99-99") || !Shaped(time, "99:99:99")) what = "the date is not YYYY-MM-DD HH:MM:SS";
  else if (e.Replay.empty() || e.Replay.find_first_of("/\\") != std::string::npos)
    what = "the replay's file name is missing or not a plain name";
  else {
    e.When = date + " " + time;
    return true;
  }
  return false;
}

// found stays false both for a file that is absent and for one that cannot be read; LoadScoreTable
// tells them apart. An empty file that reads well is found, and then counts as damaged.
std::string ReadWhole(const std::string& path, bool& found) {
  std::error_code ec;
  found = false;
  if (!std::filesystem::is_regular_file(PathOf(path), ec)) return {};
  std::string text, error;
  found = ReadWholeFile(path, text, error);
  return text;
}

}  // namespace

std::string LocalTime(const char* format, std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char out[64];
  // strftime returns 0 when the result does not fit in out, which gives an empty string.
  return std::string(out, std::strftime(out, sizeof out, format, &local));
}

void WarnOnStandardError(const std::string& line) { std::fprintf(stderr, "zephra: %s\n", line.c_str()); }

int TScoreTable::Enter(const TScoreEntry& entry) {
  // Stops at the first strictly lower score, so equals stay ahead: 200 entering 300, 200, 200, 100
  // lands at index 3 and gets place 4.
  const auto at = std::find_if(Entries.begin(), Entries.end(), [&](const TScoreEntry& e) { return e.Score < entry.Score; });
  const auto place = static_cast<std::size_t>(at - Entries.begin());
  // Reached when a full table has no lower score; a shorter table takes the game at its end
  // instead. The place is worked out before the insert, which invalidates at.
  if (place >= Size) return 0;
  Entries.insert(at, entry);
  if (Entries.size() > Size) Entries.resize(Size);
  return static_cast<int>(place) + 1;
}

TScoreText ParseScoreTable(const std::string& text) {
  TScoreText out;
  int lineNo = 0;
  bool headerSeen = false;
  std::vector<TScoreEntry> read;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const bool cut = end == std::string::npos;
    std::string line = text.substr(at, cut ? std::string::npos : end - at);
    at = cut ? text.size() : end + 1;
    ++lineNo;
    // Blanks after the last break are harmless and pass; other text there stops the reading, and
    // the entries before it are kept.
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
    if (!headerSeen) {
      // Blank and '#' lines may come before the header, but any other line ends the reading with
      // no entries, as nothing says what format follows.
      if (line != Header) {
        out.BadLine = lineNo;
        out.What = std::string("the first line is not '") + Header + "'";
        break;
      }
      headerSeen = true;
      continue;
    }
    TScoreEntry e;
    std::string what;
    if (!ParseEntry(line, e, what)) {
      // What follows a damaged line is still read: one bad line costs one game.
      if (!out.BadLine) {
        out.BadLine = lineNo;
        out.What = what;
      }
      continue;
    }
    read.push_back(e);
  }
  if (!headerSeen && !out.BadLine) {
    // Nothing but blanks: a table is never written so, but a file system
    // that lost its bytes in a power cut leaves one.
    out.BadLine = 1;
    out.What = text.empty() ? "the file is empty" : std::string("the first line is not '") + Header + "'";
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
  // ParseScoreTable skips the '#' line. The file name goes last in each entry because it may hold
  // blanks, which would otherwise split it into several fields.
  std::string out = std::string(Header) + "\n# score, game frames (16 ms each), date and time of its start, replay file\n";
  for (const TScoreEntry& e : table.Entries)
    out += std::to_string(e.Score) + " " + std::to_string(e.Frames) + " " + e.When + " " + e.Replay + "\n";
  return out;
}

TScoreTable LoadScoreTable(const std::string& path, const TWarn& warn) {
  bool found = false;
  const std::string text = ReadWhole(path, found);
  if (!found) {
    std::error_code ec;
    if (std::filesystem::exists(PathOf(path), ec)) warn(path + ": cannot be read; the best scores start empty");
    return {};
  }
  TScoreText parsed = ParseScoreTable(text);
  if (!parsed.BadLine) return parsed.Table;
  // Set aside, never lost: the player (or whoever damaged it) may want it.
  const std::string stamp = LocalTime("%Y-%m-%d_%H%M%S", std::time(nullptr));
  std::string aside = path + ".damaged-" + stamp;
  std::error_code ec;
  // Looks for a free name, since the move would replace a file already there: a second damaged
  // table within the same second gets "-2" at its end.
  for (int n = 2; std::filesystem::exists(PathOf(aside), ec) && n < 1000; ++n)
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  const std::string kept = std::to_string(parsed.Table.Entries.size()) + " of its scores kept";
  // The damaged file must be moved before SaveScoreTable runs, which would overwrite it. If the
  // move fails nothing is saved, so the file stays as it was and the next load warns again.
  if (!ReplaceFileWith(path, aside)) {
    warn(path + ":" + std::to_string(parsed.BadLine) + ": the best scores are damaged (" + parsed.What +
         ") and cannot be set aside; " + kept + " for now");
    return parsed.Table;
  }
  SyncFolder(Utf8Of(PathOf(path).parent_path()));
  std::string saved;
  // A failed save only adds its reason to the warning; the caller still gets the scores that were
  // read.
  try {
    SaveScoreTable(path, parsed.Table);
  } catch (const std::exception& e) {
    saved = std::string("; ") + e.what();
  }
  warn(path + ":" + std::to_string(parsed.BadLine) + ": the best scores were damaged (" + parsed.What +
       "); set aside as " + Utf8Of(PathOf(aside).filename()) + ", " + kept + saved);
  return parsed.Table;
}

void SaveScoreTable(const std::string& path, const TScoreTable& table) {
  const std::string tmp = path + ".tmp";
  std::string error;
  {
    TAppendFile f;
    if (!f.Open(tmp, false, error) || !f.Append(FormatScoreTable(table), error) || !f.Close(error)) {
      // Closed before the removal, because Windows does not normally let an open file be deleted.
      f.Close(error);
      std::error_code ec;
      std::filesystem::remove(PathOf(tmp), ec);
      throw std::runtime_error(path + ": cannot be written: " + error);
    }
  }
  // Reached only once the whole text is written and closed, so an earlier failure leaves the old
  // table untouched.
  if (!ReplaceFileWith(tmp, path)) {
    std::error_code ec;
    std::filesystem::remove(PathOf(tmp), ec);
    throw std::runtime_error(path + ": cannot be written");
  }
  SyncFolder(Utf8Of(PathOf(path).parent_path()));
}

int EnterScore(const std::string& path, const TScoreEntry& entry, const TWarn& warn) {
  TScoreTable table = LoadScoreTable(path, warn);
  const int place = table.Enter(entry);
  // A game that got no place leaves the table unsaved. A failed save throws on to the caller, so
  // no place is returned for a score that was not stored.
  if (place) SaveScoreTable(path, table);
  return place;
}

std::string GameLength(std::uint64_t frames) {
  // Multiplied before dividing to keep the fraction until the end, then rounded down: 5980 frames
  // are 95680 ms, so 95 seconds, shown as "1:35".
  const std::uint64_t seconds = frames * 16 / 1000;
  char out[32];
  std::snprintf(out, sizeof out, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return out;
}

std::string ShowScoreTable(const TScoreTable& table) {
  std::string out;
  int place = 0;
  for (const TScoreEntry& e : table.Entries) {
    char line[128];
    // Sixteen characters of When leave off the seconds: "2026-12-14 19:30". The replay's name is
    // added outside the buffer, so a long one is not cut.
    std::snprintf(line, sizeof line, "%2d. %10ld  %s  %6s  ", ++place, static_cast<long>(e.Score),
                  e.When.substr(0, 16).c_str(), GameLength(e.Frames).c_str());
    out += line + e.Replay + "\n";
  }
  return out;
}
