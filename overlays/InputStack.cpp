#include "overlays/InputStack.h"

#include <algorithm>

void TInputStack::Push(TKeyHandler& handler) {
  Remove(handler);
  handlers.push_back(&handler);
}

void TInputStack::Remove(TKeyHandler& handler) { std::erase(handlers, &handler); }

// The handlers that hear now, top first, until f says stop.
template <class F>
bool TInputStack::EachHeard(F f) const {
  const std::vector<TKeyHandler*> now = handlers;  // a handler may go as it takes a key
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (f(**it)) return true;
    if ((*it)->Covers()) break;
  }
  return false;
}

void TInputStack::Pressed(TWindowKey key) {
  if (!EachHeard([key](TKeyHandler& h) { return h.Take(key); })) bottom.Pressed(key);
}

TKeySet TInputStack::Keys() const {
  TKeySet set = bottom.Keys();
  EachHeard([&set](const TKeyHandler& h) {
    if (h.Keys() == TKeySet::Play) return false;
    set = h.Keys();
    return true;
  });
  return set;
}

void TInputStack::Finger(const TFingerEvent& finger) {
  if (!EachHeard([&finger](TKeyHandler& h) { return h.TakeFinger(finger); })) bottom.Finger(finger);
}

void TInputStack::Raw(const TRawPress& press) {
  EachHeard([&press](TKeyHandler& h) { return h.TakeRaw(press); });
}

void TInputStack::Typed(const std::string& text) {
  EachHeard([&text](TKeyHandler& h) { return h.TakeText(text); });
}
