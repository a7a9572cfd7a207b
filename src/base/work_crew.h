// A crew of threads kept for a stage that hands out many small jobs, so
// that each job costs a wake-up, not a thread start; and the thread count
// of a run. The crew's helpers are borrowed from the process's thread pool
// and go back to it when the crew ends, so a crew costs wake-ups too.
// Crews may be made on several threads at once and from a crew's tasks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "base/thread_pool.h"

// Threads for this run: the environment variable MTF_THREADS when it holds a
// whole number from 1 to 256, otherwise the processor count.
int thread_count();

class WorkCrew {
 public:
  // A crew of `members` threads in all, the caller counted among them; fewer
  // when the system will not start more. Ending it waits until every helper
  // is back in the pool.
  explicit WorkCrew(int members);
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  // Runs task(i) for every i in 0 .. count - 1 on the crew and the caller,
  // in no set order, and returns when all have ended. When done is given,
  // the caller also calls done(i) for every i in ascending order, as soon
  // as task(i) has ended, while later tasks may still run: results can be
  // used in order without waiting for the last. A task or done that
  // throws (a stage's mtfexit among them) stops the job: tasks not yet
  // begun are not run, done is called no more, and once the tasks under way
  // have ended the caller rethrows the first exception on its own thread.
  void run(size_t count, const std::function<void(size_t)>& task,
           const std::function<void(size_t)>& done = nullptr);

 private:
  static void serve_crew(void* crew);
  void serve();
  void take_tasks();
  void run_task(size_t i);
  void keep_failure();

  std::mutex lock_;
  std::condition_variable wake_, finished_;
  const std::function<void(size_t)>* task_ = nullptr;  // the job being run
  size_t count_ = 0;                                   // its tasks
  std::atomic<size_t> next_{0};                        // next task to take
  std::atomic<bool>* ended_ = nullptr;                 // per task: it has ended
  std::exception_ptr failure_;       // the job's first exception, guarded by lock_
  std::atomic<bool> failed_{false};  // failure_ is set: read without the lock
  unsigned job_ = 0;  // number of the latest job; a helper waits for it to change
  int active_ = 0;    // helpers inside take_tasks()
  bool closing_ = false;
  const int members_;
  // Lent at the first job of several tasks, so that a helper's first
  // wake-up finds work; last, so that its end, which waits for the helpers
  // to park, comes before the rest of the crew goes.
  std::optional<ThreadLoan> helpers_;
};
