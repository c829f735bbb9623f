// Signs over the window for what the game's own picture does not tell: the
// ship's one repair, still there or used, in the side panel's free space;
// and the player's keys over the title's free space, for a player who does
// not know that "Button1" is Z, or what a finger does, for one by touch.
#pragma once

#include <string>

#include "devices/Settings.h"
#include "overlays/Hints.h"
#include "overlays/Layer.h"

// Under the side panel's life gauge, while a ship is alive.
class TRepairSign final : public TOverlayPiece {
 public:
  // key: the repair's first key as the player reads it ("" names none).
  TRepairSign(TOverlayLayer& layer, std::string key) : TOverlayPiece(layer), key(std::move(key)) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  std::string key;
};

// In the title's box, left of its middle, around "Push Button1 to Start"
// (overlays/Hints.h), for a player with keys.
class TKeyHints final : public TOverlayPiece {
 public:
  TKeyHints(TOverlayLayer& layer, const TSettings& keys, bool escapeQuits);
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

  // The lines shown, in order: above the start line, then under it.
  const std::string& Line(int n) const { return lines[n]; }
  static constexpr int LineCount = static_cast<int>(TitleHintLines);

 private:
  std::string lines[LineCount];
};

// For a player by touch, in place of the keys: "Tap to Start" over the
// game's start line, and under it, left of the board's place, what a
// finger does.
class TTouchHints {
 public:
  explicit TTouchHints(TOverlayLayer& layer) : prompt(layer), hint(layer) {}

 private:
  struct TPrompt final : TOverlayPiece {
    using TOverlayPiece::TOverlayPiece;
    bool Shown(const TOverlayState& now, TRect& region) override;
    void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;
  };
  struct THint final : TOverlayPiece {
    using TOverlayPiece::TOverlayPiece;
    bool Shown(const TOverlayState& now, TRect& region) override;
    void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;
  };
  TPrompt prompt;
  THint hint;
};
