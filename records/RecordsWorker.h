// The one worker that writes the player's records: every write, sync and
// rename of them is a job run here, one after another in the order posted,
// on a thread of its own, so that the game's thread never waits on a disk
// (a USB stick, a busy laptop disk, a network home).
//
// Where there are no threads (the page), its jobs run from the loop's idle
// passes instead (RunHere), and each batch done is told (the page then
// carries its memory files on to the browser's storage, off the frame).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Where the worker runs: on a thread of its own, or in the loop's idle
// passes, with what to do after each batch of jobs done there.
struct TWorkerPlace {
  bool OwnThread = true;
  std::function<void()> AfterJobs;
};

class TRecordsWorker {
 public:
  using TJob = std::function<void()>;

  explicit TRecordsWorker(TWorkerPlace place = {});
  // Every job posted is run before it goes.
  ~TRecordsWorker();
  TRecordsWorker(const TRecordsWorker&) = delete;
  TRecordsWorker& operator=(const TRecordsWorker&) = delete;

  void Post(TJob job);
  // Where there is no thread, runs the jobs posted; elsewhere nothing.
  void RunHere();
  // Returns once every job posted so far has run.
  void Drain();

 private:
  void Loop();
  bool RunOne(std::unique_lock<std::mutex>& lock);

  TWorkerPlace place;
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<TJob> jobs;
  bool busy = false;
  bool stopping = false;
  std::thread thread;
};
