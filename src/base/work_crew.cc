// The work crew: helpers sleep on a condition variable between jobs and take
// the tasks of a job from a shared counter, as the caller does; when the
// crew ends they go back to the thread pool.
#include "base/work_crew.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

int thread_count() {
  const char* text = getenv("MTF_THREADS");
  if (text && *text) {
    char* end = nullptr;
    const long n = strtol(text, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 256) return (int)n;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? (int)std::min(cores, 256u) : 1;
}

WorkCrew::WorkCrew(int members) : members_(members) {}

// The helpers leave; the loan's end then waits until they are parked.
WorkCrew::~WorkCrew() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  wake_.notify_all();
}

void WorkCrew::serve_crew(void* crew) { static_cast<WorkCrew*>(crew)->serve(); }

// The first exception of the job is kept for the caller; the counter is
// moved past the last task, so that no task begins after it.
void WorkCrew::keep_failure() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!failure_) failure_ = std::current_exception();
  failed_.store(true, std::memory_order_release);
  next_.store(count_);
  finished_.notify_all();
}

// One task, marked ended for the caller, who may be waiting for just that one.
void WorkCrew::run_task(size_t i) {
  try {
    (*task_)(i);
  } catch (...) {
    keep_failure();
  }
  ended_[i].store(true, std::memory_order_release);
  std::lock_guard<std::mutex> hold(lock_);
  finished_.notify_one();
}

// A helper's share: tasks taken from the shared counter.
void WorkCrew::take_tasks() {
  for (size_t i; (i = next_.fetch_add(1)) < count_;) run_task(i);
}

void WorkCrew::serve() {
  unsigned seen = 0;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return closing_ || job_ != seen; });
    if (closing_) return;
    seen = job_;
    active_++;
    hold.unlock();
    take_tasks();
    hold.lock();
    active_--;
    finished_.notify_one();
  }
}

// The caller never waits for a helper that has not woken yet: it takes
// tasks itself until none is left, then waits only for tasks taken. A job
// is set up only when no helper is inside take_tasks(), so none reads it
// half set.
void WorkCrew::run(size_t count, const std::function<void(size_t)>& task,
                   const std::function<void(size_t)>& done) {
  if (members_ <= 1 || (helpers_ && helpers_->threads() == 0) || count <= 1) {
    for (size_t i = 0; i < count; i++) {
      task(i);
      if (done) done(i);
    }
    return;
  }
  std::unique_ptr<std::atomic<bool>[]> ended(new std::atomic<bool>[count]);
  for (size_t i = 0; i < count; i++) ended[i].store(false, std::memory_order_relaxed);
  {
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return active_ == 0; });
    task_ = &task;
    count_ = count;
    ended_ = ended.get();
    next_ = 0;
    failed_.store(false, std::memory_order_relaxed);
    job_++;
  }
  // A smaller crew than asked for does the same work.
  if (helpers_)
    wake_.notify_all();
  else
    helpers_.emplace(members_ - 1, &WorkCrew::serve_crew, this);
  for (size_t in_order = 0; in_order < count;) {
    if (ended[in_order].load(std::memory_order_acquire)) {
      // A task that fails is marked ended after its failure is kept.
      if (failed_.load(std::memory_order_acquire)) break;
      try {
        if (done) done(in_order);
      } catch (...) {
        keep_failure();
        break;
      }
      in_order++;
      continue;
    }
    const size_t i = next_.fetch_add(1);
    if (i < count) {
      run_task(i);
      continue;
    }
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold,
                   [&] { return failure_ || ended[in_order].load(std::memory_order_acquire); });
    if (failure_) break;
  }
  // No helper may still read the job, its tasks or their marks when this
  // call returns or throws.
  std::unique_lock<std::mutex> hold(lock_);
  finished_.wait(hold, [&] { return active_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}
