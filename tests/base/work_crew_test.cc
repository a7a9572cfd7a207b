// The work crew runs every task of every job once, whatever its size, and
// hands the caller each task's end in order, also with crews made at once
// on several threads, from a crew's tasks, and in a forked child; the run's
// thread count comes from MTF_THREADS when that holds a usable number.
#include "base/work_crew.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/mtfexit.h"

TEST(WorkCrew, EveryTaskOfEveryJobRunsOnce) {
  for (const int members : {1, 2, 8}) {
    SCOPED_TRACE(members);
    WorkCrew crew(members);
    // Jobs follow one another closely, so a helper still leaving one job
    // meets the next being set up.
    for (int job = 0; job < 200; job++) {
      const size_t count = (size_t)(job % 5 == 0 ? 0 : job % 7 == 0 ? 1 : job * 13 % 301);
      std::vector<std::atomic<int>> runs(count);
      for (std::atomic<int>& r : runs) r = 0;
      crew.run(count, [&](size_t i) { runs[i]++; });
      for (size_t i = 0; i < count; i++) ASSERT_EQ(runs[i].load(), 1) << "job " << job << ", task " << i;
    }
  }
}

TEST(WorkCrew, DoneFollowsEveryTaskInAscendingOrderOnTheCaller) {
  for (const int members : {1, 6}) {
    SCOPED_TRACE(members);
    WorkCrew crew(members);
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{500}}) {
      std::vector<std::atomic<int>> ended(count);
      for (std::atomic<int>& e : ended) e = 0;
      std::vector<size_t> order;
      bool on_caller = true;
      const std::thread::id caller = std::this_thread::get_id();
      crew.run(
          count,
          [&](size_t i) {
            // Later tasks take longer now and then, so they end out of order.
            if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
            ended[i] = 1;
          },
          [&](size_t i) {
            ASSERT_EQ(ended[i].load(), 1) << i;
            on_caller = on_caller && std::this_thread::get_id() == caller;
            order.push_back(i);
          });
      ASSERT_EQ(order.size(), count);
      for (size_t i = 0; i < count; i++) EXPECT_EQ(order[i], i);
      EXPECT_TRUE(on_caller);
    }
  }
}

// A run's end raised in a task on a helper thread, in a task on a crew of
// one, or in done reaches the caller's thread; tasks not yet begun are not
// run, and the crew serves its next job whole.
TEST(WorkCrew, AnEndInATaskOrInDoneReachesTheCallerAndStopsTheJob) {
  const size_t count = 400;
  struct Case {
    const char* what;
    int members;
    bool in_done;
  };
  for (const Case& c : {Case{"task on a helper", 4, false}, Case{"task, crew of one", 1, false},
                        Case{"done", 4, true}}) {
    SCOPED_TRACE(c.what);
    WorkCrew crew(c.members);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> thrown{false};
    std::atomic<size_t> begun{0};
    std::vector<size_t> done_for;
    const auto task = [&](size_t i) {
      begun++;
      // Tasks that take a while leave most of the job unbegun when done ends it.
      if (c.in_done) return std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (c.members == 1 || std::this_thread::get_id() != caller) {
        if (c.members == 1 && i < 3) return;
        thrown = true;
        throw ProgramEnd(7);
      }
      // The caller's tasks wait for a helper's end, so a helper is sure to
      // throw, and then take long enough for the end to reach the crew.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!thrown && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto done = [&](size_t i) {
      done_for.push_back(i);
      if (c.in_done && i == 5) throw ProgramEnd(7);
    };
    int status = 0;
    try {
      crew.run(count, task, done);
    } catch (const ProgramEnd& end) {
      status = end.status();
    }
    EXPECT_EQ(status, 7);
    EXPECT_LT(begun.load(), count);
    if (c.in_done) {
      EXPECT_EQ(done_for, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    } else if (c.members == 1) {
      EXPECT_EQ(done_for, (std::vector<size_t>{0, 1, 2}));
    }
    std::vector<std::atomic<int>> runs(count);
    for (std::atomic<int>& r : runs) r = 0;
    crew.run(count, [&](size_t i) { runs[i]++; });
    for (size_t i = 0; i < count; i++) ASSERT_EQ(runs[i].load(), 1) << i;
  }
}

TEST(ThreadCount, TakesAUsableNumberFromTheEnvironment) {
  const int cores = (int)std::thread::hardware_concurrency();
  const int fallback = cores > 0 ? std::min(cores, 256) : 1;
  struct Case {
    const char* value;
    int want;
  };
  for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{"256", 256}, Case{"0", fallback},
                        Case{"257", fallback}, Case{"4x", fallback}, Case{"", fallback},
                        Case{"-2", fallback}}) {
    SCOPED_TRACE(c.value);
    setenv("MTF_THREADS", c.value, 1);
    EXPECT_EQ(thread_count(), c.want);
  }
  unsetenv("MTF_THREADS");
  EXPECT_EQ(thread_count(), fallback);
}

namespace {

// Runs body in a child process, which ends with body's status through
// exit(), and returns that status: -1 when the child ended otherwise or
// did not end within 30 s (a hang).
int status_of_child(const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) exit(body());
  for (int waited_ms = 0; waited_ms < 30000; waited_ms += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// The most tasks of one job of `count` tasks seen running at once on a crew
// of `members`, each task sleeping a millisecond.
int most_at_once(int members, size_t count) {
  WorkCrew crew(members);
  std::atomic<int> inside{0}, most{0};
  crew.run(count, [&](size_t) {
    const int now = ++inside;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inside--;
  });
  return most;
}

}  // namespace

TEST(WorkCrew, TasksRunOnSeveralThreads) { EXPECT_GT(most_at_once(4, 64), 1); }

TEST(WorkCrew, CrewsMadeAtOnceAndFromTasksRunEveryTaskOnce) {
  // Four threads make crews one after another, and some of those crews'
  // tasks make crews of their own, so that threads go back to the pool
  // and are lent again while others are being lent.
  std::atomic<long> runs{0}, wanted{0};
  std::vector<std::thread> makers;
  for (int t = 0; t < 4; t++)
    makers.emplace_back([&, t] {
      for (int k = 0; k < 40; k++) {
        WorkCrew crew(1 + (t + k) % 4);
        const size_t count = (size_t)(k % 9);
        wanted += (long)count;
        crew.run(count, [&](size_t i) {
          runs++;
          // Long enough for the helpers to wake and take tasks too.
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          if (i % 3 != 1) return;
          WorkCrew inner(3);
          wanted += 5;
          inner.run(5, [&](size_t) { runs++; });
        });
      }
    });
  for (std::thread& m : makers) m.join();
  EXPECT_EQ(runs.load(), wanted.load());
}

TEST(WorkCrew, AChildForkedAfterCrewsMakesItsOwnAndEndsWithThreadsParked) {
  ASSERT_GT(most_at_once(4, 64), 1);  // the pool now holds parked threads
  // The child's crew must not count on the parent's threads, and exit()
  // must end it with its own parked (no hang, no sanitizer report).
  EXPECT_EQ(status_of_child([] { return most_at_once(4, 64) > 1 ? 0 : 3; }), 0);
  EXPECT_GT(most_at_once(4, 64), 1);
}

TEST(WorkCrew, AChildForkedWhileACrewWorksOnAnotherThreadMakesItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer refuses threads started after a fork of several";
#endif
  std::atomic<bool> forked{false};
  std::thread other([&] {
    WorkCrew crew(4);
    crew.run(8, [&](size_t) {
      while (!forked) std::this_thread::yield();
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the crew at work
  // The other thread's memory, held on a stack the child has not got, would
  // look leaked to the leak checker at exit(): this child ends with _exit.
  const int status = status_of_child([] {
    _exit(most_at_once(4, 64) > 1 ? 0 : 3);
    return 0;
  });
  forked = true;
  other.join();
  EXPECT_EQ(status, 0);
}
