/*
 * Drives each enemy from a list of text commands. A frame of DoMove runs lines until one of them
 * sets a wait, then moves the enemy, drops it once it is outside the field and looks for
 * collisions. Commands change the enemy's velocity or wait, or put new shots beside it under the
 * same parent. FMain splits an enemy's life in two: at 0 it flies and can be hit, above 0 it only
 * counts down to its removal. The kinds at the end differ only in what they pass to Setup.
 */
#include "enemies/U_Ene.h"

#include "sprites/GameContext.h"
#include "sprites/U_Sub.h"

namespace {

struct Velocity {
  int mx, my;
};

// The fixed fans and rings, in firing order.
const Velocity Bullet1[] = {{0, 4}};
const Velocity Bullet3[] = {{-1, 4}, {0, 4}, {1, 4}};
const Velocity Bullet5[] = {{-4, 4}, {-1, 4}, {0, 4}, {1, 4}, {4, 4}};
// The rings lie on the edge of a square, not on a circle: a shot at (4, 4) has a speed of about
// 5.7, one at (4, 0) a speed of 4.
const Velocity Bullet8[] = {{-4, 0}, {-4, 4}, {0, 4}, {4, 4}, {4, 0}, {4, -4}, {0, -4}, {-4, -4}};
const Velocity Bullet16[] = {{-4, 0}, {-4, 2}, {-4, 4}, {-2, 4}, {0, 4},  {2, 4},   {4, 4},   {4, 2},
                             {4, 0},  {4, -2}, {4, -4}, {2, -4}, {0, -4}, {-2, -4}, {-4, -4}, {-4, -2}};

}  // namespace

TEneSprite::TEneSprite(TSprite* AParent) : TImageSprite(AParent) {
  SetCollisionKind(ckEnemy);
  CollisionTargets = ckPlayerShot;
  SetUpFlyer(*this, 0.2);
}

// FCounter and FTime are left at 0, so the first DoMove starts with the first line at once. An
// empty script makes that DoMove remove the enemy.
void TEneSprite::Setup(const char* picture, double life, int score, std::initializer_list<const char*> script) {
  FLife = life;
  FComList.assign(script.begin(), script.end());
  FMain = 0;
  SetImage(&Picture(picture));
  sc = score;
}

void TEneSprite::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  if (FMain != 0) {
    // DoHit sets FMain to 1, so the 30th frame after it reaches 31 and removes the sprite. Until
    // then it neither moves nor collides.
    if (++FMain > 30) Dead();
    return;
  }
  if (FComList.empty()) {
    Dead();
  } else {
    const int last = static_cast<int>(FComList.size()) - 1;
    // Every line but a positive "time" leaves FTime at 0 or below, so several commands can run in
    // one frame. The repeating part must hold such a wait or this loop never ends;
    // ScriptRepeatsWithWait tests for it.
    while (FTime <= 0) {
      RunCommand(FComList[static_cast<std::size_t>(FCounter)]);
      // The first two lines are the entry flight; the rest repeats.
      if (++FCounter > last) FCounter = FComList.size() > 2 ? 2 : 0;
    }
  }
  X += MoveCount * Fmx;
  Y += MoveCount * Fmy;
  // Tested after the move and with strict bounds: an enemy placed at exactly Y = -Height survives
  // only if its first step takes it down.
  if (!(-Width < X && X < 479 + Width && -Height < Y && Y < 479)) Dead();
  // Counts calls, not MoveCount, while the distance above grows with MoveCount. The frame that
  // reads "time,100" is already the first of the 100.
  if (FTime > 0) --FTime;
  Collision();
}

// An unknown word does nothing, and the caller goes on to the next line. Only "move", "time" and
// "bullet" read their numbers: the 0 and 4 in "bullet16,0,4" or "lead,0,4" have no effect.
void TEneSprite::RunCommand(const std::string& line) {
  TLineFields f;
  SplitLine(line, f);
  const std::string& word = f[0];
  auto fan = [this](const auto& velocities) {
    for (const Velocity& v : velocities) {
      TEneBulletSprite* b = FireBullet();
      b->fmx = v.mx;
      b->fmy = v.my;
    }
  };
  auto aimed = [this](double factor2, double divisor) {
    TEneBulletSprite* b = FireBullet();
    // Aimed from the shot's own corner, which FireBullet has already placed, and not from the
    // enemy's.
    b->fmx = GetAimX(b->X, b->Y, PlayerX, PlayerY) * factor2 / divisor;
    b->fmy = GetAimY(b->X, b->Y, PlayerX, PlayerY) * factor2 / divisor;
  };
  if (word == "move") {
    Fmx = StrToIntDef(f[1], 0);
    Fmy = StrToIntDef(f[2], 0);
  } else if (word == "time") {
    // A missing or unreadable count becomes 0, which is no wait at all.
    FTime = StrToIntDef(f[1], 0);
  } else if (word == "bullet") {
    TEneBulletSprite* b = FireBullet();
    b->fmx = StrToIntDef(f[1], 0);
    b->fmy = StrToIntDef(f[2], 4);
  } else if (word == "bullet1") {
    fan(Bullet1);
  } else if (word == "bullet3") {
    fan(Bullet3);
  } else if (word == "bullet5") {
    fan(Bullet5);
  } else if (word == "bullet8") {
    fan(Bullet8);
  } else if (word == "bullet16") {
    fan(Bullet16);
  } else if (word == "lead") {
    aimed(2, 3);  // speed 8/3: times 2, then divided by 3
  } else if (word == "lead2") {
    aimed(1.5, 1);
  } else if (word == "beam1") {
    TEneBulletSprite* b = FireBeam();
    b->fmx = 0;
    b->fmy = 8;
    b->FLife = 2.0;
  } else if (word == "beam2") {
    // A row of five along the bottom edge: both sides, then the quarters.
    for (int i = 0; i < 5; ++i) {
      TEneBulletSprite* b = FireBeam();
      const double quarter = Width / 4.0;
      // Worked out anew for each beam because the first place needs that beam's width. With an
      // enemy 64 wide and a beam 8 wide the offsets from X are -8, 64, 16, 32 and 48.
      const double xs[5] = {X - b->Width, X + Width, X + quarter, X + quarter * 2, X + quarter * 3};
      b->X = xs[i];
      // Replaces the place FireBeam chose: here the beam's lower edge meets the enemy's, instead
      // of its top.
      b->Y = Y + Height - b->Height;
      b->fmx = 0;
      b->fmy = 8;
      b->FLife = 2.0;
    }
  }
}

TEneBulletSprite* TEneSprite::FireBullet() {
  auto* b = new TEneBulletSprite(Parent);
  b->SetImage(&Picture("敵弾"));
  // The picture is set first, since centring needs the shot's size.
  b->X = X + (Width / 2) - (b->Width / 2);
  b->Y = Y + (Height / 2) - (b->Height / 2);
  return b;
}

TEneBulletSprite* TEneSprite::FireBeam() {
  auto* b = new TEneBulletSprite(Parent);
  b->SetImage(&Picture("beam"));
  b->X = X + (Width / 2) - (b->Width / 2);
  b->Y = Y + Height - 1;
  PlayWave("beam");
  return b;
}

void TEneSprite::DoCollision(TSprite* Sprite, bool& Done) {
  auto* shot = dynamic_cast<TMyBulletSprite*>(Sprite);
  // A dying enemy lets shots pass, which keeps them from scoring it a second time.
  if (!shot || FMain != 0) return;
  TradeLife(*this, *shot);
  Done = true;
}

void TEneSprite::DoHit(double damage) {
  FLife -= damage;
  // A life of exactly 0 destroys too.
  if (FLife > 0) return;
  PlayWave("爆発");
  FMain = 1;
  ShowExplosion(*this, false);
  Score += sc;
}

void TEneBulletSprite::DoCollision(TSprite* Sprite, bool& Done) {
  auto* ship = dynamic_cast<TMySprite*>(Sprite);
  if (!ship) return;
  TradeLife(*this, *ship);
  Done = true;
}

bool ScriptRepeatsWithWait(const std::vector<std::string>& script) {
  // Must match the place where DoMove wraps. In a script of three lines or more a wait among the
  // first two does not count, as it runs only once. An empty script gives false, though DoMove
  // never loops on one.
  const std::size_t from = script.size() > 2 ? 2 : 0;
  TLineFields f;
  for (std::size_t i = from; i < script.size(); ++i) {
    SplitLine(script[i], f);
    if (f[0] == "time" && StrToIntDef(f[1], 0) > 0) return true;
  }
  return false;
}

// ---- The twelve kinds ----

namespace {

// The square that both bosses fly, with its rings and aimed shots: every
// line of the first boss after its entry.
#define BOSS_SQUARE                                                                                          \
  "move,0,0", "bullet16,0,4", "time,50", "bullet16,0,4", "time,50", "move,0,1", "time,100", "move,0,0",     \
      "bullet16,0,4", "time,50", "bullet16,0,4", "time,50", "move,1,0", "time,100", "move,0,0",             \
      "bullet16,0,4", "time,50", "bullet16,0,4", "time,50", "move,0,-1", "time,100", "move,0,0",            \
      "bullet16,0,4", "time,50", "bullet16,0,4", "time,50", "move,-1,0", "bullet16,0,4", "time,10",         \
      "lead2,0,4", "time,10", "bullet16,0,4", "time,10", "lead2,0,4", "time,10", "bullet16,0,4", "time,10", \
      "lead2,0,4", "time,10", "bullet16,0,4", "time,10", "lead2,0,4", "time,30"

// The beam carriers: in, then across the screen one way, a beam every 40
// frames.
#define BEAM_ROW(dx)                                                                                        \
  "move,0,1", "time,60", "move,0,0", "beam1,0,8", "time,20", "move," dx ",0", "time,40", "beam1,0,8",       \
      "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,40", "beam1,0,8",       \
      "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,40", "beam1,0,8",       \
      "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,40", "beam1,0,8", "time,1000"

}  // namespace

TEne11::TEne11(TSprite* AParent) : TEneSprite(AParent) {
  Setup("敵１", 1.0, 10,
        {"move,0,1", "time,100", "move,0,0", "bullet,0,3", "time,100", "bullet,0,3", "time,100", "move,0,-1",
         "time,1000"});
}

TEne12::TEne12(TSprite* AParent) : TEneSprite(AParent) {
  // The sideways legs of 50, -100 and 50 cancel out, so it fires in the column where it entered.
  Setup("敵１", 1.0, 10,
        {"move,0,1", "time,100", "move,1,1", "time,50", "move,-1,1", "time,100", "move,1,1", "time,50", "move,0,1",
         "bullet,0,3", "time,1000"});
}

TEne13::TEne13(TSprite* AParent) : TEneSprite(AParent) {
  // The climb is set once and lasts, since no later line changes the velocity; only the three
  // shots and their waits repeat.
  Setup("敵１", 1.0, 10,
        {"move,0,-1", "time,80", "lead,0,4", "time,40", "lead,0,4", "time,40", "lead,0,4", "time,100"});
}

TEne21::TEne21(TSprite* AParent) : TEneSprite(AParent) {
  Setup("敵２", 3.0, 50,
        {"move,0,1", "time,100", "move,0,0", "lead,0,3", "time,100", "lead,0,3", "time,100", "move,0,-1",
         "time,1000"});
}

TEne22::TEne22(TSprite* AParent) : TEneSprite(AParent) {
  Setup("敵２", 3.0, 50,
        {"move,0,1", "time,50", "lead,0,4", "move,1,1", "time,50", "lead,0,4", "move,-1,1", "time,50"});
}

TEne23::TEne23(TSprite* AParent) : TEneSprite(AParent) {
  Setup("敵２", 3.0, 50,
        {"move,1,0", "time,80", "lead,0,4", "time,40", "lead,0,4", "time,40", "lead,0,4", "time,100"});
}

TEne31::TEne31(TSprite* AParent) : TEneSprite(AParent) {
  Setup("敵３", 10.0, 100,
        {"move,0,1", "time,50", "bullet5,0,4", "time,50", "bullet5,0,4", "move,0,0", "time,100", "bullet5,0,4",
         "time,50", "bullet5,0,4", "time,100", "bullet5,0,4", "time,50", "bullet5,0,4", "time,100", "bullet5,0,4",
         "time,50", "bullet5,0,4", "move,0,-1", "time,1000"});
}

TEne41::TEne41(TSprite* AParent) : TEneSprite(AParent) {
  sc = 5;
  // With just two lines the script wraps to its start and sets the same dive again.
  Setup("ミサイル", 1.0, 5, {"move,0,6", "time,1000"});
}

// The direction is a string because the macro joins it to the literals around it.
TEne51::TEne51(TSprite* AParent) : TEneSprite(AParent) { Setup("敵４", 20.0, 150, {BEAM_ROW("1")}); }

TEne52::TEne52(TSprite* AParent) : TEneSprite(AParent) { Setup("敵４", 20.0, 150, {BEAM_ROW("-1")}); }

TEneB1::TEneB1(TSprite* AParent) : TEneSprite(AParent) {
  // The two entry lines are the ones DoMove never repeats, so the square must start third. Its
  // sides last 100 frames each, the last one as seven waits of 10 and one of 30, so at an even
  // pace the boss ends each round where it began.
  Setup("ボス１", 200.0, 1000, {"move,0,1", "time,100", BOSS_SQUARE});
}

TEneB2::TEneB2(TSprite* AParent) : TEneSprite(AParent) {
  // Standing third, "beam2" belongs to the repeating part and opens every round.
  Setup("ボス２", 1000.0, 1000, {"move,0,1", "time,300", "beam2,0,8", BOSS_SQUARE});
}
