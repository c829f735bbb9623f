// The practice choice on the title: up and down pick where the next game
// starts (the start, a boss, a section between them), left and right the
// ship's volley. The start with a volley of one shot is the straight game,
// and the choice begins there unless the command line or the replay says
// otherwise.
//
// The choice is made from the states the title frames polled, which a
// recording keeps, so that a replay of the run makes the same choice by
// itself. The title itself reads button 1 alone: what the menu reads never
// reaches the game's state. It is drawn over the window, in the black band
// under the title's box, never into the game's picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/Input.h"
#include "devices/Window.h"
#include "shell/Practice.h"

class TPracticeMenu final : public TOverlay {
 public:
  // Begins on the point numbered point (from 0) with the volley level; the
  // window's overlays get the menu (none headless) until it goes. face is
  // the font of what it writes.
  TPracticeMenu(std::vector<TPracticePoint> points, std::size_t point, int level, TWindow* window,
                std::string face);
  ~TPracticeMenu() override;
  TPracticeMenu(const TPracticeMenu&) = delete;
  TPracticeMenu& operator=(const TPracticeMenu&) = delete;

  // After every game frame, with the states the game polled last: those of
  // a title frame move the choice. A direction moves it once when pressed,
  // then, held, again every few frames.
  void GameFrame(TDXInputStates polled);

  const std::vector<TPracticePoint>& Points() const { return points; }
  std::size_t PointIndex() const { return point; }
  const TPracticePoint& Point() const { return points[point]; }
  int Level() const { return level; }
  // The start with one shot: the straight game, which the menu leaves alone.
  bool Straight() const { return point == 0 && level == 1; }

  void Draw(TOverlayCanvas& canvas) override;

  // Frames a direction is held before it repeats, and then between repeats.
  static constexpr int RepeatAfter = 20;
  static constexpr int RepeatEvery = 6;

 private:
  void Move(int direction);

  std::vector<TPracticePoint> points;
  std::size_t point;
  int level;
  TWindow* window;
  std::string face;
  std::uint8_t stateBefore;
  // Title frames each direction (up, down, left, right) has been held.
  int held[4] = {};
};
