// The thread pool: a thread that has finished a job parks on a condition
// variable of its own until it is lent again; threads are started only when
// no parked one is left, so a process starts as many as it ever used at
// once.
//
// The pool is never destroyed. exit() then runs with its threads parked,
// touching nothing but the pool's own memory, which stays. Joining them at
// exit instead would hang when exit() came while a crew worked, and a crew
// made in a static destructor after that would find no pool.
//
// Fork: the child has only the thread that forked. Parked threads are ended
// before a fork, so that a process that has used crews and forks while no
// loan is out forks single-threaded (the thread sanitizer wants no threads
// started after a fork of several); the child forgets threads lent then,
// which live only in the parent.
#include "base/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Member {
  std::thread thread;
  std::condition_variable wake;
  void (*job)(void*) = nullptr;  // set while lent and not yet taken up
  void* arg = nullptr;
  ThreadLoan* loan = nullptr;
  bool leave = false;
};

struct Pool {
  std::mutex lock;
  std::vector<std::unique_ptr<Member>> members;  // every thread of this process's pool
  std::vector<Member*> parked;
};

Pool* the_pool = nullptr;

}  // namespace

// Under the pool's lock. Notified under it: once it is released the loan
// may be gone.
void thread_parked(ThreadLoan* loan) {
  if (--loan->out_ == 0) loan->back_.notify_all();
}

namespace {

void serve(Member* m) {
  Pool& pool = *the_pool;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    m->wake.wait(hold, [&] { return m->job || m->leave; });
    if (m->leave) return;
    void (*const job)(void*) = m->job;
    void* const arg = m->arg;
    m->job = nullptr;
    hold.unlock();
    job(arg);
    hold.lock();
    pool.parked.push_back(m);
    thread_parked(m->loan);
  }
}

// Parked threads leave and are joined; the lock is then held across the
// fork, so that the child finds the pool's records whole.
void before_fork() {
  Pool& pool = *the_pool;
  std::vector<std::unique_ptr<Member>> leaving;
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    for (Member* m : pool.parked) {
      m->leave = true;
      m->wake.notify_one();
      for (std::unique_ptr<Member>& own : pool.members)
        if (own.get() == m) leaving.push_back(std::move(own));
    }
    pool.parked.clear();
    pool.members.erase(std::remove(pool.members.begin(), pool.members.end(), nullptr),
                       pool.members.end());
  }
  for (std::unique_ptr<Member>& m : leaving) m->thread.join();
  pool.lock.lock();
}

void after_fork_in_parent() { the_pool->lock.unlock(); }

// A lent thread that parked while the parked ones were being joined is not
// in the child; nor is one still lent, whose record stays untouched.
void after_fork_in_child() {
  the_pool->parked.clear();
  the_pool->lock.unlock();
}

Pool& pool() {
  static const bool made = [] {
    the_pool = new Pool;
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    return true;
  }();
  (void)made;
  return *the_pool;
}

}  // namespace

ThreadLoan::ThreadLoan(int count, void (*job)(void*), void* arg) {
  if (count <= 0) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  // Woken under the lock: a thread woken after it would be free to park
  // again and, before a fork, to be ended while still being woken.
  for (; threads_ < count && !p.parked.empty(); threads_++) {
    Member* m = p.parked.back();
    p.parked.pop_back();
    m->job = job, m->arg = arg, m->loan = this;
    m->wake.notify_one();
  }
  for (; threads_ < count; threads_++) {
    std::unique_ptr<Member> m(new Member);
    m->job = job, m->arg = arg, m->loan = this;
    try {
      m->thread = std::thread(serve, m.get());
    } catch (const std::system_error&) {
      break;
    }
    p.members.push_back(std::move(m));
  }
  out_ = threads_;
}

// Threads that have not taken up the job yet are taken back: the job is
// over before it reached them, and waiting for the system to run them would
// cost the lender their wake-ups, which a loaded system delays.
ThreadLoan::~ThreadLoan() {
  if (threads_ == 0) return;
  Pool& pool = *the_pool;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (const std::unique_ptr<Member>& m : pool.members)
    if (m->loan == this && m->job) {
      m->job = nullptr;
      pool.parked.push_back(m.get());
      out_--;
    }
  back_.wait(hold, [&] { return out_ == 0; });
}
