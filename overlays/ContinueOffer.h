// Continue as practice: after a game over, the continue key starts a
// practice game at the point of the stage where the game was lost (the
// nearest practice point before it, with the volley the ship had), which
// never enters the best scores. The offer stands at the top of the title's
// box until the next game starts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "overlays/InputStack.h"
#include "overlays/Layer.h"
#include "shell/Lifecycle.h"
#include "shell/Practice.h"

class TForm1;

class TContinueOffer final : public TKeyHandler, public TGameListener {
 public:
  struct TOffer {
    std::size_t Point = 0;  // among the points
    int Level = 1;          // the ship's volley, 1 to 8
  };
  // form: the run's, whose ship is watched while it lives; points: the
  // stage's practice points; key: the continue key as the hints name it.
  TContinueOffer(TOverlayLayer& layer, std::function<const TForm1*()> form, std::vector<TPracticePoint> points,
                 std::function<std::string()> key);

  const std::optional<TOffer>& Offer() const { return offer; }
  // The continue key on the title, with an offer: what it starts.
  std::function<void(const TOffer&)> OnContinue;

  void FramePlayed() override;
  void GameEnded(const TGameEnd&) override;
  void GameStarted() override { offer.reset(); }
  TKeySet Keys() const override { return TKeySet::Play; }
  bool Take(TWindowKey key) override;

  // The point a game lost on the stage's line (the script's counter) starts
  // again at.
  static std::size_t PointBefore(const std::vector<TPracticePoint>& points, int line);

 private:
  class TPiece final : public TOverlayPiece {
   public:
    TPiece(TOverlayLayer& layer, TContinueOffer& offer) : TOverlayPiece(layer), offer(offer) {}
    bool Shown(const TOverlayState& now, TRect& region) override;
    void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

   private:
    TContinueOffer& offer;
  };

  std::function<const TForm1*()> form;
  std::vector<TPracticePoint> points;
  std::function<std::string()> key;
  int lostLine = 0, lostLevel = 1;  // as the ship last lived
  std::optional<TOffer> offer;
  TPiece piece;
};
