// Allocation that ends the program: zero-filled room, and the end with the
// caller's message for a zero or overflowing size and a failed allocation.
#include "base/allocation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "support/program_end.h"

TEST(CallocOrEnd, GivesZeroFilledRoomAndGrowsItKeepingTheContent) {
  int* v = static_cast<int*>(calloc_or_end(100, sizeof(int), "unused\n"));
  for (int i = 0; i < 100; i++) ASSERT_EQ(v[i], 0);
  v[99] = 7;
  v = static_cast<int*>(realloc_or_end(v, 1000, sizeof(int), "unused\n"));
  EXPECT_EQ(v[99], 7);
  free(v);
}

TEST(CallocOrEnd, ZeroOrOverflowingSizesEndWithTheCallersMessage) {
  struct Case {
    size_t count, size;
  };
  for (const Case& c : {Case{0, 8}, Case{8, 0}, Case{SIZE_MAX / 2, 4}, Case{SIZE_MAX, SIZE_MAX}}) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    EXPECT_EXIT(exit_at_program_end(
                    [&] { calloc_or_end(c.count, c.size, "\nCan't allocate memory for X!!\n\n"); }),
                testing::ExitedWithCode(255), "^\nCan't allocate memory for X!!\n\n$");
    EXPECT_EXIT(
        exit_at_program_end([&] { realloc_or_end(nullptr, c.count, c.size, "grow failed\n"); }),
        testing::ExitedWithCode(255), "^grow failed\n$");
  }
}

TEST(CallocOrEnd, PerrorLineFollowsTheMessageWhenTagged) {
  EXPECT_EXIT(exit_at_program_end([&] {
                calloc_or_end(SIZE_MAX, 2, "Error: no room\n", AllocNotice::kStandardError, "tag");
              }),
              testing::ExitedWithCode(255), "^Error: no room\ntag: Cannot allocate memory\n$");
}

TEST(CallocOrEnd, ReportNoticeGoesToStandardOutput) {
  // Standard output joins standard error in the child, where the death test looks.
  EXPECT_EXIT(exit_at_program_end([&] {
                dup2(2, 1);
                calloc_or_end(SIZE_MAX, 2, "Could not allocate memory in NewVector().",
                              AllocNotice::kReport);
              }),
              testing::ExitedWithCode(255), "^Could not allocate memory in NewVector\\(\\)\\.$");
}
