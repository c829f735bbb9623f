#include "records/RecordsWorker.h"

#include <utility>

TRecordsWorker::TRecordsWorker(TWorkerPlace where) : place(std::move(where)) {
  if (place.OwnThread) thread = std::thread([this] { Loop(); });
}

TRecordsWorker::~TRecordsWorker() {
  if (!place.OwnThread) {
    RunHere();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  thread.join();
}

void TRecordsWorker::Post(TJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(std::move(job));
  }
  wake.notify_one();
}

bool TRecordsWorker::RunOne(std::unique_lock<std::mutex>& lock) {
  if (jobs.empty()) return false;
  TJob job = std::move(jobs.front());
  jobs.pop_front();
  busy = true;
  lock.unlock();
  job();
  lock.lock();
  busy = false;
  return true;
}

void TRecordsWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return stopping || !jobs.empty(); });
    // What was posted before the end is still written.
    while (RunOne(lock)) {
    }
    idle.notify_all();
    if (stopping) return;
  }
}

void TRecordsWorker::RunHere() {
  if (place.OwnThread) return;
  std::unique_lock<std::mutex> lock(mutex);
  bool ran = false;
  while (RunOne(lock)) ran = true;
  lock.unlock();
  if (ran && place.AfterJobs) place.AfterJobs();
}

void TRecordsWorker::Drain() {
  if (!place.OwnThread) {
    RunHere();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex);
  idle.wait(lock, [this] { return jobs.empty() && !busy; });
}
