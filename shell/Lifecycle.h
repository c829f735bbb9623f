// What the form tells the rooms around the game of its lifecycle: the title
// shown, a game started, a game ended (with its score and length), a frame
// played. The rooms listen rather than read the game's state each frame and
// guess at its edges. The form announces after the frame's own work, so
// hearing never changes what the game does.
#pragma once

#include <cstdint>
#include <vector>

// Where the game stands: on its title, in play, or between the two (a game
// just ended, or a form just made, on its way to the title).
enum class TGamePhase { Between, Title, Play };

struct TGameEnd {
  std::int32_t Score = 0;
  // The game's length in game frames, from the title frame that started it
  // to the one in which it ended, both counted.
  std::uint64_t Frames = 0;
};

class TLifecycle;

class TGameListener {
 public:
  TGameListener() = default;
  virtual ~TGameListener();
  TGameListener(const TGameListener&) = delete;
  TGameListener& operator=(const TGameListener&) = delete;

  // Hears lifecycle from now on (nil: none), and no longer the one before.
  // A lifecycle that goes lets go of its listeners.
  void Follow(TLifecycle* lifecycle);
  const TLifecycle* Followed() const { return followed; }
  // Where the game followed stands; between, following none.
  TGamePhase Phase() const;

  // After the frame whose work they tell of, in the order below.
  virtual void GameEnded(const TGameEnd&) {}
  virtual void TitleShown() {}
  virtual void GameStarted() {}
  virtual void FramePlayed() {}

 private:
  friend class TLifecycle;
  TLifecycle* followed = nullptr;
};

class TLifecycle {
 public:
  TLifecycle() = default;
  ~TLifecycle();
  TLifecycle(const TLifecycle&) = delete;
  TLifecycle& operator=(const TLifecycle&) = delete;

  // Where the game stands now, mid-frame too (a ship lost in this frame's
  // move is between already).
  TGamePhase Phase() const;
  // The frames of the game under way so far; 0 between games.
  std::uint64_t GameFrames() const { return phase == TGamePhase::Play ? frames : 0; }

  // The form's: a game frame has ended. Announces what changed since the
  // frame before, then the frame.
  void FrameEnded();

 private:
  friend class TGameListener;
  template <class F>
  void Tell(F f);

  std::vector<TGameListener*> listeners;
  TGamePhase phase = TGamePhase::Between;  // as last announced
  std::uint64_t frames = 0;
};
