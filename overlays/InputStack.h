// Who hears the window's keys, in order: the handlers pushed last first (the
// replay viewer above the best scores' table above the game), then the
// controls around the game at the bottom. A handler takes a key or leaves
// it to those below; one that covers (the viewer) leaves none of its keys to
// the handlers under it, only to the controls.
#pragma once

#include <vector>

#include "devices/Events.h"

class TKeyHandler {
 public:
  virtual ~TKeyHandler() = default;
  // Which keys the window hands on while it is on top.
  virtual TKeySet Keys() const = 0;
  // True when it took the key; false leaves it to those below.
  virtual bool Take(TWindowKey key) = 0;
  // The handlers under it hear nothing while it is there.
  virtual bool Covers() const { return false; }
};

class TInputStack final : public TWindowKeys {
 public:
  // bottom: what hears every key the handlers leave, fingers and the
  // focus's loss (the controls around the game).
  explicit TInputStack(TWindowKeys& bottom) : bottom(bottom) {}

  // On top from now on, until removed (a handler that goes removes itself).
  void Push(TKeyHandler& handler);
  void Remove(TKeyHandler& handler);

  void Pressed(TWindowKey key) override;
  // The keys of the highest handler that asks for any, above a cover.
  TKeySet Keys() const override;
  void Finger(const TFingerEvent& finger) override { bottom.Finger(finger); }

 private:
  template <class F>
  bool EachHeard(F f) const;

  TWindowKeys& bottom;
  std::vector<TKeyHandler*> handlers;  // the top last
};
