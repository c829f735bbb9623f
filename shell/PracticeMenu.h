// The practice choice on the title: up and down pick where the next game
// starts (the start, a boss, a section between them), left and right the
// ship's volley. The start with a volley of one shot is the straight game,
// and the choice begins there unless the command line or the replay says
// otherwise.
//
// The choice is made from the states the title frames polled, which a
// recording keeps, so that a replay of the run makes the same choice by
// itself. The title itself reads button 1 alone: what the menu reads never
// reaches the game's state. It is drawn over the window
// (overlays/PracticeMenuView.h), never into the game's picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "devices/Input.h"
#include "shell/Lifecycle.h"
#include "shell/Practice.h"

class TPracticeMenu final : public TGameListener {
 public:
  // The states the game polled last.
  using TPolled = std::function<TDXInputStates()>;

  // Begins on the point numbered point (from 0) with the volley level, and
  // hears the game of lifecycle, whose polls are polled.
  TPracticeMenu(std::vector<TPracticePoint> points, std::size_t point, int level, TLifecycle& lifecycle,
                TPolled polled);

  // After every game frame: the states polled in a title frame (after one
  // on the title) move the choice. A direction moves it once when pressed,
  // then, held, again every few frames.
  void FramePlayed() override;

  const std::vector<TPracticePoint>& Points() const { return points; }
  std::size_t PointIndex() const { return point; }
  const TPracticePoint& Point() const { return points[point]; }
  int Level() const { return level; }
  // The start with one shot: the straight game, which the menu leaves alone.
  bool Straight() const { return point == 0 && level == 1; }

  // Frames a direction is held before it repeats, and then between repeats.
  static constexpr int RepeatAfter = 20;
  static constexpr int RepeatEvery = 6;

 private:
  void Move(int direction);

  std::vector<TPracticePoint> points;
  std::size_t point;
  int level;
  TPolled polled;
  bool titleBefore;  // the frame before ended on the title
  // Title frames each direction (up, down, left, right) has been held.
  int held[4] = {};
};
