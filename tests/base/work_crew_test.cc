// The work crew runs every task of every job once, whatever its size, and
// hands the caller each task's end in order; the run's thread count comes from MTF_THREADS when that holds a usable
// number.
#include "base/work_crew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

TEST(WorkCrew, TasksRunOnSeveralThreads) {
  WorkCrew crew(4);
  std::atomic<int> inside{0}, most{0};
  crew.run(64, [&](size_t) {
    const int now = ++inside;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inside--;
  });
  EXPECT_GT(most.load(), 1);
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
