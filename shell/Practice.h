// Practice: a game that starts at a chosen point of the stage instead of
// its first line, with the volley the player chooses. The points are found
// in the stage script itself, so that they follow it when it changes.
//
// A practice game begins where the shortest straight game would stand a
// moment before the point's first enemies come: the shortest, because how
// long a boss holds the script depends on the player, and a straight game
// in which every enemy was gone the moment it came is the one game every
// other is measured against. What that game holds there is found by running
// the script's timing and the background from the first line, without the
// ship and without enemies: the line counter, the script's hold, the city
// strips and the clouds, and the random generator, which only the
// background draws from once the stage is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TForm1;

// The timing of the stage script alone: which line runs in which play
// frame. Placing lines place nothing; a wait lets go at its first look, as
// when what it waits for has gone.
class TStageClock {
 public:
  explicit TStageClock(const std::vector<std::string>& script);

  // One play frame: the script step, then the hold's count down. Appends
  // to ran the lines that ran in it, in order.
  void Frame(std::vector<int>* ran = nullptr);

  int FCounter = 0;
  int FTime = 0;
  bool wait = false;
  std::string wait_n;

 private:
  enum class TKind : std::uint8_t { Other, Time, Wait };
  struct TLine {
    TKind Kind = TKind::Other;
    int Count = 0;     // a "time" line's frames
    std::string Name;  // a "wait" line's class
  };
  std::vector<TLine> lines;
};

struct TPracticePoint {
  // What the player meets there ("start", "boss2", "crates+fighters", with
  // "-2", "-3" on a name met again).
  std::string Name;
  // The kinds of enemy of the section, by what the player sees, in the
  // order they first come.
  std::vector<std::string> Meets;
  // The line the script stands on when the practice begins (FCounter), and
  // the frames it still holds before that line runs (FTime).
  int Line = 0;
  int FTime = 0;
  // Play frames the shortest straight game has run when the practice begins.
  std::int64_t Frames = 0;
  // Power-up items the script has placed before the point: a straight game
  // that caught them all has that many levels more than the first.
  int ItemsBefore = 0;
  // The volley level (1..8) of such a game.
  int DefaultLevel() const { return ItemsBefore + 1 > 8 ? 8 : ItemsBefore + 1; }
};

// The points of one pass of the script: the start, then a point where a
// boss fight begins, where the script goes on after one, where missiles
// begin or end, and where the script pauses for 500 frames or more between
// two enemies outside a boss fight. Throws std::runtime_error for a script
// that could never end a frame (as CheckStageScript does).
std::vector<TPracticePoint> FindPracticePoints(const std::vector<std::string>& script);

// The point named name, or numbered (from 1) by it; nullptr when there is
// none.
const TPracticePoint* FindPracticePoint(const std::vector<TPracticePoint>& points, const std::string& name);

// The volley level (1..8) that fires that many shots, or 0 when no level
// does (5, 7, 9 and 11 shots are none).
int VolleyLevel(int shots);
// The shots a volley of that level fires.
int VolleyShots(int level);

// Puts the game that StartGame has just built at the point: the shortest
// straight game's background, script counters and random draws there, and
// the ship's volley at level. The score stays 0 and the ship as a game
// start makes it.
void StartPractice(TForm1& form, const TPracticePoint& point, int level);
