// The enemies: a base that runs a small command script of its own, the
// enemies' shots, and the twelve kinds.
#pragma once

#include <string>
#include <vector>

#include "player/U_Player.h"
#include "sprites/U_Sprite.h"

class TEneBulletSprite;

class TEneSprite : public TImageSprite, public TFoe {
 public:
  explicit TEneSprite(TSprite* AParent);
  const char* ClassName() const override { return "TEneSprite"; }
  void DoCollision(TSprite* Sprite, bool& Done) override;
  void DoMove(int MoveCount) override;
  void DoHit(double damage) override;

  double Life() const override { return FLife; }

  std::vector<std::string> FComList;  // the command script
  double FLife = 1.0;
  int FCounter = 0;  // next command line
  int FTime = 0;     // frames to wait before the next command
  double Fmx = 0.0, Fmy = 10.0;
  int FMain = 0;  // frames since destruction, 0 while alive
  int sc = 10;    // score for destroying it

 protected:
  // What every kind's constructor sets after the base's defaults.
  void Setup(const char* picture, double life, int score, std::initializer_list<const char*> script);

 private:
  void RunCommand(const std::string& line);
  TEneBulletSprite* FireBullet();
  TEneBulletSprite* FireBeam();
};

// An enemy's shot: hurts only the ship.
class TEneBulletSprite : public TBulletSprite {
 public:
  explicit TEneBulletSprite(TSprite* AParent) : TBulletSprite(AParent) {
    SetCollisionKind(ckEnemyShot);
    CollisionTargets = ckShip;
  }
  const char* ClassName() const override { return "TEneBulletSprite"; }
  void DoCollision(TSprite* Sprite, bool& Done) override;
};

#define ZEPHRA_ENEMY_KIND(Name)                                      \
  class Name : public TEneSprite {                                   \
   public:                                                           \
    explicit Name(TSprite* AParent);                                 \
    const char* ClassName() const override { return #Name; }         \
  };

ZEPHRA_ENEMY_KIND(TEne11)
ZEPHRA_ENEMY_KIND(TEne12)
ZEPHRA_ENEMY_KIND(TEne13)
ZEPHRA_ENEMY_KIND(TEne21)
ZEPHRA_ENEMY_KIND(TEne22)
ZEPHRA_ENEMY_KIND(TEne23)
ZEPHRA_ENEMY_KIND(TEne31)
ZEPHRA_ENEMY_KIND(TEne41)
ZEPHRA_ENEMY_KIND(TEne51)
ZEPHRA_ENEMY_KIND(TEne52)
ZEPHRA_ENEMY_KIND(TEneB1)
ZEPHRA_ENEMY_KIND(TEneB2)

#undef ZEPHRA_ENEMY_KIND

// A script whose repeating part has no "time" line with a positive count
// would never let its enemy's frame end.
bool ScriptRepeatsWithWait(const std::vector<std::string>& script);
