// The process's pool of parked threads, from which every work crew borrows
// its helpers: a crew then costs wake-ups, not thread starts and ends.
#pragma once

#include <condition_variable>

// Threads of the pool lent for one job: each runs job(arg) once, and parks
// again when it returns; one that has not begun it when the loan ends never
// does. Ending the loan waits until every one is parked again, so the
// job's memory may go then.
class ThreadLoan {
 public:
  // Up to `count` threads: parked ones woken, more started when too few
  // are parked; fewer when the system will not start more.
  ThreadLoan(int count, void (*job)(void*), void* arg);
  ~ThreadLoan();
  ThreadLoan(const ThreadLoan&) = delete;
  ThreadLoan& operator=(const ThreadLoan&) = delete;

  int threads() const { return threads_; }

 private:
  friend void thread_parked(ThreadLoan* loan);
  int threads_ = 0;
  int out_ = 0;  // threads not parked again yet, counted under the pool's lock
  std::condition_variable back_;
};
