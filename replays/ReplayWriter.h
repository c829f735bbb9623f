// A replay file written while the run goes on (--record), so that a crash,
// a kill or a power cut loses at most about the last second of it: the head
// is written when the file is made, then the ticks gather for a second of
// the wall clock at most (ReplayBatch.h) and are appended as whole lines,
// each batch sent on to the disk by the file's own thread. What is on disk
// at any moment is a replay that plays the run up to its last line. (The
// kept games go through the player's records, records/Records.h.)
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "devices/Platform.h"
#include "replays/Replay.h"
#include "replays/ReplayBatch.h"

class TReplayWriter {
 public:
  using TClock = TReplayBatch::TClock;
  using TNow = TReplayBatch::TNow;
  static constexpr auto WriteEvery = TReplayBatch::Every;

  // Makes the file at path (only a new one when exclusive) and writes the
  // head of replay, with its runs if it has any. Throws std::runtime_error
  // "PATH: why" when it cannot. now reads the wall clock (tests give their
  // own).
  TReplayWriter(const std::string& path, const TReplay& head, bool exclusive, TNow now = {});
  ~TReplayWriter();
  TReplayWriter(const TReplayWriter&) = delete;
  TReplayWriter& operator=(const TReplayWriter&) = delete;

  // One tick, with the states the game polled at it.
  void Add(int lag, TDXInputStates states);
  // Writes what has gathered once it is due; the loop calls it while the
  // game stands still (paused, minimised), when no tick comes to do it.
  void Idle();
  // Writes the rest, waits until it is on the disk and closes the file.
  // Throws std::runtime_error "PATH: why" when that, or an earlier write,
  // failed.
  void Close();

  const std::string& Path() const { return path; }
  // The lines not written yet (the growing run among them): with what the
  // file holds, the whole replay so far.
  std::string Unwritten() const { return batch.Unwritten(); }
  // A write failed: nothing more is written; Close throws the reason.
  bool Failed() const { return !error.empty(); }
  std::string Error() const { return path + ": " + error; }

 private:
  void Write(const std::string& lines);

  std::string path;
  TReplayBatch batch;
  TAppendFile file;
  std::string error;
};
