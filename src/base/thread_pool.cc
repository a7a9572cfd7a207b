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

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A thread of the pool. Its own lock guards what it is given, so that
// threads woken together do not queue for one lock; which threads are
// parked, and the loan, are the pool's to guard. Records are kept for the
// process's life, also of threads ended before a fork: a lender may then
// wake a thread after letting go of the pool's lock.
struct Member {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  void (*job)(void*) = nullptr;  // set while lent and not yet taken up
  void* arg = nullptr;
  bool leave = false;
  ThreadLoan* loan = nullptr;  // under the pool's lock
};

struct Pool {
  std::mutex lock;
  std::vector<std::unique_ptr<Member>> members;  // every thread started in this process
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
  for (;;) {
    void (*job)(void*);
    void* arg;
    {
      std::unique_lock<std::mutex> hold(m->lock);
      m->wake.wait(hold, [&] { return m->job || m->leave; });
      if (m->leave) return;
      job = m->job, arg = m->arg;
      m->job = nullptr;
    }
    job(arg);
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.parked.push_back(m);
    thread_parked(m->loan);
  }
}

// Gives a parked or new thread its job; under the pool's lock.
void give(Member* m, void (*job)(void*), void* arg, ThreadLoan* loan) {
  std::lock_guard<std::mutex> hold(m->lock);
  m->job = job, m->arg = arg;
  m->loan = loan;
}

// Parked threads leave and are joined; the lock is then held across the
// fork, so that the child finds the pool's records whole.
void before_fork() {
  Pool& pool = *the_pool;
  std::vector<Member*> leaving;
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    leaving.swap(pool.parked);
    for (Member* m : leaving) {
      std::lock_guard<std::mutex> own(m->lock);
      m->leave = true;
    }
  }
  for (Member* m : leaving) {
    m->wake.notify_one();
    m->thread.join();
  }
  pool.lock.lock();
}

void after_fork_in_parent() { the_pool->lock.unlock(); }

// No thread but this one is in the child: a thread parked while the
// parked ones were being joined, or one lent, lives in the parent only. A
// loan of the child may come to lie where one of the parent's lay, so no
// record points to a loan any longer.
void after_fork_in_child() {
  for (const std::unique_ptr<Member>& m : the_pool->members) m->loan = nullptr;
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

// The threads are woken once the pool's lock is let go, so that they need
// not wait for it.
ThreadLoan::ThreadLoan(int count, void (*job)(void*), void* arg) {
  if (count <= 0) return;
  Pool& p = pool();
  std::vector<Member*> woken;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    for (; threads_ < count && !p.parked.empty(); threads_++) {
      woken.push_back(p.parked.back());
      p.parked.pop_back();
      give(woken.back(), job, arg, this);
    }
    for (; threads_ < count; threads_++) {
      std::unique_ptr<Member> m(new Member);
      give(m.get(), job, arg, this);
      try {
        m->thread = std::thread(serve, m.get());
      } catch (const std::system_error&) {
        break;
      }
      p.members.push_back(std::move(m));
    }
    out_ = threads_;
  }
  for (Member* m : woken) m->wake.notify_one();
}

// Threads that have not taken up the job yet are taken back: the job is
// over before it reached them, and waiting for the system to run them would
// cost the lender their wake-ups, which a loaded system delays.
ThreadLoan::~ThreadLoan() {
  if (threads_ == 0) return;
  Pool& pool = *the_pool;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (const std::unique_ptr<Member>& m : pool.members) {
    if (m->loan != this) continue;
    std::lock_guard<std::mutex> own(m->lock);
    if (!m->job) continue;
    m->job = nullptr;
    pool.parked.push_back(m.get());
    out_--;
  }
  back_.wait(hold, [&] { return out_ == 0; });
}
