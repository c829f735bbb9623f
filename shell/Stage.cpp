// The stage: one long script of waves, missile rains and the two bosses,
// built once at start-up. Only the missile rains draw random numbers, so
// every game of one run plays the same stage.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Random.h"
#include "shell/UnitForm.h"
#include "sprites/U_Sub.h"

namespace {

// Collects script lines in the order they will run. A placing line takes no time, so lines with no
// positive "time" between them come in the same play frame. Apart from the rain, the helpers end
// on a placing line, and the caller adds the pause that follows.
class StageBuilder {
 public:
  std::vector<std::string> lines;

  StageBuilder& operator<<(const char* line) {
    lines.emplace_back(line);
    return *this;
  }

  // 501 missiles at random X, each followed by a pause of 0 to 2 frames.
  void AddMissileRain() {
    // Takes 1002 draws from the shared generator, so another number of rounds would shift the
    // draws of the later rains too. After a count of 0 the next missile comes in the same frame,
    // after 2 it comes two frames later.
    for (int i = 0; i < 501; ++i) {
      // Each draw has its own statement because C++ leaves the order within one expression largely
      // open, and swapped draws would give another stage from the same seed.
      const int x = 5 + Random(460);  // X first, then the count
      const int count = Random(3);
      lines.push_back("TEne41," + std::to_string(x) + ",-26");
      lines.push_back("time," + std::to_string(count));
    }
  }

  // Eleven missiles over 90 frames. No pause stands between the sixth, at X 100, and the seventh,
  // at X 350, so those two come together.
  void AddMissileVolley() {
    *this << "TEne41,50,-10" << "time,10" << "TEne41,350,-10" << "time,10" << "TEne41,150,-10" << "time,10"
          << "TEne41,250,-10" << "time,10" << "TEne41,200,-10" << "time,10" << "TEne41,100,-10"
          << "TEne41,350,-10" << "time,10" << "TEne41,150,-10" << "time,10" << "TEne41,250,-10" << "time,10"
          << "TEne41,200,-10" << "time,10" << "TEne41,100,-10";
  }

  void AddEne12Column(double x) { AddColumn("TEne12,", x); }
  void AddEne22Column(double x) { AddColumn("TEne22,", x); }

  void AddEne11Sweep() {
    *this << "TEne11,30,-16" << "time,20" << "TEne11,90,-16" << "time,20" << "TEne11,150,-16" << "time,20"
          << "TEne11,200,-16" << "time,20" << "TEne11,250,-16" << "time,20" << "TEne11,300,-16" << "time,20"
          << "TEne11,350,-16" << "time,20" << "TEne11,400,-16" << "time,20" << "TEne11,450,-16";
  }

  void AddEne13Pair() { *this << "TEne13,100,479" << "time,200" << "TEne13,350,479"; }

  // Two "time,20" lines in a row hold 40 frames, since the second is read once the first has run
  // out. The five come at frames 0, 40, 60, 100 and 140.
  void AddEne21Wave() {
    *this << "TEne21,50,-16" << "time,20" << "time,20" << "TEne21,150,-16" << "time,20" << "TEne21,225,-16"
          << "time,20" << "time,20" << "TEne21,300,-16" << "time,20" << "time,20" << "TEne21,400,-16";
  }

 private:
  // Five of a kind down one column, 30 frames apart.
  void AddColumn(const char* head, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%.15g,-30", head, x);
    for (int i = 0; i < 5; ++i) {
      // The pause goes before each sprite but the first, so a column spans 4 x 30 = 120 frames.
      if (i > 0) lines.emplace_back("time,30");
      lines.emplace_back(buf);
    }
  }
};

}  // namespace

// Needs the generator seeded first, since four sections draw from it while the lines are built. A
// pause after a group counts from its last sprite, not its first: the second opening column begins
// 120 + 70 = 190 frames after the first.
std::vector<std::string> BuildStage() {
  StageBuilder s;
  // 1. Columns, sweeps and rising pairs.
  s << "time,200";
  s.AddEne12Column(100);
  s << "time,70";
  s.AddEne12Column(350);
  s << "time,120";
  s.AddEne11Sweep();
  s << "time,200";
  s.AddEne12Column(100);
  s << "time,70";
  s.AddEne12Column(350);
  s << "time,10" << "Pow,350,-16" << "time,120";
  s.AddEne11Sweep();
  s << "time,200";
  s.AddEne13Pair();
  s << "time,250";
  s.AddEne13Pair();
  s << "time,250";

  // 2. Twin-hulled fighters and crossing fighters.
  s << "TEne31,200,-16" << "time,400" << "TEne13,200,479";
  s.AddEne11Sweep();
  s << "time,300" << "TEne31,200,-16" << "time,50" << "TEne31,300,-16" << "time,400" << "TEne31,200,-16"
    << "TEne23,-16,200" << "time,300" << "TEne31,200,-16" << "TEne23,-16,200" << "time,10" << "Pow,100,-16"
    << "time,400";
  s.AddEne13Pair();
  s << "time,100" << "TEne31,200,-16" << "time,380";
  s.AddEne13Pair();
  s << "time,100" << "TEne31,200,-16" << "time,350";

  // 3. Missile volleys.
  for (const char* pause : {"time,100", "time,100", "time,200", "time,100", "time,100", "time,150"}) {
    s.AddMissileVolley();
    s << pause;
  }

  // 4. The first boss.
  s << "TEneB1,100,-90" << "time,250" << "wait,TEneB1";

  // 5. Zigzag columns and waves.
  s << "time,200";
  s.AddEne22Column(100);
  s << "time,100";
  s.AddEne22Column(350);
  s << "time,200";
  s.AddEne21Wave();
  s << "time,200";
  s.AddEne22Column(100);
  s << "time,100";
  s.AddEne22Column(350);
  s << "time,10" << "Pow,350,-16" << "time,200";
  s.AddEne21Wave();
  s.AddEne13Pair();
  s << "time,200";
  s.AddEne21Wave();
  s.AddEne13Pair();
  s << "time,100";
  s.AddEne13Pair();
  // The pair before ends at X 350 without a pause, so this one's first sprite, at X 100, comes in
  // the same frame.
  s.AddEne13Pair();
  s << "time,100" << "TEne31,200,-16" << "time,150";
  s.AddEne13Pair();
  s << "time,380";

  // 6. Beam pods.
  s << "time,200" << "TEne51,100,-16" << "time,50" << "TEne51,20,-16" << "time,150" << "TEne51,100,-16"
    << "time,50" << "TEne51,20,-16" << "time,50" << "time,200" << "TEne52,350,-16" << "time,50"
    << "TEne52,450,-16" << "time,150" << "TEne52,350,-16" << "time,50" << "TEne52,450,-16" << "time,50"
    << "time,10" << "Pow,450,-16";

  // 7. The first missile rain, then two bosses at once.
  s << "time,300";
  s.AddMissileRain();
  // One "wait" serves both bosses, as it names a kind and not a sprite. It is read 310 frames
  // after the first of them comes, and the TEne31 before it is placed whether or not they are
  // still there.
  s << "time,350" << "TEneB1,10,-90" << "time,10" << "TEneB1,200,-90" << "time,300" << "TEne31,100,-16"
    << "wait,TEneB1" << "time,300";

  // 8. Rain, columns, waves and a line of fighters.
  s.AddMissileRain();
  s << "time,200";
  s.AddEne22Column(100);
  s << "time,100";
  s.AddEne22Column(400);
  s << "time,300";
  s.AddEne21Wave();
  s << "time,100";
  s.AddEne21Wave();
  s << "time,300";
  s.AddEne22Column(100);
  s << "time,100";
  s.AddEne22Column(400);
  s << "time,300" << "TEne31,100,-16" << "time,50" << "TEne31,200,-16" << "time,50" << "TEne31,300,-16"
    << "time,50" << "TEne31,400,-16" << "time,100";

  // 9. Crossing fighter and a stream of beam pods from the right.
  s << "TEne23,-20,100" << "time,300" << "TEne52,450,-16" << "time,50" << "TEne52,450,-16" << "time,150";
  for (int i = 0; i < 6; ++i) s << "TEne52,450,-16" << "time,50";
  s << "Pow,450,-16" << "time,100" << "TEne52,450,-16" << "time,50" << "TEne52,350,-16" << "time,150"
    << "TEne52,450,-16" << "time,50" << "TEne52,350,-16" << "time,50";

  // 10. Crossing fighters in lines.
  s << "time,250" << "TEne23,-20,100" << "TEne23,-20,150" << "TEne23,-20,200";
  s.AddEne13Pair();
  s << "time,300" << "TEne23,-20,50" << "TEne23,-20,100" << "TEne23,-20,150" << "TEne23,-20,200"
    << "TEne23,-20,250" << "TEne23,-20,300" << "time,300";
  s.AddEne22Column(100);
  s << "time,100";
  s.AddEne22Column(400);
  s << "time,300" << "time,300" << "TEne23,-20,300" << "time,50" << "TEne23,-20,250" << "time,50"
    << "TEne23,-20,200" << "time,50" << "TEne23,-20,150" << "time,50" << "TEne22,-20,100" << "time,50"
    << "TEne23,-20,50" << "time,100";

  // 11. Everything in pairs, then a rain.
  s << "TEne13,100,479" << "TEne13,300,479" << "time,150" << "TEne13,100,479" << "TEne13,300,479" << "time,150"
    << "TEne21,100,-16" << "TEne21,300,-16" << "time,60" << "TEne23,-30,50" << "TEne23,-30,100" << "time,60"
    << "TEne13,100,479" << "TEne13,300,479" << "time,150" << "TEne31,100,-16" << "TEne31,300,-16" << "time,200"
    << "TEne31,160,-16" << "TEne31,360,-16";
  s.AddMissileRain();
  s << "time,200";

  // 12. The first boss, two by two.
  s << "TEneB1,60,-90" << "time,600" << "TEneB1,250,-90" << "wait,TEneB1" << "time,300" << "TEneB1,10,-90"
    << "time,10" << "TEneB1,200,-90" << "time,300" << "TEne31,100,-16" << "wait,TEneB1" << "time,400";

  // 13. The second boss comes in on the last rain.
  s.AddMissileRain();
  // The wait for this boss stands at the end of the section, so the columns and fighters in
  // between keep to the script's time even while it lives.
  s << "TEneB2,200,-320" << "time,300" << "TEne31,100,-16" << "time,200";
  s.AddEne12Column(100);
  s << "time,200" << "TEne31,100,-16" << "time,200";
  s.AddEne22Column(100);
  // When the boss has gone the last line holds 400 frames more, then StageStep goes round to the
  // first line and the stage plays again.
  s << "time,200" << "TEne13,100,479" << "time,50" << "TEne13,100,479" << "time,50" << "TEne13,100,479"
    << "time,50" << "TEne13,100,479" << "wait,TEneB2" << "time,400";
  // A member of a local is not moved out by a plain return: without std::move the whole script
  // would be copied.
  return std::move(s.lines);
}

// StageStep reads lines until one holds it and goes round at the end, so a script in which nothing
// holds would keep it looping forever. One holding line anywhere is enough, so the first one found
// ends the check.
void CheckStageScript(const std::vector<std::string>& script) {
  TLineFields f;
  for (const std::string& line : script) {
    SplitLine(line, f);
    // A count of 0, or one that cannot be read, leaves FTime at 0 and the loop running. A "wait"
    // holds whatever its name, since StageStep sets FTime to 1 for it.
    if (f[0] == "wait" || (f[0] == "time" && StrToIntDef(f[1], 0) > 0)) return;
  }
  throw std::runtime_error(script.empty() ? "the stage script is empty"
                                          : "the stage script has no \"time\" line with a positive count "
                                            "and no \"wait\" line, so it could never end a frame");
}
