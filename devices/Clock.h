// Where the frame timer's clock readings come from: the wall clock when
// playing, a simulated one in headless runs, the recorded ticks in replays.
// The game cannot tell them apart.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

class TDXDraw;

// Where the clocks read the time and sleep: the system's steady clock, or a
// simulated one in tests.
class TWallTime {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  virtual ~TWallTime() = default;
  virtual TTime Now() = 0;
  virtual void SleepUntil(TTime t) = 0;
};
TWallTime& SystemWallTime();

class TClockSource {
 public:
  virtual ~TClockSource() = default;
  // The reading the timer is enabled at.
  virtual std::uint64_t Start() = 0;
  // The next reading to hand the timer, whose next tick is due at due;
  // nothing once the source has run out.
  virtual std::optional<std::uint64_t> Next(std::uint64_t due) = 0;
  // Waits until the tick due is due, where the clock is the wall clock, so
  // that what the window has for the tick can be handled just before it.
  virtual void WaitFor(std::uint64_t due) { (void)due; }
  // The frame handler does nothing with the ticks before the reading
  // frameDue: a clock that sleeps may sleep until then and hand the ticks
  // it slept through over back to back (Behind says so), each at its own
  // reading, so that the handler, its rate and a recording see the ticks
  // they would have seen one a millisecond.
  virtual void Expect(std::uint64_t frameDue) { (void)frameDue; }
  // The last reading handed out was a tick slept through: the next one is
  // due at once.
  virtual bool Behind() const { return false; }
  // Holds the clock still, as while the game is paused or its window is
  // made anew; once let go it goes on from where it stood, so that the game
  // sees no time pass. Holds nest. A clock that moves only when asked (a
  // simulated one, a replay's) has nothing to hold.
  virtual void Hold() {}
  virtual void Release() {}
};

// Ticks of a fixed length, from 0: one game frame each at 16 ms.
class TSimulatedClock : public TClockSource {
 public:
  explicit TSimulatedClock(int stepMs = 16) : step(static_cast<std::uint64_t>(stepMs)) {}
  std::uint64_t Start() override { return now = 0; }
  std::optional<std::uint64_t> Next(std::uint64_t) override { return now += step; }

 private:
  std::uint64_t step;
  std::uint64_t now = 0;
};

// The wall clock in whole milliseconds from its start, less the time it
// was held.
class TWallClock : public TClockSource {
 public:
  explicit TWallClock(TWallTime& time = SystemWallTime()) : time(time), start(time.Now()) {}
  void Hold() override;
  void Release() override;
  bool Held() const { return holds > 0; }

 protected:
  using Steady = std::chrono::steady_clock;
  std::uint64_t Now() const;
  // When the clock reads ms (not held).
  Steady::time_point When(std::uint64_t ms) const;
  // Leaves out a stretch of time, as if the clock had been held through it.
  void Skip(Steady::duration d) { heldFor += d; }

  TWallTime& time;

 private:
  Steady::time_point start;
  Steady::duration heldFor{};  // all the time it stood still
  Steady::time_point heldSince;
  int holds = 0;
};

// The wall clock as a program with a loop of its own reads it. Waiting for
// a due tick sleeps until it is due, as precisely as the system sleeps,
// rather than spinning a core; told when the next frame is due, it sleeps
// until then, once a frame rather than once a millisecond, and hands over
// the millisecond ticks it slept through one by one.
class TLiveClock : public TWallClock {
 public:
  using TWallClock::TWallClock;
  std::uint64_t Start() override { return Now(); }
  std::optional<std::uint64_t> Next(std::uint64_t due) override;
  void WaitFor(std::uint64_t due) override;
  void Expect(std::uint64_t frameDue) override { expected = frameDue; }
  bool Behind() const override { return behind; }

 private:
  std::uint64_t expected = 0;
  bool behind = false;
};

// The wall clock as it stands, never waited on: a browser reads it once an
// animation frame, and the frame timer's lag carries the time between. Held
// (the page paused or hidden), it stands at the reading it last gave, and
// once let go it goes on from there: the page neither catches up on the time
// it was away nor plays out, after it comes back, the part of a frame that
// was under way when it was paused.
class TFrameClock : public TWallClock {
 public:
  std::uint64_t Start() override { return Read(); }
  std::optional<std::uint64_t> Next(std::uint64_t) override { return Held() ? last : Read(); }
  void Hold() override {
    if (!Held()) Skip(time.Now() - lastAt);
    TWallClock::Hold();
  }

 private:
  std::uint64_t Read() {
    lastAt = time.Now();
    return last = Now();
  }

  std::uint64_t last = 0;
  Steady::time_point lastAt = time.Now();
};

// One game step for each refresh of the screen, as emulators "sync to
// refresh": every reading is 16 ms after the one before, whatever the wall
// clock says, so that each refresh shows one step more and none shows two;
// the game runs at the screen's pace (on a 60 Hz screen, 96 % of its own
// 62.5). Where presenting a picture waits for the refresh, a reading is due
// as soon as the last picture is presented; where it does not, or when no
// picture was presented (minimised, paused), one refresh after the last.
// Time lost to a stall is not caught up. The ticks it hands out (16 ms each)
// are what a recording keeps, so replays stay exact.
class TRefreshClock : public TClockSource {
 public:
  // display: whose flips show that a picture was presented.
  TRefreshClock(const TDXDraw& display, bool presentWaits, double refreshHz,
                TWallTime& time = SystemWallTime());
  std::uint64_t Start() override;
  std::optional<std::uint64_t> Next(std::uint64_t due) override;
  void WaitFor(std::uint64_t due) override;

 private:
  const TDXDraw& display;
  bool presentWaits;
  std::chrono::nanoseconds period;
  TWallTime& time;
  TWallTime::TTime lastRefresh;
  std::uint64_t flipsSeen = 0;
  std::uint64_t now = 0;
  bool waited = false;
};
