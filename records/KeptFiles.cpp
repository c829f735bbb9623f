#include "records/KeptFiles.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "devices/Platform.h"
#include "records/RecordTime.h"

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A stem, with the -N of a second taken twice: its time and N.
bool ReadStem(const std::string& stem, TKeptFile& f) {
  if ((f.Started = StemTime(stem))) return true;
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string::npos || !AllDigits(stem.substr(dash + 1))) return false;
  f.Taken = std::stoi(stem.substr(dash + 1));
  return (f.Started = StemTime(stem.substr(0, dash))).has_value();
}

}  // namespace

TKeptFile KeptFileOf(const std::string& name) {
  TKeptFile f;
  f.Name = name;
  if (!EndsWith(name, ".replay")) return f;
  std::string rest = name.substr(0, name.size() - 7);
  if (EndsWith(rest, ".part")) {
    f.Stem = rest.substr(0, rest.size() - 5);
    f.Part = ReadStem(f.Stem, f);
    return f;
  }
  // STEM_SCORE or STEM_SCORE-M: the stem itself may hold '_' (the older
  // names do), the score never does.
  const std::size_t cut = rest.rfind('_');
  if (cut == std::string::npos) return f;
  std::string score = rest.substr(cut + 1);
  if (const std::size_t dash = score.find('-'); dash != std::string::npos && AllDigits(score.substr(dash + 1)))
    score.resize(dash);
  f.Stem = rest.substr(0, cut);
  if (!AllDigits(score) || !ReadStem(f.Stem, f)) {
    f.Started.reset();
    return f;
  }
  f.Score = std::stoi(score);
  return f;
}

std::vector<TKeptFile> ListKeptFiles(const std::string& dir) {
  std::vector<TKeptFile> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(PathOf(dir), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".replay" && it->is_regular_file(ec))
      out.push_back(KeptFileOf(Utf8Of(it->path().filename())));
  std::sort(out.begin(), out.end(), [](const TKeptFile& a, const TKeptFile& b) {
    // Ours by their time, then by the order of the second's games; the
    // others after them, by name.
    return std::make_tuple(!a.Started, a.Started.value_or(0), a.Taken, a.Name) <
           std::make_tuple(!b.Started, b.Started.value_or(0), b.Taken, b.Name);
  });
  return out;
}

std::vector<TKeeping> KeepingOf(const std::vector<TKeptFile>& files, const TScoreTable& table, int keep) {
  std::vector<TKeeping> out(files.size());
  int recent = 0;
  for (std::size_t i = files.size(); i-- > 0;) {
    const TKeptFile& f = files[i];
    TKeeping& k = out[i];
    k.Always = f.Part || !f.Started;
    k.Place = table.PlaceOf(f.Name);
    // Newest first: the last N games that ended.
    if (!k.Always) k.Recent = recent++ < keep;
  }
  return out;
}

std::string KeepingText(const TKeptFile& file, const TKeeping& keeping, int keep) {
  if (file.Part) return "a game under way, or cut short (finished at the next start)";
  if (!file.Started) return "not named by the game: never removed";
  if (keeping.Always) return "kept while the best scores cannot be read";
  const std::string last = "one of the last " + std::to_string(keep);
  if (keeping.Place && keeping.Recent) return PlaceText(keeping.Place) + " best, " + last;
  if (keeping.Place) return PlaceText(keeping.Place) + " best";
  if (keeping.Recent) return last;
  return "older than the last " + std::to_string(keep) + " and not among the best: removed at the next game";
}
