// What a replay watched shows over the window: its line (speed, pause, game
// time, frame, score) along the bottom of the picture, or along its top
// while the title's practice choice is in the band under the title's box;
// and the viewer's keys down the side panel's free space, there whatever
// the speed and while paused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "overlays/Layer.h"

class TViewerLine final : public TOverlayPiece {
 public:
  TViewerLine(TOverlayLayer& layer, std::function<std::string()> line, std::function<bool()> atTop)
      : TOverlayPiece(layer), line(std::move(line)), atTop(std::move(atTop)) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;

 private:
  std::function<std::string()> line;
  std::function<bool()> atTop;
};

class TViewerKeys final : public TOverlayPiece {
 public:
  // One line a key: "P pause", ". step", ...
  TViewerKeys(TOverlayLayer& layer, std::vector<std::string> lines) : TOverlayPiece(layer), lines(std::move(lines)) {}
  bool Shown(const TOverlayState& now, TRect& region) override;
  void Draw(TRegionCanvas& canvas, const TOverlayState& now) override;
  const std::vector<std::string>& Lines() const { return lines; }

 private:
  std::vector<std::string> lines;
};
