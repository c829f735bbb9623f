#include "shell/Practice.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>

#include "assets/Assets.h"
#include "background/U_Back.h"
#include "devices/Random.h"
#include "player/U_Player.h"
#include "sprites/GameContext.h"
#include "shell/UnitForm.h"
#include "sprites/U_Sub.h"

namespace {

// The enemies by what the player sees of them: the kinds that share a
// picture are one family to the player.
struct TFamily {
  const char* Word;
  const char* Family;
};
const TFamily Families[] = {
    {"TEne11", "cubes"},    {"TEne12", "cubes"},  {"TEne13", "cubes"},  {"TEne21", "crates"},
    {"TEne22", "crates"},   {"TEne23", "crates"}, {"TEne31", "fighters"}, {"TEne41", "missiles"},
    {"TEne51", "pods"},     {"TEne52", "pods"},   {"TEneB1", "boss1"},  {"TEneB2", "boss2"},
};
const char* const Missile = "TEne41";
const char* const Item = "Pow";

const char* FamilyOf(const std::string& word) {
  for (const auto& f : Families)
    if (word == f.Word) return f.Family;
  return nullptr;
}
bool IsBoss(const std::string& word) { return word == "TEneB1" || word == "TEneB2"; }

// A script pause this long between two enemies, outside a boss fight, ends
// a section: eight seconds with nothing new coming.
constexpr std::int64_t SectionPause = 500;
// A practice begins at most this long before its first line runs: two
// seconds to take the ship in hand.
constexpr int Lead = 120;

// What a section of the script holds while it is being read.
struct TSection {
  int FirstLine = 0;       // the first line of its first run
  std::int64_t Frame = 0;  // the play frame that run comes in
  std::vector<std::string> Meets;
  std::map<std::string, int> Count;
  bool Boss = false;
  std::string FirstBoss;
};

}  // namespace

TStageClock::TStageClock(const std::vector<std::string>& script) {
  lines.reserve(script.size());
  TLineFields f;
  for (const std::string& text : script) {
    SplitLine(text, f);
    TLine line;
    if (f[0] == "time") {
      line.Kind = TKind::Time;
      line.Count = StrToIntDef(f[1], 0);
    } else if (f[0] == "wait") {
      line.Kind = TKind::Wait;
      line.Name = f[1];
    }
    lines.push_back(std::move(line));
  }
}

void TStageClock::Frame(std::vector<int>* ran) {
  if (wait) {
    wait = false;
  } else {
    while (FTime <= 0) {
      const TLine& line = lines[static_cast<std::size_t>(FCounter)];
      if (line.Kind == TKind::Time) {
        FTime = line.Count;
      } else if (line.Kind == TKind::Wait) {
        wait = true;
        wait_n = line.Name;
        FTime = 1;
      }
      if (ran) ran->push_back(FCounter);
      if (++FCounter > static_cast<int>(lines.size()) - 1) FCounter = 0;
    }
  }
  if (FTime > 0) --FTime;
}

std::vector<TPracticePoint> FindPracticePoints(const std::vector<std::string>& script) {
  CheckStageScript(script);
  // One pass of the script: the frame each line runs in. Frames in which
  // the script only counts down are passed over at once.
  std::vector<std::int64_t> frameOf(script.size(), 0);
  {
    TStageClock clock(script);
    std::vector<int> ran;
    std::int64_t frame = 0;
    bool wrapped = false;
    while (!wrapped) {
      ++frame;
      ran.clear();
      clock.Frame(&ran);
      for (int line : ran) {
        // A frame may run on into the next pass; those lines were met first.
        if (frameOf[static_cast<std::size_t>(line)] == 0) frameOf[static_cast<std::size_t>(line)] = frame;
        if (line == static_cast<int>(script.size()) - 1) wrapped = true;
      }
      if (!clock.wait && clock.FTime > 0) {
        frame += clock.FTime;
        clock.FTime = 0;
      }
    }
  }

  // The sections, run by run: all that comes in one frame belongs to one
  // section, which begins with the first run that any of the rules cuts.
  std::vector<TSection> sections;
  bool fight = false, closing = false, prevMissile = false;
  std::int64_t prevFrame = 0;
  TLineFields f;
  for (std::size_t i = 0; i < script.size();) {
    const std::int64_t frame = frameOf[i];
    std::size_t end = i;
    while (end < script.size() && frameOf[end] == frame) ++end;
    bool cut = false;
    std::vector<std::string> placed;
    for (std::size_t j = i; j < end; ++j) {
      SplitLine(script[j], f);
      const std::string& word = f[0];
      if (word == "wait") {
        if (fight) closing = true;
        continue;
      }
      if (!FamilyOf(word)) continue;
      const bool boss = IsBoss(word), missile = word == Missile;
      cut = cut || sections.empty() || (boss && !fight) || (fight && closing && !boss);
      if (!fight && !sections.empty()) cut = cut || missile != prevMissile || frame - prevFrame >= SectionPause;
      if (fight && closing) {
        closing = false;
        if (!boss) fight = false;
      }
      if (boss) fight = true;
      prevFrame = frame;
      prevMissile = missile;
      placed.push_back(word);
    }
    if (cut) sections.push_back({static_cast<int>(i), frame, {}, {}, false, {}});
    for (const std::string& word : placed) {
      TSection& s = sections.back();
      const char* family = FamilyOf(word);
      if (s.Count[family]++ == 0) s.Meets.emplace_back(family);
      if (IsBoss(word) && !s.Boss) {
        s.Boss = true;
        s.FirstBoss = family;
      }
    }
    i = end;
  }

  std::vector<TPracticePoint> points;
  std::map<std::string, int> named;
  for (std::size_t n = 0; n < sections.size(); ++n) {
    const TSection& s = sections[n];
    TPracticePoint p;
    p.Meets = s.Meets;
    std::string name;
    if (n == 0) {
      // The start is the game's own start: line 0, nothing run yet.
      name = "start";
    } else {
      if (s.Boss) {
        name = s.FirstBoss;
      } else {
        // The one or two families met most, the first met first among equals.
        std::vector<std::string> byCount = s.Meets;
        std::stable_sort(byCount.begin(), byCount.end(), [&](const std::string& a, const std::string& b) {
          return s.Count.at(a) > s.Count.at(b);
        });
        name = byCount[0];
        if (byCount.size() > 1) name += "+" + byCount[1];
      }
      // The point stands on the first line of the frame its first enemy
      // comes in, as many frames ahead as the script itself held there, up
      // to the lead.
      const int line = s.FirstLine;
      p.Line = line;
      SplitLine(script[static_cast<std::size_t>(line > 0 ? line - 1 : script.size() - 1)], f);
      // The line before it held the script: "time" with a count, or a wait,
      // which lets go a frame before the line runs.
      const int held = f[0] == "time" ? StrToIntDef(f[1], 0) - 1 : 0;
      p.FTime = std::clamp(held, 0, Lead);
      p.Frames = s.Frame - 1 - p.FTime;
      for (int j = 0; j < line; ++j) {
        SplitLine(script[static_cast<std::size_t>(j)], f);
        if (f[0] == Item) ++p.ItemsBefore;
      }
    }
    if (const int seen = ++named[name]; seen > 1) name += "-" + std::to_string(seen);
    p.Name = name;
    points.push_back(std::move(p));
  }
  return points;
}

const TPracticePoint* FindPracticePoint(const std::vector<TPracticePoint>& points, const std::string& name) {
  for (const auto& p : points)
    if (p.Name == name) return &p;
  const int number = StrToIntDef(name, 0);
  if (number >= 1 && number <= static_cast<int>(points.size()) && std::to_string(number) == name)
    return &points[static_cast<std::size_t>(number - 1)];
  return nullptr;
}

namespace {
const int ShotsOfLevel[] = {1, 2, 3, 4, 6, 8, 10, 12};
}

int VolleyLevel(int shots) {
  for (int level = 1; level <= 8; ++level)
    if (ShotsOfLevel[level - 1] == shots) return level;
  return 0;
}

int VolleyShots(int level) { return level >= 1 && level <= 8 ? ShotsOfLevel[level - 1] : 0; }

void StartPractice(TForm1& form, const TPracticePoint& point, int level) {
  // The background of the frames a straight game has played up to here:
  // the same draws from the generator, the same strips and clouds, each
  // frame of one move unit. A strip or cloud leaves the picture within
  // 480 frames and its own height (a cloud falls two pixels a frame), so
  // what came in before the last stretch of that length, twice over, is
  // gone by now: there only the draws and the strip count are kept, which
  // is what the play frame's background step does with them.
  const std::int64_t settled = 2 * (480 + std::max(Strip(0).Height(), Picture("sky").Height()));
  std::int64_t i = 0;
  if (point.Frames > settled) {
    form.BackSprite->Clear();
    for (; i < point.Frames - settled; ++i) {
      if (Random(50) == 0) Random(470);
      if (form.haicount > 95) {
        if (++form.hai > 17) form.hai = 0;
        form.haicount = 0;
      }
      ++form.haicount;
    }
  }
  for (; i < point.Frames; ++i) {
    form.BackgroundStep();
    form.BackSprite->Move(1);
    form.MyEngine->Dead();
  }
  form.FCounter = point.Line;
  form.FTime = point.FTime;
  form.wait = false;
  form.wait_n.clear();
  if (form.Player) form.Player->FShot = level;
}
