// The scrolling background: an invisible root, the city strips under it and
// the clouds drifting over them.
#pragma once

#include "sprites/U_Sprite.h"

// The parent of every background sprite; draws nothing itself.
class TBackBaseSprite : public TImageSprite {
 public:
  explicit TBackBaseSprite(TSprite* AParent);
  const char* ClassName() const override { return "TBackBaseSprite"; }
};

// One strip of the city, moving down one pixel per frame.
class TBackImg : public TImageSprite {
 public:
  explicit TBackImg(TSprite* AParent);
  const char* ClassName() const override { return "TBackImg"; }
  void DoMove(int MoveCount) override;
  void setImg(int i);

  double mx = 0.0;
  double my = 1.0;
};

// A cloud, moving down two pixels per move unit.
class TBackSprite : public TImageSprite {
 public:
  explicit TBackSprite(TSprite* AParent);
  const char* ClassName() const override { return "TBackSprite"; }
  void DoMove(int MoveCount) override;

  double mx = 0.0;
  double my = 2.0;
};
