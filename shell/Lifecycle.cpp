#include "shell/Lifecycle.h"

#include <algorithm>

#include "sprites/GameContext.h"

TGameListener::~TGameListener() { Follow(nullptr); }

void TGameListener::Follow(TLifecycle* lifecycle) {
  if (followed == lifecycle) return;
  if (followed) std::erase(followed->listeners, this);
  followed = lifecycle;
  if (followed) followed->listeners.push_back(this);
}

TGamePhase TGameListener::Phase() const { return followed ? followed->Phase() : TGamePhase::Between; }

TLifecycle::~TLifecycle() {
  for (TGameListener* l : listeners) l->followed = nullptr;
}

TGamePhase TLifecycle::Phase() const {
  return GameState == gsTitle ? TGamePhase::Title : GameState == gsPlay ? TGamePhase::Play : TGamePhase::Between;
}

// A listener may follow another lifecycle, or go, while it hears: each hears
// who still listens when their turn comes.
template <class F>
void TLifecycle::Tell(F f) {
  const std::vector<TGameListener*> now = listeners;
  for (TGameListener* l : now)
    if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
}

void TLifecycle::FrameEnded() {
  const TGamePhase was = phase, is = Phase();
  phase = is;
  if (was == TGamePhase::Play) ++frames;
  if (was == TGamePhase::Play && is != TGamePhase::Play) {
    const TGameEnd end{Score, frames};
    Tell([&](TGameListener& l) { l.GameEnded(end); });
  }
  if (was != TGamePhase::Title && is == TGamePhase::Title) Tell([](TGameListener& l) { l.TitleShown(); });
  if (was != TGamePhase::Play && is == TGamePhase::Play) {
    frames = 1;
    Tell([](TGameListener& l) { l.GameStarted(); });
  }
  Tell([](TGameListener& l) { l.FramePlayed(); });
}
