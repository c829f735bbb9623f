#include "background/U_Back.h"

#include "sprites/GameContext.h"

TBackBaseSprite::TBackBaseSprite(TSprite* AParent) : TImageSprite(AParent) {
  X = 0.0;
  Y = 0.0;
  SetZ(0);
}

TBackImg::TBackImg(TSprite* AParent) : TImageSprite(AParent) {
  PixelCheck = false;
  Moved = true;
  Visible = true;
  X = 0.0;
  Y = 0.0;
  SetZ(0);
  Collisioned = true;
}

void TBackImg::setImg(int i) { SetImage(&Strip(i)); }

// One pixel per frame whatever the move count: the strips are added by
// frames too, so they always meet without a gap.
void TBackImg::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  Y += my;
  if (Y > 479) Dead();
}

TBackSprite::TBackSprite(TSprite* AParent) : TImageSprite(AParent) {
  SetImage(&Picture("sky"));
  PixelCheck = false;
  Moved = true;
  Visible = true;
  X = 0.0;
  Y = -Height;
  SetZ(2000);
  Collisioned = true;
}

void TBackSprite::DoMove(int MoveCount) {
  TImageSprite::DoMove(MoveCount);
  Y += MoveCount * my;
  if (Y > 479) Dead();
}
