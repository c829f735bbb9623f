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
  // While it asks for TKeySet::Menu: each press as it came, and the text
  // typed. A finger on the window, from 0 to 1 across it, at any time: true
  // when it took it (a finger on its buttons), false leaves it to those
  // below and to the touch steering.
  virtual bool TakeRaw(const TRawPress&) { return false; }
  virtual bool TakeText(const std::string&) { return false; }
  virtual bool TakeFinger(const TFingerEvent&) { return false; }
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
  void Finger(const TFingerEvent& finger) override;
  void Raw(const TRawPress& press) override;
  void Typed(const std::string& text) override;

 private:
  template <class F>
  bool EachHeard(F f) const;

  TWindowKeys& bottom;
  std::vector<TKeyHandler*> handlers;  // the top last
};
