// What the game polls of the live devices, with the title's own two things
// between: a name asked for closes the input (a fire button held through
// a game's end must not start the next game over the name), and a
// continue plays presses of its own (the title's practice choice moved to
// a point and a volley, then fire), which a recording keeps as it keeps any
// press, so that its replay makes the same choice by itself.
#pragma once

#include <deque>
#include <functional>

#include "devices/Input.h"

class TTitleInput final : public TInputSource {
 public:
  TTitleInput(TInputSource* inner, std::function<bool()> closed) : inner(inner), closed(std::move(closed)) {}
  TDXInputStates Poll() override {
    const TDXInputStates held = inner ? inner->Poll() : TDXInputStates();
    if (!presses.empty()) {
      const TDXInputStates next = presses.front();
      presses.pop_front();
      return next;
    }
    return closed && closed() ? TDXInputStates() : held;
  }
  // One poll each, in order, whatever is held meanwhile.
  void Play(std::deque<TDXInputStates> polls) { presses = std::move(polls); }
  bool Playing() const { return !presses.empty(); }

 private:
  TInputSource* inner;
  std::function<bool()> closed;
  std::deque<TDXInputStates> presses;
};
