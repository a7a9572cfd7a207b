// The (gray, reflectance) point table: allocation, out-of-range stores,
// sorting by gray and the reflectance range.
#include "tone/point_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/run_state.h"
#include "support/child_run.h"
#include "support/run_state_fixture.h"
#include "tone/tone_types.h"

namespace {

// These tests allocate the table with get_grey_reflectance_pairs, fill it by index, sort it, and
// read the outcome from the global run state. Allocation comes first because it sets the size that
// stores are checked against, and the reflectance range is read after the sort. Bad indices are
// tried in a child process, whose output and error text can then be compared.
class PointTableTest : public RunStateFixture {};

TEST_F(PointTableTest, SortsByGrayAndKeepsTheReflectanceRange) {
  get_grey_reflectance_pairs(4);
  ASSERT_EQ(rs.number_grey_pairs, 4);
  // Reflectance does not follow gray here, so the range must come from all pairs.
  const double pairs[4][2] = {{200, 0.6}, {10, 0.2}, {90, 0.9}, {40, 0.05}};
  for (int i = 0; i < 4; i++) set_grey_reflectance_pair(i, pairs[i][0], pairs[i][1]);
  sort_grey_reflectance_pairs();
  const double grays[4] = {10, 40, 90, 200};
  const double refls[4] = {0.2, 0.05, 0.9, 0.6};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(rs.grey_reflectance_pairs[i].gray, grays[i]) << i;
    EXPECT_EQ(rs.grey_reflectance_pairs[i].reflectance, refls[i]) << i;
  }
  // After sorting, the extremes sit at indices 1 and 2. Taking the two ends of the table would
  // give 0.2 and 0.6 instead.
  EXPECT_EQ(rs.minreflect, 0.05);
  EXPECT_EQ(rs.maxreflect, 0.9);
}

TEST_F(PointTableTest, NewTableIsZeroedAndReplacesTheOld) {
  get_grey_reflectance_pairs(2);
  set_grey_reflectance_pair(0, 5, 0.5);
  get_grey_reflectance_pairs(3);
  ASSERT_EQ(rs.number_grey_pairs, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rs.grey_reflectance_pairs[i].gray, 0);
    EXPECT_EQ(rs.grey_reflectance_pairs[i].reflectance, 0);
  }
  // An empty table is allowed: sorting it must leave both ends of the range at 0.
  get_grey_reflectance_pairs(0);
  EXPECT_EQ(rs.number_grey_pairs, 0);
  sort_grey_reflectance_pairs();
  EXPECT_EQ(rs.minreflect, 0);
  EXPECT_EQ(rs.maxreflect, 0);
}

TEST_F(PointTableTest, ComparisonOrdersByGrayOnly) {
  const GreyReflectancePair low{1.0, 0.9}, high{2.0, 0.1}, same{1.0, 0.0};
  EXPECT_EQ(compare_grey_reflectance_pairs(&low, &high), -1);
  EXPECT_EQ(compare_grey_reflectance_pairs(&high, &low), 1);
  // Equal grays compare as 0 despite reflectances of 0.9 and 0, so the comparison sets no order
  // between them.
  EXPECT_EQ(compare_grey_reflectance_pairs(&low, &same), 0);
}

TEST(PointTableStore, IndexOutsideTheTableIsReportedAndDropped) {
  ScratchDir dir;
  RunResult r = run_in_child(dir, [] {
    reset_run_state();
    get_grey_reflectance_pairs(2);
    // Index 2 is one past the end of a two-entry table. The valid store after the two bad ones
    // shows that the table stays usable.
    set_grey_reflectance_pair(2, 7, 0.7);
    set_grey_reflectance_pair(-1, 7, 0.7);
    set_grey_reflectance_pair(1, 3, 0.3);
    printf("%g %g %g %g", rs.grey_reflectance_pairs[0].gray,
           rs.grey_reflectance_pairs[0].reflectance, rs.grey_reflectance_pairs[1].gray,
           rs.grey_reflectance_pairs[1].reflectance);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 0 3 0.3");
  const std::string message = "Error: Attempt to access grey sorted data beyond valid data\n";
  ASSERT_EQ(r.err.rfind(message + "set_grey_reflectance_pairs: ", 0), 0u) << r.err;
  // Searching from beyond the first message finds the second, since both bad stores must be
  // reported.
  EXPECT_NE(r.err.find(message, message.size()), std::string::npos);
}

}  // namespace
