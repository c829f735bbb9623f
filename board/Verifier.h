// Checking replays away from the server: each one is played by a child
// process of its own (this program again, in its verify mode), with limits
// on its processor time, memory and the files it may write, and a time
// limit of the board's own. A game that crashes or outlasts the limits
// takes its child with it, never the server.
//
// The checks run in a pool of bounded size with a bounded queue: when the
// queue is full, a new replay is turned away at once (the server answers
// 503) rather than slowing everything else down.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/Verify.h"

// The pool is full: the replay was not checked.
struct TBusy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TVerifier {
 public:
  virtual ~TVerifier() = default;
  // Blocks until the replay is checked; throws TBusy when the pool's queue
  // is full.
  virtual TVerdict Verify(const std::string& text) = 0;
};

struct TChildLimits {
  int CpuSeconds = 30;
  std::uint64_t MemoryBytes = 1ull << 30;  // address space
  int WallSeconds = 60;
};

class TChildVerifier final : public TVerifier {
 public:
  // command: the program and its arguments that read a replay on standard
  // input and write WriteVerdict's text on standard output.
  TChildVerifier(std::vector<std::string> command, TChildLimits limits, int workers, int queue);
  TVerdict Verify(const std::string& text) override;

  // Checks under way and waiting, for the server's own page of figures.
  int Running() const;
  int Waiting() const;

 private:
  TVerdict RunChild(const std::string& text) const;

  const std::vector<std::string> command;
  const TChildLimits limits;
  const int workers, queue;
  mutable std::mutex mutex;
  std::condition_variable free;
  int running = 0, waiting = 0;
};

// In this process, one at a time (the game's state is the process's own):
// for the tests and the fuzzers.
class TInProcessVerifier final : public TVerifier {
 public:
  explicit TInProcessVerifier(TBoardLimits limits = {}) : limits(limits) {}
  TVerdict Verify(const std::string& text) override;

 private:
  TBoardLimits limits;
  std::mutex mutex;
};

// The verify mode of the program: reads a replay on standard input (no more
// than the limit and a byte), writes the verdict on standard output.
// Returns the exit status.
int VerifyChildMain(const TBoardLimits& limits = {});
