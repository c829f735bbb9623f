/*
 * Moves the ship, its shots and the power-up items, and settles what they touch. While a sprite is
 * alive, its DoMove updates the position and ends in Collision, which leads to DoCollision for a
 * touched target. Ship and shots trade life with the enemy through DoHit; once life runs out,
 * Fmain leaves 0 and later moves only count out the explosion. Items raise FShot, from which
 * FireVolley picks its pattern.
 */
#include "player/U_Player.h"

#include "sprites/GameContext.h"

namespace {

// One shot of a volley: X relative to the centred position, and velocity.
struct VolleyShot {
  double dx, mx, my;
};

const VolleyShot Level1[] = {{+1, 0, -4}};
const VolleyShot Level2[] = {{-4, 0, -4}, {+4, 0, -4}};
const VolleyShot Level3[] = {{0, 0, -4}, {-4, -1, -3.8}, {+4, +1, -3.8}};
const VolleyShot Level4[] = {{-4, 0, -4}, {+4, 0, -4}, {-6, -1, -3.8}, {+6, +1, -3.8}};
// From level 4 on, each level reached adds one pair.
const VolleyShot ExtraPairs[4][2] = {
    {{-6, -2, -3.2}, {+6, +2, -3.2}},
    {{-6, -0.5, -4}, {+6, +0.5, -4}},
    {{-6, -1.5, -3.5}, {+6, +1.5, -3.5}},
    {{-6, -2.5, -2.7}, {+6, +2.5, -2.7}},
};

// The class list is handed the addresses of these two objects, so they stay above
// registerPlayerClasses: statics of one file are built in order.
const TMySpriteClassInfo MySpriteClass{"TMySprite", [](TSprite* p) -> TImageSprite* { return new TMySprite(p); }};
const TMySpriteClassInfo MyBulletSpriteClass{"TMyBulletSprite",
                                             [](TSprite* p) -> TImageSprite* { return new TMyBulletSprite(p); }};

// The engine's class list knows the ship and its shot from the start.
const struct RegisterPlayerClasses {
  RegisterPlayerClasses() {
    SpriteClassList().RegisterSpriteClass(&MySpriteClass);
    SpriteClassList().RegisterSpriteClass(&MyBulletSpriteClass);
  }
} registerPlayerClasses;

}  // namespace

void SetUpFlyer(TImageSprite& sprite, double animSpeed) {
  sprite.Collisioned = true;
  sprite.PixelCheck = false;
  sprite.Moved = true;
  sprite.Visible = true;
  sprite.AnimCount = 3;
  sprite.AnimLooped = true;
  sprite.AnimStart = 0;
  sprite.AnimPos = 0.0;
  sprite.AnimSpeed = animSpeed;
  sprite.SetZ(4000);
}

// Moved and AnimSpeed stay as they were, so DoMove goes on counting Fmain while the patterns play.
void ShowExplosion(TImageSprite& sprite, bool looped) {
  sprite.AnimStart = 3;
  sprite.AnimCount = 4;
  sprite.AnimPos = 0;
  sprite.AnimLooped = looped;
  sprite.Collisioned = false;
}

TMySprite::TMySprite(TSprite* AParent) : TImageSprite(AParent) {
  SetCollisionKind(ckShip);
  CollisionTargets = ckEnemy;
  SetUpFlyer(*this, 0.2);
}

void TMySprite::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  if (Fmain != 0) {
    // Counts calls, not MoveCount. Resetting to 300 stops the counter growing, and EndGame is
    // called again on each further move.
    ++Fmain;
    if (Fmain == 150) {
      Visible = false;
    } else if (Fmain >= 300) {
      EndGame();
      Fmain = 300;
    }
    return;
  }
  FInput->Update();
  const TDXInputStates& s = FInput->States;
  const double d = MoveCount * FSpeed;
  if (s.Contains(isUp)) Y -= d;
  if (s.Contains(isDown)) Y += d;
  if (s.Contains(isLeft)) X -= d;
  if (s.Contains(isRight)) X += d;

  if (X < 0) X = 0;
  if (X > 479 - Width) X = 479 - Width;
  if (Y < 50) Y = 50;
  if (Y > 479 - Height) Y = 479 - Height;

  // Life is set to 10, not added to, and a full ship spends no repair however long the button is
  // held.
  if (s.Contains(isButton2) && FRepair >= 1 && FLife < 10.0) {
    --FRepair;
    FLife = 10.0;
    PlayWave("Pin");
  }

  const bool fire = s.Contains(isButton1);
  if (fire) {
    ++FTime;
  } else {
    FKeyDown = false;
    FTime = 0;
  }
  // A fresh press fires at once; a held button fires again on every 31st call, when FTime passes
  // 30. Letting go clears both fields, so tapping can fire faster.
  if (fire && (!FKeyDown || FTime > 30)) {
    PlayWave("弾");
    FTime = 0;
    FKeyDown = true;
    FireVolley();
  }

  PlayerX = X + Width / 2.0;
  PlayerY = Y + Height / 2.0;
  Collision();
}

TMyBulletSprite* TMySprite::NewBullet() {
  auto* b = new TMyBulletSprite(Parent);
  b->SetImage(&Picture(11));
  return b;
}

void TMySprite::FireVolley() {
  auto fire = [this](const VolleyShot& shot) {
    TMyBulletSprite* b = NewBullet();
    // Centres the shot on the ship: with X 100, Width 40 and a shot 10 wide, c is 115, and level 2
    // fires from 111 and 119.
    const double c = X + Width / 2.0 - b->Width / 2.0;
    b->X = c + shot.dx;
    b->Y = Y - b->Height;
    b->fmx = shot.mx;
    b->fmy = shot.my;
  };
  auto fireAll = [&](const auto& shots) {
    for (const VolleyShot& shot : shots) fire(shot);
  };
  switch (FShot) {
    case 1: fireAll(Level1); break;
    case 2: fireAll(Level2); break;
    case 3: fireAll(Level3); break;
    // Level 6 fires 4 + 2 + 2 = 8 shots. The bound of 8 keeps the index inside ExtraPairs;
    // VolleyShots in shell/Practice.cpp has its own table of these totals, to be changed along
    // with them.
    default:
      fireAll(Level4);
      for (int level = 5; level <= FShot && level <= 8; ++level) fireAll(ExtraPairs[level - 5]);
      break;
  }
}

void TMySprite::DoCollision(TSprite* Sprite, bool& Done) {
  auto* e = dynamic_cast<TFoe*>(Sprite);
  // A ship with life 10 that meets an enemy with life 3 deals 10 and keeps 7. Once dying it must
  // not trade again, for another DoHit would set Fmain back to 1 and restart the sequence.
  if (!e || Fmain != 0) return;
  TradeLife(*this, *e);
  Done = true;
}

void TMySprite::DoHit(double damage) {
  FLife -= damage;
  if (FLife > 0) return;
  PlayWave("爆発");
  Fmain = 1;
  ShowExplosion(*this, true);  // cycles until the ship vanishes
  FLife = 0.0;
}

TBulletSprite::TBulletSprite(TSprite* AParent) : TImageSprite(AParent) {
  CollisionTargets = ckEnemy;
  SetUpFlyer(*this, 0.3);
}

void TBulletSprite::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  if (Fmain != 0) {
    // The burst starts at 1, so the shot goes on the 20th call after it.
    if (++Fmain > 20) Dead();
    return;
  }
  X += MoveCount * fmx;
  Y += MoveCount * fmy;
  // Only the top-left corner counts.
  if (X < 0 || X > 479 || Y < 0 || Y > 479) Dead();
  Collision();
}

void TBulletSprite::DoCollision(TSprite* Sprite, bool& Done) {
  auto* e = dynamic_cast<TFoe*>(Sprite);
  if (!e || Fmain != 0) return;
  TradeLife(*this, *e);
  Done = true;
}

void TBulletSprite::DoHit(double damage) {
  // A shot with more life than its enemy flies on with the rest: 3 against 1 leaves 2.
  FLife -= damage;
  if (FLife > 0) return;
  Fmain = 1;
  ShowExplosion(*this, false);  // the life kept may be negative
}

TMyPower::TMyPower(TSprite* AParent) : TImageSprite(AParent) {
  SetCollisionKind(ckItem);
  CollisionTargets = ckShip;
  SetUpFlyer(*this, 0.3);
  SetImage(&Picture("pow"));
}

void TMyPower::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  X += MoveCount * fmx;
  Y += MoveCount * fmy;
  // Wider limits than a shot's: an item placed at Y = -Height, just above the picture, lives to
  // fall in.
  if (X <= -Width || X > 479 || Y < -Height || Y > 479 + Height) Dead();
  Collision();
}

void TMyPower::DoCollision(TSprite* Sprite, bool& Done) {
  auto* ship = dynamic_cast<TMySprite*>(Sprite);
  if (!ship) return;
  // At level 8 the item is still used up, with its sound, but raises nothing.
  if (ship->FShot < 8) ++ship->FShot;
  PlayWave("PowerUp");
  Done = true;
  Dead();
}
