#include "shell/PracticeMenu.h"

#include <algorithm>


TPracticeMenu::TPracticeMenu(std::vector<TPracticePoint> points, std::size_t point, int level, TLifecycle& lifecycle,
                             TPolled polled)
    : points(std::move(points)),
      point(point),
      level(level),
      polled(std::move(polled)),
      titleBefore(lifecycle.Phase() == TGamePhase::Title) {
  if (this->points.empty()) this->points.push_back({});  // a stage without enemies has its start
  this->point = std::min(point, this->points.size() - 1);
  this->level = std::clamp(level, 1, 8);
  Follow(&lifecycle);
}

void TPracticeMenu::Move(int direction) {
  switch (direction) {
    case 0:
    case 1: {
      const std::size_t was = point;
      if (direction == 0 && point > 0) --point;
      if (direction == 1 && point + 1 < points.size()) ++point;
      // A new point brings the volley a straight game has there.
      if (point != was) level = point == 0 ? 1 : points[point].DefaultLevel();
      break;
    }
    case 2: level = std::max(1, level - 1); break;
    case 3: level = std::min(8, level + 1); break;
  }
}

void TPracticeMenu::FramePlayed() {
  const TDXInputState directions[4] = {isUp, isDown, isLeft, isRight};
  const bool onTitle = Phase() == TGamePhase::Title;
  const bool title = titleBefore && onTitle;
  titleBefore = onTitle;
  const TDXInputStates states = polled();
  for (int d = 0; d < 4; ++d) {
    const bool down = states.Contains(directions[d]);
    if (!title) {
      // A direction held as the title comes (from the game just over)
      // must be let go before it moves anything.
      held[d] = down ? -1 : 0;
      continue;
    }
    if (!down) {
      held[d] = 0;
    } else if (held[d] >= 0) {
      ++held[d];
      const int repeat = held[d] - 1 - RepeatAfter;
      if (held[d] == 1 || (repeat >= 0 && repeat % RepeatEvery == 0)) Move(d);
    }
  }
}
