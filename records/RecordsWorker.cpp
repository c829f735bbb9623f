#include "records/RecordsWorker.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {

// The page carries its memory files on to the browser's storage (its
// records module, web/storage.js), soon and off the frame.
void Persist() {
  EM_ASM({
    if (Module.zephraPersistRecords) Module.zephraPersistRecords();
  });
}

}  // namespace
#endif

TRecordsWorker::TRecordsWorker() {
#ifndef __EMSCRIPTEN__
  thread = std::thread([this] { Loop(); });
#endif
}

TRecordsWorker::~TRecordsWorker() {
#ifdef __EMSCRIPTEN__
  RunHere();
#else
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  thread.join();
#endif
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
#ifdef __EMSCRIPTEN__
  std::unique_lock<std::mutex> lock(mutex);
  bool ran = false;
  while (RunOne(lock)) ran = true;
  lock.unlock();
  if (ran) Persist();
#endif
}

void TRecordsWorker::Drain() {
#ifdef __EMSCRIPTEN__
  RunHere();
#else
  std::unique_lock<std::mutex> lock(mutex);
  idle.wait(lock, [this] { return jobs.empty() && !busy; });
#endif
}
